#include "bbm/table/BBMgr_ICERA.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "bbm/EccGen.h"
#include "include/ByteOrder.h"
#include "include/ProgAPI.h"
#include "include/ose.h"
#include "platform/LM_Phapi.h"

namespace {

constexpr const char* SPNAMEs_FILESYSTEMPRTs_START_BLK[] = {
    "ICERA: Filesystem Start Block",
    "ICERA: Filesystem 2nd Partition Start Block",
    "ICERA: Filesystem 3rd Partition Start Block",
    "ICERA: Filesystem 4th Partition Start Block",
    "ICERA: Filesystem 5th Partition Start Block",
};
constexpr const char* SPNAMEs_FILESYSTEMPRTs_DATABLKs[] = {
    "ICERA: Filesystem 1st Partition Blocks", "ICERA: Filesystem 2nd Partition Blocks",
    "ICERA: Filesystem 3rd Partition Blocks", "ICERA: Filesystem 4th Partition Blocks",
    "ICERA: Filesystem 5th Partition Blocks",
};
constexpr const char* kHeaderCopies = "ICERA: Header Copies";

constexpr uint32_t kFragmentBytes = 528;
constexpr uint32_t kCodeAt = 8;
constexpr uint32_t kCodeStep = 16;
constexpr uint32_t kChecksumFrom = 4;
constexpr uint32_t kChecksummed = 56;
constexpr uint32_t kDeviceBlocksAt = 16;
constexpr uint32_t kCopyAt = 20;
constexpr uint32_t kBootCopiesAt = 24;

unsigned Parity(unsigned bits)
{
    bits ^= bits >> 4;
    bits ^= bits >> 2;
    bits ^= bits >> 1;
    return bits & 1;
}

} // namespace

BadBlockMgr* BBMgr_ICERA::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_ICERA>(params, 0);
}

bool BBMgr_ICERA::PartitionPresent(unsigned i) const
{
    return m_dwFSPartStart[i] < Programmed() && m_dwFSPartBlocks[i] != 0;
}

void BBMgr_ICERA::Initialize()
{
    dbgprintf("BBMgr_ICERA::Initialize ()\n");
    dbgprintf("m_mainarea_sz_bytes = #%d, m_spare_sz_bytes = #%d, m_page_sz_bytes = #%d\n",
              static_cast<int>(m_mainarea_sz_bytes), static_cast<int>(m_spare_sz_bytes),
              static_cast<int>(m_page_sz_bytes));
    BadBlockMgr::Initialize();
    m_dwNumHeaderCpy = OptionalFeatureGet(kHeaderCopies, 4);
    m_dwBootCodeBlocks = OptionalFeatureGet("ICERA: Boot Code Blocks", 1);
    m_dwBootCodeCopies = OptionalFeatureGet("ICERA: Boot Code Copies", 4);
    m_dwImageFSStartBlock = OptionalFeatureGet(SPNAMEs_FILESYSTEMPRTs_START_BLK[0], 16);
    m_dwMaxBBallowedWithinHeaderArea = OptionalFeatureGet("ICERA: Max BB in Header Area", 0);
    // The bad-block table is read from the header copies: there must be one.
    if (m_dwNumHeaderCpy == 0)
        ReportError(553, Text("Invalid setting for \"%s\": 0 (at least 1)", kHeaderCopies).c_str());
    // The boot area below the file system lies on the part.
    if (m_dwImageFSStartBlock > m_dev_blocks)
        ReportError(553, Text("Invalid setting for \"%s\": %u (at most %u)", SPNAMEs_FILESYSTEMPRTs_START_BLK[0],
                              static_cast<unsigned>(m_dwImageFSStartBlock), static_cast<unsigned>(m_dev_blocks))
                             .c_str());
    if (m_dwMaxBBallowedWithinHeaderArea >= m_dwNumHeaderCpy - 1)
        ReportError(553, "Too many BB allowed in header area!");
    // Each copy's bitmap holds one bit per block in one main area.
    if (m_dev_blocks > 8 * uint64_t{m_mainarea_sz_bytes})
        ReportError(552, Text("The bad-block bitmap of %u blocks exceeds the %u bytes of a main area",
                              static_cast<unsigned>(m_dev_blocks), static_cast<unsigned>(m_mainarea_sz_bytes))
                             .c_str());
    // Each 528-byte fragment of a page has its code in the spare area.
    const uint32_t fragments = m_page_sz_bytes / kFragmentBytes;
    const uint32_t code_bytes = fragments == 0 ? 0 : kCodeAt + kCodeStep * (fragments - 1) + 2;
    if (m_spare_sz_bytes < code_bytes)
        ReportError(552, Text("The table codes need %u spare bytes, the part has %u", static_cast<unsigned>(code_bytes),
                              static_cast<unsigned>(m_spare_sz_bytes))
                             .c_str());

    const uint32_t programmed = Programmed();
    for (unsigned i = 0; i < kPartitions; ++i) {
        m_dwFSPartStart[i] = m_dwImageFSStartBlock;
        if (i > 0) {
            m_dwFSPartStart[i] = programmed;
            const uint32_t start = OptionalFeatureGet(SPNAMEs_FILESYSTEMPRTs_START_BLK[i], programmed);
            if (start > m_dwFSPartStart[i - 1] && start < programmed)
                m_dwFSPartStart[i] = start;
        }
        m_dwFSPartBlocks[i] = programmed - m_dwFSPartStart[i];
        const uint32_t blocks = OptionalFeatureGet(SPNAMEs_FILESYSTEMPRTs_DATABLKs[i], 0);
        if (blocks != 0 && blocks < programmed - m_dwFSPartStart[i])
            m_dwFSPartBlocks[i] = blocks;
    }
    for (unsigned i = 0; i < kPartitions; ++i) {
        m_dwFSPartMaxBB[i] = m_blk_bad_max;
        if (!PartitionPresent(i))
            continue;
        for (unsigned j = 0; j < kPartitions; ++j) {
            if (m_dwFSPartStart[j] >= programmed || m_dwFSPartStart[j] <= m_dwFSPartStart[i])
                continue;
            m_dwFSPartMaxBB[i] = int64_t{m_dwFSPartStart[j]} - (int64_t{m_dwFSPartStart[i]} + m_dwFSPartBlocks[i]);
            if (m_dwFSPartMaxBB[i] < 0) {
                dbgprintf("ERROR, current FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n",
                          static_cast<int>(i), static_cast<int>(m_dwFSPartStart[i]),
                          static_cast<int>(m_dwFSPartBlocks[i]), static_cast<int>(m_dwFSPartMaxBB[i]));
                dbgprintf("ERROR, next FS partition[#%d], start blok = #%d\n", static_cast<int>(j),
                          static_cast<int>(m_dwFSPartStart[j]));
                ReportError(553, "FS partition settings overlapped!");
            }
            break;
        }
    }
    const uint64_t boot_blocks = m_dwNumHeaderCpy + uint64_t{m_dwBootCodeBlocks} * m_dwBootCodeCopies;
    if (m_dwImageFSStartBlock < boot_blocks)
        ReportError(553, "Filesystem start block error");
    m_dwBootSpareBlocks = static_cast<uint32_t>(m_dwImageFSStartBlock - boot_blocks);

    m_pbyBitmapPage.Allocate("No Enough memory allocated\n");
    m_pbyWorkPage.Allocate("No Enough memory allocated\n");
    for (uint32_t block = m_dwImageFSStartBlock - m_dwBootSpareBlocks; block < m_dwImageFSStartBlock; ++block)
        m_prog_api_p->BlockFlagSet(1, block, 0);
    for (uint32_t block = m_dwImageFSStartBlock; block < programmed; ++block) {
        bool used = false;
        for (unsigned i = 0; i < kPartitions && !used; ++i)
            used = PartitionPresent(i) && block >= m_dwFSPartStart[i] &&
                   block - m_dwFSPartStart[i] < m_dwFSPartBlocks[i];
        if (!used)
            m_prog_api_p->BlockFlagSet(1, block, 0);
    }
    CheckReservedArea({0, m_dev_blocks - m_blk_bad_max, m_blk_bad_max, 0}, kAreaChecks);
    m_prog_api_p->BlockFlagsApply();
    if (m_BadBlockInfo_p == nullptr)
        m_BadBlockInfo_p = static_cast<uint8_t*>(m_prog_api_p->BufAlloc(m_dev_blocks));
    if (m_BadBlockInfo_p == nullptr)
        ReportError(32, "assert failed: m_BadBlockInfo_p");

    dbgprintf("BBMgr_ICERA:\n");
    dbgprintf("m_dwNumHeaderCpy = #%d, m_dwMaxBBallowedWithinHeaderArea = #%d\n", static_cast<int>(m_dwNumHeaderCpy),
              static_cast<int>(m_dwMaxBBallowedWithinHeaderArea));
    dbgprintf("m_dwBootCodeBlocks = #%d, m_dwBootCodeCopies = #%d, m_dwImageFSStartBlock = #%d\n",
              static_cast<int>(m_dwBootCodeBlocks), static_cast<int>(m_dwBootCodeCopies),
              static_cast<int>(m_dwImageFSStartBlock));
    for (unsigned i = 0; i < kPartitions; ++i)
        if (PartitionPresent(i))
            dbgprintf("FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n",
                      static_cast<int>(i), static_cast<int>(m_dwFSPartStart[i]), static_cast<int>(m_dwFSPartBlocks[i]),
                      static_cast<int>(m_dwFSPartMaxBB[i]));
}

uint32_t BBMgr_ICERA::Programmed() const
{
    return std::min(m_image_blocks, m_dev_blocks - m_blk_bad_max);
}

uint32_t BBMgr_ICERA::NumBlocksProgGet()
{
    return Programmed();
}

uint32_t BBMgr_ICERA::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

void BBMgr_ICERA::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    if (logical < m_dwNumHeaderCpy) {
        std::fill_n(phys, 4, logical);
        return;
    }
    if (logical < m_dwImageFSStartBlock) {
        BlockNumTranslate_Skip(logical, phys, m_dwNumHeaderCpy);
        return;
    }
    uint32_t start = m_dwImageFSStartBlock;
    for (unsigned i = 0; i < kPartitions; ++i)
        if (PartitionPresent(i) && logical >= m_dwFSPartStart[i] && logical - m_dwFSPartStart[i] < m_dwFSPartBlocks[i]) {
            start = m_dwFSPartStart[i];
            break;
        }
    BlockNumTranslate_Skip(logical, phys, start);
}

std::optional<BadBlockMgr::Text> BBMgr_ICERA::AreaFailure(uint32_t dut) const
{
    const int socket = static_cast<int>(SocketNumChange(dut + 1));
    const uint32_t header = m_dwNumHeaderCpy;
    const uint32_t in_header = CountListed(dut, 0, header - 1);
    if (in_header > m_dwMaxBBallowedWithinHeaderArea) {
        return Text("There are too many bad blocks(%d) within header copy area on DUT%d, only #%d BB allowed\n",
                    static_cast<int>(in_header), socket, static_cast<int>(m_dwMaxBBallowedWithinHeaderArea));
    }
    const uint32_t in_boot =
        m_dwImageFSStartBlock > header ? CountListed(dut, header, m_dwImageFSStartBlock - 1) : 0;
    if (in_boot > m_dwBootSpareBlocks) {
        return Text("There are too many bad blocks(%d) within boot code copy area on DUT%d, only #%d BB allowed\n",
                    static_cast<int>(in_boot), socket, static_cast<int>(m_dwBootSpareBlocks));
    }
    for (unsigned i = 0; i < kPartitions; ++i) {
        if (!PartitionPresent(i))
            continue;
        const uint64_t end = uint64_t{m_dwFSPartStart[i]} + m_dwFSPartBlocks[i] + m_dwFSPartMaxBB[i];
        const uint32_t last = static_cast<uint32_t>(std::min<uint64_t>(end, m_dev_blocks) - 1);
        const uint32_t in_partition = CountListed(dut, m_dwFSPartStart[i], last);
        if (in_partition > m_dwFSPartMaxBB[i])
            return Text("There are too many bad blocks(%d) within FS partition(%d) on DUT%d, only #%d BB allowed\n",
                        static_cast<int>(in_partition), static_cast<int>(i), socket,
                        static_cast<int>(m_dwFSPartMaxBB[i]));
    }
    return std::nullopt;
}

// After a socket whose failure the host refused, the others are not checked.
bool BBMgr_ICERA::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    bool stop = false;
    for (uint32_t dut = 0; dut < 4; ++dut) {
        BitmapBuild(dut);
        if (stop)
            continue;
        if (const std::optional<Text> message = AreaFailure(dut))
            stop = FailSocket(dut, message->c_str());
    }
    return stop;
}

void BBMgr_ICERA::BitmapBuild(uint32_t dut)
{
    uint8_t* page = m_pbyBitmapPage[dut];
    std::memset(page, 0x00, m_mainarea_sz_bytes);
    std::memset(page + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
    const BB_LIST_ENTRY* list = m_bad_blk_list[dut].get();
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k)
        page[list[k].block / 8] |= static_cast<uint8_t>(1u << (list[k].block % 8));
}

void BBMgr_ICERA::HeaderBuild(uint32_t dut, uint32_t copy, const unsigned char* image, const BootCopies& boot)
{
    uint8_t* page = m_pbyWorkPage[dut];
    std::memcpy(page, image, m_page_sz_bytes);
    if (m_dev_word_size == 2)
        BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
    ByteOrder::StoreLe32(page + kDeviceBlocksAt, m_dev_blocks);
    ByteOrder::StoreLe32(page + kCopyAt, copy);
    for (uint32_t j = 0; j < kBootCopyFields; ++j)
        ByteOrder::StoreLe32(page + kBootCopiesAt + 4 * j, boot[j][dut]);
    ByteOrder::StoreLe32(page, CalculateChecksumI4(page + kChecksumFrom, kChecksummed));
}

void BBMgr_ICERA::CodesStore(unsigned char* page) const
{
    for (uint32_t k = 0; k < m_page_sz_bytes / kFragmentBytes; ++k) {
        unsigned char* field = page + m_mainarea_sz_bytes + kCodeAt + kCodeStep * k;
        ByteOrder::StoreLe16(field, 0);
        ByteOrder::StoreLe16(field, mphalnand_ECCCalculate(page + kFragmentBytes * k, kFragmentBytes));
    }
}

void BBMgr_ICERA::ToBus(unsigned char* page)
{
    if (m_dev_word_size == 2)
        BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
}

void BBMgr_ICERA::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                              ImagePageInfo& info)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block >= m_dwNumHeaderCpy)
        return;
    // A tolerated bad header block is left unprogrammed on its socket.
    bool skipped[4] = {};
    bool any_skipped = false;
    for (uint32_t dut = 0; dut < 4; ++dut) {
        skipped[dut] = m_dwMaxBBallowedWithinHeaderArea != 0 && CountListed(dut, block, block) != 0;
        any_skipped = any_skipped || skipped[dut];
    }
    if (page > 1 && !any_skipped)
        return;
    const unsigned char* image = data[0];
    // Exactly four boot copy fields, whatever the number of copies.
    BootCopies boot{};
    if (page == 0)
        for (uint32_t j = 0; j < kBootCopyFields; ++j)
            BlockNumTranslate_Skip(m_dwNumHeaderCpy + j * m_dwBootCodeBlocks, boot[j], m_dwNumHeaderCpy);
    mode = DATA_MODE_SET;
    for (uint32_t dut = 0; dut < 4; ++dut) {
        if (skipped[dut]) {
            data[dut] = nullptr;
            continue;
        }
        if (page > 1)
            continue;
        uint8_t* work = m_pbyWorkPage[dut];
        if (page == 0)
            HeaderBuild(dut, block, image, boot);
        else
            std::memcpy(work, m_pbyBitmapPage[dut], m_page_sz_bytes);
        CodesStore(work);
        ToBus(work);
        data[dut] = work;
    }
}

int BBMgr_ICERA::BBMDisturbBlankCheck()
{
    return m_dwMaxBBallowedWithinHeaderArea != 0 ? 1 : 0;
}

uint16_t BBMgr_ICERA::mphalnand_ECCCalculate(const unsigned char* data, uint32_t n)
{
    const HammingParities parities = ParitiesOfBytes(data, n);
    const unsigned s = parities.columns;
    const unsigned columns = Parity(s & 0xE3) | Parity(s & 0x9A) << 1 | Parity(s & 0x57) << 2 | Parity(s & 0x2D) << 3;
    return static_cast<uint16_t>(columns | parities.lines << 4);
}

uint32_t BBMgr_ICERA::CalculateChecksumI4(const unsigned char* data, uint32_t n)
{
    uint32_t sum = 0;
    for (uint32_t at = 0; at + 3 < n; at += 4)
        sum += data[at] * 256u + data[at + 1] * 65536u + data[at + 2];
    if (sum >= 65536)
        sum = (sum & 0xFFFF) | (sum >> 16);
    return ~sum;
}

// ---------------------------------------------------------------------------
// The table read at power-up

BadBlockMgr::BB_MARK_STYLE_E BBMgr_ICERA::BB_QueryStyle()
{
    return BBMARK_TABLE;
}

int BBMgr_ICERA::BB_InitialHandleBBMark()
{
    m_lLastTablePage = -1;
    std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgr_ICERA::BB_TableGetNumPages()
{
    return static_cast<int>(m_dwNumHeaderCpy);
}

int BBMgr_ICERA::BB_TableQueryPage(int index, int& block, int& page)
{
    if (index < 0 || static_cast<uint32_t>(index) >= m_dwNumHeaderCpy)
        return 0;
    block = index;
    page = 1;
    return 1;
}

int BBMgr_ICERA::BB_TableAnalyzeResult(int index, uint16_t** buffers)
{
    if (index < 0 || static_cast<uint32_t>(index) >= m_dwNumHeaderCpy)
        return 0;
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (uint32_t dut = 0; dut < 4; ++dut) {
        if ((active >> dut & 1) == 0)
            continue;
        uint8_t* page = m_pbyWorkPage[dut];
        std::memset(page, 0xFF, m_page_sz_bytes);
        BBTable_Flexmemcpy(page, reinterpret_cast<unsigned char*>(buffers[dut]), m_page_size + m_spare_sz, 0);
        BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
        for (uint32_t k = 0; k < m_page_sz_bytes / kFragmentBytes; ++k) {
            const uint32_t at = m_mainarea_sz_bytes + kCodeAt + kCodeStep * k;
            const uint16_t stored = ByteOrder::LoadLe16(page + at);
            ByteOrder::StoreLe16(page + at, 0);
            const uint16_t code = mphalnand_ECCCalculate(page + kFragmentBytes * k, kFragmentBytes);
            if (code != stored) {
                dbgprintf("BBMgr_ICERA::BB_TableAnalyzeResult pageindex = #%d\n", index);
                dbgprintf("dut#%d ecc mismatch while  fragment = 0x%X, ecclocation = #%d offset = #%d\n",
                          static_cast<int>(dut), static_cast<unsigned>(k), static_cast<int>(at),
                          static_cast<int>(kFragmentBytes * k));
                dbgprintf("ecc = 0x%X, realecc = 0x%X\n", static_cast<unsigned>(code), static_cast<unsigned>(stored));
                m_prog_api_p->EventLogPost("BB_TableAnalyzeResult ECC mismatch!\n");
                return 0;
            }
            ByteOrder::StoreLe16(page + at, code);
        }
        for (uint32_t j = 0; j < m_mainarea_sz_bytes && 8 * j < m_dev_blocks; ++j)
            for (uint32_t t = 0; t < 8; ++t)
                if ((page[j] >> t & 1) != 0 && 8 * j + t < m_dev_blocks)
                    m_BadBlockInfo_p[8 * j + t] |= static_cast<uint8_t>(1u << dut);
    }
    m_lLastTablePage = index;
    return 1;
}

bool BBMgr_ICERA::BB_GetBadBlockInfo(unsigned char* bad_block_info)
{
    if (bad_block_info == nullptr || m_lLastTablePage != static_cast<int32_t>(m_dwNumHeaderCpy) - 1)
        return false;
    std::memcpy(bad_block_info, m_BadBlockInfo_p, m_dev_blocks);
    return true;
}

BBMgr_ICERA::~BBMgr_ICERA()
{
    dbgprintf("BBMgr_ICERA: dtor\n");
    HostBufFree(m_BadBlockInfo_p);
}

bool BBMgr_ICERA::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"BBM ICERA", 0x98, "..\\BBMgr_ICERA.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
