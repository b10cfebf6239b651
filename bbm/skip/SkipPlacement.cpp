#include "bbm/skip/SkipPlacement.h"

void SkipPlacement::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    BlockNumTranslate(logical, phys, 0);
}

uint32_t SkipPlacement::NumBlocksProgGet()
{
    // A bad-block limit at or above the device size leaves no room.
    const uint32_t room = m_blk_bad_max < m_dev_blocks ? m_dev_blocks - m_blk_bad_max : 0;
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
