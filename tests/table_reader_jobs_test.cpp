// Whole jobs of the table schemes that read their tables back at power-up:
// four sockets with different bad blocks on both paths and buses; the
// tables they write, against tables worked out in the test, and the bad
// blocks that the next power-up takes from them.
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

// The next power-ups, with "bad block detection" 2 and then 1, take the
// scheme's tables, which give `marked`, with no fallback to the factory marks.
void TablesReadBack(OpsJob& job, const std::vector<uint8_t>& marked)
{
    for (uint32_t detection : {2u, 1u}) {
        SCOPED_TRACE(detection);
        job.rig.host.FeatureSet("bad block detection", detection);
        ASSERT_FALSE(job.rig.Initialize().error);
        ASSERT_FALSE(job.rig.PowerDown().error);
        const sim::OperationOutcome up = job.rig.PowerUp();
        ASSERT_FALSE(up.error) << up.error->text;
        EXPECT_EQ(job.rig.EventLogWith("As error met").size(), 1u) << "no fallback";
        EXPECT_EQ(job.rig.PrimaryTable(), marked);
    }
}

// With "bad block detection" 1 blank parts, which hold no table, fail
// every socket at the power-up.
void BlankPartsFailEverySocket(OpsJob& job, const std::map<std::string, uint32_t>& features)
{
    for (const auto& [name, value] : features)
        job.rig.host.FeatureSet(name, value);
    job.rig.host.FeatureSet("bad block detection", 1);
    job.rig.Create();
    ASSERT_FALSE(job.rig.Initialize().error);
    const sim::OperationOutcome up = job.rig.PowerUp();
    ASSERT_TRUE(up.error);
    EXPECT_EQ(up.error->code, 553u);
    EXPECT_EQ(job.rig.EventLogWith("BB mark style As error met").size(), 1u);
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{1, 2, 3, 4}));
}

// Straven RBA style: 40 blocks of 32 pages of 512 + 16 bytes on an 8-bit bus,
// or 24 blocks of 64 pages of 2048 + 64 bytes on a 16-bit one; the table
// read back at the next power-up.
class StravenJob : public ::testing::TestWithParam<JobBus> {
protected:
    StravenJob()
        : wide(GetParam().width == 16),
          blocks(wide ? 24 : 40),
          job(GetParam().path, wide ? NandRecords::LargePage16(1024, 24, 64) : NandRecords::Sized(40, 32, 512, 16))
    {
        job.rig.host.HostFlagSet(8, GetParam().swapped);
        for (unsigned dut = 1; dut <= 4; ++dut)
            for (uint32_t b : Bad(dut))
                job.rig.FactoryBad(dut, b);
    }

    std::vector<uint32_t> Bad(unsigned dut) const
    {
        const uint32_t top = blocks - 1;
        const std::vector<uint32_t> bad[4] = {{3}, {1, 5, top - 1}, {}, {2, 7, top - 3, top}};
        return bad[dut - 1];
    }

    // Page 0 or the copy page of block 0 with the fields, the entries of
    // `bad`, a free entry and the sector's protection, over the image page.
    Bytes TablePage(uint32_t page, const std::vector<uint32_t>& bad)
    {
        const uint32_t main = wide ? 2048 : 512;
        const uint32_t words = wide ? 1024 : 512;
        const uint32_t pages = wide ? 64 : 32;
        Bytes p = job.ImagePage(0, page);
        const uint32_t at = page == 0 ? 176 : (wide ? 1024 : 0);
        if (page == 0) {
            ByteOrder::StoreLe32(&p[68], 0x12 | 0x34 << 8);
            ByteOrder::StoreLe32(&p[72], words * pages);
            ByteOrder::StoreLe32(&p[76], blocks * words * pages);
            ByteOrder::StoreLe32(&p[104], 4);
            ByteOrder::StoreLe32(&p[108], wide ? 0x1FC00 : 0x3C00);
            ByteOrder::StoreLe32(&p[132], main);
        }
        const std::vector<Relocation> entries = Relocations(bad, blocks, kReserved);
        for (size_t k = 0; k < entries.size(); ++k)
            ByteOrder::StoreLe32(&p[at + 4 * k], entries[k].replacement | entries[k].bad << 16);
        ByteOrder::StoreLe32(&p[at + 4 * entries.size()], 0xFFFFFFFF);
        const Bytes protection = StravenProtectionReference(&p[512 * (at / 512)]);
        std::copy(protection.begin(), protection.end(), p.begin() + main + 16 * (at / 512));
        return p;
    }

    uint32_t CopyPage() const { return wide ? 63 : 30; }

    // Spare byte 0 of page 0 of block 0 is 00, where these parts keep their
    // factory mark: the job leaves the image's marks unchecked.
    void Start(uint32_t detection)
    {
        job.Start(222, {{"Svk: Manufactory ID", 0x12},
                        {"Svk: Device ID", 0x34},
                        {"Svk: Number of Reserved blocks", kReserved},
                        {"bad block detection", detection},
                        {"Check BB Marker In DataFile", 0}});
    }

    // The primary table that the factory marks give, with `extra` on DUT dut.
    std::vector<uint8_t> Marked(unsigned extraDut = 0, uint32_t extra = 0) const
    {
        std::vector<uint8_t> table(blocks, 0);
        for (unsigned dut = 1; dut <= 4; ++dut)
            for (uint32_t b : Bad(dut))
                table[b] |= static_cast<uint8_t>(1u << (dut - 1));
        if (extraDut != 0)
            table[extra] |= static_cast<uint8_t>(1u << (extraDut - 1));
        return table;
    }

    static constexpr uint32_t kReserved = 6;
    bool wide;
    uint32_t blocks;
    OpsJob job;
};

TEST_P(StravenJob, WritesEachSocketsTableAndReadsItBackAtTheNextPowerUp)
{
    // Blank parts hold no table: the scan falls back to the factory marks.
    Start(2);
    EXPECT_EQ(job.rig.EventLogWith("Use BBMARK_DEFAULT BB mark style As error met").size(), 1u);
    EXPECT_EQ(job.rig.PrimaryTable(), Marked());
    const uint32_t programmed = blocks - kReserved;
    ASSERT_EQ(job.rig.nand->m_bb_mgr_p->NumBlocksProgGet(), programmed);
    EXPECT_EQ(job.Program(0, programmed).result, 0);
    EXPECT_EQ(job.Verify(0, programmed).result, 0);
    EXPECT_TRUE(job.Violations().empty()) << job.Violations().front();
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::vector<uint32_t> bad = Bad(dut);
        EXPECT_EQ(job.PartPage(dut, 0, 0), TablePage(0, bad));
        EXPECT_EQ(job.PartPage(dut, 0, CopyPage()), TablePage(CopyPage(), bad));
        for (uint32_t page : {1u, CopyPage() - 1, CopyPage() + 1 < job.PagesPerBlock() ? CopyPage() + 1 : 1u})
            EXPECT_EQ(job.PartPage(dut, 0, page), job.ImagePage(0, page)) << "page " << page;
        std::vector<uint32_t> used;
        for (const Relocation& r : Relocations(bad, blocks, kReserved)) {
            if (r.bad >= programmed)
                continue;
            used.push_back(r.replacement);
            EXPECT_EQ(job.PartPage(dut, r.replacement, 1), job.ImagePage(r.bad, 1)) << "block " << r.bad;
        }
        for (uint32_t block = 1; block < programmed; ++block) {
            if (Listed(bad, block))
                continue;
            ASSERT_EQ(job.PartPage(dut, block, 2), job.ImagePage(block, 2)) << "block " << block;
        }
        for (uint32_t block = programmed; block < blocks; ++block) {
            if (Listed(bad, block) || std::find(used.begin(), used.end(), block) != used.end())
                continue;
            EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(block, 0)) << "reserved block " << block;
        }
    }

    // The next power-ups take the tables, with either detection setting.
    TablesReadBack(job, Marked());

    // A table that the target wrote, naming a block that the part does not mark.
    std::vector<uint32_t> more = Bad(2);
    more.insert(more.begin() + 2, 10);
    ASSERT_FALSE(job.rig.PowerDown().error);
    job.rig.programmer.Part(2).PageLoad(0, 0, TablePage(0, more).data());
    ASSERT_FALSE(job.rig.PowerUp().error);
    EXPECT_EQ(job.rig.PrimaryTable(), Marked(2, 10));
}

TEST_P(StravenJob, BlankPartsWithoutTheFallbackFailEverySocket)
{
    BlankPartsFailEverySocket(job, {{"Bad block handling type", 222},
                                    {"Svk: Manufactory ID", 0x12},
                                    {"Svk: Device ID", 0x34},
                                    {"Svk: Number of Reserved blocks", kReserved}});
}

INSTANTIATE_TEST_SUITE_P(Paths, StravenJob, ::testing::ValuesIn(kJobBuses),
                         [](const auto& info) { return BusName(info.param); });

// BBM ICERA with its default layout on 64 blocks of 4 pages: header copies
// 0 to 3, boot copies from 4, spare blocks 8 to 15, the file system from 16
// to the 60 blocks to program; the bitmaps read back at the next power-up.
class IceraJob : public ::testing::TestWithParam<JobBus> {
protected:
    IceraJob() : wide(GetParam().width == 16), job(GetParam().path, Records(GetParam(), 64, 4))
    {
        job.rig.host.HostFlagSet(8, GetParam().swapped);
        for (unsigned dut = 1; dut <= 4; ++dut)
            for (uint32_t b : kBad[dut - 1])
                job.rig.FactoryBad(dut, b);
    }

    // A page in its byte view with the fragment codes, in bus order.
    Bytes Coded(Bytes page) const
    {
        for (uint32_t k = 0; k < 4; ++k) {
            page[2048 + 8 + 16 * k] = 0;
            page[2048 + 9 + 16 * k] = 0;
            ByteOrder::StoreLe16(&page[2048 + 8 + 16 * k], IceraCodeReference(&page[528 * k], 528));
        }
        if (wide)
            SwapPairs(page.data(), page.size());
        return page;
    }

    Bytes Bitmap(const std::vector<uint32_t>& bad) const
    {
        Bytes page(2112, 0xFF);
        std::fill(page.begin(), page.begin() + 2048, 0);
        for (uint32_t b : bad)
            page[b / 8] |= static_cast<uint8_t>(1u << (b % 8));
        return Coded(page);
    }

    std::vector<uint8_t> Marked(unsigned extraDut = 0, uint32_t extra = 0) const
    {
        std::vector<uint8_t> table(64, 0);
        for (unsigned dut = 1; dut <= 4; ++dut)
            for (uint32_t b : kBad[dut - 1])
                table[b] |= static_cast<uint8_t>(1u << (dut - 1));
        if (extraDut != 0)
            table[extra] |= static_cast<uint8_t>(1u << (extraDut - 1));
        return table;
    }

    const std::vector<uint32_t> kBad[4] = {{9}, {5, 20}, {}, {6, 7, 30, 62}};
    bool wide;
    OpsJob job;
};

TEST_P(IceraJob, WritesEveryHeaderCopyAndReadsTheBitmapsBack)
{
    job.Start(152, {{"bad block detection", 2}});
    // Blank parts: the first copy's codes fail, the scan takes the factory marks.
    EXPECT_EQ(job.rig.EventLogWith("BB_TableAnalyzeResult ECC mismatch!").size(), 1u);
    EXPECT_EQ(job.rig.EventLogWith("Use BBMARK_DEFAULT BB mark style As error met").size(), 1u);
    EXPECT_EQ(job.rig.PrimaryTable(), Marked());
    EXPECT_EQ(job.Program(0, 60).result, 0);
    EXPECT_EQ(job.Verify(0, 60).result, 0);
    EXPECT_TRUE(job.Violations().empty()) << job.Violations().front();
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::vector<uint32_t>& bad = kBad[dut - 1];
        for (uint32_t copy = 0; copy < 4; ++copy) {
            Bytes header = job.ImagePage(copy, 0);
            if (wide)
                SwapPairs(header.data(), header.size());
            ByteOrder::StoreLe32(&header[16], 64);
            ByteOrder::StoreLe32(&header[20], copy);
            for (uint32_t j = 0; j < 4; ++j)
                ByteOrder::StoreLe32(&header[24 + 4 * j], NthGoodBlock(bad, 4 + j, 4));
            ByteOrder::StoreLe32(&header[0], IceraChecksumReference(&header[4], 56));
            EXPECT_EQ(job.PartPage(dut, copy, 0), Coded(header)) << "copy " << copy;
            EXPECT_EQ(job.PartPage(dut, copy, 1), Bitmap(bad)) << "copy " << copy;
            EXPECT_EQ(job.PartPage(dut, copy, 3), job.ImagePage(copy, 3));
        }
        for (uint32_t logical = 4; logical < 60; ++logical) {
            if (logical >= 8 && logical < 16)
                continue;
            const uint32_t block = NthGoodBlock(bad, logical, logical < 16 ? 4 : 16);
            ASSERT_EQ(job.PartPage(dut, block, 2), job.ImagePage(logical, 2)) << "logical " << logical;
        }
    }

    TablesReadBack(job, Marked());

    // A bitmap that the target wrote into one copy while the part was out of
    // its socket, naming a block that the part does not mark.
    std::vector<uint32_t> more = kBad[1];
    more.push_back(33);
    ASSERT_FALSE(job.rig.PowerDown().error);
    job.rig.programmer.Part(2).PageLoad(2, 1, Bitmap(more).data());
    ASSERT_FALSE(job.rig.PowerUp().error);
    EXPECT_EQ(job.rig.PrimaryTable(), Marked(2, 33));
}

TEST_P(IceraJob, BlankPartsWithoutTheFallbackFailEverySocket)
{
    BlankPartsFailEverySocket(job, {{"Bad block handling type", 152}});
}

INSTANTIATE_TEST_SUITE_P(Paths, IceraJob, ::testing::ValuesIn(kJobBuses),
                         [](const auto& info) { return BusName(info.param); });

} // namespace
