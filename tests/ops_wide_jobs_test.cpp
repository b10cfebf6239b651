// Whole Skip jobs on 16-bit parts of 1024 and 512 words per page main area,
// by the register path and by the sequencer path, with the host's flag 8
// (image words already swapped) clear and set: each socket's part holds the
// image byte for byte, bus word i being image bytes 2i (high) and 2i + 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "include/ProgAPI.h"
#include "tests/support/OpsJob.h"

namespace {

constexpr uint32_t kSkip = 1;
constexpr uint32_t kBlocks = 12;

// Factory bad blocks of DUT1 to DUT4.
const std::set<uint32_t> kBad[4] = {{3}, {1, 5}, {}, {2}};

struct WideCase {
    OpsPath path;
    uint32_t mainWords;
    bool swappedFlag;
};

std::string Name(const WideCase& c)
{
    return PathName(c.path) + std::to_string(c.mainWords) + "Words" + (c.swappedFlag ? "Flag8" : "");
}

void PrintTo(const WideCase& c, std::ostream* os)
{
    *os << Name(c);
}

class WideJobs : public ::testing::TestWithParam<WideCase> {
protected:
    WideJobs() : job(GetParam().path, NandRecords::LargePage16(GetParam().mainWords))
    {
        job.rig.host.HostFlagSet(FlashProgAPI::kHostFlagSwapped, GetParam().swappedFlag ? 1 : 0);
        for (unsigned dut = 1; dut <= 4; dut++)
            for (uint32_t b : kBad[dut - 1])
                job.rig.FactoryBad(dut, b);
        job.Start(kSkip);
    }

    OpsJob job;
};

TEST_P(WideJobs, BlankCheckProgramVerifyAndReadKeepTheImageBytesInOrder)
{
    std::vector<uint8_t> expected(32, 0);
    for (unsigned dut = 1; dut <= 4; dut++)
        for (uint32_t b : kBad[dut - 1])
            expected[b] |= static_cast<uint8_t>(1u << (dut - 1));
    EXPECT_EQ(job.rig.PrimaryTable(), expected) << "the scan finds the 16-bit marks";

    EXPECT_EQ(job.BlankCheck().result, 0);
    EXPECT_EQ(job.Program(0, kBlocks).result, 0);
    EXPECT_EQ(job.Verify(0, kBlocks).result, 0);
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    for (unsigned dut = 1; dut <= 4; dut++) {
        EXPECT_TRUE(job.SkipPlaced(dut, 0, kBlocks, kBad[dut - 1]));
        std::vector<uint8_t> read(job.image.size(), 0x5A);
        EXPECT_EQ(job.Read(dut, read, 0, kBlocks).result, 0);
        const size_t bytes = size_t{kBlocks} * job.PagesPerBlock() * job.PageBytes();
        EXPECT_TRUE(std::equal(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(bytes), job.image.begin()))
            << "DUT" << dut;
    }
    EXPECT_TRUE(job.FailedSockets().empty());
    EXPECT_TRUE(job.Violations().empty()) << job.Violations().front();
}

TEST_P(WideJobs, VerifyFindsOneFlippedBitOfAWord)
{
    ASSERT_EQ(job.Program(0, kBlocks).result, 0);
    // The low byte of word 100 of page 1 of logical block 4 on DUT2.
    job.rig.programmer.Part(2).Faults().readFlips.push_back({OpsJob::SkipPlace(4, kBad[1]), 1, 201, 0x01});
    EXPECT_EQ(job.Verify(0, kBlocks).result, 0);
    ASSERT_EQ(job.rig.host.Miscompares().size(), 1u);
    EXPECT_EQ(job.rig.host.Miscompares()[0].dutMask, 0x2);
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{3}));
}

INSTANTIATE_TEST_SUITE_P(BothPaths, WideJobs,
                         ::testing::Values(WideCase{OpsPath::Registers, 1024, false},
                                           WideCase{OpsPath::Registers, 1024, true},
                                           WideCase{OpsPath::Sequencer, 1024, false},
                                           WideCase{OpsPath::Sequencer, 1024, true},
                                           WideCase{OpsPath::Registers, 512, false},
                                           WideCase{OpsPath::Sequencer, 512, true}),
                         [](const auto& info) { return Name(info.param); });

} // namespace
