// Multi-Partition w NFC an BBT: partitions with bad blocks skipped, and page
// 0 of the last partition's blocks carrying each socket's flash bad-block
// table with the i.MX Reed-Solomon parity, read by a Linux-style reader
// from the parts after whole jobs on both FPGA kinds and on 8-bit and
// 16-bit parts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bbm/format/BBMgr_NFC_GMPF_LinBBT.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/ImxChecks.h"
#include "tests/support/PartitionJob.h"
#include "tests/support/SchemeHarness.h"

namespace {

using imxcheck::Bytes;

// The whole-job tests reach the scheme through this number in job.Start. The harness tests further
// down bypass it and pass BBMgr_NFC_GMPF_LinBBT::Construct to Make or Construct.
constexpr uint32_t kId = 160;
// Signature at byte 512, version at byte 516, and one run of fields that starts at byte 0 with
// block 0. At two bits a block, 2048 blocks fill exactly the 512 data bytes.
const imxcheck::TableLayout kTable{512, 516, {{0, 0, 2048}}};

// ---- Whole jobs ----------------------------------------------------------

struct LinJobCase {
    OpsPath path;
    bool wide;
};

// The 8-bit part has 64 blocks, the 16-bit one 32; the last partition
// takes the tables. DUT4's first partition is over-full.
struct Layout {
    // In each layout of this file the fourth value of a partition equals its Start. The job tests
    // rely on that when they compare an image block number with last.start to tell table blocks
    // from data blocks.
    std::vector<JobPartition> partitions;
    std::vector<std::set<uint32_t>> bad;
};
Layout LayoutOf(bool wide)
{
    // Blocks 1 to 14 with Length 10 leave 4 spare blocks, and the 5 bad blocks of DUT4 are one too
    // many. DUT1 to DUT3 stay within the spare blocks of both partitions.
    if (wide)
        return {{{1, 14, 10, 1}, {16, 31, 8, 16}}, {{5, 17}, {2, 16, 18}, {}, {2, 3, 4, 5, 6}}};
    // Here blocks 1 to 30 with Length 26 also leave 4 spare, against 6 bad blocks on DUT4. On
    // DUT1, bad block 5 moves image block 5 to block 6, and bad block 40 moves image block 40 to
    // block 41.
    return {{{1, 30, 26, 1}, {32, 63, 20, 32}}, {{5, 40}, {2, 33, 34}, {}, {10, 20, 25, 26, 27, 29}}};
}

class LinBbtJob : public ::testing::TestWithParam<LinJobCase> {
protected:
    // The job takes layout.bad, so layout must stay declared before it; members are built in
    // declaration order, whatever this list says. The last argument gives the spare positions
    // marked on a bad block: words 0 and 5 on the 16-bit part, bytes 0 and 53 on the 8-bit one.
    LinBbtJob()
        : layout(LayoutOf(GetParam().wide)),
          job(GetParam().path, Records(), layout.bad, GetParam().wide ? std::vector<uint32_t>{0, 5}
                                                                       : std::vector<uint32_t>{0, 53})
    {
    }
    // Runs while the job is still being built, so it may use GetParam() but not the job member.
    NandRecords Records() const
    {
        NandRecords r = GetParam().wide ? NandRecords::LargePage16(1024) : NandRecords::Sized(64, 2);
        // Equals the longest bad-block list of the layouts, the 6 blocks of DUT4 on the 8-bit
        // part, so that socket fails for its over-full partition and not for its total.
        r.params.BlkBadMax = 6;
        return r;
    }

    Layout layout;
    // Stands between layout and job so that it is built before the job and destroyed after it.
    FreshModule platform;
    PartitionJob job;
};

// The table page exactly, but for its parity, checked as a codeword.
Bytes ExpectedTable(const std::set<uint32_t>& bad, uint32_t pageBytes, bool wide, const Bytes& part)
{
    Bytes page(pageBytes, 0xFF);
    // Clears the two-bit field of a bad block: block 5 is in byte 1 at bits 2 and 3, which turns
    // 0xFF into 0xF3. Good blocks keep both bits set.
    for (uint32_t b : bad)
        page[b / 4] &= static_cast<uint8_t>(~(3u << (2 * (b % 4))));
    // The 16-bit signature is the 8-bit one with the bytes of each word exchanged: B b t 0 becomes
    // b B 0 t, and the version 1 moves from byte 516 to byte 517. The block fields in the data
    // area are not exchanged.
    const Bytes signature = wide ? Bytes{0x62, 0x42, 0x30, 0x74, 0xFF, 0x01, 0xFF} : Bytes{'B', 'b', 't', '0', 1, 0xFF, 0xFF};
    std::copy(signature.begin(), signature.end(), page.begin() + 512);
    // The nine parity bytes come from the page under test itself, so comparing with this result
    // says nothing about them. A caller that cares must also run ImxRsSectorValid.
    std::copy_n(part.begin() + 519, 9, page.begin() + 519);
    return page;
}

TEST_P(LinBbtJob, PlacesThePartitionsAndTheTablesOfEverySocket)
{
    const bool wide = GetParam().wide;
    job.Start(kId, PartitionFeatures("QMP Partition", 1, layout.partitions, 16));
    EXPECT_EQ(job.rig.host.BlockFlagBatches(), 1u);
    EXPECT_TRUE(job.SelectionIs(LogicalBlocks(PartitionPlacement(layout.partitions, {}))));
    // Sockets are counted from the other end here: DUT4 is socket 1, DUT3 is socket 2 and DUT1 is
    // socket 4. The over-full partition of DUT4 is therefore reported as DUT1 in the log line
    // below.
    EXPECT_EQ(job.FailedSockets(), std::set<uint32_t>{1});
    EXPECT_EQ(job.rig.EventLogWith("Not enough"), std::vector<std::string>{"Not enough blocks in partition 0 on DUT1 \n"});

    const uint32_t blocks = job.rig.records.params.DevBlocks;
    ASSERT_EQ(job.Program(0, blocks).result, 0);
    ASSERT_EQ(job.Verify(0, blocks).result, 0);
    EXPECT_EQ(job.Violations(), std::vector<std::string>{});
    const JobPartition& last = layout.partitions.back();
    // DUT4 is left out because it already failed in Start. The program and verify calls above
    // still return 0 for the sockets that remain.
    for (unsigned dut = 1; dut <= 3; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::set<uint32_t>& bad = layout.bad[dut - 1];
        const Placement placement = PartitionPlacement(layout.partitions, bad);
        EXPECT_TRUE(job.OthersErased(dut, placement));
        for (const auto& [logical, block] : placement) {
            const bool table = logical >= last.start;
            // Page 0 of a table block differs from the image by design and is checked apart; its
            // other pages must still hold image data.
            for (uint32_t page = table ? 1 : 0; page < job.PagesPerBlock(); ++page)
                ASSERT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page)) << logical;
            if (!table)
                continue;
            const Bytes part = job.PartPage(dut, block, 0);
            EXPECT_EQ(part, ExpectedTable(bad, job.PageBytes(), wide, part)) << "image block " << logical;
            EXPECT_TRUE(imxcheck::ImxRsSectorValid(part.data()));
            // The reader looks for the signature in plain byte order, which the exchanged bytes of
            // the 16-bit part do not give, so that part is covered by the page comparison and the
            // parity check alone.
            if (!wide) {
                const imxcheck::BbtRead read = imxcheck::ReadBbt(part, kTable, "Bbt0");
                EXPECT_TRUE(read.found);
                EXPECT_EQ(read.bad, bad);
            }
        }
    }
}

// The part's own factory mark is spare byte (word) 0 alone; the scheme's
// mark program takes a block as bad only when bytes 0 and 53 (words 0 and 5)
// are both marked, so it does not see this one: DUT3 (socket 2) gets image
// block 3 on its factory-bad block 3, programmed over the mark, and only the
// verify finds the mark under the image's erased mark byte.
TEST_P(LinBbtJob, ThePartsOwnMarkAloneIsNotSeenAndItsBlockIsProgrammed)
{
    constexpr unsigned kDut = 3;
    constexpr uint32_t kFactoryBad = 3;
    job.rig.programmer.Part(kDut).MarkFactoryBad(kFactoryBad);
    job.Start(kId, PartitionFeatures("QMP Partition", 1, layout.partitions, 16));
    const uint32_t blocks = job.rig.records.params.DevBlocks;
    ASSERT_EQ(job.Program(0, blocks).result, 0);
    EXPECT_EQ(job.FailedSockets(), std::set<uint32_t>{1}) << "socket 2 passes the program";
    EXPECT_EQ(job.Violations(), std::vector<std::string>{});

    // The size is counted in words on the 16-bit part, hence the factor 2 to reach the byte offset
    // of the first spare position.
    const uint32_t markAt = job.rig.records.params.MainBytesPerPage * (GetParam().wide ? 2 : 1);
    for (uint32_t page = 0; page < job.PagesPerBlock(); ++page) {
        Bytes expected = job.ImagePage(kFactoryBad, page);
        // The factory mark sits in pages 0 and 1. Programming can clear bits but not set them, so
        // the image's erased mark byte leaves the 0x00 in place.
        if (page < 2) {
            expected[markAt] = 0x00;
            if (GetParam().wide)
                expected[markAt + 1] = 0x00;
        }
        EXPECT_EQ(job.PartPage(kDut, kFactoryBad, page), expected) << "page " << page;
    }
    EXPECT_EQ(job.rig.programmer.Part(kDut).FactoryBadBlocks(), std::vector<uint32_t>{kFactoryBad});
    // Only the first partition is compared as plain image data, since the blocks of the last one
    // carry a table in page 0. The marked block was checked page by page above and is taken out.
    Placement others = PartitionPlacement({layout.partitions.front()}, {});
    others.erase(kFactoryBad);
    EXPECT_TRUE(job.Holds(kDut, others)) << "the first partition's other blocks";

    // DUT4 has failed before this point, so the check counts from here. Pages 0 and 1 both differ
    // from the image, yet one miscompare is expected for the block.
    const size_t before = job.rig.host.Miscompares().size();
    ASSERT_EQ(job.Verify(0, blocks).result, 0);
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{1, 2}));
    ASSERT_EQ(job.rig.host.Miscompares().size(), before + 1);
    const sim::MiscompareRecord& miscompare = job.rig.host.Miscompares().back();
    EXPECT_EQ(miscompare.op, AlgorithmTypes::VERIFY);
    EXPECT_EQ(miscompare.dutMask, 1u << (kDut - 1));
    // The block number stands above twelve zero bits, so block 3 gives 0x3000.
    EXPECT_EQ(miscompare.address, kFactoryBad << 12);
}

INSTANTIATE_TEST_SUITE_P(Paths, LinBbtJob,
                         ::testing::Values(LinJobCase{OpsPath::Registers, false}, LinJobCase{OpsPath::Sequencer, false},
                                           LinJobCase{OpsPath::Registers, true}, LinJobCase{OpsPath::Sequencer, true}),
                         [](const auto& info) {
                             // Both paths occur once per bus width, so the suffix is needed to
                             // keep the test names unique.
                             return PathName(info.param.path) + (info.param.wide ? "_16bit" : "_8bit");
                         });

// ---- Tables and settings on the harness ----------------------------------

Geometry Part()
{
    Geometry g;
    g.devBlocks = g.imageBlocks = 2048;
    g.pagesPerBlock = 2;
    g.maxBad = 20;
    return g;
}

// Sets the partition features before a test makes its scheme. By default the first partition has
// 10 spare blocks and the last one, from 2000, holds a single table block.
struct Harness {
    explicit Harness(Geometry g = Part(),
                     std::vector<JobPartition> partitions = {{0, 1999, 1990, 0}, {2000, 2047, 1, 2000}})
        : h(g)
    {
        h.Features(PartitionFeatures("QMP Partition", 1, partitions, 16));
    }
    Bytes Page0(BadBlockMgr& scheme, uint32_t block, unsigned dut, BadBlockMgr::DATA_MODE_E expect)
    {
        // The mode starts as GANG and the pointers as null, so a SET result must come from the
        // scheme. The bytes are copied out, which keeps an earlier page intact when the next one
        // is asked for.
        ImagePageInfo info = h.Window();
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        unsigned char* data[4] = {};
        scheme.PageDataGet(block, 0, mode, data, info);
        EXPECT_EQ(mode, expect) << block;
        return Bytes(data[dut], data[dut] + h.PageBytes());
    }
    SchemeHarness h;
};

TEST(LinBbtTables, TableBytesAndParity)
{
    Harness t;
    SchemePtr scheme = t.h.Make(&BBMgr_NFC_GMPF_LinBBT::Construct);
    ASSERT_FALSE(t.h.PowerUp(*scheme, {{2, 0x1}, {2000, 0x1}, {4, 0x2}, {7, 0x4}}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 2)[0], 3u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 2000)[0], 2001u);
    const Bytes dut1 = t.Page0(*scheme, 2000, 0, BadBlockMgr::DATA_MODE_SET);
    // Block 2 has bits 4 and 5 of byte 0, so 0xFF becomes 0xCF; block 2000 has bits 0 and 1 of
    // byte 500, which gives 0xFC.
    EXPECT_EQ(dut1[0], 0xCF);
    EXPECT_EQ(dut1[500], 0xFC);
    // Fixed parity bytes pin the code down independently of the checker that the whole jobs use.
    EXPECT_EQ(Bytes(dut1.begin() + 519, dut1.begin() + 528),
              (Bytes{0x69, 0x21, 0x36, 0x49, 0x6F, 0x4C, 0x40, 0xB7, 0xCC}));
    EXPECT_EQ(t.Page0(*scheme, 2000, 1, BadBlockMgr::DATA_MODE_SET)[1], 0xFC) << "bad block 4";
    EXPECT_EQ(t.Page0(*scheme, 2000, 2, BadBlockMgr::DATA_MODE_SET)[1], 0x3F) << "bad block 7";
    const Bytes empty = t.Page0(*scheme, 2000, 3, BadBlockMgr::DATA_MODE_SET);
    EXPECT_EQ(Bytes(empty.begin(), empty.begin() + 512), Bytes(512, 0xFF));
    EXPECT_EQ(Bytes(empty.begin() + 512, empty.begin() + 528),
              (Bytes{'B', 'b', 't', '0', 1, 0xFF, 0xFF, 0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
    EXPECT_EQ(Bytes(empty.begin() + 528, empty.end()), Bytes(t.h.PageBytes() - 528, 0xFF));
    t.Page0(*scheme, 1999, 0, BadBlockMgr::DATA_MODE_GANG);
    // The printed parity is that of the first socket's table, mask 0x1, which this scheme calls
    // number 4.
    EXPECT_NE(sim::DebugOutput::Text().find("\n ECC for Socket# 4: 69 21 36 49 6F 4C 40 B7 CC \n"), std::string::npos);
}

TEST(LinBbtTables, SixteenBitSignature)
{
    Geometry g = Part();
    g.width = 16;
    g.pageWords = 1024;
    g.spareWords = 32;
    Harness t(g);
    SchemePtr scheme = t.h.Make(&BBMgr_NFC_GMPF_LinBBT::Construct);
    ASSERT_FALSE(t.h.PowerUp(*scheme, {}));
    const Bytes page = t.Page0(*scheme, 2000, 0, BadBlockMgr::DATA_MODE_SET);
    EXPECT_EQ(Bytes(page.begin() + 512, page.begin() + 528), (Bytes{0x62, 0x42, 0x30, 0x74, 0xFF, 0x01, 0xFF, 0xA2, 0xAC,
                                                                    0xE0, 0x7F, 0xCC, 0xCA, 0x6A, 0xEB, 0x4F}));
    const uint16_t* codes = scheme->GetSpecialBBmark();
    EXPECT_EQ(std::vector<uint16_t>(codes, codes + 7), (std::vector<uint16_t>{1, 0, 0, 0, 0, 1, 15}));
}

TEST(LinBbtTables, OnlyTheLastPartitionCarriesTables)
{
    struct Case {
        const char* what;
        std::vector<JobPartition> partitions;
        std::vector<uint32_t> tableBlocks, imageBlocks;
    };
    // The last partition is the one with the highest number, not the highest address: in
    // descending order, blocks 10 to 19 get tables and 1000 to 1009 stay image data. A lone
    // partition gets no table at all.
    const Case cases[] = {
        {"only partition 1", {{0, 2047, 10, 0}}, {}, {0, 5, 9}},
        {"partitions in descending order", {{1000, 1100, 10, 1000}, {10, 99, 10, 10}}, {10, 19}, {1000, 1009}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness t(Part(), c.partitions);
        SchemePtr scheme = t.h.Make(&BBMgr_NFC_GMPF_LinBBT::Construct);
        ASSERT_FALSE(t.h.PowerUp(*scheme, {}));
        for (uint32_t block : c.tableBlocks)
            t.Page0(*scheme, block, 0, BadBlockMgr::DATA_MODE_SET);
        for (uint32_t block : c.imageBlocks)
            t.Page0(*scheme, block, 0, BadBlockMgr::DATA_MODE_GANG);
    }
}

TEST(LinBbtTables, ABlockOutsideEveryPartitionHasNoPlace)
{
    Harness gap(Part(), {{10, 99, 10, 10}});
    SchemePtr scheme2 = gap.h.Make(&BBMgr_NFC_GMPF_LinBBT::Construct);
    ASSERT_FALSE(gap.h.PowerUp(*scheme2, {}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme2, 5), (std::array<uint32_t, 4>{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                                                               0xFFFFFFFF}));
    // The image ends at block 2047, so 2048 raises an error, whereas block 5 above lies in the
    // image but in no partition and yields 0xFFFFFFFF for the four sockets.
    EXPECT_EQ(ReportedBy([&] { SchemeHarness::Translate(*scheme2, 2048); }).code, 40u);
}

TEST(LinBbtSetup, Errors)
{
    Geometry wide = Part();
    wide.width = 32;
    Geometry big = Part();
    big.devBlocks = big.imageBlocks = 4096;
    struct Case {
        const char* what;
        Geometry geometry;
        std::vector<JobPartition> partitions;
        std::string text;
    };
    // Length 49 is one more than the 48 blocks from 2000 to 2047. For 4096 blocks the fields would
    // need 1024 bytes, twice the data area of the sector that holds them.
    const Case cases[] = {
        {"End past the part", Part(), {{0, 2049, 10, 0}}, "Partition End Address exceeds device size."},
        {"Start past the part", Part(), {{2049, 2047, 0, 2049}}, "Partition Start Address is invalid value."},
        {"Length past the part", Part(), {{2000, 2047, 49, 2000}}, "Partition Length is invalid value."},
        {"4096 blocks", big, {{0, 10, 10, 0}}, "Parts of 4096 blocks are not served: the table page holds 2048 blocks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness t(c.geometry, c.partitions);
        // Construct leaves Initialize to the test, so the error can be caught there. The data
        // width below is refused earlier, while the scheme is being constructed.
        SchemePtr scheme = t.h.Construct(&BBMgr_NFC_GMPF_LinBBT::Construct);
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.file, "BBMgr_NFC_GMPF_LinBBT.cpp");
    }
    Harness w(wide);
    const sim::ErrorRecord e = ReportedBy([&] { w.h.Construct(&BBMgr_NFC_GMPF_LinBBT::Construct); });
    EXPECT_EQ(e.text, "device data width specified niether 16 nor 8!?");
    SchemeHarness missing(Part());
    missing.host.FeatureSet("QMP Partition 1 Start", 0);
    SchemePtr scheme = missing.Construct(&BBMgr_NFC_GMPF_LinBBT::Construct);
    EXPECT_EQ(ReportedBy([&] { scheme->Initialize(); }).text, "Missing parameter: QMP Partition 1 End");
}

TEST(LinBbtSetup, MarkProgramZeroFillAndBuffers)
{
    Harness t;
    {
        // The inner scope destroys the scheme before the buffer counts are read.
        SchemePtr scheme = t.h.Make(&BBMgr_NFC_GMPF_LinBBT::Construct);
        EXPECT_EQ(scheme->FillBadBlocksWithZeros(), 1);
        ASSERT_TRUE(scheme->HasSpecialBBmark());
        std::vector<uint16_t> expected(64, 0);
        expected[0] = expected[53] = 3;
        expected[54] = 15;
        const uint16_t* codes = scheme->GetSpecialBBmark();
        EXPECT_EQ(std::vector<uint16_t>(codes, codes + 64), expected);
        EXPECT_EQ(scheme->NumBlocksProgGet(), 2048u);
        EXPECT_EQ(scheme->NumBlocksReadGet(), 2048u);
    }
    EXPECT_EQ(t.h.host.LiveBuffers(), 0u);
    EXPECT_EQ(t.h.host.BadFrees(), 0u);
}

TEST(LinBbtSetup, AnOverFullPartitionFailsOnlyItsSocketAndTheStopEndsThePowerUp)
{
    for (auto policy : {sim::Host::MiscomparePolicy::AlwaysGoOn, sim::Host::MiscomparePolicy::AlwaysStop}) {
        // Blocks 0 to 10 with Length 9 leave 2 spare, and socket mask 0x4 has 3 bad blocks.
        // PowerUp returns true only under the policy that stops; the miscompare and the log line
        // are the same under both.
        Harness t(Part(), {{0, 10, 9, 0}, {11, 2047, 10, 11}});
        t.h.host.MiscomparePolicySet(policy);
        SchemePtr scheme = t.h.Make(&BBMgr_NFC_GMPF_LinBBT::Construct);
        EXPECT_EQ(t.h.PowerUp(*scheme, {{2, 0x4}, {3, 0x4}, {4, 0x4}}),
                  policy == sim::Host::MiscomparePolicy::AlwaysStop);
        EXPECT_EQ(t.h.Miscompares(), std::vector<MiscompareCall>({{AlgorithmTypes::READ, 0x4, 0, 1}}));
        EXPECT_EQ(t.h.host.EventLog().back(), "Not enough blocks in partition 0 on DUT2 \n");
    }
}

} // namespace
