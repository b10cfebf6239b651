// Whole jobs of the reserved-area table schemes on the simulated programmer:
// four sockets with different bad blocks, among the image blocks and in the
// reserve, by the register path and by the sequencer path; what each
// socket's part holds afterwards, against placements and tables worked out
// in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/OpsJob.h"
#include "tests/support/ReserveTables.h"
#include "tests/support/SchemeHarness.h"
#include "tests/support/TableCodes.h"

namespace {

struct MonahansJobCase {
    uint32_t id;
    const char* name;
};

class MonahansJob : public ::testing::TestWithParam<std::tuple<OpsPath, MonahansJobCase>> {};

TEST_P(MonahansJob, PlacesEveryImageBlockAndWritesEachSocketsTable)
{
    const auto [path, scheme] = GetParam();
    // 40 blocks of 32 pages, 6 of them reserved.
    OpsJob job(path, NandRecords::Sized(40, 32));
    const std::vector<uint32_t> bad[4] = {{3}, {1, 5, 38}, {}, {2, 7, 36, 39}};
    for (unsigned dut = 1; dut <= 4; ++dut)
        for (uint32_t b : bad[dut - 1])
            job.rig.FactoryBad(dut, b);
    job.Start(scheme.id, {{"BB: max allowed", 8},
                          {"MON: Number of Reserved blocks", 6},
                          {"Spare area", 1},
                          {"MON: Force filling FF to reserved bad block tables", 1}});
    ASSERT_EQ(job.rig.nand->m_bb_mgr_p->NumBlocksProgGet(), 34u);
    EXPECT_EQ(job.Program(0, 34).result, 0);
    EXPECT_EQ(job.Verify(0, 34).result, 0);
    EXPECT_TRUE(job.Violations().empty()) << job.Violations().front();
    for (const auto& m : job.rig.host.Miscompares())
        ADD_FAILURE() << "miscompare op " << m.op << " mask " << int{m.dutMask} << " address " << m.address;
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::vector<Relocation> entries = Relocations(bad[dut - 1], 40, 6);
        std::vector<uint32_t> used;
        for (uint32_t logical = 1; logical < 34; ++logical) {
            uint32_t block = logical;
            for (const Relocation& e : entries)
                if (e.bad == logical)
                    block = e.replacement;
            used.push_back(block);
            for (uint32_t page : {0u, 17u, 31u})
                ASSERT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page))
                    << "logical " << logical << " page " << page;
        }
        for (uint32_t block = 34; block < 40; ++block) {
            if (Listed(bad[dut - 1], block) || std::find(used.begin(), used.end(), block) != used.end())
                continue;
            EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(block, 0)) << "reserved block " << block;
        }
        for (uint32_t page = 0; page < 8; ++page)
            EXPECT_EQ(job.PartPage(dut, 0, page), job.ImagePage(0, page));
        for (uint32_t page = 8; page < 31; ++page)
            EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(0, page)) << "page " << page;
        Bytes table = job.ImagePage(0, 31);
        const Bytes head = NrTableBytes(entries, 6);
        std::copy(head.begin(), head.end(), table.begin());
        for (uint32_t s = 0; s < 4; ++s) {
            const Bytes sector(table.begin() + 512 * s, table.begin() + 512 * (s + 1));
            const Code6 code = scheme.id == 108 ? Monahans6Reference(sector, 1) : AtmelCodesReference(sector);
            std::copy(code.begin(), code.end(), table.begin() + 2048 + 40 + 6 * s);
        }
        EXPECT_EQ(job.PartPage(dut, 0, 31), table);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, MonahansJob,
                         ::testing::Combine(::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                                            ::testing::Values(MonahansJobCase{108, "Monahans"},
                                                              MonahansJobCase{201, "AtmelECC"})),
                         [](const auto& info) {
                             return PathName(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

// The ZEM styles on 512-byte pages of 32 pages: a boot storage area of all
// 1024 blocks with the pool at 992 to 1023; the first 8 image blocks.
class ZemJob : public ::testing::TestWithParam<std::tuple<OpsPath, uint32_t>> {};

TEST_P(ZemJob, ReplacesTheBadUserBlocksFromTheTopOfThePool)
{
    const auto [path, id] = GetParam();
    OpsJob job(path, NandRecords::Sized(1024, 32, 512, 16));
    const std::vector<uint32_t> bad[4] = {{2}, {4, 995, 1023}, {}, {1, 6, 1000}};
    for (unsigned dut = 1; dut <= 4; ++dut)
        for (uint32_t b : bad[dut - 1])
            job.rig.FactoryBad(dut, b);
    job.Start(id, {{"BB: max allowed", 8}});
    ASSERT_EQ(job.rig.nand->m_bb_mgr_p->NumBlocksProgGet(), 992u);
    EXPECT_EQ(job.Program(0, 8).result, 0);
    EXPECT_EQ(job.Verify(0, 8).result, 0);
    EXPECT_TRUE(job.Violations().empty()) << job.Violations().front();
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        std::vector<uint32_t> used;
        uint32_t k = 0;
        for (uint32_t logical = 0; logical < 8; ++logical) {
            const uint32_t block = Listed(bad[dut - 1], logical) ? GoodFromTop(bad[dut - 1], ++k, 1024) : logical;
            used.push_back(block);
            for (uint32_t page : {0u, 31u})
                ASSERT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page)) << "logical " << logical;
        }
        for (uint32_t block = 992; block < 1024; ++block) {
            if (Listed(bad[dut - 1], block) || std::find(used.begin(), used.end(), block) != used.end())
                continue;
            EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(block, 0)) << "pool block " << block;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ZemJob,
                         ::testing::Combine(::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                                            ::testing::Values(127u, 169u)),
                         [](const auto& info) {
                             return PathName(std::get<0>(info.param)) + "Id" + std::to_string(std::get<1>(info.param));
                         });

} // namespace
