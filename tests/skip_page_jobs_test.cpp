// Whole jobs of the skip schemes that leave pages or blocks out or mark bad
// blocks, on four sockets with different factory bad blocks, by both paths.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/support/SkipJob.h"

namespace {

using SkipPageJobs = SkipJob;

TEST_P(SkipPageJobs, MlcLeavesItsPagesOfImageBlock0Erased)
{
    Run(98, 8);
    for (unsigned dut = 1; dut <= 4; dut++) {
        const uint32_t block0 = OpsJob::SkipPlace(0, kSkipJobBad[dut - 1]);
        EXPECT_EQ(job.PartPage(dut, block0, 1), job.ImagePage(0, 1));
        for (uint32_t page : {2u, 3u})
            EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(block0, page)) << "DUT" << dut << " page " << page;
        EXPECT_TRUE(Placed(dut, 1, 7));
    }
}

TEST_P(SkipPageJobs, Mlc3LeavesErasedImagePagesUnprogrammedAndVerifiesThem)
{
    uint8_t* page = job.image.data() + (size_t{5} * job.PagesPerBlock() + 2) * job.PageBytes();
    std::memset(page, 0xFF, job.PageBytes());
    job.rig.host.ImageSet(job.image);
    job.Start(139);
    job.rig.host.OperationSet(3);
    EXPECT_EQ(job.Program(0, 8).result, 0);
    job.rig.host.OperationSet(5);
    EXPECT_EQ(job.Verify(0, 8).result, 0);
    EXPECT_TRUE(Clean());
    for (unsigned dut = 1; dut <= 4; dut++) {
        const uint32_t block = OpsJob::SkipPlace(5, kSkipJobBad[dut - 1]);
        EXPECT_EQ(job.rig.programmer.Part(dut).ProgramCount(block, 2), 0u) << "DUT" << dut;
        EXPECT_EQ(job.rig.programmer.Part(dut).ProgramCount(block, 1), 1u) << "DUT" << dut;
        EXPECT_TRUE(Placed(dut, 0, 8));
    }
}

TEST_P(SkipPageJobs, Block0OnlyWritesBlock0AndTheLastBlockOnlyWhereItFits)
{
    Run(209, 64);
    for (unsigned dut = 1; dut <= 4; dut++) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        EXPECT_EQ(job.PartPage(dut, 0, 0), job.ImagePage(0, 0));
        EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(OpsJob::SkipPlace(1, kSkipJobBad[dut - 1]), 0));
    }
    // The last logical block fits only the socket without bad blocks.
    EXPECT_EQ(job.PartPage(3, 63, 0), job.ImagePage(63, 0));
    EXPECT_TRUE(job.rig.programmer.Part(1).PageErased(63, 0));
}

// Every socket but DUT3 has a bad block among blocks 0 to 9 and fails at
// power-up; DUT3's bad block 30 is marked by the first program.
TEST_P(SkipPageJobs, KetterbyFailsEarlyBadBlocksAndHasTheFirstProgramMarkTheOthers)
{
    job.rig.FactoryBad(3, 30);
    job.Start(88);
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{1, 3, 4}));
    EXPECT_EQ(job.Program(0, 60).result, 0);
    EXPECT_EQ(job.Verify(0, 60).result, 0);
    EXPECT_TRUE(job.Violations().empty());
    for (uint32_t page = 0; page < job.PagesPerBlock(); page++) {
        const std::vector<uint8_t> marks = job.PartPage(3, 30, page);
        for (uint32_t spare : {5u, 21u, 37u, 53u})
            EXPECT_EQ(marks[2048 + spare], 0x00) << "page " << page << " spare byte " << spare;
    }
    for (uint32_t logical = 0; logical < 60; logical++)
        ASSERT_EQ(job.PartPage(3, OpsJob::SkipPlace(logical, {30}), 1), job.ImagePage(logical, 1)) << logical;
}

INSTANTIATE_TEST_SUITE_P(Paths, SkipPageJobs, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

} // namespace
