#include "bbm/table/BBMgr_RQ_HIFFS.h"

#include <algorithm>
#include <cstring>

#include "include/ByteOrder.h"
#include "include/ProgAPI.h"
#include "include/ose.h"

namespace {
constexpr uint32_t kMostAllowed = 120;
// Two entries more than allowed bad blocks: the map blocks.
constexpr uint32_t kEntries = 120;
constexpr uint32_t kEntriesAt = 12;
constexpr uint32_t kZerosAt = 492;
constexpr uint32_t kSumAt = 508;
constexpr uint32_t kSectorBytes = 512;
constexpr uint8_t kSignature[4] = {0x0E, 0xC7, 0xB3, 0x5D};
constexpr uint8_t kMapBlock = 0xFC;
constexpr uint8_t kBadPoolBlock = 0xF9;
} // namespace

BBMgr_RQ_HIFFS::BBMgr_RQ_HIFFS(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BadBlockMgr(params, bbmark_offset)
{
    dbgprintf("BBMgr_RQ_HIFFS: ctor\n");
}

BadBlockMgr* BBMgr_RQ_HIFFS::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_RQ_HIFFS>(params, 0);
}

void BBMgr_RQ_HIFFS::Initialize()
{
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_RQ_HIFFS::Initialize()\n");
    if (m_blk_bad_max > kMostAllowed) {
        PostEvent("ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #%d\n",
                  static_cast<int>(m_blk_bad_max));
        ReportError(553, "Too many bad block allowed");
    }
    if (m_mainarea_sz_bytes < kSectorBytes)
        ReportError(552, Text("Pages of %u main-area bytes are not served: the map sector needs %u",
                              static_cast<unsigned>(m_mainarea_sz_bytes), static_cast<unsigned>(kSectorBytes))
                             .c_str());
    // The map blocks and every replacement need an entry.
    RequireTableRoom(kEntries - 2);
    const uint32_t pool = m_blk_bad_max + 2;
    if (NumBlocksProgGet() < pool)
        ReportError(553, Text("An image of %u blocks leaves no room for the %u pool blocks",
                              static_cast<unsigned>(NumBlocksProgGet()), static_cast<unsigned>(pool))
                             .c_str());
    m_pMapSector1.Allocate("Allocation of BBM map sector Failed.");
    m_pMapSector2.Allocate("Allocation of BBM map sector Failed.");
    m_pMapSector1.Fill(0xFF);
    m_pMapSector2.Fill(0xFF);

    m_dwMapLogBlk1 = NumBlocksProgGet() - m_blk_bad_max - 1;
    m_dwMapLogBlk2 = NumBlocksProgGet() - m_blk_bad_max - 2;
    PostEvent("The two sectors(#%d, #%d) of sector table are reserved as 'BBM map blocks' and there should be empty "
              "in your data file\n",
              static_cast<int>(m_dwMapLogBlk1), static_cast<int>(m_dwMapLogBlk2));
    m_dwPoolStart = m_dev_blocks - pool;
    m_pool.Bounds(m_dwPoolStart, m_dev_blocks);

    m_prog_api_p->BlockFlagSet(1, m_dwMapLogBlk1, 1);
    m_prog_api_p->BlockFlagSet(1, m_dwMapLogBlk2, 1);
    // Replacements land on the pool's blocks: the image's own pool blocks
    // are not programmed over them.
    for (uint32_t block = m_dwPoolStart; block < NumBlocksProgGet(); ++block)
        if (block != m_dwMapLogBlk1 && block != m_dwMapLogBlk2)
            m_prog_api_p->BlockFlagSet(1, block, 0);
    m_prog_api_p->BlockFlagsApply();
}

uint32_t BBMgr_RQ_HIFFS::NumBlocksProgGet()
{
    return std::min(m_image_blocks, m_dev_blocks);
}

uint32_t BBMgr_RQ_HIFFS::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

void BBMgr_RQ_HIFFS::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    m_pool.Translate(logical, phys);
    if (logical == m_dwMapLogBlk1)
        std::copy_n(m_Map_PhyBlk_1, 4, phys);
    else if (logical == m_dwMapLogBlk2)
        std::copy_n(m_Map_PhyBlk_2, 4, phys);
}

bool BBMgr_RQ_HIFFS::BadBlocksReadNotify()
{
    m_pool.Restart();
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    BlockNumTranslate_Skip(m_dwPoolStart, m_Map_PhyBlk_2, m_dwPoolStart);
    BlockNumTranslate_Skip(m_dwPoolStart + 1, m_Map_PhyBlk_1, m_dwPoolStart);
    dbgprintf("m_Map_PhyBlk_1[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", m_Map_PhyBlk_1[0], m_Map_PhyBlk_1[1],
              m_Map_PhyBlk_1[2], m_Map_PhyBlk_1[3]);
    dbgprintf("m_Map_PhyBlk_2[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", m_Map_PhyBlk_2[0], m_Map_PhyBlk_2[1],
              m_Map_PhyBlk_2[2], m_Map_PhyBlk_2[3]);
    // No more bad blocks than allowed leaves two good pool blocks below
    // the replacements, for the map blocks.
    for (uint32_t dut = 0; dut < 4; ++dut) {
        m_pool.Assign(dut, m_dwPoolStart);
        SectorsBuild(dut);
    }
    return false;
}

void BBMgr_RQ_HIFFS::SectorsBuild(uint32_t dut)
{
    uint8_t* sector = m_pMapSector2[dut];
    std::memset(sector, 0xFF, m_page_sz_bytes);
    std::memcpy(sector, kSignature, sizeof kSignature);
    std::memset(sector + 4, 0, kEntriesAt - 4);
    sector[4] = 1;
    for (uint32_t u = 0; u < m_blk_bad_max + 2; ++u)
        sector[kEntriesAt + 4 * u + 3] = 0;
    uint8_t* entries = sector + kEntriesAt;
    entries[4 * (m_Map_PhyBlk_1[dut] - m_dwPoolStart)] = kMapBlock;
    entries[4 * (m_Map_PhyBlk_2[dut] - m_dwPoolStart)] = kMapBlock;
    const BB_LIST_ENTRY* list = m_bad_blk_list[dut].get();
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
        if (list[k].block >= m_dwPoolStart) {
            entries[4 * (list[k].block - m_dwPoolStart)] = kBadPoolBlock;
            continue;
        }
        uint8_t* entry = entries + 4 * (list[k].value - m_dwPoolStart);
        entry[0] = static_cast<uint8_t>(list[k].block);
        entry[1] = static_cast<uint8_t>(list[k].block >> 8);
        entry[2] = static_cast<uint8_t>(list[k].block >> 16);
    }
    std::memset(sector + kZerosAt, 0, kSumAt - kZerosAt);
    uint32_t sum = 0;
    for (uint32_t at = 0; at < kSumAt; at += 4)
        sum += ByteOrder::LoadLe32(sector + at);
    ByteOrder::StoreLe32(sector + kSumAt, sum);

    uint8_t* copy = m_pMapSector1[dut];
    std::memcpy(copy, sector, m_page_sz_bytes);
    copy[4] = 0;
    ByteOrder::StoreLe32(copy + kSumAt, sum - 1);
    ExchangeForBus(sector, kSectorBytes);
    ExchangeForBus(copy, kSectorBytes);
}

void BBMgr_RQ_HIFFS::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                 ImagePageInfo& info)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (page != 0)
        return;
    if (block == m_dwMapLogBlk1)
        m_pMapSector1.Serve(mode, data);
    else if (block == m_dwMapLogBlk2)
        m_pMapSector2.Serve(mode, data);
}

BBMgr_RQ_HIFFS::~BBMgr_RQ_HIFFS()
{
    dbgprintf("BBMgr_RQ_HIFFS: dtor\n");
}

bool BBMgr_RQ_HIFFS::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"MTK_MTD_MP", 0xD6, "..\\BBMgr_RQ_HIFFS.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
