#include "bbm/skip/SkipPlacement.h"

#include "include/ose.h"

void SkipPlacement::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    BlockNumTranslate(logical, phys, 0);
}

uint32_t SkipPlacement::NumBlocksProgGet()
{
    const uint32_t room = m_dev_blocks - m_blk_bad_max;
    return m_image_blocks < room ? m_image_blocks : room;
}

uint32_t SkipPlacement::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

void SkipPlacement::BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t start)
{
    TranslateSkipping(logical, phys, start, true);
}

uint32_t SkipPlacement::SkipFrom(unsigned dut, uint32_t logical, uint32_t start) const
{
    const BB_LIST_ENTRY* list = m_bad_blk_list[dut].get();
    uint32_t place = logical;
    uint32_t from = start;
    for (;;) {
        uint32_t met = 0;
        for (uint32_t i = 0; i < m_bad_blk_listed[dut]; ++i)
            if (list[i].block >= from && list[i].block <= place)
                ++met;
        if (met == 0)
            return place;
        from = place + 1;
        place += met;
    }
}

int SkipPlacement::ReportBadBlockOutside(uint16_t dut_mask, uint32_t block, uint32_t first, uint32_t count,
                                         const char* scheme)
{
    if (block < first || block - first >= count)
        return BadBlockMgr::ReportBadBlock(dut_mask, block);
    if (!m_initialized) {
        ReportError(32, "not intialized");
        return 0;
    }
    bool stop = false;
    for (unsigned d = 0; d < 4; ++d) {
        if (!(dut_mask & (1u << d)))
            continue;
        dbgprintf("%s::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is not allowed\n", scheme,
                  static_cast<int>(block), static_cast<int>(first), static_cast<int>(first + count - 1));
        if (FailDut(d, (block << 12) + 0x800, 0))
            stop = true;
    }
    return stop ? 1 : 0;
}
