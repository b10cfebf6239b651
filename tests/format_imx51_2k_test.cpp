// Skip_iMX51_2Kpage: partitions in bytes, skip placement, and every socket's
// main and mirror flash bad-block tables with their BCH code, read by a
// Linux-style reader from the parts after whole jobs on both FPGA kinds.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bbm/format/BBMgr_Skip_iMX51_2Kpage.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/ImxChecks.h"
#include "tests/support/OpsJob.h"
#include "tests/support/SchemeHarness.h"

namespace {

using imxcheck::Bytes;

constexpr uint32_t kId = 197;

// Offsets into the table page: the pattern sits at byte 512 and the 0x01 byte of the templates at
// 516, right behind the 512 bytes that hold two bits for each of 2048 blocks.
const imxcheck::TableLayout kTable{512, 516, {{0, 0, 2048}}};
// These eight bytes follow the bitmap at 512 to 519. The mirror's pattern is the main one
// reversed, which lets a reader tell the two tables apart wherever skipping has put them.
const Bytes kMirrorTemplate = {'1', 't', 'b', 'B', 0x01, 0xFF, 0xFF, 0xFF};
const Bytes kMainTemplate = {'B', 'b', 't', '0', 0x01, 0xFF, 0xFF, 0xFF};

// Partition features in bytes for blocks of z bytes: {start block, end
// block, data bytes}.
struct BytePartition {
    uint32_t start, end, length;
};
// Turns block numbers into the byte settings the scheme reads. End is inclusive, hence the minus
// 1: with z = 4096, {1, 9, 12288} gives Start 4096, End 40959 and Length 12288. Length passes
// through unrounded so that a partly used last block can be expressed.
std::map<std::string, uint32_t> Features(uint32_t z, const std::vector<BytePartition>& partitions)
{
    std::map<std::string, uint32_t> f{{"SMP Partition Number", static_cast<uint32_t>(partitions.size())}};
    for (size_t i = 0; i < partitions.size(); ++i) {
        const std::string n = "SMP Partition " + std::to_string(i + 1);
        f[n + " Start"] = partitions[i].start * z;
        f[n + " End"] = (partitions[i].end + 1) * z - 1;
        f[n + " Length"] = partitions[i].length;
    }
    return f;
}

// ---- Whole jobs ----------------------------------------------------------

constexpr uint32_t kBlocks = 64;
// Bytes in a block: 2 pages of 2048 main bytes. The spare area does not count towards partition
// addresses.
constexpr uint32_t kZ = 2 * 2048;
// Blocks 1 to 20 with 15 data blocks (the last one partly used), blocks 24
// to 50 with 20; block 0 and blocks 21 to 23 lie between partitions.
const std::vector<BytePartition> kPartitions = {{1, 20, 14 * kZ + 100}, {24, 50, 20 * kZ}};
// DUT2 has the last block bad, DUT4 the one before.
const std::vector<std::set<uint32_t>> kBad = {{5, 30}, {63}, {}, {10, 11, 62}};

// Expected selection, written out by hand from kPartitions. 14 * 4096 + 100 bytes round up to 15
// blocks, so 1 to 15 are in and 16 to 20 are padding; the second partition fills 24 to 43. Blocks
// between partitions stay in, blocks after the last partition drop out, and 62 and 63 stay in for
// the tables.
std::set<uint32_t> Selected()
{
    std::set<uint32_t> s{0, 21, 22, 23, 62, 63};
    for (uint32_t b = 1; b <= 15; ++b)
        s.insert(b);
    for (uint32_t b = 24; b < 44; ++b)
        s.insert(b);
    return s;
}

class Imx51Job : public ::testing::TestWithParam<OpsPath> {
protected:
    Imx51Job() : job(GetParam(), Records())
    {
        // DUT numbers count from 1 while kBad is indexed from 0. The marks are placed here, before
        // the test body calls Start, so the job meets them as factory defects.
        for (unsigned dut = 1; dut <= 4; ++dut)
            for (uint32_t block : kBad[dut - 1])
                job.rig.FactoryBad(dut, block);
    }
    // Static because it runs in the initializer list, before job exists. The limit of 4 lies above
    // DUT4's three bad blocks, the most on one part.
    static NandRecords Records()
    {
        NandRecords r = NandRecords::Sized(kBlocks, 2);
        r.params.BlkBadMax = 4;
        return r;
    }

    // Declared before job, so it is constructed first and destroyed last.
    FreshModule platform;
    OpsJob job;
};

TEST_P(Imx51Job, PlacesTheDataAndWritesBothTablesOfEverySocket)
{
    job.Start(kId, Features(kZ, kPartitions));
    EXPECT_EQ(job.rig.host.BlockFlagBatches(), 1u);
    // Compares all 64 blocks in both directions, so a block selected by mistake fails as well as a
    // missing one.
    for (uint32_t block = 0; block < kBlocks; ++block)
        EXPECT_EQ(job.rig.host.BlockSelectedGet(1, block) != 0, Selected().count(block) == 1) << block;
    ASSERT_EQ(job.Program(0, kBlocks).result, 0);
    ASSERT_EQ(job.Verify(0, kBlocks).result, 0);
    EXPECT_EQ(job.Violations(), std::vector<std::string>{});
    EXPECT_EQ(job.FailedSockets(), std::set<uint32_t>{});

    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::set<uint32_t>& bad = kBad[dut - 1];
        const std::vector<uint32_t> list(bad.begin(), bad.end());
        for (uint32_t logical : Selected()) {
            // Image blocks 62 and 63 carry the generated tables in page 0, so they cannot match
            // the image there and are checked separately below.
            if (logical >= kBlocks - 2)
                continue;
            // Skipping counts good blocks from block 0 across partition borders. On DUT1, with 5
            // and 30 bad, image block 5 lands on 6, block 24 of the second partition on 25, and
            // block 29 on 31.
            const uint32_t block = NthGoodBlock(list, logical);
            for (uint32_t page = 0; page < 2; ++page)
                ASSERT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page)) << logical;
        }
        // The tables count good blocks down from the top of each part. DUT1 and DUT3 have them on
        // 63 and 62, DUT2 on 62 and 61, and DUT4 on 63 and 61.
        const uint32_t mainBlock = GoodFromTop(list, 1, kBlocks), mirrorBlock = GoodFromTop(list, 2, kBlocks);
        for (auto [block, pattern, logical] :
             {std::tuple{mainBlock, "Bbt0", kBlocks - 1}, std::tuple{mirrorBlock, "1tbB", kBlocks - 2}}) {
            const Bytes page = job.PartPage(dut, block, 0);
            const imxcheck::BbtRead read = imxcheck::ReadBbt(page, kTable, pattern);
            EXPECT_TRUE(read.found) << pattern;
            // The table has to name all the bad blocks of its own part, including those above or
            // between the tables, such as 63 on DUT2.
            EXPECT_EQ(read.bad, bad) << pattern;
            EXPECT_EQ(Bytes(page.begin() + 512, page.begin() + 520),
                      std::string(pattern) == "Bbt0" ? kMainTemplate : kMirrorTemplate);
            // The code covers 520 bytes, bitmap plus template, and its eight parity bytes follow
            // at 520 to 527. The rest of the page has to stay erased.
            EXPECT_TRUE(imxcheck::ImxBchValid(page.data(), 520, &page[520], 4)) << pattern;
            EXPECT_EQ(Bytes(page.begin() + 528, page.end()), Bytes(page.size() - 528, 0xFF));
            // Page 0 alone is replaced by the table; page 1 of the same block still comes from the
            // image.
            EXPECT_EQ(job.PartPage(dut, block, 1), job.ImagePage(logical, 1));
        }
    }
    // The positions expected above come from this helper, so two literal results pin it down
    // independently of the job.
    EXPECT_EQ(GoodFromTop({63}, 1, kBlocks), 62u);
    EXPECT_EQ(GoodFromTop({10, 11, 62}, 2, kBlocks), 61u);
}

INSTANTIATE_TEST_SUITE_P(Paths, Imx51Job, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

// ---- Tables, placement and settings on the harness -----------------------

Geometry Part(uint32_t pages = 2)
{
    Geometry g;
    g.devBlocks = 2048;
    g.imageBlocks = 2048;
    g.pagesPerBlock = pages;
    g.maxBad = 20;
    return g;
}

// Block size matching Part() with its default of 2 pages. A test that passes another page count
// has to give its own byte addresses.
constexpr uint32_t kHZ = 2 * 2048;

struct Harness {
    explicit Harness(Geometry g = Part(), std::map<std::string, uint32_t> features = Features(kHZ, {{1, 9, 3 * kHZ}}))
        : h(g)
    {
        h.Features(features);
    }
    // Fetches page 0 as the scheme would supply it for one socket; dut counts from 0, so 2 is the
    // socket with mask 0x4. The mode goes in as GANG and must come back as SET, because sockets
    // with different bad blocks need different table data.
    Bytes Page0(BadBlockMgr& scheme, uint32_t block, unsigned dut)
    {
        ImagePageInfo info = h.Window();
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        unsigned char* data[4] = {};
        scheme.PageDataGet(block, 0, mode, data, info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
        return Bytes(data[dut], data[dut] + h.PageBytes());
    }
    SchemeHarness h;
};

TEST(Imx51Tables, EmptyAndFilledTablesWithTheirParity)
{
    Harness t;
    SchemePtr scheme = t.h.Make(&BBMgr_Skip_iMX51_2Kpage::Construct);
    struct Case {
        uint32_t block;
        Bytes parityEmpty, parityBad456;
    };
    // Main and mirror share the same bitmap, yet their parity differs because the code also covers
    // the template bytes. The literal values check the encoder without using the reader's own BCH
    // check.
    const Case cases[] = {
        {2047, {0x53, 0x63, 0xF5, 0x8A, 0xC1, 0x18, 0xFF, 0x8F}, {0x3D, 0xD0, 0x66, 0x61, 0xB8, 0xB7, 0xFF, 0xEF}},
        {2046, {0x25, 0x50, 0x13, 0xAD, 0x3D, 0x2D, 0xFF, 0x4F}, {0x4B, 0xE3, 0x80, 0x46, 0x44, 0x82, 0xFF, 0x2F}},
    };
    // A table page must already be well formed before a scan: an all-good bitmap with matching
    // parity.
    for (const Case& c : cases) {
        const Bytes page = t.Page0(*scheme, c.block, 2);
        EXPECT_EQ(Bytes(page.begin() + 520, page.begin() + 528), c.parityEmpty) << "before any scan";
    }
    ASSERT_FALSE(t.h.PowerUp(*scheme, {{4, 0x4}, {5, 0x4}, {6, 0x4}}));
    for (const Case& c : cases) {
        const Bytes dut3 = t.Page0(*scheme, c.block, 2), dut1 = t.Page0(*scheme, c.block, 0);
        // Two bits per block, lowest block in the lowest bits, 11 for good and 00 for bad. Byte 1
        // holds blocks 4 to 7, so clearing 4, 5 and 6 leaves 1100 0000, or 0xC0.
        EXPECT_EQ(dut3[1], 0xC0);
        EXPECT_EQ(Bytes(dut3.begin() + 520, dut3.begin() + 528), c.parityBad456);
        // The blocks are bad on mask 0x4 alone, so socket 0 must keep an empty table.
        EXPECT_EQ(dut1[1], 0xFF);
        EXPECT_EQ(Bytes(dut1.begin() + 520, dut1.begin() + 528), c.parityEmpty);
        EXPECT_EQ(Bytes(dut1.begin(), dut1.begin() + 512), Bytes(512, 0xFF));
    }
    // The next scan's tables hold that scan's bad blocks only.
    ASSERT_FALSE(t.h.PowerUp(*scheme, {{7, 0x4}}));
    // Block 7 clears the top two bits of byte 1, giving 0x3F. Bits left over from blocks 4 to 6
    // would turn it into 0x00.
    EXPECT_EQ(t.Page0(*scheme, 2047, 2)[1], 0x3F);
}

TEST(Imx51Tables, TableBlocksTakeTheLastGoodBlocksWhateverTheLimit)
{
    for (uint32_t maxBad : {0u, 1u, 2u, 20u}) {
        SCOPED_TRACE("limit " + std::to_string(maxBad));
        Geometry g = Part();
        g.maxBad = maxBad;
        Harness t(g);
        SchemePtr scheme = t.h.Make(&BBMgr_Skip_iMX51_2Kpage::Construct);
        const BadBlocks bad = maxBad ? BadBlocks{{2047, 0x2}} : BadBlocks{};
        ASSERT_FALSE(t.h.PowerUp(*scheme, bad));
        // With 2047 bad on socket 1, both tables move down by one: main to 2046, mirror to 2045.
        // Limit 0 runs without a bad block, and limit 1 shows that the move does not depend on
        // spare blocks set aside by the limit.
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 2047)[1], maxBad ? 2046u : 2047u);
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 2046)[1], maxBad ? 2045u : 2046u);
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 2047)[0], 2047u);
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 2046)[0], 2046u);
        EXPECT_TRUE(t.h.Miscompares().empty());
    }
}

TEST(Imx51Tables, AnImageBlockOnATableBlockFailsItsSocket)
{
    Geometry g = Part();
    g.maxBad = 1;
    for (auto policy : {sim::Host::MiscomparePolicy::AlwaysGoOn, sim::Host::MiscomparePolicy::AlwaysStop}) {
        // Data up to block 2045: one bad block below pushes it onto the mirror's block.
        Harness t(g, Features(kHZ, {{0, 2045, 2046 * kHZ}}));
        // Set before PowerUp, whose result tells whether the host stopped: the same miscompare is
        // reported under both policies, but AlwaysStop alone makes it return true.
        t.h.host.MiscomparePolicySet(policy);
        SchemePtr scheme = t.h.Make(&BBMgr_Skip_iMX51_2Kpage::Construct);
        EXPECT_EQ(t.h.PowerUp(*scheme, {{100, 0x8}}), policy == sim::Host::MiscomparePolicy::AlwaysStop);
        // On the socket with mask 0x8, bad block 100 shifts image block 2045 to 2046. Since 2047
        // is good, 2046 is the second good block from the top and belongs to the mirror table.
        EXPECT_EQ(t.h.Miscompares(), std::vector<MiscompareCall>({{AlgorithmTypes::READ, 0x8, 0, 1}}));
        EXPECT_EQ(t.h.host.EventLog().back(), "Image block 2045 has no place on Skt1\n");
    }
}

TEST(Imx51Setup, PartitionsInBytesBecomeBlocks)
{
    struct Case {
        uint32_t start, end, length;
        std::set<uint32_t> in, out;  // selected and deselected blocks around it
    };
    // With 64 pages a block is 0x20000 bytes, so these partitions start at block 1 and end with
    // block 2. Length rounds up: 0x30000 is one and a half blocks and takes two, 0x20000 takes
    // exactly one, and a single byte more takes two again. Length 0 selects no block of its
    // partition.
    const Case cases[] = {
        {0x20000, 0x5FFFF, 0x30000, {1, 2}, {}},
        {0x20000, 0x5FFFF, 0x20000, {1}, {2}},
        {0x20000, 0x5FFFF, 0x20001, {1, 2}, {}},
        {0x00000, 0x1FFFF, 0x00000, {}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length));
        Harness t(Part(64), {{"SMP Partition Number", 1},
                           {"SMP Partition 1 Start", c.start},
                           {"SMP Partition 1 End", c.end},
                           {"SMP Partition 1 Length", c.length}});
        SchemePtr scheme = t.h.Make(&BBMgr_Skip_iMX51_2Kpage::Construct);
        for (uint32_t block : c.in)
            EXPECT_TRUE(t.h.host.BlockSelectedGet(1, block)) << block;
        for (uint32_t block : c.out)
            EXPECT_FALSE(t.h.host.BlockSelectedGet(1, block)) << block;
        EXPECT_FALSE(t.h.host.BlockSelectedGet(1, 100)) << "after the last partition";
        EXPECT_TRUE(t.h.host.BlockSelectedGet(1, 2046));
        EXPECT_TRUE(t.h.host.BlockSelectedGet(1, 2047));
    }
}

TEST(Imx51Setup, ThePaddingOfTheLastPartitionLeavesTheTableBlocksIn)
{
    // Data fills blocks 1 to 4, so padding runs from 5 to the partition's end at 2047, right
    // across the table blocks. Those two must stay selected or the tables would not be programmed.
    Harness t(Part(), Features(kHZ, {{1, 2047, 4 * kHZ}}));
    SchemePtr scheme = t.h.Make(&BBMgr_Skip_iMX51_2Kpage::Construct);
    EXPECT_FALSE(t.h.host.BlockSelectedGet(1, 2045));
    EXPECT_TRUE(t.h.host.BlockSelectedGet(1, 2046));
    EXPECT_TRUE(t.h.host.BlockSelectedGet(1, 2047));
}

TEST(Imx51Setup, RefusesSettingsAndPartsItCannotServe)
{
    Geometry small = Part();
    small.pageWords = 512;
    small.spareWords = 16;
    Geometry wide = Part();
    wide.width = 16;
    wide.pageWords = 1024;
    wide.spareWords = 32;
    Geometry big = Part();
    big.devBlocks = big.imageBlocks = 4096;
    struct Case {
        const char* what;
        Geometry geometry;
        std::map<std::string, uint32_t> features;
        uint32_t code;
        std::string text;
    };
    // Takes raw byte addresses instead of going through Features, so End and Length can be set
    // independently to values at and beyond the limits.
    auto one = [](uint32_t start, uint32_t end, uint32_t length) {
        return std::map<std::string, uint32_t>{{"SMP Partition Number", 1},
                                               {"SMP Partition 1 Start", start},
                                               {"SMP Partition 1 End", end},
                                               {"SMP Partition 1 Length", length}};
    };
    // The first block past the part is 2048. End 2049 * 4096 - 1 lies in it and gets the message
    // naming the setting, while one block further gives the device size message. For Length, 2 *
    // 4096 + 1 bytes need three blocks where End allows two, and 2047 blocks from 0 reach block
    // 2046, which the mirror table needs although End permits it.
    const Case cases[] = {
        {"no count", Part(), {}, 553, "Missing parameter: SMP Partition Number"},
        {"no End", Part(), {{"SMP Partition Number", 1}, {"SMP Partition 1 Start", 0}}, 553,
         "Missing parameter: SMP Partition 1 End"},
        {"17 partitions", Part(), {{"SMP Partition Number", 17}}, 553,
         "Invalid setting for \"SMP Partition Number\": 17 (at most 16)"},
        {"End past the part", Part(), one(0, 2050 * kHZ - 1, 0), 553, "Partition End Address exceeds device size."},
        {"End at the part's end", Part(), one(0, 2049 * kHZ - 1, 0), 553,
         "Invalid setting for \"SMP Partition 1 End\": " + std::to_string(2049 * kHZ - 1) +
             " (past the device's 2048 blocks)"},
        {"End 0xFFFFFFFF", Part(), one(0, 0xFFFFFFFF, 0), 553,
         "Invalid setting for \"SMP Partition 1 End\": 4294967295 (past the device's 2048 blocks)"},
        {"data past End", Part(), one(0, 2 * kHZ - 1, 2 * kHZ + 1), 553,
         "Invalid setting for \"SMP Partition 1 Length\": " + std::to_string(2 * kHZ + 1) +
             " (its blocks would pass the partition's End or reach the two table blocks)"},
        {"data on the tables", Part(), one(0, 2047 * kHZ - 1, 2047 * kHZ), 553,
         "Invalid setting for \"SMP Partition 1 Length\": " + std::to_string(2047 * kHZ) +
             " (its blocks would pass the partition's End or reach the two table blocks)"},
        {"512-byte pages", small, one(0, 32767, 0), 40, ""},
        {"16-bit bus", wide, one(0, kHZ - 1, 0), 553, "device data width specified niether 16 nor 8!?"},
        {"4096 blocks", big, one(0, kHZ - 1, 0), 552,
         "Parts of 4096 blocks are not served: the table page holds 2048 blocks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness t(c.geometry, c.features);
        // Construct leaves initialization to the test, so the error is raised inside ReportedBy
        // and can be captured.
        SchemePtr scheme = t.h.Construct(&BBMgr_Skip_iMX51_2Kpage::Construct);
        // Cleared for each case so that the text searched below cannot come from an earlier one.
        sim::DebugOutput::Clear();
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.file, "BBMgr_Skip_iMX51_2Kpage.cpp");
        if (c.code == 40) {
            EXPECT_NE(sim::DebugOutput::Text().find(
                          "BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n"),
                      std::string::npos);
        }
    }
}

TEST(Imx51Setup, MarkOffsetAndBuffers)
{
    Harness t;
    t.h.host.FeatureSet("Bad Block Marker Offset", 5);
    {
        // The inner scope destroys the scheme while the harness lives on, so the host's buffer
        // counts can be read after the scheme has released its memory.
        SchemePtr scheme = t.h.Make(&BBMgr_Skip_iMX51_2Kpage::Construct);
        EXPECT_EQ(scheme->GetBadBlockMarkOffset(), 5u);
        EXPECT_EQ(scheme->NumBlocksProgGet(), 2048u);
        EXPECT_EQ(scheme->NumBlocksReadGet(), 2048u);
    }
    EXPECT_EQ(t.h.host.LiveBuffers(), 0u);
    EXPECT_EQ(t.h.host.BadFrees(), 0u);
    Harness stop;
    stop.h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    SchemePtr scheme = stop.h.Make(&BBMgr_Skip_iMX51_2Kpage::Construct);
    // One bad block is far below the limit of 20 and the data still has room, so it is the
    // position, block 0, that makes power-up stop here.
    EXPECT_TRUE(stop.h.PowerUp(*scheme, {{0, 0x1}}));
}

} // namespace
