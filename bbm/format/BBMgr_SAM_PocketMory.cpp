#include "bbm/format/BBMgr_SAM_PocketMory.h"

#include <algorithm>
#include <cstring>

#include "bbm/Bch.h"
#include "include/ByteOrder.h"
#include "include/ProgAPI.h"
#include "include/ose.h"

namespace {

// Partition roles, as indices.
constexpr uint32_t kPlain = 0;
constexpr uint32_t kToc = 1;
constexpr uint32_t kPaired = 2;
constexpr uint32_t kData4 = 3;
constexpr uint32_t kContext = 4;
constexpr uint32_t kReserve = 5;
constexpr uint32_t kData7 = 6;

// The VFL context record.
constexpr uint32_t kBlocksAt = 4;
constexpr uint32_t kBlockNumbers = 10;
constexpr uint32_t kCurrentAt = 140;
constexpr uint32_t kCountAt = 144;
constexpr uint32_t kHalvedAt = 150;
constexpr uint32_t kListAt = 152;
constexpr uint32_t kListEntries = 800;
constexpr uint32_t kBitmapAt = 1752;
constexpr uint32_t kBitmapBlocks = 256 * 64;
constexpr uint32_t kStatusAt = 2008;
constexpr uint32_t kContextBlocks = 4;

// The spare area: information bytes and one 8-byte group per sector.
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kInfoAt = 4;
constexpr uint32_t kKindAt = 8;
constexpr uint32_t kParityBytes = 7;
constexpr uint32_t kGroupBytes = 8;

constexpr const char* kFieldNames[] = {"Start", "End", "Length", "Option"};

} // namespace

BBMgr_SAMSUNG_Pocketmory::BBMgr_SAMSUNG_Pocketmory(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BadBlockMgr(params, bbmark_offset)
{
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: ctor\n");
}

BadBlockMgr* BBMgr_SAMSUNG_Pocketmory::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_SAMSUNG_Pocketmory>(params, 0);
}

BBMgr_SAMSUNG_Pocketmory::~BBMgr_SAMSUNG_Pocketmory()
{
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: dtor\n");
    for (auto& socket : m_pVFLCxt)
        for (unsigned char*& context : socket)
            HostBufFree(context);
}

SchemeServices BBMgr_SAMSUNG_Pocketmory::Services()
{
    return {*this,
            *m_prog_api_p,
            m_dev_blocks,
            [this](uint32_t code, const char* text, std::source_location where) { ReportError(code, text, where); },
            [this](uint32_t dut, uint32_t first, uint32_t last) { return CountListed(dut, first, last); },
            [this](uint32_t dut, uint32_t logical, uint32_t start) { return SkipFrom(dut, logical, start); },
            [this](uint32_t dut, const char* message) { return BadBlockMgr::FailSocket(dut, message); }};
}

uint32_t BBMgr_SAMSUNG_Pocketmory::LastOf(uint32_t n) const
{
    return std::min(m_dwPartEnd[n], m_dev_blocks / m_dwTotBankNum - 1);
}

uint32_t BBMgr_SAMSUNG_Pocketmory::CheckInitialBad(uint32_t block, uint32_t dut) const
{
    return CountListed(dut, block, block) != 0 ? 0 : 1;
}

void BBMgr_SAMSUNG_Pocketmory::Refuse(const char* field, uint32_t n, uint32_t value, const char* bound,
                                      uint64_t limit)
{
    ReportError(553, Text("Invalid setting for \"PocketMory %u %s\": %u (%s %llu)", static_cast<unsigned>(n), field,
                          static_cast<unsigned>(value), bound, static_cast<unsigned long long>(limit))
                         .c_str());
}

void BBMgr_SAMSUNG_Pocketmory::Initialize()
{
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: Initialize\n");
    BadBlockMgr::Initialize();
    // Image blocks past the part would have no place.
    CheckReservedArea({}, CHECK_IMAGE);
    ReadPartitions();
    // The context record fills the main area's first 2012 bytes; the spare
    // area holds the codes of 2048- and 4096-byte pages.
    const uint32_t spare_needed = m_mainarea_sz_bytes == 2048 ? 64 : m_mainarea_sz_bytes == 4096 ? 104 : 4;
    if (m_mainarea_sz_bytes < kContextBytes || m_spare_sz_bytes < spare_needed)
        ReportError(552, Text("Page of %u + %u bytes not supported: the VFL context page needs %u + %u",
                              static_cast<unsigned>(m_mainarea_sz_bytes), static_cast<unsigned>(m_spare_sz_bytes),
                              static_cast<unsigned>(std::max(m_mainarea_sz_bytes, kContextBytes)),
                              static_cast<unsigned>(spare_needed))
                             .c_str());

    const uint32_t option = m_dwPartOption[kPlain];
    m_dwStep = (option & 0x000F0000) != 0 ? 2 : 1;
    m_dwTotBankNum = 1;
    if ((option & 0x0F000000) != 0)
        m_dwTotBankNum *= 2;
    if ((option & 0xF0000000) != 0)
        m_dwTotBankNum *= 2;
    dbgprintf("m_dwTotBankNum = %d\n", static_cast<int>(m_dwTotBankNum));
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
        m_dwBankPhysStart[b] = b * (m_dev_blocks / m_dwTotBankNum);
        m_dwBankLogStart[b] = b * (m_dwPartEnd[kData7] + 1);
    }
    CheckLayout();
    SetHostMask();

    SchemeServices services = Services();
    m_pdwBlockMap.Allocate(services);
    m_pPageBuf.Allocate("No Enough memory allocated\n");
    m_pPageBuf.Fill(0xFF);
    for (auto& socket : m_pVFLCxt)
        for (uint32_t b = 0; b < m_dwTotBankNum; ++b)
            if (!socket[b]) {
                socket[b] = static_cast<unsigned char*>(m_prog_api_p->BufAlloc(kContextBytes));
                if (!socket[b])
                    ReportError(553, "No Enough memory allocated\n");
                std::memset(socket[b], 0xFF, kContextBytes);
            }
}

void BBMgr_SAMSUNG_Pocketmory::ReadPartitions()
{
    for (uint32_t i = 0; i < kPartitions; ++i) {
        uint32_t* fields[] = {&m_dwPartStart[i], &m_dwPartEnd[i], &m_dwPartLength[i], &m_dwPartOption[i]};
        for (uint32_t f = 0; f < 4; ++f)
            SFValueGetPrivate(Text("PocketMory %u %s", static_cast<unsigned>(i + 1), kFieldNames[f]).c_str(),
                              fields[f]);
        if (m_dwPartEnd[i] > m_dev_blocks && m_dwPartEnd[i] != 0xFFFFFFFF)
            ReportError(553, "Partition End Address exceeds device size.");
    }
}

// The partitions follow one another inside a bank, and every loop over them
// stays inside the maps, the context record and the device.
void BBMgr_SAMSUNG_Pocketmory::CheckLayout()
{
    const uint32_t bank_blocks = m_dev_blocks / m_dwTotBankNum;
    if (m_dwPartEnd[kData7] >= bank_blocks)
        Refuse("End", 7, m_dwPartEnd[kData7], "at most", bank_blocks - 1);
    for (uint32_t i = 1; i < kPartitions; ++i) {
        const uint64_t after = uint64_t{m_dwPartStart[i - 1]} + m_dwPartLength[i - 1];
        if (m_dwPartStart[i] < after)
            Refuse("Start", i + 1, m_dwPartStart[i], "at least", after);
    }
    // The TOC and the pairs are placed on blocks up to their End, which must
    // not reach the next partition's blocks.
    for (uint32_t i : {kToc, kPaired})
        if (m_dwPartEnd[i] >= m_dwPartStart[i + 1])
            Refuse("End", i + 1, m_dwPartEnd[i], "at most", uint64_t{m_dwPartStart[i + 1]} - 1);
    const uint64_t data7_end = uint64_t{m_dwPartStart[kData7]} + m_dwPartLength[kData7];
    if (data7_end > m_dwPartEnd[kData7] + 1)
        Refuse("Length", 7, m_dwPartLength[kData7], "at most", m_dwPartEnd[kData7] + 1 - m_dwPartStart[kData7]);
    if (m_dwPartStart[kData7] - m_dwPartStart[kReserve] > kListEntries)
        Refuse("Start", 7, m_dwPartStart[kData7], "at most", uint64_t{m_dwPartStart[kReserve]} + kListEntries);
}

// Pad blocks before each partition and after the data of the last are left
// out; the context block and the system block of every bank are programmed.
void BBMgr_SAMSUNG_Pocketmory::SetHostMask()
{
    for (uint32_t i = kPartitions; i-- > 0;) {
        if (i == kPlain)
            m_dwPad[i] = m_dwPartStart[i];
        else if (i == kData7)
            m_dwPad[i] = m_dwPartEnd[i] - (m_dwPartStart[i] + m_dwPartLength[i]) + 1;
        else
            m_dwPad[i] = m_dwPartStart[i] - (m_dwPartStart[i - 1] + m_dwPartLength[i - 1]);
        for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            const uint32_t ls = m_dwBankLogStart[b];
            dbgprintf("dwBankCnt = %d, dwStart = %d, m_dwPad[%d] = %d\n", static_cast<int>(b), static_cast<int>(ls),
                      static_cast<int>(i), static_cast<int>(m_dwPad[i]));
            const uint32_t first = i == kData7 ? ls + m_dwPartStart[i] + m_dwPartLength[i]
                                               : ls + m_dwPartStart[i] - m_dwPad[i];
            for (uint32_t k = 0; k < m_dwPad[i]; ++k)
                m_prog_api_p->BlockFlagSet(1, first + k, 0);
            m_prog_api_p->BlockFlagSet(1, ls + m_dwPartStart[kContext], 1);
        }
        for (uint32_t b = 0; b < m_dwTotBankNum; ++b)
            m_prog_api_p->BlockFlagSet(1, m_dwBankLogStart[b], 1);
    }
    m_prog_api_p->BlockFlagsApply();
}

uint32_t BBMgr_SAMSUNG_Pocketmory::NumBlocksProgGet()
{
    return m_image_blocks;
}

uint32_t BBMgr_SAMSUNG_Pocketmory::NumBlocksReadGet()
{
    return m_image_blocks;
}

void BBMgr_SAMSUNG_Pocketmory::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    if (logical < m_dev_blocks)
        m_pdwBlockMap.Translate(logical, phys);
    else
        std::fill_n(phys, 4, kNoBlock);
}

bool BBMgr_SAMSUNG_Pocketmory::FailNamingSocket(uint32_t dut, const char* format)
{
    m_failed[dut] = true;
    return BadBlockMgr::FailSocket(dut, Text(format, static_cast<int>(SocketNumChange(dut + 1))).c_str());
}

bool BBMgr_SAMSUNG_Pocketmory::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    bool stop = false;
    for (uint32_t d = 0; d < 4; ++d) {
        m_failed[d] = false;
        for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            const uint32_t system = m_dwBankPhysStart[b];
            if (!Bad(d, system))
                continue;
            m_failed[d] = true;
            const Text message("System block is bad, %d bad block in socket %d \n", static_cast<int>(system),
                               static_cast<int>(SocketNumChange(d + 1)));
            stop = BadBlockMgr::FailSocket(d, message.c_str()) || stop;
        }
    }
    if (stop)
        return true;
    MakeVFLCxtLs();
    return MapBlocks();
}

void BBMgr_SAMSUNG_Pocketmory::MakeVFLCxtLs()
{
    for (uint32_t d = 0; d < 4; ++d)
        for (uint32_t b = 0; b < m_dwTotBankNum; ++b)
            MakeContext(d, b);
}

// Goodness is that of the bank's physical block for each bank-relative
// number k.
void BBMgr_SAMSUNG_Pocketmory::MakeContext(uint32_t dut, uint32_t bank)
{
    unsigned char* record = m_pVFLCxt[dut][bank];
    const uint32_t ps = m_dwBankPhysStart[bank];
    std::memset(record, 0xFF, kContextBytes);
    ByteOrder::StoreLe32(record, bank);
    for (uint32_t i = 0; i < kBlockNumbers; ++i)
        ByteOrder::StoreLe16(record + kBlocksAt + 2 * i, static_cast<uint16_t>(m_dwPartStart[kData7] / m_dwStep + i));
    ByteOrder::StoreLe16(record + 134, 0);
    ByteOrder::StoreLe32(record + 136, 0xFFFFFFFF);
    ByteOrder::StoreLe32(record + kCurrentAt, 3);
    ByteOrder::StoreLe16(record + 146, 0);
    ByteOrder::StoreLe16(record + 148, 0);
    std::memset(record + kListAt, 0, 2 * kListEntries);

    uint32_t count = 0;
    uint32_t& replaced = m_dwReplaced[dut][bank];
    replaced = 0;
    // Entry x of the list names the bad block that block x of the reserve
    // pool replaces; the bitmap has one bit per 8 blocks.
    auto append = [&](uint32_t k) {
        if (replaced < kListEntries)
            ByteOrder::StoreLe16(record + kListAt + 2 * replaced++, static_cast<uint16_t>(k));
        if (k < kBitmapBlocks)
            record[kBitmapAt + (k >> 6)] &= static_cast<unsigned char>(~(1u << (7 - ((k >> 3) & 7))));
    };
    for (uint32_t k = m_dwPartStart[kReserve]; k < m_dwPartStart[kData7]; ++k) {
        const bool bad = Bad(dut, ps + k);
        count += bad ? 1 : 0;
        ByteOrder::StoreLe16(record + kListAt + 2 * (k - m_dwPartStart[kReserve]), bad ? 0xFFFF : 0);
    }
    for (uint32_t k = m_dwPartStart[kData4]; k < m_dwPartStart[kContext]; ++k)
        if (Bad(dut, ps + k)) {
            ++count;
            append(k);
        }
    // Context block i is block Start 5 + i x step.
    for (uint32_t i = 0; i < kContextBlocks; ++i) {
        const uint32_t k = m_dwPartStart[kContext] + m_dwStep * i;
        if (k >= m_dwPartStart[kReserve])
            break;
        const bool bad = Bad(dut, ps + k);
        count += bad ? 1 : 0;
        record[kStatusAt + i] = bad ? 1 : 0;
    }
    for (uint32_t k = m_dwPartStart[kData7]; k < m_dev_blocks / m_dwTotBankNum; ++k)
        if (Bad(dut, ps + k)) {
            ++count;
            append(k);
        }
    ByteOrder::StoreLe16(record + kCountAt, static_cast<uint16_t>(count));
    ByteOrder::StoreLe16(record + kHalvedAt, static_cast<uint16_t>(m_dwStep == 2 ? count - count / 2 : count));
}

bool BBMgr_SAMSUNG_Pocketmory::MapBlocks()
{
    bool stop = false;
    for (uint32_t d = 0; d < 4; ++d) {
        stop = MapSocket(d) || stop;
        if (m_failed[d])
            m_pdwBlockMap.Clear(d);
    }
    return stop;
}

bool BBMgr_SAMSUNG_Pocketmory::MapSocket(uint32_t dut)
{
    uint32_t* map = m_pdwBlockMap[dut];
    const uint32_t bank_blocks = m_dev_blocks / m_dwTotBankNum;
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b)
        for (uint32_t k = 0; k < bank_blocks; ++k)
            map[m_dwBankLogStart[b] + k] = m_dwBankPhysStart[b] + k;
    if (m_failed[dut])
        return false;

    bool stop = false;
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
        const uint32_t ps = m_dwBankPhysStart[b];
        const uint32_t toc_bad = CountListed(dut, ps + m_dwPartStart[kToc], ps + LastOf(kToc));
        if (int64_t{toc_bad} > int64_t{LastOf(kToc)} - m_dwPartStart[kToc] - m_dwPartLength[kToc] + 1)
            stop = FailNamingSocket(dut, "Not enough blocks in TOC on DUT%d \n") || stop;
        const uint32_t data_bad = CountListed(dut, ps + m_dwPartStart[kData4], ps + LastOf(kData4)) +
                                  CountListed(dut, ps + m_dwPartStart[kData7], ps + LastOf(kData7));
        if (int64_t{data_bad} > int64_t{LastOf(kReserve)} - m_dwPartStart[kReserve])
            stop = FailNamingSocket(dut, "Not enough blocks in VFS reserved area on DUT%d \n") || stop;
    }
    for (uint32_t b = 0; b < m_dwTotBankNum && !m_failed[dut]; ++b)
        stop = MapBank(dut, b) || stop;
    return stop;
}

// True when a failed socket made the host stop; a socket that this bank
// cannot serve is failed.
bool BBMgr_SAMSUNG_Pocketmory::MapBank(uint32_t dut, uint32_t bank)
{
    uint32_t* map = m_pdwBlockMap[dut];
    const uint32_t ps = m_dwBankPhysStart[bank];
    const uint32_t ls = m_dwBankLogStart[bank];

    // The TOC's blocks go to the partition's good blocks in order.
    uint32_t k = m_dwPartStart[kToc];
    for (uint32_t i = 0; i < m_dwPartLength[kToc] && k <= LastOf(kToc); ++i, ++k) {
        while (k < LastOf(kToc) && Bad(dut, ps + k))
            ++k;
        map[ls + m_dwPartStart[kToc] + i] = ps + k;
    }

    // Image blocks in pairs on pairs of good blocks, inside the partition.
    const uint32_t paired_end = m_dwPartStart[kPaired] + m_dwPartLength[kPaired];
    uint32_t w = m_dwPartStart[kPaired];
    for (k = m_dwPartStart[kPaired]; w < paired_end && k + 1 <= LastOf(kPaired); k += 2) {
        if (Bad(dut, ps + k) || Bad(dut, ps + k + 1))
            continue;
        map[ls + w] = ps + k;
        if (w + 1 < paired_end)
            map[ls + w + 1] = ps + k + 1;
        w += 2;
    }
    if (w < paired_end)
        return FailNamingSocket(dut, "Not enough blocks in paired area on DUT%d \n");

    if (MapReplaced(dut, bank, kData4))
        return true;
    if (m_failed[dut])
        return false;

    // The first good context block takes the context page.
    unsigned char* record = m_pVFLCxt[dut][bank];
    uint32_t x = 0;
    while (x < kContextBlocks && record[kStatusAt + x] != 0)
        ++x;
    if (x == kContextBlocks)
        return FailNamingSocket(dut, "No good block in VFL context area on DUT%d \n");
    ByteOrder::StoreLe32(record + kCurrentAt, (x + 3) % kContextBlocks);
    map[ls + m_dwPartStart[kContext]] = ps + m_dwPartStart[kContext] + m_dwStep * x;

    return MapReplaced(dut, bank, kData7);
}

// A data area's bad block j goes to block x of the reserve pool, x being its
// entry in the bank's replacement list; the pool block must be good.
bool BBMgr_SAMSUNG_Pocketmory::MapReplaced(uint32_t dut, uint32_t bank, uint32_t n)
{
    uint32_t* map = m_pdwBlockMap[dut];
    const uint32_t ps = m_dwBankPhysStart[bank];
    const uint32_t ls = m_dwBankLogStart[bank];
    const unsigned char* list = m_pVFLCxt[dut][bank] + kListAt;
    const uint32_t replaced = m_dwReplaced[dut][bank];
    const uint32_t pool_start = m_dwPartStart[kReserve];
    const uint32_t pool_end = std::min(LastOf(kReserve) + 1, m_dwPartStart[kData7]);
    for (uint32_t j = m_dwPartStart[n]; j < m_dwPartStart[n] + m_dwPartLength[n]; ++j) {
        uint32_t place = ps + j;
        if (Bad(dut, place)) {
            uint32_t x = 0;
            while (x < replaced && ByteOrder::LoadLe16(list + 2 * x) != j)
                ++x;
            if (x == replaced || pool_start + x >= pool_end || Bad(dut, ps + pool_start + x))
                return FailNamingSocket(dut, "Not enough blocks in VFS reserved area on DUT%d \n");
            place = ps + pool_start + x;
        }
        map[ls + j] = place;
    }
    return false;
}

void BBMgr_SAMSUNG_Pocketmory::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                           ImagePageInfo& info)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
        const bool system = block == m_dwBankLogStart[b] && page == kSystemPage;
        const bool context = block == m_dwBankLogStart[b] + m_dwPartStart[kContext] && page == 0;
        if (!system && !context)
            continue;
        for (uint32_t d = 0; d < 4; ++d) {
            unsigned char* buffer = m_pPageBuf[d];
            const unsigned char* record = m_pVFLCxt[d][b];
            std::memset(buffer, 0xFF, m_page_sz_bytes);
            if (system) {
                std::memcpy(buffer, record + kStatusAt, kContextBlocks);
            } else {
                std::memset(buffer, 0, m_mainarea_sz_bytes);
                std::memcpy(buffer, record, kContextBytes);
            }
            MakeSpareData(buffer, buffer + m_mainarea_sz_bytes, system ? 0 : 1);
            ExchangeForBus(buffer, m_page_sz_bytes);
        }
        m_pPageBuf.Serve(mode, data);
        return;
    }
    if (std::all_of(data[0], data[0] + m_page_sz_bytes, [](unsigned char byte) { return byte == 0xFF; }))
        data[0] = nullptr;
}

void BBMgr_SAMSUNG_Pocketmory::enc_reg(uint32_t count, const unsigned char* data, unsigned char* parity)
{
    Bch::Register reg(Bch::kGeneratorPocketMory);
    for (uint32_t i = 0; i < count; ++i)
        reg.FeedMsbFirst(data[i], 8);
    std::fill_n(parity, kParityBytes, 0);
    for (unsigned t = 0; t < reg.Degree(); ++t)
        parity[t / 8] |= static_cast<unsigned char>(reg.Coefficient(reg.Degree() - 1 - t) << (7 - t % 8));
}

// The spare area of a generated page of 2048 or 4096 main bytes: the
// information bytes with the page kind (kind 0: 0xFF, kind 1: 0x00), a
// group per sector of its code and 0x00, and twice the code of the
// information and the groups; other pages get only bytes 0 to 3.
void BBMgr_SAMSUNG_Pocketmory::MakeSpareData(const unsigned char* main, unsigned char* spare, uint32_t kind) const
{
    spare[0] = 0xFF;
    spare[1] = 0x00;
    spare[2] = spare[3] = 0xFF;
    const uint32_t sectors = m_mainarea_sz_bytes / kSectorBytes;
    if (m_mainarea_sz_bytes != 2048 && m_mainarea_sz_bytes != 4096)
        return;
    spare[kKindAt] = kind == 0 ? 0xFF : 0x00;
    // 4096-byte pages have eight 0xFF bytes after the information.
    const uint32_t groups_at = sectors == 4 ? 16 : 24;
    for (uint32_t s = 0; s < sectors; ++s) {
        unsigned char* group = spare + groups_at + kGroupBytes * s;
        enc_reg(kSectorBytes, main + kSectorBytes * s, group);
        group[kParityBytes] = 0x00;
    }
    const uint32_t code_at = groups_at + kGroupBytes * sectors;
    unsigned char block[kSectorBytes];
    std::memset(block, 0xFF, sizeof block);
    std::memcpy(block, spare + kInfoAt, code_at - kInfoAt);
    enc_reg(kSectorBytes, block, spare + code_at);
    spare[code_at + kParityBytes] = 0x00;
    std::memcpy(spare + code_at + kGroupBytes, spare + code_at, kGroupBytes);
}

bool BBMgr_SAMSUNG_Pocketmory::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Samsung PocketMory Filesystem", 0x6F, "..\\BBMgr_SAM_PocketMory.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
