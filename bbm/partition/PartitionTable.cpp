#include "bbm/partition/PartitionTable.h"

#include <algorithm>
#include <cstdio>

#include "bbm/BadBlockMgr.h"

namespace {
constexpr const char* kFieldNames[] = {"Start", "End", "Length"};
} // namespace

void PartitionTable::Read(SchemeServices& s, const Naming& naming, uint32_t count, uint32_t pagesPerBlock,
                          const std::function<void(uint32_t i)>& check)
{
    m_naming = naming;
    m_partitions.assign(count, Partition{});
    for (uint32_t i = 0; i < count; ++i) {
        Partition& p = m_partitions[i];
        s.scheme.SFValueGetPrivate(FeatureName(i, kStart).c_str(), &p.start);
        s.scheme.SFValueGetPrivate(FeatureName(i, kEnd).c_str(), &p.end);
        s.scheme.SFValueGetPrivate(FeatureName(i, kLength).c_str(), &p.length);
        if (pagesPerBlock != 0) {
            p.start /= pagesPerBlock;
            p.end /= pagesPerBlock;
            p.length = static_cast<uint32_t>((uint64_t{p.length} + pagesPerBlock - 1) / pagesPerBlock);
        }
        p.size = p.end - p.start + 1;
        p.dataStart = p.start;
        if (p.end != kUnused && p.end > s.devBlocks) {
            s.reportError(553, "Partition End Address exceeds device size.", std::source_location::current());
            return;
        }
        if (check)
            check(i);
    }
}

void PartitionTable::Add(uint32_t start, uint32_t end, uint32_t length, uint32_t dataStart)
{
    Partition p;
    p.start = start;
    p.end = end;
    p.length = length;
    p.size = end - start + 1;
    p.dataStart = dataStart;
    m_partitions.push_back(p);
}

std::string PartitionTable::FeatureName(uint32_t i, Field field) const
{
    return FeatureName(m_naming, i, kFieldNames[field]);
}

std::string PartitionTable::FeatureName(const Naming& naming, uint32_t i, const char* field)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s %u %s", naming.prefix, static_cast<unsigned>(naming.first + i), field);
    return name;
}

void PartitionTable::Refuse(SchemeServices& s, const std::string& name, uint32_t value, const char* why,
                            std::source_location where)
{
    char text[200];
    std::snprintf(text, sizeof text, "Invalid setting for \"%s\": %u (%s)", name.c_str(), static_cast<unsigned>(value),
                  why);
    s.reportError(553, text, where);
}

void PartitionTable::OffsetData(uint32_t blocks)
{
    for (Partition& p : m_partitions)
        if (p.Used())
            p.dataStart = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{p.start} + blocks, kUnused));
}

void PartitionTable::RequireDataInDevice(SchemeServices& s) const
{
    for (uint32_t i = 0; i < Count(); ++i) {
        const Partition& p = m_partitions[i];
        if (!p.Used() || p.DataEnd() <= s.devBlocks)
            continue;
        char why[80];
        std::snprintf(why, sizeof why, "the image blocks would pass the device's %u blocks",
                      static_cast<unsigned>(s.devBlocks));
        if (p.dataStart > s.devBlocks)
            Refuse(s, FeatureName(i, kStart), p.start, why);
        else
            Refuse(s, FeatureName(i, kLength), p.length, why);
        return;
    }
}

void PartitionTable::RequireConsecutive(SchemeServices& s) const
{
    RequireDataInDevice(s);
    bool unusedBefore = false;
    uint64_t previousEnd = 0;
    for (uint32_t i = 0; i < Count(); ++i) {
        const Partition& p = m_partitions[i];
        if (!p.Used()) {
            unusedBefore = true;
            continue;
        }
        if (unusedBefore) {
            Refuse(s, FeatureName(i, kStart), p.start, "a partition in use after one not used");
            return;
        }
        if (p.start < previousEnd) {
            char why[80];
            std::snprintf(why, sizeof why, "below block %u, where the previous partition's image blocks end",
                          static_cast<unsigned>(previousEnd));
            Refuse(s, FeatureName(i, kStart), p.start, why);
            return;
        }
        previousEnd = p.DataEnd();
    }
}

void PartitionTable::CheckStartAndLength(SchemeServices& s, uint32_t i) const
{
    const Partition& p = m_partitions[i];
    if (static_cast<int32_t>(p.start) < 0 || p.start > s.devBlocks) {
        s.reportError(553, "Partition Start Address is invalid value.", std::source_location::current());
        return;
    }
    // In 64 bits, so that a Length that wraps the sum is refused too.
    if (uint64_t{p.start} + p.length > s.devBlocks)
        s.reportError(553, "Partition Length is invalid value.", std::source_location::current());
}

std::string PartitionTable::UnplacedLine(uint32_t logical, uint32_t socket) const
{
    char line[96];
    const auto block = static_cast<unsigned>(logical);
    const auto skt = static_cast<int>(socket);
    for (uint32_t i = Count(); i-- > 0;)
        if (m_partitions[i].start <= logical && logical <= m_partitions[i].end) {
            std::snprintf(line, sizeof line, "Partition %d has no place for image block %u on Skt%d\n",
                          static_cast<int>(i), block, skt);
            return line;
        }
    std::snprintf(line, sizeof line, "Image block %u lies outside every partition on Skt%d\n", block, skt);
    return line;
}
