// Whole jobs of the skip schemes that need another geometry than the
// 64-block test part, by the register path and by the sequencer path: the
// 1000 Logical Block Skip zones on a part of two zones, and the MLC skips'
// last pages on a part of 128 pages per block.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "bbm/skip/ZoneSkip.h"
#include "tests/support/OpsJob.h"

namespace {

// Factory bad blocks of DUT1 to DUT4 on each side of the zone border.
const std::set<uint32_t> kZoneBad[4] = {{3}, {1024, 1030}, {}, {2, 1000, 1025}};
// Factory bad blocks of DUT1 to DUT4 on the MLC part (a bad block 0 fails
// its socket).
const std::set<uint32_t> kMlcBad[4] = {{1}, {2}, {}, {1, 3}};

void MarkBad(OpsJob& job, const std::set<uint32_t> (&bad)[4])
{
    for (unsigned dut = 1; dut <= 4; dut++)
        for (uint32_t b : bad[dut - 1])
            job.rig.FactoryBad(dut, b);
}

// `candidate` moved past each bad block from `from` on that it meets.
uint32_t SkipFrom(uint32_t candidate, uint32_t from, const std::set<uint32_t>& bad)
{
    uint32_t place = candidate;
    for (uint32_t block = from; block <= place; ++block)
        if (bad.count(block))
            ++place;
    return place;
}

struct ZoneScheme {
    uint32_t id;
    uint32_t progBlocks;
    // The zone of logical block L and its place in a zone without bad blocks.
    uint32_t (*zone)(uint32_t logical);
    uint32_t (*candidate)(uint32_t logical);
    // DUT, logical block and the device block that holds it.
    std::vector<std::tuple<unsigned, uint32_t, uint32_t>> spots;
};

const ZoneScheme kLbs{
    21, 2048 - 47, [](uint32_t l) { return l == 0 ? 0 : (l - 1) / 1000; },
    [](uint32_t l) { return l <= 1000 ? l : l + 24 * ((l - 1) / 1000) - 1; },
    {{4, 1000, 1002}, {2, 1001, 1025}, {4, 1001, 1024}, {4, 1002, 1026}, {1, 1005, 1028}}};
const ZoneScheme kLbs2{
    54, 2048 - 48, [](uint32_t l) { return l / 1000; }, [](uint32_t l) { return l + 24 * (l / 1000); },
    {{4, 999, 1001}, {2, 1000, 1025}, {4, 1000, 1024}, {4, 1001, 1026}, {1, 1005, 1029}}};

class ZoneSkipJob : public ::testing::TestWithParam<std::tuple<OpsPath, const ZoneScheme*>> {};

// Image blocks on both sides of the zone border land in their own zone,
// moved past that zone's bad blocks only.
TEST_P(ZoneSkipJob, PlacesEachLogicalBlockInsideItsZone)
{
    const auto& [path, scheme] = GetParam();
    OpsJob job(path, NandRecords::Sized(2048, 2, 512, 16));
    MarkBad(job, kZoneBad);
    job.Start(scheme->id);
    ASSERT_EQ(job.rig.nand->m_bb_mgr_p->NumBlocksProgGet(), scheme->progBlocks);
    EXPECT_EQ(job.Program(990, 20).result, 0);
    EXPECT_EQ(job.Verify(990, 20).result, 0);
    EXPECT_TRUE(job.Violations().empty());
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    for (const auto& [dut, logical, block] : scheme->spots)
        EXPECT_EQ(job.PartPage(dut, block, 1), job.ImagePage(logical, 1)) << "DUT" << dut << " logical " << logical;
    for (unsigned dut = 1; dut <= 4; dut++)
        for (uint32_t logical = 990; logical < 1010; logical++) {
            const uint32_t zoneStart = scheme->zone(logical) * ZoneSkip::kZoneBlocks;
            const uint32_t block = SkipFrom(scheme->candidate(logical), zoneStart, kZoneBad[dut - 1]);
            ASSERT_EQ(job.PartPage(dut, block, 0), job.ImagePage(logical, 0)) << "DUT" << dut << " logical " << logical;
        }
}

INSTANTIATE_TEST_SUITE_P(Schemes, ZoneSkipJob,
                         ::testing::Combine(::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                                            ::testing::Values(&kLbs, &kLbs2)),
                         [](const auto& info) {
                             return PathName(std::get<0>(info.param)) + "_ID" +
                                    std::to_string(std::get<1>(info.param)->id);
                         });

class MlcLastPagesJob : public ::testing::TestWithParam<std::tuple<OpsPath, uint32_t>> {};

// Pages 4 to 9, 126 and 127 of image block 0 stay erased on its socket's
// block; the same pages of the next image block are programmed.
TEST_P(MlcLastPagesJob, LeavesPagesOfImageBlock0ErasedUpToPage127)
{
    const auto& [path, id] = GetParam();
    OpsJob job(path, NandRecords::Sized(16, 128));
    MarkBad(job, kMlcBad);
    job.Start(id);
    EXPECT_EQ(job.Program(0, 3).result, 0);
    EXPECT_EQ(job.Verify(0, 3).result, 0);
    EXPECT_EQ(job.Violations(), std::vector<std::string>{});
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    for (unsigned dut = 1; dut <= 4; dut++) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::set<uint32_t>& bad = kMlcBad[dut - 1];
        const uint32_t block0 = OpsJob::SkipPlace(0, bad);
        for (uint32_t page = 0; page < 128; page++) {
            const bool leftOut = (page >= 4 && page <= 9) || page >= 126;
            if (leftOut)
                EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(block0, page)) << "page " << page;
            else
                ASSERT_EQ(job.PartPage(dut, block0, page), job.ImagePage(0, page)) << "page " << page;
        }
        for (uint32_t page : {4u, 126u, 127u})
            EXPECT_EQ(job.PartPage(dut, OpsJob::SkipPlace(1, bad), page), job.ImagePage(1, page)) << "page " << page;
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, MlcLastPagesJob,
                         ::testing::Combine(::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                                            ::testing::Values(138u, 176u, 186u)),
                         [](const auto& info) {
                             return PathName(std::get<0>(info.param)) + "_ID" +
                                    std::to_string(std::get<1>(info.param));
                         });

} // namespace
