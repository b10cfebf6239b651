// Whole jobs of the Windows CE fix-up table and the Pentacor marker blocks:
// four sockets with different bad blocks on both paths and buses; placements
// and table pages against those worked out in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "include/ByteOrder.h"
#include "tests/support/BusJob.h"
#include "tests/support/OpsJob.h"
#include "tests/support/ReserveTables.h"
#include "tests/support/SchemeHarness.h"
#include "tests/support/TableCodes.h"

namespace {

// Samsung Windows CE style on 64 blocks of 4 pages with 8 reserve blocks:
// the table block is logical 55 and the image is shifted by one page. The
// parts mark their bad blocks at spare word 2, where the scheme scans.
class SamMsJob : public ::testing::TestWithParam<JobBus> {
protected:
    static NandRecords MarkedAtWord2(const JobBus& bus)
    {
        NandRecords records = Records(bus, 64, 4);
        records.geometry.markOffset = 2;
        return records;
    }

    SamMsJob() : job(GetParam().path, MarkedAtWord2(GetParam()))
    {
        job.rig.host.HostFlagSet(8, GetParam().swapped);
        // The image's pages carry no mark at spare word 2 either.
        const uint32_t word = GetParam().width / 8;
        for (size_t page = 0; (page + 1) * job.PageBytes() <= job.image.size(); ++page)
            for (uint32_t k = 0; k < word; ++k)
                job.image[page * job.PageBytes() + 2048 + 2 * word + k] = 0xFF;
        job.rig.host.ImageSet(job.image);
        for (unsigned dut = 1; dut <= 4; ++dut)
            for (uint32_t b : kBad[dut - 1])
                job.rig.FactoryBad(dut, b);
    }

    const std::vector<uint32_t> kBad[4] = {{3}, {1, 5, 62}, {}, {2, 63}};
    OpsJob job;
};

TEST_P(SamMsJob, WritesTheFixupTableAndTheShiftedImage)
{
    job.Start(16, {{"BB: max allowed", 8}});
    ASSERT_EQ(job.rig.nand->m_bb_mgr_p->NumBlocksProgGet(), 56u);
    EXPECT_EQ(job.rig.PrimaryTable()[62], 0x02) << "marks found at spare word 2";
    EXPECT_EQ(job.Program(0, 56).result, 0);
    EXPECT_EQ(job.Verify(0, 56).result, 0);
    EXPECT_TRUE(job.Violations().empty()) << job.Violations().front();
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    const Bytes image0 = job.ImagePage(0, 0);
    const Bytes spare(image0.begin() + 2048, image0.end());
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::vector<uint32_t>& bad = kBad[dut - 1];
        const Fixup f = FixupReference(bad, 64, 8);
        EXPECT_EQ(job.PartPage(dut, f.table, 0), image0);
        const Bytes table = FixupPages(f, 1024, 32, 3, spare);
        for (uint32_t page = 1; page < 4; ++page)
            EXPECT_EQ(job.PartPage(dut, f.table, page),
                      Bytes(table.begin() + (page - 1) * 2112, table.begin() + page * 2112))
                << "table page " << page;
        for (uint32_t logical = 0; logical < 55; ++logical) {
            const uint32_t block = Listed(bad, logical) ? f.slots[logical] : logical;
            for (uint32_t page = 0; page < 3; ++page)
                ASSERT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page + 1)) << "logical " << logical;
            ASSERT_EQ(job.PartPage(dut, block, 3), job.ImagePage(logical + 1, 0)) << "logical " << logical;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SamMsJob, ::testing::ValuesIn(kJobBuses),
                         [](const auto& info) { return BusName(info.param); });

// Pentacor NAND on 64 blocks of 4 pages with 4 allowed bad blocks: the pool
// is blocks 55 to 63, the table blocks logical 55 to 59. A 16-bit part
// scans the high byte of spare word 0 only, as its table blocks keep 00 in
// the low byte of page 0.
class PentacorJob : public ::testing::TestWithParam<JobBus> {};

TEST_P(PentacorJob, ReplacesFromThePoolAndWritesTheFiveTableBlocks)
{
    const JobBus bus = GetParam();
    const bool wide = bus.width == 16;
    OpsJob job(bus.path, Records(bus, 64, 4));
    job.rig.host.HostFlagSet(8, bus.swapped);
    const std::vector<uint32_t> bad[4] = {{3}, {1, 5, 62}, {}, {2, 55, 60, 63}};
    for (unsigned dut = 1; dut <= 4; ++dut)
        for (uint32_t b : bad[dut - 1])
            job.rig.FactoryBad(dut, b);
    std::map<std::string, uint32_t> features;
    if (wide)
        features = {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 0}, {"Bad Block Mark Masks", 2}};
    job.Start(174, features);
    ASSERT_EQ(job.rig.nand->m_bb_mgr_p->NumBlocksProgGet(), 60u);
    EXPECT_EQ(job.Program(0, 60).result, 0);
    EXPECT_EQ(job.Verify(0, 60).result, 0);
    EXPECT_TRUE(job.Violations().empty()) << job.Violations().front();
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    const char* markers[] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::vector<uint32_t>& b = bad[dut - 1];
        Bytes bbt(2048, 0xFF), bbm(2048, 0xFF);
        std::map<uint32_t, uint32_t> replaced;
        uint32_t next = 55;
        for (uint32_t block : b) {
            bbt[block / 4] &= static_cast<uint8_t>(~(3u << (2 * (block % 4))));
            if (block >= 55)
                continue;
            while (Listed(b, next))
                ++next;
            bbm[2 * block] = static_cast<uint8_t>(next - 55);
            bbm[2 * block + 1] = 0;
            replaced[block] = next++;
        }
        for (uint32_t logical = 0; logical < 55; ++logical) {
            const uint32_t block = replaced.count(logical) ? replaced[logical] : logical;
            ASSERT_EQ(job.PartPage(dut, block, 1), job.ImagePage(logical, 1)) << "logical " << logical;
        }
        for (uint32_t k = 0; k < 5; ++k) {
            const uint32_t block = GoodFromTop(b, k + 1, 64);
            Bytes page(2112, 0xFF);
            std::copy(k < 3 ? bbt.begin() : bbm.begin(), k < 3 ? bbt.end() : bbm.end(), page.begin());
            if (wide)
                SwapPairs(page.data(), 2048);
            for (uint32_t s = 0; s < 4; ++s) {
                const Code3 code = Hamming3Reference(page.data() + 512 * s, wide ? 2 : 1);
                std::copy(code.begin(), code.end(), page.begin() + 2048 + 40 + 3 * s);
            }
            if (wide)
                SwapPairs(page.data() + 2088, 12);
            page[2049] = 0x00;
            std::copy(markers[k], markers[k] + 4, page.begin() + 2108);
            EXPECT_EQ(job.PartPage(dut, block, 0), page) << markers[k];
            for (uint32_t p = 1; p < 4; ++p)
                EXPECT_TRUE(job.rig.programmer.Part(dut).PageRead(block, p) == Bytes(2112, 0xFF)) << markers[k];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, PentacorJob, ::testing::ValuesIn(kJobBuses),
                         [](const auto& info) { return BusName(info.param); });

} // namespace
