#include "bbm/skip/SkipPlacement.h"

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
