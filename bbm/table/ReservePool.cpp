#include "bbm/table/ReservePool.h"

void ReservePool::Bounds(uint32_t bottom, uint32_t top)
{
    for (uint32_t dut = 0; dut < 4; ++dut)
        Bounds(dut, bottom, top);
}

void ReservePool::Bounds(uint32_t dut, uint32_t bottom, uint32_t top)
{
    m_bottom[dut] = bottom;
    m_top[dut] = top;
}

void ReservePool::CheckTop(const char* feature, uint32_t top, uint32_t blocks, uint32_t program_limit,
                           std::source_location where) const
{
    const uint64_t lowest = uint64_t{program_limit} + blocks;
    if (top > m_owner.m_dev_blocks)
        m_owner.ReportError(553,
                            BadBlockMgr::Text("Invalid setting for \"%s\": %u (at most %u)", feature,
                                              static_cast<unsigned>(top), static_cast<unsigned>(m_owner.m_dev_blocks))
                                .c_str(),
                            where);
    else if (top < lowest)
        m_owner.ReportError(553,
                            BadBlockMgr::Text("Invalid setting for \"%s\": %u (at least %llu)", feature,
                                              static_cast<unsigned>(top), static_cast<unsigned long long>(lowest))
                                .c_str(),
                            where);
}

void ReservePool::Restart()
{
    for (bool& failed : m_failed)
        failed = false;
}

uint32_t ReservePool::NthGood(uint32_t dut, uint32_t i) const
{
    const uint32_t bottom = m_bottom[dut];
    const uint32_t top = m_top[dut];
    if (m_direction == Direction::Downward) {
        const uint32_t block = i < top ? m_owner.NthGoodBelow(dut, top, i + 1) : BadBlockMgr::kNoBlock;
        return block >= bottom ? block : BadBlockMgr::kNoBlock;
    }
    if (uint64_t{bottom} + i >= top)
        return BadBlockMgr::kNoBlock;
    const uint32_t block = m_owner.SkipFrom(dut, bottom + i, bottom);
    return block >= bottom && block < top ? block : BadBlockMgr::kNoBlock;
}

uint32_t ReservePool::Assign(uint32_t dut, uint32_t limit)
{
    BadBlockMgr::BB_LIST_ENTRY* list = m_owner.m_bad_blk_list[dut].get();
    uint32_t unplaced = BadBlockMgr::kNoBlock;
    uint32_t replaced = 0;
    for (uint32_t k = 0; k < m_owner.m_bad_blk_listed[dut]; ++k) {
        if (list[k].block >= limit) {
            list[k].value = list[k].block;
            continue;
        }
        list[k].value = NthGood(dut, replaced++);
        if (list[k].value == BadBlockMgr::kNoBlock && unplaced == BadBlockMgr::kNoBlock)
            unplaced = list[k].block;
    }
    return unplaced;
}

bool ReservePool::ReplaceWithin(uint32_t reserved, const std::function<void(uint32_t)>& build)
{
    bool stop = false;
    for (uint32_t dut = 0; dut < 4; ++dut) {
        const uint32_t listed = m_owner.m_bad_blk_listed[dut];
        if (listed > reserved) {
            const BadBlockMgr::Text message("Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                                            static_cast<int>(listed),
                                            static_cast<int>(BadBlockMgr::SocketNumChange(dut + 1)),
                                            static_cast<int>(reserved));
            Fail(dut);
            stop = m_owner.FailSocket(dut, message.c_str()) || stop;
            continue;
        }
        Assign(dut, m_bottom[dut]);
        build(dut);
    }
    return stop;
}

uint32_t ReservePool::Place(uint32_t dut, uint32_t logical) const
{
    return m_failed[dut] ? BadBlockMgr::kNoBlock : m_owner.ReplacementOf(dut, logical);
}

void ReservePool::Translate(uint32_t logical, uint32_t* phys) const
{
    for (uint32_t dut = 0; dut < 4; ++dut)
        phys[dut] = Place(dut, logical);
}
