#include "bbm/table/ZemNoMapCore.h"

#include <algorithm>

#include "include/ProgAPI.h"

namespace {

// Main-area words per page, pages per block, boot blocks N, reserve blocks R.
struct BootArea {
    uint32_t page_words;
    uint32_t pages_per_block;
    uint32_t boot_blocks;
    uint32_t reserve_blocks;
};
constexpr BootArea findNumBootBlocks[] = {
    {512, 32, 1024, 32},
    {2048, 64, 512, 32},
    {4096, 64, 256, 16},
};

} // namespace

ZemNoMapCore::ZemNoMapCore(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BadBlockMgr(params, bbmark_offset)
{
    for (const BootArea& row : findNumBootBlocks)
        if (row.page_words == m_page_size && row.pages_per_block == m_pages_per_block) {
            m_dwNumBootBlocks = row.boot_blocks;
            m_dwNumReserveBlocks = row.reserve_blocks;
            break;
        }
}

void ZemNoMapCore::Initialize()
{
    BadBlockMgr::Initialize();
    // Replacements are counted down from block N - 1, which must be on the part.
    if (m_dwNumBootBlocks > m_dev_blocks)
        ReportError(553, Text("Boot storage area of %u blocks exceeds device size.",
                              static_cast<unsigned>(m_dwNumBootBlocks))
                             .c_str());
    const uint32_t pool_start = m_dwNumBootBlocks - m_dwNumReserveBlocks;
    m_pool.Bounds(pool_start, m_dwNumBootBlocks);
    for (uint32_t block = pool_start; block < m_dev_blocks; ++block)
        m_prog_api_p->BlockFlagSet(1, block, 0);
    m_prog_api_p->BlockFlagsApply();
}

uint32_t ZemNoMapCore::NumBlocksProgGet()
{
    return std::min(m_image_blocks, m_dwNumBootBlocks - m_dwNumReserveBlocks);
}

uint32_t ZemNoMapCore::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

void ZemNoMapCore::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    m_pool.Translate(logical, phys);
}

// A failed socket is placed nowhere, so that a pool too small for it ends
// nothing for the others.
bool ZemNoMapCore::BadBlocksReadNotify()
{
    m_pool.Restart();
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    for (uint32_t dut = 0; dut < 4; ++dut) {
        const uint32_t count = CountedBadBlocks(dut);
        if (count > AllowedBadBlocks()) {
            m_pool.Fail(dut);
            stop = FailTooMany(dut, count) || stop;
            continue;
        }
        if (m_pool.Assign(dut, m_pool.Bottom(dut)) != kNoBlock)
            ReportError(40, "Too many bad blocks in Device");
    }
    return stop;
}
