// Whole jobs of the skip variants that differ from the Skip scheme in their
// mark test, their socket failures or their block count, and of those that
// place as it does, on four sockets with different factory bad blocks, by
// the register path and by the sequencer path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/support/SkipJob.h"

namespace {

using SkipVariantJobs = SkipJob;

// The special mark: a block is bad only when spare bytes 0, 5 and the
// offset's byte are all marked. Block 7 with spare byte 0 alone marked is
// good and takes image data.
TEST_P(SkipVariantJobs, BBMarkSkipsOnlyBlocksWithAllThreeMarkBytesMarked)
{
    std::vector<uint8_t> marked(job.PageBytes(), 0xFF);
    marked[2048] = marked[2048 + 5] = marked[2048 + 9] = 0x00;
    std::vector<uint8_t> partly(job.PageBytes(), 0xFF);
    partly[2048] = 0x00;
    for (unsigned dut = 1; dut <= 4; dut++) {
        for (uint32_t b : kSkipJobBad[dut - 1])
            for (uint32_t page : {0u, 1u})
                job.rig.programmer.Part(dut).PageLoad(b, page, marked.data());
        for (uint32_t page : {0u, 1u})
            job.rig.programmer.Part(dut).PageLoad(7, page, partly.data());
    }
    job.Start(60, {{"Bad Block Marker Offset", 9}});
    EXPECT_EQ(job.Erase().result, 0);
    EXPECT_EQ(job.Program(0, 60).result, 0);
    EXPECT_EQ(job.Verify(0, 60).result, 0);
    EXPECT_TRUE(Clean());
    for (unsigned dut = 1; dut <= 4; dut++)
        EXPECT_TRUE(Placed(dut, 0, 60));
}

// A bad block inside the required good range fails its socket, with the
// block's address, at power-up; the other sockets take the image skipping
// their bad blocks.
TEST_P(SkipVariantJobs, RequiredGoodBlocksFailTheSocketsWithABadBlockInTheRange)
{
    job.Start(94, {{"Required good block area: Start block", 1}, {"Required good block area: Number of blocks", 2}});
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{1, 3}));
    EXPECT_THAT(job.rig.host.Miscompares(),
                ::testing::UnorderedElementsAre(
                    ::testing::FieldsAre(::testing::_, 0x2, (1u << 12) + 0x800, 0, ::testing::_),
                    ::testing::FieldsAre(::testing::_, 0x8, (2u << 12) + 0x800, 0, ::testing::_)));
    EXPECT_EQ(job.Program(0, 60).result, 0);
    EXPECT_EQ(job.Verify(0, 60).result, 0);
    EXPECT_TRUE(job.Violations().empty());
    for (unsigned dut : {1u, 3u})
        EXPECT_TRUE(Placed(dut, 0, 60));
}

// The private area holds the image: blocks past it stay erased.
TEST_P(SkipVariantJobs, PrivateAreaProgramsNoMoreThanItsBlocks)
{
    job.Start(107, {{"Blocks of Private Area", 40}});
    EXPECT_EQ(job.Program(0, 60).result, 0);
    EXPECT_EQ(job.Verify(0, 60).result, 0);
    EXPECT_TRUE(Clean());
    for (unsigned dut = 1; dut <= 4; dut++) {
        EXPECT_TRUE(Placed(dut, 0, 40));
        for (uint32_t logical = 40; logical < 56; logical++)
            EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(OpsJob::SkipPlace(logical, kSkipJobBad[dut - 1]), 0))
                << "DUT" << dut << " logical " << logical;
    }
}

// Schemes that place as the Skip scheme does and add nothing to the parts.
TEST_P(SkipVariantJobs, MarrowinNavigationSkipPlacesEveryBlockPastTheBadOnes)
{
    Run(23, 60);
    for (unsigned dut = 1; dut <= 4; dut++)
        EXPECT_TRUE(Placed(dut, 0, 60));
}

TEST_P(SkipVariantJobs, MonahansSkipPlacesEveryBlockPastTheBadOnes)
{
    Run(192, 60);
    for (unsigned dut = 1; dut <= 4; dut++)
        EXPECT_TRUE(Placed(dut, 0, 60));
}

INSTANTIATE_TEST_SUITE_P(Paths, SkipVariantJobs, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

} // namespace
