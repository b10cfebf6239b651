#include "bbm/partition/PartitionWalk.h"

#include <algorithm>
#include <cstdio>

#include "bbm/BadBlockMgr.h"

namespace {

// The first logical block a partition's walk places: its Start, or its
// first image block when the image carries that below the Start.
uint32_t WalkFirst(const PartitionTable::Partition& p)
{
    return std::min(p.start, p.dataStart);
}

} // namespace

PartitionWalk::PartitionWalk(SchemeServices& s, PartitionTable& table, BlockMaps& maps, Rules rules)
    : m_s(s), m_table(table), m_maps(maps), m_rules(std::move(rules))
{
}

bool PartitionWalk::MapAll()
{
    bool stop = false;
    for (uint32_t dut = 0; dut < 4; ++dut) {
        Clear(dut);
        if (MapPartitions(dut, 0))
            stop = true;
    }
    return stop;
}

void PartitionWalk::Clear(uint32_t dut)
{
    m_maps.Clear(dut);
    for (uint32_t i = 0; i < m_table.Count(); ++i)
        m_table[i].badCount[dut] = 0;
}

bool PartitionWalk::MapPartitions(uint32_t dut, uint32_t first)
{
    bool stop = false;
    for (uint32_t i = first; i < m_table.Count(); ++i)
        if (m_table[i].Used() && MapPartition(dut, i))
            stop = true;
    return stop;
}

bool PartitionWalk::MapPartition(uint32_t dut, uint32_t i)
{
    PartitionTable::Partition& p = m_table[i];
    bool stop = false;
    p.badCount[dut] = m_s.countListed(dut, p.start, p.end);
    const bool tooMany = p.badCount[dut] > p.Spare();
    if (tooMany && FailNotEnough(dut, i))
        stop = true;
    if (m_rules.afterRoomTest && m_rules.afterRoomTest(dut))
        stop = true;
    if (p.end >= m_s.devBlocks) {
        m_s.reportError(32, m_rules.endAssert, std::source_location::current());
        return stop;
    }
    if (static_cast<int32_t>(p.start) < 0) {
        m_s.reportError(32, m_rules.startAssert, std::source_location::current());
        return stop;
    }
    if (HoldsPairs(p))
        WalkWithPairs(dut, p);
    else
        for (uint32_t logical = WalkFirst(p); logical <= p.end; ++logical)
            m_maps[dut][logical] = Bounded(p, Place(dut, p, logical));
    // A socket failed for want of room already lacks places; one failure says it.
    if (!tooMany && CheckPlaced(dut, i, p.end + 1))
        stop = true;
    return stop;
}

// The logical block's candidate is the device block as far from Start as
// the block is from the partition's first image block; a candidate below
// block 0 (the image's own leading blocks, never selected) has none.
uint32_t PartitionWalk::Place(uint32_t dut, const PartitionTable::Partition& p, uint32_t logical) const
{
    const int64_t shift = int64_t{p.start} - p.dataStart;
    const int64_t candidate = logical + shift;
    if (candidate < 0)
        return BlockMaps::kNone;
    const uint32_t from =
        m_rules.skipFromFirstCandidate ? static_cast<uint32_t>(std::max<int64_t>(WalkFirst(p) + shift, 0)) : p.start;
    const uint32_t position = m_s.skipFrom(dut, static_cast<uint32_t>(candidate), from);
    return m_rules.toDevice ? m_rules.toDevice(position) : position;
}

uint32_t PartitionWalk::PairFrom(uint32_t from, const std::function<bool(uint32_t block)>& listed)
{
    uint32_t place = from;
    while (listed(place) || listed(place + 1))
        place += 2;
    return place;
}

bool PartitionWalk::HoldsPairs(const PartitionTable::Partition& p) const
{
    const Rules::Span& pairs = m_rules.pairs;
    return pairs.first <= pairs.last && p.start <= pairs.first && pairs.last <= p.end;
}

// Places one block after the other from Start on, as Place does, but a pair
// moves the places after it: each block goes to the first good block at or
// after the end of the one before.
void PartitionWalk::WalkWithPairs(uint32_t dut, const PartitionTable::Partition& p)
{
    const auto listed = [&](uint32_t block) { return m_s.countListed(dut, block, block) != 0; };
    uint32_t place = p.start;
    for (uint32_t logical = p.start; logical <= p.end;) {
        const bool pair = m_rules.pairs.first <= logical && logical <= m_rules.pairs.last;
        place = pair ? PairFrom(place, listed) : m_s.skipFrom(dut, place, place);
        const uint32_t blocks = pair ? 2 : 1;
        for (uint32_t k = 0; k < blocks && logical + k <= p.end; ++k)
            m_maps[dut][logical + k] = Bounded(p, place + k);
        logical += blocks;
        place += blocks;
    }
}

uint32_t PartitionWalk::Bounded(const PartitionTable::Partition& p, uint32_t place) const
{
    return m_rules.withinPartition && place > p.end ? BlockMaps::kNone : place;
}

bool PartitionWalk::CheckPlaced(uint32_t dut, uint32_t i, uint32_t reached,
                                const std::function<bool(uint32_t)>& intended)
{
    const PartitionTable::Partition& p = m_table[i];
    const uint64_t end = std::min<uint64_t>(p.DataEnd(), m_s.devBlocks);
    for (uint64_t logical = p.dataStart; logical < end; ++logical) {
        const auto block = static_cast<uint32_t>(logical);
        const bool placed = block < reached && m_maps[dut][block] < m_s.devBlocks;
        if (placed || (intended && intended(block)))
            continue;
        char message[128];
        std::snprintf(message, sizeof message, "Partition %d has no place for image block %u on Skt%d\n",
                      static_cast<int>(i), static_cast<unsigned>(block), Socket(dut));
        m_failed |= static_cast<uint8_t>(1u << dut);
        return m_s.failSocket(dut, message);
    }
    return false;
}

bool PartitionWalk::FailNotEnough(uint32_t dut, uint32_t i)
{
    char message[128];
    std::snprintf(message, sizeof message, m_rules.notEnough, static_cast<int>(i), Socket(dut));
    m_failed |= static_cast<uint8_t>(1u << dut);
    return m_s.failSocket(dut, message);
}

int PartitionWalk::Socket(uint32_t dut)
{
    return static_cast<int>(BadBlockMgr::SocketNumChange(dut + 1));
}
