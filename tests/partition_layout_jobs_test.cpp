// Whole jobs of the partition schemes with layouts of their own, by the
// register path and the sequencer path, on four sockets with different bad
// blocks: the v2.1 and Ulmaris R210 partitions behind an image offset, the
// EFS layouts, the mixed partitions, the XOR window, the NFC zero fill and
// the MLC blank pages.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/PartitionJob.h"
#include "tests/support/SchemeHarness.h"

namespace {

NandRecords Part128()
{
    NandRecords r = NandRecords::Sized(128, 2);
    r.params.BlkBadMax = 8;
    return r;
}

std::string PathAndId(OpsPath path, uint32_t id)
{
    return PathName(path) + "_ID" + std::to_string(id);
}

// Program and verify the whole image: each operation succeeds and no part
// saw a forbidden sequence.
void ProgramAndVerify(PartitionJob& job, uint32_t blocks)
{
    EXPECT_EQ(job.Program(0, blocks).result, 0);
    EXPECT_EQ(job.Verify(0, blocks).result, 0);
    EXPECT_EQ(job.Violations(), std::vector<std::string>{});
}

// ---- Qualcomm Multiple Partition v2.1 and Ulmaris R210

// The image carries two blocks before the device's data.
constexpr uint32_t kDob = 2;
const std::vector<JobPartition> kV21 = {{4, 19, 10, 4 + kDob}, {24, 63, 30, 24 + kDob}, {70, 100, 25, 70 + kDob}};
// DUT2's bad block 23 lies before partition 1's Start; DUT3's partition 2 is
// over-full; DUT4's block 7 is bad.
const std::vector<std::set<uint32_t>> kV21Bad = {{5, 30}, {23, 71}, {75, 76, 77, 78, 79, 80, 81}, {7}};

// Ulmaris R210: the first partition one to one, its bad blocks without
// data; the others skip every listed block from two blocks before Start.
Placement UmR210Placement(const std::set<uint32_t>& bad)
{
    const std::vector<uint32_t> list(bad.begin(), bad.end());
    Placement placement;
    for (uint32_t x = 0; x < kV21[0].length; ++x)
        if (!bad.count(kV21[0].start + x))
            placement[kV21[0].dataStart + x] = kV21[0].start + x;
    for (size_t i = 1; i < kV21.size(); ++i)
        for (uint32_t x = 0; x < kV21[i].length; ++x)
            placement[kV21[i].dataStart + x] = NthGoodBlock(list, kV21[i].start + x, kV21[i].start - kDob);
    return placement;
}

class V21Job : public ::testing::TestWithParam<std::tuple<OpsPath, uint32_t>> {};

TEST_P(V21Job, PlacesThePartitionsBehindTheImageOffset)
{
    const auto [path, id] = GetParam();
    PartitionJob job(path, Part128(), kV21Bad);
    std::map<std::string, uint32_t> features = PartitionFeatures("QMP Partition", 0, kV21, 3);
    features["QMP Max Partitions"] = 3;
    features["QMP Data Offset"] = kDob * job.PageBytes() * job.PagesPerBlock();
    job.Start(id, features);
    const bool umR210 = id == 182;
    EXPECT_EQ(job.FailedSockets(), umR210 ? (std::set<uint32_t>{1, 2}) : (std::set<uint32_t>{2}));
    EXPECT_EQ(job.rig.EventLogWith("Block#7"),
              umR210 ? std::vector<std::string>(2, "Block#7 is bad on DUT1 \n") : std::vector<std::string>{});
    EXPECT_EQ(job.rig.EventLogWith("Not enough"),
              std::vector<std::string>{"Not enough blocks in partition 2 on DUT2 \n"});
    EXPECT_TRUE(job.SelectionIs(LogicalBlocks(PartitionPlacement(kV21, {}))));
    EXPECT_EQ(job.rig.host.BlockFlagBatches(), 1u);
    ProgramAndVerify(job, 128);
    for (unsigned dut : {1u, 2u}) {
        const Placement placement =
            umR210 ? UmR210Placement(kV21Bad[dut - 1]) : PartitionPlacement(kV21, kV21Bad[dut - 1]);
        EXPECT_TRUE(job.Holds(dut, placement));
        EXPECT_TRUE(job.OthersErased(dut, placement));
        EXPECT_TRUE(job.ReadsBack(dut, placement));
    }
    if (!umR210) {
        EXPECT_TRUE(job.Holds(4, PartitionPlacement(kV21, kV21Bad[3])));
    }
}

// Image blocks that the host left out of the job stay out: the selection
// only loses the blocks without data, and nothing is programmed there.
TEST_P(V21Job, KeepsOutTheDataBlocksTheHostLeftOut)
{
    const auto [path, id] = GetParam();
    PartitionJob job(path, Part128(), kV21Bad);
    const std::set<uint32_t> leftOut = {kV21[0].dataStart + 3, kV21[1].dataStart};
    for (uint32_t block : leftOut)
        job.rig.host.BlockFlagSet(1, block, 0);
    std::map<std::string, uint32_t> features = PartitionFeatures("QMP Partition", 0, kV21, 3);
    features["QMP Max Partitions"] = 3;
    features["QMP Data Offset"] = kDob * job.PageBytes() * job.PagesPerBlock();
    job.Start(id, features);
    std::set<uint32_t> selected = LogicalBlocks(PartitionPlacement(kV21, {}));
    for (uint32_t block : leftOut)
        selected.erase(block);
    EXPECT_TRUE(job.SelectionIs(selected));
    ProgramAndVerify(job, 128);
    for (unsigned dut : {1u, 2u}) {
        Placement placement = id == 182 ? UmR210Placement(kV21Bad[dut - 1]) : PartitionPlacement(kV21, kV21Bad[dut - 1]);
        for (uint32_t block : leftOut)
            placement.erase(block);
        EXPECT_TRUE(job.Holds(dut, placement));
        EXPECT_TRUE(job.OthersErased(dut, placement));
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, V21Job,
                         ::testing::Combine(::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                                            ::testing::Values(115u, 182u)),
                         [](const auto& info) { return PathAndId(std::get<0>(info.param), std::get<1>(info.param)); });

// ---- Qualcomm EFS layouts

// Boot/code blocks 0 to 39, image padding 40 to 49, the file system from
// image block 50 on device block 54.
const std::map<std::string, uint32_t> kEfsFeatures = {
    {"EFS: Boot/Code Partition Size", 40}, {"EFS: Image Start block", 50}, {"EFS: Device Start block", 54}};
// DUT2's device file-system start is bad; DUT4's file system does not fit.
const std::vector<std::set<uint32_t>> kEfsBad = {{10, 60}, {54}, {}, {100, 101, 102, 103, 104, 105}};

Placement EfsPlacement(const std::set<uint32_t>& bad, uint32_t programmed)
{
    const std::vector<uint32_t> list(bad.begin(), bad.end());
    Placement placement;
    for (uint32_t logical = 0; logical < 40; ++logical)
        placement[logical] = NthGoodBlock(list, logical, 0);
    for (uint32_t logical = 50; logical < programmed; ++logical)
        placement[logical] = NthGoodBlock(list, logical + 4, 54);
    return placement;
}

class EfsJob : public ::testing::TestWithParam<std::tuple<OpsPath, uint32_t>> {};

TEST_P(EfsJob, PlacesBootAndFileSystemAndFailsTheSocketsThatDoNotFit)
{
    const auto [path, id] = GetParam();
    PartitionJob job(path, Part128(), kEfsBad);
    job.Start(id, kEfsFeatures);
    const uint32_t programmed = job.rig.nand->m_bb_mgr_p->NumBlocksProgGet();
    ASSERT_EQ(programmed, 120u);
    EXPECT_EQ(job.FailedSockets(), id == 9 ? (std::set<uint32_t>{1, 3}) : (std::set<uint32_t>{1}));
    EXPECT_EQ(job.rig.EventLogWith("File system area"),
              std::vector<std::string>{"File system area has no place for image block 118 on Skt1\n"});
    std::set<uint32_t> selected;
    for (uint32_t b = 0; b < 128; ++b)
        if (b < 40 || b >= 50)
            selected.insert(b);
    EXPECT_TRUE(job.SelectionIs(selected));
    ProgramAndVerify(job, 128);
    for (unsigned dut : id == 9 ? std::vector<unsigned>{1, 3} : std::vector<unsigned>{1, 2, 3}) {
        const Placement placement = EfsPlacement(kEfsBad[dut - 1], programmed);
        EXPECT_TRUE(job.Holds(dut, placement));
        EXPECT_TRUE(job.OthersErased(dut, placement));
    }
    EXPECT_TRUE(job.ReadsBack(1, EfsPlacement(kEfsBad[0], programmed)));
}

INSTANTIATE_TEST_SUITE_P(Schemes, EfsJob,
                         ::testing::Combine(::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                                            ::testing::Values(9u, 56u, 43u)),
                         [](const auto& info) { return PathAndId(std::get<0>(info.param), std::get<1>(info.param)); });

// ---- Halvard mixed-style partitions

// DUT2 has five bad blocks among the boot partition's eight.
const std::vector<std::set<uint32_t>> kHalvardBad = {{2, 50}, {1, 3, 5, 6, 7}, {}, {8, 120, 121}};

Placement HalvardPlacement(const std::set<uint32_t>& bad)
{
    return PartitionPlacement({{0, 7, 4, 0}, {8, 127, 112, 4}}, bad);
}

class HalvardJob : public ::testing::TestWithParam<OpsPath> {};

TEST_P(HalvardJob, PlacesBootAndFileSystemPartitionsOnEachSocket)
{
    PartitionJob job(GetParam(), Part128(), kHalvardBad);
    job.Start(203);
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{3}));
    EXPECT_EQ(job.rig.EventLogWith("Not enough"),
              std::vector<std::string>{"Not enough blocks in partition 0 on skt 3 \n"});
    EXPECT_TRUE(job.SelectionIs(LogicalBlocks(HalvardPlacement({}))));
    ProgramAndVerify(job, 128);
    for (unsigned dut : {1u, 3u, 4u}) {
        EXPECT_TRUE(job.Holds(dut, HalvardPlacement(kHalvardBad[dut - 1])));
        EXPECT_TRUE(job.OthersErased(dut, HalvardPlacement(kHalvardBad[dut - 1])));
    }
    EXPECT_TRUE(job.ReadsBack(4, HalvardPlacement(kHalvardBad[3])));
}

INSTANTIATE_TEST_SUITE_P(Paths, HalvardJob, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

// ---- BroadCom XOR Remapping on a 128 MiB part with a 64-block image

NandRecords Part128MiB()
{
    NandRecords r = NandRecords::Sized(1024, 64);
    r.params.BlkBadMax = 8;
    r.params.ImageBlocks = 64;
    r.sectors.resize(64);
    return r;
}

// The window worked out by hand for 128 KiB blocks and the offset of a part
// of at most 128 MiB.
uint32_t DeviceOfPosition(uint32_t position) { return ((position * 0x20000u + 0x18000000u) ^ 0x1FC00000u) / 0x20000u; }
uint32_t PositionOfDevice(uint32_t block) { return (((block * 0x20000u) ^ 0x1FC00000u) - 0x18000000u) / 0x20000u; }

const std::vector<JobPartition> kWindowPartitions = {{0, 31, 28, 0}, {32, 63, 20, 32}};
// DUT4's first partition is over-full.
const std::vector<std::set<uint32_t>> kWindowBad = {{993}, {960, 995}, {}, {992, 993, 994, 995, 996}};

Placement WindowPlacement(const std::set<uint32_t>& bad)
{
    std::set<uint32_t> positions;
    for (uint32_t b : bad)
        positions.insert(PositionOfDevice(b));
    Placement placement = PartitionPlacement(kWindowPartitions, positions);
    for (auto& [logical, place] : placement)
        place = DeviceOfPosition(place);
    return placement;
}

class WindowJob : public ::testing::TestWithParam<OpsPath> {};

TEST_P(WindowJob, PlacesWindowBlocksOnTheDeviceBlocksTheXorGives)
{
    PartitionJob job(GetParam(), Part128MiB(), kWindowBad);
    job.Start(86, PartitionFeatures("QMP Partition", 1, kWindowPartitions, 16));
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{1}));
    EXPECT_EQ(job.rig.EventLogWith("Not enough"),
              std::vector<std::string>{"Not enough blocks in partition 0 on DUT1 \n"});
    ProgramAndVerify(job, 64);
    for (unsigned dut = 1; dut <= 3; ++dut) {
        EXPECT_TRUE(job.Holds(dut, WindowPlacement(kWindowBad[dut - 1])));
        EXPECT_TRUE(job.OthersErased(dut, WindowPlacement(kWindowBad[dut - 1])));
    }
    EXPECT_EQ(WindowPlacement({}).at(0), 992u);
    EXPECT_EQ(WindowPlacement({}).at(32), 960u);
    EXPECT_TRUE(job.ReadsBack(2, WindowPlacement(kWindowBad[1])));
}

INSTANTIATE_TEST_SUITE_P(Paths, WindowJob, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

// ---- NFC MPF's zero fill and the MLC scheme's blank pages

const std::vector<JobPartition> kTwo = {{2, 41, 30, 2}, {50, 99, 40, 50}};
const std::vector<std::set<uint32_t>> kTwoBad = {{5}, {60, 61}, {}, {5, 90}};

class FirstProgramJob : public ::testing::TestWithParam<OpsPath> {};

// Each socket's initial bad blocks get zeros in their mark pages, main and
// spare area, at the first program; the same block on another socket keeps
// what the placement puts there.
TEST_P(FirstProgramJob, NfcMpfFillsEachSocketsBadBlocksWithZeros)
{
    PartitionJob job(GetParam(), Part128(), kTwoBad, {0, 53});
    job.Start(129, PartitionFeatures("QMP Partition", 1, kTwo, 16));
    ProgramAndVerify(job, 128);
    EXPECT_TRUE(job.FailedSockets().empty());
    const std::vector<uint8_t> zeros(job.PageBytes(), 0x00);
    for (unsigned dut = 1; dut <= 4; ++dut)
        for (uint32_t block : kTwoBad[dut - 1])
            for (uint32_t page : {0u, 1u})
                EXPECT_EQ(job.PartPage(dut, block, page), zeros) << "DUT" << dut << " block " << block;
    EXPECT_TRUE(job.Holds(2, PartitionPlacement(kTwo, kTwoBad[1])));
    EXPECT_EQ(job.PartPage(2, 5, 0), job.ImagePage(5, 0)) << "block 5 is good on DUT2";
    EXPECT_TRUE(job.Holds(4, PartitionPlacement(kTwo, kTwoBad[3])));
}

// An image page of 0xFF bytes, main and spare, is not programmed; verify
// and read serve it all the same.
TEST_P(FirstProgramJob, MlcSchemeLeavesBlankImagePagesErased)
{
    PartitionJob job(GetParam(), Part128(), kTwoBad);
    const uint32_t blank = 2 + 10;  // image block 12, page 1
    std::fill_n(job.image.begin() + (blank * 2 + 1) * job.PageBytes(), job.PageBytes(), 0xFF);
    job.rig.host.ImageSet(job.image);
    job.Start(153, PartitionFeatures("QMP Partition", 1, kTwo, 16));
    job.rig.host.OperationSet(3);
    EXPECT_EQ(job.Program(0, 128).result, 0);
    job.rig.host.OperationSet(5);
    EXPECT_EQ(job.Verify(0, 128).result, 0);
    EXPECT_EQ(job.Violations(), std::vector<std::string>{});
    for (unsigned dut = 1; dut <= 4; ++dut) {
        const Placement placement = PartitionPlacement(kTwo, kTwoBad[dut - 1]);
        EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(placement.at(blank), 1)) << "DUT" << dut;
        EXPECT_FALSE(job.rig.programmer.Part(dut).PageErased(placement.at(blank), 0)) << "DUT" << dut;
        EXPECT_TRUE(job.Holds(dut, placement));
        EXPECT_TRUE(job.ReadsBack(dut, placement));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, FirstProgramJob, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

} // namespace
