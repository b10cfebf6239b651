#include "bbm/partition/BBMgr_Skip_Partition_Table.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "bbm/Bch.h"
#include "bbm/partition/PartitionWalk.h"
#include "include/ByteOrder.h"
#include "include/ProgAPI.h"
#include "include/ose.h"

namespace {

constexpr const char* kTableStartFeature = "SPWT:Table Partition Start Block";
constexpr const char* kTableLengthFeature = "SPWT:Table Partition Block Number";
constexpr const char* kDataStartFeature = "SPWT:Data Partition Start Block";
constexpr const char* kFreeBlocksFeature = "SPWT:Free Block Numer";
constexpr const char* kNoMemory = "No Enough memory allocated\n";

// Table-page layout, byte offsets in the main area.
constexpr uint32_t kFixedPairsAt = 12;      // physical blocks of logical 64, 66, ..., 110
constexpr uint32_t kFixedPairsFirst = 64;
constexpr uint32_t kFixedPairs = 24;
constexpr uint32_t kDataPairsEvenAt = 1208; // physical blocks of DS + 16k + 2n
constexpr uint32_t kDataPairsOddAt = 16;
constexpr uint32_t kDataPairs = 8;
constexpr uint32_t kDataBlocksPerIndex = 16;
constexpr uint32_t kOwnPairAt = 1804;
constexpr uint32_t kGoodCountAt = 3284;
constexpr uint32_t kLostCountAt = 3288;
constexpr uint32_t kMainBytesNeeded = 3292;
constexpr uint32_t kSparePairsIndex = 235; // the page that lists the spare pairs
constexpr uint32_t kSparePairCountAt = 2256;
constexpr uint32_t kSparePairsAt = 2260;
constexpr uint32_t kSparePairsMost = (kGoodCountAt - kSparePairsAt) / 4;
// Table blocks: TS to TS + 5 whole, TS + 6 and TS + 7 in part.
constexpr uint32_t kWholeTableBlocks = 6;
constexpr uint32_t kTableBlocks = 8;

// Sectors of 512 main bytes, each with 16 spare bytes: 3 of the image's,
// then the 13-byte code.
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kSectorSpareBytes = 16;
constexpr uint32_t kSpareMessageBytes = 3;
constexpr uint32_t kEvenPageSectors[] = {0, 2, 3, 6};

} // namespace

BadBlockMgr* BBMgr_Skip_Partition_Table::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_Partition_Table>(params, 0);
}

void BBMgr_Skip_Partition_Table::Ecc_13B_BCH(const unsigned char* data, unsigned char* ecc)
{
    static const Bch::Register kEmpty(Bch::kGeneratorT8);
    Bch::Register reg = kEmpty;
    const auto feed = [&](unsigned char byte) {
        for (unsigned bit = 0; bit < 8; ++bit)
            reg.Feed(byte >> bit & 1);
    };
    for (uint32_t i = 0; i < kSectorBytes; i += 2) {
        feed(data[i + 1]);
        feed(data[i]);
    }
    for (uint32_t i = kBchMessageBytes; i-- > kSectorBytes;)
        feed(data[i]);
    std::fill_n(ecc, kBchCodeBytes, 0);
    for (unsigned power = 0; power < reg.Degree(); ++power)
        ecc[power / 8] |= static_cast<unsigned char>(reg.Coefficient(power) << (power % 8));
}

// Settings that the part cannot hold are refused before anything is
// selected, so that no map entry past the device is read and no field is
// written past the page.
void BBMgr_Skip_Partition_Table::Initialize()
{
    if (!m_dwBlockMap.Allocate(m_dev_blocks))
        ReportError(553, kNoMemory);
    m_pPageBuf.Allocate(kNoMemory);
    ReadSettings();
    CheckSettings();
    CheckGeometry();
    for (uint32_t i = 0; i < 2; ++i)
        PostEvent("Partition %d nStart Block = 0x%x, Length = 0x%x, Free Block Num = 0x%X, Data Start block = 0x%X\n",
                  static_cast<int>(i), static_cast<unsigned>(m_dwDevPartitionSt[i]),
                  static_cast<unsigned>(m_dwDevPartitionLen[i]), static_cast<unsigned>(m_dwFreeBlockNum),
                  static_cast<unsigned>(m_dwDataPartStart));
    for (uint32_t b = m_dwDevPartitionSt[0] + m_dwDevPartitionLen[0]; b < m_dwDevPartitionSt[1]; ++b)
        m_prog_api_p->BlockFlagSet(1, b, 0);
    m_prog_api_p->BlockFlagsApply();
    BadBlockMgr::Initialize();
}

void BBMgr_Skip_Partition_Table::ReadSettings()
{
    m_dwDevPartitionSt[0] = 0;
    m_dwDevPartitionLen[0] = 0;
    m_dwDevPartitionSt[1] = OptionalFeatureGet(kTableStartFeature, 64);
    m_dwDevPartitionLen[1] = OptionalFeatureGet(kTableLengthFeature, 3776);
    m_dwDataPartStart = OptionalFeatureGet(kDataStartFeature, 112);
    m_dwFreeBlockNum = OptionalFeatureGet(kFreeBlocksFeature, 208);
}

void BBMgr_Skip_Partition_Table::CheckSettings()
{
    const auto refuse = [this](const char* name, uint32_t value, const char* why) {
        ReportError(553, Text("Invalid setting for \"%s\": %u (%s)", name, static_cast<unsigned>(value), why).c_str());
    };
    const uint32_t start = m_dwDevPartitionSt[1];
    const Text device("the device has %u blocks", static_cast<unsigned>(m_dev_blocks));
    if (start % 2 != 0)
        refuse(kTableStartFeature, start, "an odd block: pairs start on even blocks");
    if (start > m_dev_blocks)
        refuse(kTableStartFeature, start, device.c_str());
    if (uint64_t{start} + m_dwDevPartitionLen[1] > m_dev_blocks)
        refuse(kTableLengthFeature, m_dwDevPartitionLen[1], device.c_str());
    const uint32_t freeMost = std::min(2 * kSparePairsMost, m_dev_blocks - start);
    if (m_dwFreeBlockNum > freeMost)
        refuse(kFreeBlocksFeature, m_dwFreeBlockNum,
               Text("at most %u: the table lists %u spare pairs and the table partition starts at block %u",
                    static_cast<unsigned>(freeMost), static_cast<unsigned>(kSparePairsMost),
                    static_cast<unsigned>(start))
                   .c_str());
    const uint64_t lastListed = uint64_t{m_dwDataPartStart} + kDataBlocksPerIndex * LastTableIndex() + 2 * kDataPairs - 2;
    if (lastListed >= m_dev_blocks)
        refuse(kDataStartFeature, m_dwDataPartStart,
               Text("the table pages list blocks up to %u", static_cast<unsigned>(lastListed)).c_str());
}

void BBMgr_Skip_Partition_Table::CheckGeometry()
{
    const uint32_t sectors = m_mainarea_sz_bytes / kSectorBytes;
    if (m_mainarea_sz_bytes < kMainBytesNeeded || m_spare_sz_bytes < sectors * kSectorSpareBytes)
        ReportError(553, Text("Pages of %u + %u bytes are not served: the table needs 3292 main bytes and 16 "
                              "spare bytes a sector",
                              static_cast<unsigned>(m_mainarea_sz_bytes), static_cast<unsigned>(m_spare_sz_bytes))
                             .c_str());
    if (m_dev_blocks < kFixedPairsFirst + 2 * kFixedPairs)
        ReportError(553, Text("Parts of %u blocks are not served: the table lists blocks 64 to 111",
                              static_cast<unsigned>(m_dev_blocks))
                             .c_str());
}

void BBMgr_Skip_Partition_Table::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    m_dwBlockMap.Translate(logical, phys);
}

uint32_t BBMgr_Skip_Partition_Table::NumBlocksProgGet()
{
    return std::min(m_image_blocks, m_dev_blocks - m_dwFreeBlockNum);
}

uint32_t BBMgr_Skip_Partition_Table::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

bool BBMgr_Skip_Partition_Table::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    const bool stop = MapBlocks();
    for (uint32_t dut = 0; dut < 4; ++dut)
        CountLost(dut);
    return stop;
}

void BBMgr_Skip_Partition_Table::MapPairs(uint32_t dut, uint32_t& logical, uint32_t end, uint32_t& place)
{
    const auto listed = [&](uint32_t block) { return CountListed(dut, block, block) != 0; };
    for (; logical < end; logical += 2, place += 2) {
        place = PartitionWalk::PairFrom(place, listed);
        m_dwBlockMap[dut][logical] = place;
        if (logical + 1 < m_dev_blocks)
            m_dwBlockMap[dut][logical + 1] = place + 1;
    }
}

// The table partition is tested at the last block programmed there (or at
// its own last block, when that lies further), so that no programmed block
// of a passing socket lies past the device end. The spare pairs follow it.
bool BBMgr_Skip_Partition_Table::MapBlocks()
{
    const uint32_t start = m_dwDevPartitionSt[1];
    const uint32_t limit = m_dev_blocks - m_dwFreeBlockNum;
    uint32_t last = m_dwDevPartitionLen[1] != 0 ? start + m_dwDevPartitionLen[1] - 1 : 0;
    if (NumBlocksProgGet() > start)
        last = std::max(last, NumBlocksProgGet() - 1);
    const bool tested = m_dwDevPartitionLen[1] != 0 || NumBlocksProgGet() > start;
    bool stop = false;
    for (uint32_t dut = 0; dut < 4; ++dut) {
        m_dwExtPairCnt[dut] = 0;
        m_dwBlockMap.Clear(dut);
        uint32_t logical = 0;
        uint32_t place = 0;
        MapPairs(dut, logical, start, place);
        logical = start;
        place = start;
        MapPairs(dut, logical, limit, place);
        if (tested && m_dwBlockMap[dut][last] >= m_dev_blocks) {
            dbgprintf("endBlock = %d, m_dev_blocks = %d, map = %d\n", static_cast<int>(last),
                      static_cast<int>(m_dev_blocks), static_cast<int>(m_dwBlockMap[dut][last]));
            dbgprintf("m_dwDevPartitionSt[i] + m_dwDevPartitionLen[i] = %d\n",
                      static_cast<int>(start + m_dwDevPartitionLen[1]));
            if (FailSocket(dut, Text("Not enough blocks in partition %d on DUT%d \n", 1,
                                     static_cast<int>(SocketNumChange(dut + 1)))
                                    .c_str()))
                stop = true;
            continue;
        }
        const auto listed = [&](uint32_t block) { return CountListed(dut, block, block) != 0; };
        for (; logical + 1 < m_dev_blocks; logical += 2, place += 2) {
            place = PartitionWalk::PairFrom(place, listed);
            if (place + 1 >= m_dev_blocks)
                break;
            m_dwBlockMap[dut][logical] = place;
            m_dwBlockMap[dut][logical + 1] = place + 1;
            ++m_dwExtPairCnt[dut];
        }
    }
    return stop;
}

// Two blocks for every bad pair from the table start on: an even block
// listed with its odd partner counts once.
void BBMgr_Skip_Partition_Table::CountLost(uint32_t dut)
{
    const BB_LIST_ENTRY* list = m_bad_blk_list[dut].get();
    const uint32_t listed = m_bad_blk_listed[dut];
    m_dwLostBlockCnt[dut] = 0;
    for (uint32_t i = 0; i < listed; ++i) {
        if (list[i].block < m_dwDevPartitionSt[1])
            continue;
        m_dwLostBlockCnt[dut] += 2;
        if (list[i].block % 2 == 0 && i + 1 < listed && list[i + 1].block == list[i].block + 1)
            ++i;
    }
    m_dwGoodBlockCnt[dut] = m_dev_blocks - m_dwDevPartitionSt[1] - m_dwLostBlockCnt[dut];
}

// 236 - 3H pages pairs of blocks TS + 6 and TS + 7 are table pages (none
// when that is not positive).
uint32_t BBMgr_Skip_Partition_Table::LastTableIndex() const
{
    const uint32_t half = std::max<uint32_t>(m_pages_per_block / 2, 1);
    const int64_t partial = std::clamp<int64_t>(int64_t{kSparePairsIndex + 1} - 3 * int64_t{half}, 0, half);
    return static_cast<uint32_t>(3 * half - 1 + partial);
}

bool BBMgr_Skip_Partition_Table::TablePage(uint32_t block, uint32_t page, uint32_t& k) const
{
    const uint32_t start = m_dwDevPartitionSt[1];
    if (block < start || block - start >= kTableBlocks)
        return false;
    const uint32_t half = m_pages_per_block / 2;
    const uint32_t offset = block - start;
    if (offset >= kWholeTableBlocks && int64_t{page / 2} >= int64_t{kSparePairsIndex + 1} - 3 * int64_t{half})
        return false;
    k = offset / 2 * half + page / 2;
    return true;
}

void BBMgr_Skip_Partition_Table::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                             ImagePageInfo& info)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    uint32_t k = 0;
    if (!TablePage(block, page, k))
        return;
    const unsigned char* image = data[0];
    for (uint32_t dut = 0; dut < 4; ++dut) {
        std::memcpy(m_pPageBuf[dut], image, m_page_sz_bytes);
        Patch(dut, m_pPageBuf[dut], block, page, k);
    }
    m_pPageBuf.Serve(mode, data);
}

// The fields and codes in the page's own byte order (the part's bytes in
// address order), then back to the order of the bus.
void BBMgr_Skip_Partition_Table::Patch(uint32_t dut, uint8_t* page, uint32_t block, uint32_t pageIndex,
                                       uint32_t k) const
{
    const uint32_t* map = m_dwBlockMap[dut];
    const uint32_t dataPairs = m_dwDataPartStart + kDataBlocksPerIndex * k;
    ExchangeForBus(page, m_page_sz_bytes);
    const bool even = pageIndex % 2 == 0;
    if (even) {
        for (uint32_t n = 0; n < kFixedPairs; ++n)
            UpdateInfo(page + kFixedPairsAt + 4 * n, map[kFixedPairsFirst + 2 * n]);
        for (uint32_t n = 0; n < kDataPairs; ++n)
            UpdateInfo(page + kDataPairsEvenAt + 4 * n, map[dataPairs + 2 * n]);
        UpdateInfo(page + kOwnPairAt, map[block - (block - m_dwDevPartitionSt[1]) % 2]);
        UpdateInfo(page + kGoodCountAt, m_dwGoodBlockCnt[dut]);
        UpdateInfo(page + kLostCountAt, m_dwLostBlockCnt[dut]);
        if (k == kSparePairsIndex) {
            UpdateInfo(page + kSparePairCountAt, m_dwExtPairCnt[dut]);
            for (uint32_t j = 0; j < m_dwExtPairCnt[dut]; ++j)
                UpdateInfo(page + kSparePairsAt + 4 * j, map[m_dev_blocks - m_dwFreeBlockNum + 2 * j]);
        }
    } else {
        for (uint32_t n = 0; n < kDataPairs; ++n)
            UpdateInfo(page + kDataPairsOddAt + 4 * n, map[dataPairs + 2 * n]);
    }
    const uint32_t sectors = m_mainarea_sz_bytes / kSectorBytes;
    uint8_t* spare = page + m_mainarea_sz_bytes;
    for (uint32_t s = 0; s < sectors; ++s) {
        const bool patched = even ? k == kSparePairsIndex || std::count(std::begin(kEvenPageSectors),
                                                                        std::end(kEvenPageSectors), s) != 0
                                  : s == 0;
        if (!patched)
            continue;
        unsigned char message[kBchMessageBytes];
        std::memcpy(message, page + kSectorBytes * s, kSectorBytes);
        std::memcpy(message + kSectorBytes, spare + kSectorSpareBytes * s, kSpareMessageBytes);
        Ecc_13B_BCH(message, spare + kSectorSpareBytes * s + kSpareMessageBytes);
    }
    ExchangeForBus(page, m_page_sz_bytes);
}

// A 16-bit value, low byte first, in a 32-bit field.
void BBMgr_Skip_Partition_Table::UpdateInfo(uint8_t* field, uint32_t value) const
{
    ByteOrder::StoreLe32(field, value & 0xFFFF);
}

BBMgr_Skip_Partition_Table::~BBMgr_Skip_Partition_Table()
{
    dbgprintf("BBMgr_Skip_Partition_Table: dtor\n");
}

bool BBMgr_Skip_Partition_Table::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip in Partitions with Table", 0xB7,
                                                "..\\BBMgr_Skip_Partition_Table.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
