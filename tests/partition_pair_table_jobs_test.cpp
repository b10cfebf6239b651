// Whole jobs of the skip-in-partitions scheme with a block-pair table (ID
// 183), by the register path and the sequencer path, on a small part with
// settings that fit it: every socket's part holds its data pairs and its own
// table pages, and a read gets each page where the image has it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/PairTablePages.h"
#include "tests/support/PartitionJob.h"

namespace {

using namespace pair_table;

// 256 blocks of 4 pages of 4096 + 128 bytes, the table partition from block
// 64 over 160 blocks, data pairs from 112, 16 free.

constexpr PairLayout kSmall{256, 64, 160, 112, 16, 4, 256};

class PairTableJob : public ::testing::TestWithParam<OpsPath> {};

TEST_P(PairTableJob, EverySocketsPartHoldsItsPairsAndItsOwnTablePages)
{
    NandRecords r = NandRecords::Sized(256, 4, 4096, 128);
    r.params.BlkBadMax = 8;
    const std::vector<std::set<uint32_t>> bad = {{70}, {100, 101}, {}, {130, 133, 240}};
    PartitionJob job(GetParam(), r, bad);
    job.Start(183, {{"SPWT:Table Partition Start Block", 64},
                    {"SPWT:Table Partition Block Number", 160},
                    {"SPWT:Data Partition Start Block", 112},
                    {"SPWT:Free Block Numer", 16}});
    EXPECT_TRUE(job.FailedSockets().empty());
    EXPECT_EQ(job.Program(0, 256).result, 0);
    EXPECT_EQ(job.Verify(0, 256).result, 0);
    EXPECT_EQ(job.Violations(), std::vector<std::string>{});
    for (unsigned dut = 1; dut <= 4; ++dut) {
        const ExpectedSocket s = Walk(kSmall, bad[dut - 1]);
        Placement data;
        for (uint32_t logical = 64; logical < 240; ++logical) {
            if (logical >= 72) {
                data[logical] = s.map[logical];
                continue;
            }
            for (uint32_t page = 0; page < 4; ++page) {
                const int k = TableIndex(kSmall, logical, page);
                ASSERT_GE(k, 0);
                EXPECT_EQ(job.PartPage(dut, s.map[logical], page),
                          TablePage(kSmall, s, job.ImagePage(logical, page), logical, page, k, 4096))
                    << "DUT" << dut << " table block " << logical << " page " << page;
            }
        }
        EXPECT_TRUE(job.Holds(dut, data));
        Placement all = data;
        for (uint32_t logical = 64; logical < 72; ++logical)
            all[logical] = s.map[logical];
        EXPECT_TRUE(job.OthersErased(dut, all));
    }
    // A read puts each page where the image has it: the part's own table
    // page at block 64's place, the data pairs at theirs.
    const ExpectedSocket dut4 = Walk(kSmall, bad[3]);
    EXPECT_TRUE(job.ReadsBack(4, {{150, dut4.map[150]}, {239, dut4.map[239]}}));
    Bytes read(job.image.size(), 0);
    ASSERT_EQ(job.Read(4, read, 0, 256).result, 0);
    const size_t at = size_t{64} * 4 * job.PageBytes();
    EXPECT_EQ(Bytes(read.begin() + static_cast<std::ptrdiff_t>(at),
                    read.begin() + static_cast<std::ptrdiff_t>(at + job.PageBytes())),
              TablePage(kSmall, dut4, job.ImagePage(64, 0), 64, 0, 0, 4096));
}

INSTANTIATE_TEST_SUITE_P(Paths, PairTableJob, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

} // namespace
