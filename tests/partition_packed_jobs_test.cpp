// Whole jobs of the packed 32-partition scheme (ID 213) and the
// three-partition scheme with reserves (ID 93), by the register path and the
// sequencer path, on four sockets with different bad blocks: placements
// worked out here, the socket whose data pass the device end failed alone,
// and read jobs over every block without error 40.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/PartitionJob.h"
#include "tests/support/SchemeHarness.h"

namespace {

const OpsPath kPaths[] = {OpsPath::Registers, OpsPath::Sequencer};

class PackedJob : public ::testing::TestWithParam<OpsPath> {};

NandRecords Part(uint32_t blocks, uint32_t badMax)
{
    NandRecords r = NandRecords::Sized(blocks, 2);
    r.params.BlkBadMax = badMax;
    return r;
}

// Blocks of 2 pages of 2048 main bytes: 0x1000 bytes each.
struct Packed {
    uint32_t physical; // device block
    uint32_t blocks;   // data blocks
    bool used;
};
const std::vector<Packed> kPacked = {{8, 10, true}, {40, 20, true}, {0, 5, false}, {110, 16, true}};

TEST_P(PackedJob, PartitionsLandAtTheirStartsPastEachSocketsBadBlocksAndReadBack)
{
    // DUT4's bad block pushes partition 3's last block past the device end.
    const std::vector<std::set<uint32_t>> bad = {{3}, {45}, {}, {1, 2, 100}};
    PartitionJob job(GetParam(), Part(128, 8), bad);
    std::map<std::string, uint32_t> features;
    for (size_t p = 0; p < kPacked.size(); ++p) {
        const std::string name = "Partition " + std::to_string(p);
        if (kPacked[p].used)
            features[name + " Physical Start"] = kPacked[p].physical * 0x1000;
        features[name + " Data Size"] = kPacked[p].blocks * 0x1000 + 0xFFF; // truncated to whole blocks
    }
    job.Start(213, features);
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{1}));
    EXPECT_EQ(job.rig.EventLogWith("no place"),
              std::vector<std::string>{"Partition 3 has no place for image block 50 on Skt1\n"});
    std::set<uint32_t> data;
    uint32_t first = 0;
    for (const Packed& p : kPacked) {
        for (uint32_t x = 0; p.used && x < p.blocks; ++x)
            data.insert(first + x);
        first += p.blocks;
    }
    EXPECT_TRUE(job.SelectionIs(data));

    EXPECT_EQ(job.Program(0, 128).result, 0);
    EXPECT_EQ(job.Verify(0, 128).result, 0);
    EXPECT_EQ(job.Violations(), std::vector<std::string>{});
    for (unsigned dut = 1; dut <= 3; ++dut) {
        Placement placement;
        uint32_t logical = 0;
        for (const Packed& p : kPacked)
            for (uint32_t x = 0; x < p.blocks; ++x, ++logical)
                if (p.used)
                    placement[logical] = OpsJob::SkipPlace(p.physical + x, bad[dut - 1]);
        EXPECT_TRUE(job.Holds(dut, placement));
        EXPECT_TRUE(job.OthersErased(dut, placement));
        EXPECT_TRUE(job.ReadsBack(dut, placement)) << "blocks outside the partitions end nothing";
    }
    EXPECT_TRUE(job.rig.host.Errors().empty());
}

// Boot code 0 to 39 with a reserve of 3, tokens 40 to 99 with 4, the OS
// image from 100; 8 bad blocks allowed keep one block at the end.
TEST_P(PackedJob, ThreePartitionsShiftIntoTheirReservesAndFailTheSocketsTheyDoNotFit)
{
    const std::vector<std::set<uint32_t>> bad = {{5, 38}, {40, 41}, {200, 201}, {1, 2, 3, 4}};
    PartitionJob job(GetParam(), Part(256, 8), bad);
    job.Start(93, {{"RMP: BootCode Parition MaxBB", 3},
                   {"RMP: Tokens Parition MaxBB", 4},
                   {"RMP: Tokens Parition Physical Block starts", 40},
                   {"RMP: OS Image Parition Physical Block starts", 100}});
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{1, 2}));
    EXPECT_EQ(job.rig.EventLogWith("too many"),
              (std::vector<std::string>{"There are too many bad blocks#4 in bootcode partition on DUT1 \n",
                                        "There are too many bad blocks#2 in OS image partition on DUT2 \n"}));
    std::set<uint32_t> programmed;
    for (uint32_t b = 0; b < 255; ++b)
        if (!(b >= 37 && b < 40) && !(b >= 96 && b < 100))
            programmed.insert(b);
    programmed.insert(255); // past the programmed range: left as the host has it
    EXPECT_TRUE(job.SelectionIs(programmed));

    EXPECT_EQ(job.Program(0, 256).result, 0);
    EXPECT_EQ(job.Verify(0, 256).result, 0);
    EXPECT_EQ(job.Violations(), std::vector<std::string>{});
    for (unsigned dut = 1; dut <= 2; ++dut) {
        const std::vector<uint32_t> list(bad[dut - 1].begin(), bad[dut - 1].end());
        Placement placement;
        for (uint32_t logical = 0; logical < 255; ++logical)
            if (programmed.count(logical))
                placement[logical] =
                    NthGoodBlock(list, logical, logical < 40 ? 0 : logical < 100 ? 40 : 100);
        EXPECT_TRUE(job.Holds(dut, placement));
        EXPECT_TRUE(job.OthersErased(dut, placement));
        EXPECT_TRUE(job.ReadsBack(dut, placement));
    }
}

// Reserves that take the whole bad-block limit leave no block above the
// programmed range: reserve blocks are read nowhere instead of ending the job.
TEST_P(PackedJob, ReservesAtTheLimitStillReadEveryOtherBlock)
{
    const std::vector<std::set<uint32_t>> bad = {{}, {7}, {}, {}};
    PartitionJob job(GetParam(), Part(128, 8), bad);
    job.Start(93, {{"RMP: BootCode Parition MaxBB", 4},
                   {"RMP: Tokens Parition MaxBB", 4},
                   {"RMP: Tokens Parition Physical Block starts", 40},
                   {"RMP: OS Image Parition Physical Block starts", 100}});
    EXPECT_EQ(job.Program(0, 128).result, 0);
    Placement placement;
    const std::vector<uint32_t> list = {7};
    for (uint32_t logical = 0; logical < 128; ++logical)
        if (!(logical >= 36 && logical < 40) && !(logical >= 96 && logical < 100))
            placement[logical] = NthGoodBlock(list, logical, logical < 40 ? 0 : logical < 100 ? 40 : 100);
    EXPECT_TRUE(job.ReadsBack(2, placement));
    EXPECT_TRUE(job.rig.host.Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, PackedJob, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return PathName(info.param); });

} // namespace
