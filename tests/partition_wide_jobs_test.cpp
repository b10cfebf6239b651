// Whole jobs of partition schemes on a 16-bit part, by the register path
// and the sequencer path, on four sockets with different bad blocks.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/PartitionJob.h"

namespace {

const std::vector<JobPartition> kWide = {{1, 9, 6, 1}, {12, 27, 12, 12}};
// DUT4's second partition is over-full.
const std::vector<std::set<uint32_t>> kWideBad = {{3}, {12, 20}, {}, {14, 15, 16, 17, 18}};

class WideJob : public ::testing::TestWithParam<std::tuple<OpsPath, uint32_t>> {};

TEST_P(WideJob, PlacesThePartitionsOfA16BitPart)
{
    const auto [path, id] = GetParam();
    NandRecords records = NandRecords::SmallPage16();
    records.params.BlkBadMax = 6;
    PartitionJob job(path, records, kWideBad, {0, 5});
    job.Start(id, PartitionFeatures("QMP Partition", 1, kWide, 16));
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{1}));
    EXPECT_EQ(job.Program(0, 32).result, 0);
    EXPECT_EQ(job.Verify(0, 32).result, 0);
    EXPECT_EQ(job.Violations(), std::vector<std::string>{});
    for (unsigned dut = 1; dut <= 3; ++dut) {
        EXPECT_TRUE(job.Holds(dut, PartitionPlacement(kWide, kWideBad[dut - 1])));
        EXPECT_TRUE(job.OthersErased(dut, PartitionPlacement(kWide, kWideBad[dut - 1])));
    }
    EXPECT_TRUE(job.ReadsBack(2, PartitionPlacement(kWide, kWideBad[1])));
}

INSTANTIATE_TEST_SUITE_P(Schemes, WideJob,
                         ::testing::Combine(::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                                            ::testing::Values(26u, 116u)),
                         [](const auto& info) {
                             return PathName(std::get<0>(info.param)) + "_ID" + std::to_string(std::get<1>(info.param));
                         });

} // namespace
