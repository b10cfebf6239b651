// A partition-scheme job on four sockets with different bad blocks, by the
// register path or the sequencer path, and the checks of what each socket's
// part holds afterwards against a placement the test works out itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/OpsJob.h"

// One partition as the test sees it: device blocks Start to End, and
// `length` image blocks from logical block `dataStart` on.
struct JobPartition {
    uint32_t start;
    uint32_t end;
    uint32_t length;
    uint32_t dataStart;
};

// Logical block -> device block on one socket.
using Placement = std::map<uint32_t, uint32_t>;

// The partitions' image blocks placed in index order on the good blocks of
// each partition from its Start on: image block x of a partition on the
// x-th good block from Start (the device blocks counted from the list).
Placement PartitionPlacement(const std::vector<JobPartition>& partitions, const std::set<uint32_t>& bad);

// The features "<prefix> <first + i> Start/End/Length" of the partitions;
// the rest up to `count` not used.
std::map<std::string, uint32_t> PartitionFeatures(const std::string& prefix, uint32_t first,
                                                  const std::vector<JobPartition>& partitions, uint32_t count);

class PartitionJob : public OpsJob {
public:
    // Marks the bad blocks of DUT1 to DUT4 in pages 0 and 1 with 00h at
    // each of `markBytes` of the spare area (bus words on a 16-bit part).
    PartitionJob(OpsPath path, NandRecords records, const std::vector<std::set<uint32_t>>& bad,
                 const std::vector<uint32_t>& markBytes = {0});

    // What the parts' datasheets forbid, but for programs into the pages
    // that carry a DUT's bad-block marks: those stand for factory marks,
    // which a zero fill programs over.
    std::vector<std::string> Violations();
    // Every page of image block `logical` lies on `block` of DUT dut (1-4).
    ::testing::AssertionResult Holds(unsigned dut, const Placement& placement);
    // Every good block of DUT dut that holds no block of `placement` is erased.
    ::testing::AssertionResult OthersErased(unsigned dut, const Placement& placement);
    // Selection 1 holds exactly the logical blocks of `placement`.
    ::testing::AssertionResult SelectionIs(const std::set<uint32_t>& selected);
    // The image read back from DUT dut holds the image at the blocks of
    // `placement`.
    ::testing::AssertionResult ReadsBack(unsigned dut, const Placement& placement);

    std::vector<std::set<uint32_t>> bad;
};

// The logical blocks of a placement.
std::set<uint32_t> LogicalBlocks(const Placement& placement);
