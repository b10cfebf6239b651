// A skip-scheme job on four sockets with different factory bad blocks, by
// the register path or the sequencer path, and the checks of what each
// socket's part holds afterwards.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/support/OpsJob.h"

// Factory bad blocks of DUT1 to DUT4 (the test part has 64 blocks, at most 4 bad).
extern const std::set<uint32_t> kSkipJobBad[4];

std::vector<uint32_t> Sorted(const std::set<uint32_t>& s);

class SkipJob : public ::testing::TestWithParam<OpsPath> {
protected:
    SkipJob();

    // No part saw a forbidden sequence and no socket was failed.
    ::testing::AssertionResult Clean();
    // Whether image blocks [first, first + count) lie on DUT dut where
    // skipping its bad blocks puts them.
    ::testing::AssertionResult Placed(unsigned dut, uint32_t first, uint32_t count);
    // Starts the scheme, programs and verifies image blocks [0, blocks); no
    // violation and no socket failure.
    void Run(uint32_t scheme, uint32_t blocks);

    OpsJob job;
};
