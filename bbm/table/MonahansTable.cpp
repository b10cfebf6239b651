#include "bbm/table/MonahansTable.h"

#include <algorithm>
#include <cstring>

#include "include/ByteOrder.h"
#include "include/ProgAPI.h"
#include "include/ose.h"

namespace {
constexpr const char* kReservedBlocks = "MON: Number of Reserved blocks";
constexpr const char* kForceFillFF = "MON: Force filling FF to reserved bad block tables";
constexpr const char* kNextReservedBlock = "MON: Next Block of Reserved Area";
// The pages of block 0 below its last one that the force-fill setting
// leaves erased: from pages per block - 24 on.
constexpr uint32_t kReservedTablePages = 24;
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kCodeAt = 40;
constexpr uint32_t kCodeBytes = 6;
} // namespace

MonahansTable::MonahansTable(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset, const char* name)
    : BadBlockMgr(params, bbmark_offset), m_dwNextReservedBlock(params.dev_blocks), m_name(name)
{
}

void MonahansTable::Initialize()
{
    dbgprintf("%s::Initialize () m_dev_word_size = #%dByte\n", m_name, static_cast<int>(m_dev_word_size));
    BadBlockMgr::Initialize();
    RequireLargePageBytes();

    if (m_prog_api_p->SpecialFeatureGet(kReservedBlocks, &m_dwReservedBlocks) == 0)
        ReportError(553, "Missed Special Feature 'MON: Number of Reserved blocks'");
    if (m_dwReservedBlocks > m_dev_blocks)
        ReportError(553, "the value of 'MON: Number of Reserved blocks' is over range!");
    if (uint64_t{m_dwReservedBlocks} * 4 + 4 >= m_mainarea_sz_bytes)
        ReportError(553, "No Enough space for the BB table\n");
    dbgprintf("Number of Reserved blocks=#%d\n", static_cast<int>(m_dwReservedBlocks));

    if (OptionalFeatureGet(m_spec_func_spare_area_type) != 0) {
        m_bUpdateEcc = 1;
        dbgprintf("Need to Update ECC field\n");
    }
    CodeSettingsRead();
    m_bForceFillFF = OptionalFeatureGet(kForceFillFF) == 1 ? 1 : 0;
    m_dwNextReservedBlock = OptionalFeatureGet(kNextReservedBlock, m_dwNextReservedBlock);
    // Relocations stay on the part and out of the blocks that the image fills.
    m_pool.CheckTop(kNextReservedBlock, m_dwNextReservedBlock, m_dwReservedBlocks, NumBlocksProgGet());
    m_pool.Bounds(m_dwNextReservedBlock - m_dwReservedBlocks, m_dwNextReservedBlock);

    for (uint32_t block = m_dev_blocks - m_dwReservedBlocks; block < m_dev_blocks; ++block)
        m_prog_api_p->BlockFlagSet(1, block, 0);
    m_prog_api_p->BlockFlagsApply();
    m_pbyTablePage.Allocate("No Enough memory allocated\n");
}

uint32_t MonahansTable::NumBlocksProgGet()
{
    return std::min(m_image_blocks, m_dev_blocks - m_dwReservedBlocks);
}

uint32_t MonahansTable::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

void MonahansTable::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    BlockNumTranslate(logical, phys, 0);
}

void MonahansTable::BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t)
{
    m_pool.Translate(logical, phys);
}

bool MonahansTable::BadBlocksReadNotify()
{
    m_pool.Restart();
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    return m_pool.ReplaceWithin(m_dwReservedBlocks, [this](uint32_t dut) { TableBuild(dut); });
}

void MonahansTable::TableBuild(uint32_t dut)
{
    uint8_t* page = m_pbyTablePage[dut];
    std::memset(page, 0xFF, m_page_sz_bytes);
    page[0] = 'N';
    page[1] = 'R';
    const uint32_t listed = m_bad_blk_listed[dut];
    ByteOrder::StoreLe16(page + 2, static_cast<uint16_t>(listed));
    const BB_LIST_ENTRY* list = m_bad_blk_list[dut].get();
    for (uint32_t j = 0; j < listed; ++j) {
        const bool reserved = list[j].block >= m_pool.Bottom(dut);
        ByteOrder::StoreLe16(page + 4 + 4 * j, static_cast<uint16_t>(list[j].block));
        ByteOrder::StoreLe16(page + 6 + 4 * j, reserved ? 0xFFFF : static_cast<uint16_t>(list[j].value));
    }
    if (m_dev_word_size == 2)
        BBMgr_SwapEndian(page, TableBytes(), nullptr, 16);
}

void MonahansTable::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                ImagePageInfo& info)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block != 0 || page + kReservedTablePages < m_pages_per_block)
        return;
    if (page + 1 < m_pages_per_block) {
        if (m_bForceFillFF != 0)
            std::fill_n(data, 4, nullptr);
        return;
    }
    const unsigned char* image = data[0];
    m_pbyTablePage.Serve(mode, data);
    for (uint32_t dut = 0; dut < 4; ++dut) {
        if (m_pool.Failed(dut)) {
            data[dut] = nullptr;
            continue;
        }
        uint8_t* table = m_pbyTablePage[dut];
        std::memcpy(table + TableBytes(), image + TableBytes(), m_page_sz_bytes - TableBytes());
        if (m_bUpdateEcc == 0)
            continue;
        for (uint32_t s = 0; s < m_mainarea_sz_bytes / kSectorBytes; ++s)
            SectorCodeStore(table + kSectorBytes * s, table + m_mainarea_sz_bytes + kCodeAt + kCodeBytes * s);
    }
}
