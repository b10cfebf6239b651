// How partition schemes set the host's block selection 1 (the blocks that
// program, verify and blank check touch; the same for every socket).
#pragma once

#include <cstdint>

#include "bbm/partition/PartitionTable.h"

class FlashProgAPI;

namespace PartitionSelection {

// Takes every block without image data out, step by step from the last
// partition index down to 0, highest block first within a step: after the
// last used partition's data the blocks up to the device end, before each
// used partition the gap from the previous one's data (from block 0 for the
// first). Each step's count goes to the partition's gap; with `applyEach`
// each step ends with BlockFlagsApply. Nothing is put back. The table must
// hold what PartitionTable::RequireConsecutive checks.
void TakeOutGaps(FlashProgAPI& host, uint32_t devBlocks, PartitionTable& table, bool applyEach);

// Leaves in exactly the image blocks of the used partitions (dataStart to
// dataStart + Length - 1) and takes every other block out, in one sweep.
void KeepOnlyData(FlashProgAPI& host, uint32_t devBlocks, const PartitionTable& table);

} // namespace PartitionSelection
