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

// Takes every block that is no image block of a used partition out, in one
// sweep; an image block keeps the host's flag. Nothing is put back.
void TakeOutAllButData(FlashProgAPI& host, uint32_t devBlocks, const PartitionTable& table);

// Takes the padding of the partitions from the last index down to `first`
// out, highest block first: the blocks after each one's image blocks up to
// its End. The table must hold no Length above its partition's size.
void TakeOutPadding(FlashProgAPI& host, const PartitionTable& table, uint32_t first);

// Takes every block outside the partitions out, in one walk from block 0
// with a cursor over the partitions in index order: a block below the
// cursor's Start, or past the last partition, goes out; at the cursor's
// Start the walk goes on after its End. Partitions out of ascending order
// leave theirs out too.
void TakeOutOutside(FlashProgAPI& host, uint32_t devBlocks, const PartitionTable& table);

// The boot-copy rule of the first partition: blocks Start to End - 1 in,
// End out, and its image blocks those End - Start blocks.
void SelectBootCopies(FlashProgAPI& host, PartitionTable& table);

} // namespace PartitionSelection
