// Whole jobs of the schemes that place a whole-device image into up to 16
// partitions given in blocks, by the register path and the sequencer path,
// on four sockets with different bad blocks: inside partitions, at a
// Start, in gaps, one partition exactly full and one over-full.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/PartitionJob.h"

namespace {

struct ListScheme {
    uint32_t id;
    const char* names;                 // the features' prefix, numbered from 1
    std::vector<uint32_t> markBytes;   // the spare bytes that make a block bad
    unsigned applies;                  // BlockFlagsApply calls of Initialize
    const char* notEnough;             // the over-full socket's message
};

const char* const kSkt = "Not enough blocks in partition 2 on SKT 1 \n";
const char* const kDut = "Not enough blocks in partition 2 on DUT1 \n";

const ListScheme kSchemes[] = {
    {26, "QMP Partition", {0}, 16, kSkt},       {217, "QMP Partition", {0}, 16, kSkt},
    {190, "QMP Partition", {0}, 16, kDut},      {153, "QMP Partition", {0}, 16, kDut},
    {219, "QMP Partition", {0}, 16, kSkt},      {136, "IMP Partition", {0, 52, 53}, 16, kDut},
    {105, "QMP Partition", {0, 5}, 0, kDut},    {116, "QMP Partition", {0}, 0, kDut},
    {114, "QMP Partition", {0}, 0, kDut},       {129, "QMP Partition", {0, 53}, 0, kDut},
};

// 128 blocks; partition 3 (index 2) has two spare blocks.
const std::vector<JobPartition> kPartitions = {{2, 21, 16, 2}, {24, 63, 30, 24}, {70, 100, 29, 70}};
// DUT2's partition 3 is exactly full, DUT4's over-full.
const std::vector<std::set<uint32_t>> kBad = {{5, 30, 31}, {2, 22, 64, 71, 72}, {}, {10, 75, 80, 90}};

NandRecords Part()
{
    NandRecords r = NandRecords::Sized(128, 2);
    r.params.BlkBadMax = 8;
    return r;
}

class ListJob : public ::testing::TestWithParam<std::tuple<OpsPath, ListScheme>> {
protected:
    ListJob() : job(std::get<0>(GetParam()), Part(), kBad, std::get<1>(GetParam()).markBytes) {}
    const ListScheme& Scheme() const { return std::get<1>(GetParam()); }

    PartitionJob job;
};

TEST_P(ListJob, PlacesEachPartitionOnItsGoodBlocksAndFailsTheOverFullSocket)
{
    job.Start(Scheme().id, PartitionFeatures(Scheme().names, 1, kPartitions, 16));
    EXPECT_EQ(job.rig.host.BlockFlagBatches(), Scheme().applies);
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{1}));
    EXPECT_EQ(job.rig.EventLogWith("Not enough"), std::vector<std::string>{Scheme().notEnough});
    const std::set<uint32_t> data = LogicalBlocks(PartitionPlacement(kPartitions, {}));
    EXPECT_TRUE(job.SelectionIs(data));

    EXPECT_EQ(job.Program(0, 128).result, 0);
    EXPECT_EQ(job.Verify(0, 128).result, 0);
    EXPECT_EQ(job.Violations(), std::vector<std::string>{});
    for (unsigned dut = 1; dut <= 3; ++dut) {
        const Placement placement = PartitionPlacement(kPartitions, kBad[dut - 1]);
        EXPECT_TRUE(job.Holds(dut, placement));
        EXPECT_TRUE(job.OthersErased(dut, placement));
    }
    EXPECT_TRUE(job.ReadsBack(2, PartitionPlacement(kPartitions, kBad[1])));
}

// With no partition in use the gap selections keep every block, and none
// has a place: the image's first block that holds data fails every socket,
// which ends the power-up. The schemes that select only image blocks keep
// none and fail nothing.
TEST_P(ListJob, WithNoPartitionUsedImageDataFailsEverySocket)
{
    const uint32_t blockBytes = job.PagesPerBlock() * job.PageBytes();
    std::fill_n(job.image.begin(), 3 * blockBytes, 0xFF);
    job.FileOfBlocks(10);
    job.rig.host.FeatureSet("Bad block handling type", Scheme().id);
    for (const auto& [name, value] : PartitionFeatures(Scheme().names, 1, {}, 16))
        job.rig.host.FeatureSet(name, value);
    job.rig.Create();
    ASSERT_FALSE(job.rig.Initialize().error);
    const sim::OperationOutcome up = job.rig.PowerUp();
    const bool gaps = Scheme().applies != 0 || Scheme().id == 105;
    if (!gaps) {
        EXPECT_FALSE(up.error);
        EXPECT_TRUE(job.SelectionIs({}));
        EXPECT_TRUE(job.FailedSockets().empty());
        return;
    }
    ASSERT_TRUE(up.error);
    EXPECT_EQ(up.error->code, 553u) << "the host said stop at the last socket";
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{1, 2, 3, 4}));
    std::vector<std::string> lines;
    for (int socket = 4; socket >= 1; --socket)
        lines.push_back("Image block 3 lies outside every partition on Skt" + std::to_string(socket) + "\n");
    EXPECT_EQ(job.rig.EventLogWith("outside"), lines);
}

INSTANTIATE_TEST_SUITE_P(Schemes, ListJob,
                         ::testing::Combine(::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                                            ::testing::ValuesIn(kSchemes)),
                         [](const auto& info) {
                             return PathName(std::get<0>(info.param)) + "_ID" +
                                    std::to_string(std::get<1>(info.param).id);
                         });

} // namespace
