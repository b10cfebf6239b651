#include "bbm/partition/PartitionSelection.h"

#include "include/ProgAPI.h"

namespace {

// Takes the `count` blocks below `above` out, the highest first.
void TakeOutBelow(FlashProgAPI& host, uint32_t above, uint32_t count)
{
    for (uint32_t k = 1; k <= count; ++k)
        host.BlockFlagSet(1, above - k, 0);
}

// An image block of a used partition.
bool IsData(const PartitionTable& table, uint32_t block)
{
    for (uint32_t i = 0; i < table.Count(); ++i)
        if (table[i].Used() && table[i].dataStart <= block && block < table[i].DataEnd())
            return true;
    return false;
}

} // namespace

void PartitionSelection::TakeOutGaps(FlashProgAPI& host, uint32_t devBlocks, PartitionTable& table, bool applyEach)
{
    const uint32_t last = table.Count() - 1;
    for (uint32_t i = last + 1; i-- > 0;) {
        PartitionTable::Partition& p = table[i];
        uint32_t gap = 0;
        if (!p.Used()) {
            if (i > 0 && table[i - 1].Used()) {
                gap = devBlocks - static_cast<uint32_t>(table[i - 1].DataEnd());
                TakeOutBelow(host, devBlocks, gap);
            }
        } else {
            const auto dataEnd = static_cast<uint32_t>(p.DataEnd());
            if (i == last)
                TakeOutBelow(host, devBlocks, devBlocks - dataEnd);
            gap = i == 0 ? p.start : p.start - static_cast<uint32_t>(table[i - 1].DataEnd());
            TakeOutBelow(host, p.start, gap);
        }
        p.gap = gap;
        if (applyEach)
            host.BlockFlagsApply();
    }
}

void PartitionSelection::KeepOnlyData(FlashProgAPI& host, uint32_t devBlocks, const PartitionTable& table)
{
    for (uint32_t block = 0; block < devBlocks; ++block)
        host.BlockFlagSet(1, block, IsData(table, block) ? 1 : 0);
}

void PartitionSelection::TakeOutAllButData(FlashProgAPI& host, uint32_t devBlocks, const PartitionTable& table)
{
    for (uint32_t block = 0; block < devBlocks; ++block)
        if (!IsData(table, block))
            host.BlockFlagSet(1, block, 0);
}

void PartitionSelection::TakeOutPadding(FlashProgAPI& host, const PartitionTable& table, uint32_t first)
{
    for (uint32_t i = table.Count(); i-- > first;) {
        const PartitionTable::Partition& p = table[i];
        TakeOutBelow(host, p.end + 1, p.end - static_cast<uint32_t>(p.DataEnd() - 1));
    }
}

void PartitionSelection::TakeOutOutside(FlashProgAPI& host, uint32_t devBlocks, const PartitionTable& table)
{
    uint32_t cursor = 0;
    for (uint64_t block = 0; block < devBlocks;) {
        if (cursor == table.Count() || block < table[cursor].start) {
            host.BlockFlagSet(1, static_cast<uint32_t>(block++), 0);
            continue;
        }
        block = uint64_t{table[cursor++].end} + 1;
    }
}

void PartitionSelection::SelectBootCopies(FlashProgAPI& host, PartitionTable& table)
{
    PartitionTable::Partition& boot = table[0];
    for (uint32_t block = boot.start; block < boot.end; ++block)
        host.BlockFlagSet(1, block, 1);
    host.BlockFlagSet(1, boot.end, 0);
    boot.length = boot.end - boot.start;
}
