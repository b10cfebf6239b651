// The base's searches for good blocks: every search looks only at the listed
// entries of one socket's list (or of all four) and answers kNoBlock when no
// block below the device end fits.
#include "bbm/BadBlockMgr.h"

uint32_t BadBlockMgr::FirstGoodFrom(uint32_t dut, uint32_t from) const
{
    return FirstGoodRun(dut, from, 1);
}

// While the window holds a listed block, it moves past the highest one.
uint32_t BadBlockMgr::FirstGoodRun(uint32_t dut, uint32_t from, uint32_t count) const
{
    const BB_LIST_ENTRY* list = m_bad_blk_list[dut].get();
    uint64_t first = from;
    while (first < m_dev_blocks && first + count <= m_dev_blocks) {
        const uint64_t end = first + count;
        uint64_t past = first;
        for (uint32_t i = 0; i < m_bad_blk_listed[dut]; ++i)
            if (list[i].block >= first && list[i].block < end && list[i].block >= past)
                past = uint64_t{list[i].block} + 1;
        if (past == first)
            return static_cast<uint32_t>(first);
        first = past;
    }
    return kNoBlock;
}

// The mirror image of SkipFrom: the place is top - k moved down by the listed
// blocks between it and the top, until that count no longer changes.
uint32_t BadBlockMgr::NthGoodBelow(uint32_t dut, uint32_t top, uint32_t k) const
{
    if (k == 0 || k > top)
        return kNoBlock;
    uint32_t place = top - k;
    for (;;) {
        const uint32_t passed = CountListed(dut, place, top - 1);
        if (passed > top - k)
            return kNoBlock;
        const uint32_t next = top - k - passed;
        if (next == place)
            return place < m_dev_blocks ? place : kNoBlock;
        place = next;
    }
}

uint32_t BadBlockMgr::HighestGoodOnAll(uint32_t top) const
{
    for (uint32_t block = top < m_dev_blocks ? top : m_dev_blocks; block-- > 0;) {
        bool listed = false;
        for (uint32_t dut = 0; dut < 4 && !listed; ++dut)
            listed = CountListed(dut, block, block) != 0;
        if (!listed)
            return block;
    }
    return kNoBlock;
}

uint32_t BadBlockMgr::ReplacementOf(uint32_t dut, uint32_t block) const
{
    const BB_LIST_ENTRY* list = m_bad_blk_list[dut].get();
    for (uint32_t i = 0; i < m_bad_blk_listed[dut]; ++i)
        if (list[i].block == block)
            return list[i].value;
    return block;
}
