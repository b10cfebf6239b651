// Mixed style Multiple Partition: the four placement styles, every socket's
// table pages read by a Linux-style reader and their page Reed-Solomon code
// checked here after whole jobs on both FPGA kinds, the read-back of the
// tables at the next power-up (a part of 4096 blocks included), and the
// features, limits and checks.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bbm/format/BBMgr_MixedStyleMPF.h"
#include "include/ProgAPI.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/ImxChecks.h"
#include "tests/support/OpsJob.h"
#include "tests/support/SchemeHarness.h"

namespace {

using imxcheck::Bytes;

constexpr uint32_t kId = 156;
// Because this value means absent, a test cannot use the struct to set an attribute of 0xFFFFFFFF.
constexpr uint32_t kNoAttribute = 0xFFFFFFFF;  // the feature absent

// The low byte of the attribute gives the style, with 0x80 added for no padding, and the upper 16
// bits give the bad-block limit. 0x00030082 is thus style 2, no padding, limit 3. A low byte of
// 0xFF means style 1, and an upper half of 0xFFFF selects a default limit.
struct MixedPartition {
    uint32_t start, end, length, attribute;
};

// Feature names count partitions from 1, while the scheme's log lines count them from 0.
std::map<std::string, uint32_t> Features(const std::vector<MixedPartition>& partitions)
{
    std::map<std::string, uint32_t> f;
    for (size_t i = 0; i < partitions.size(); ++i) {
        const std::string n = "QMP Partition " + std::to_string(i + 1);
        f[n + " Start"] = partitions[i].start;
        f[n + " End"] = partitions[i].end;
        f[n + " Length"] = partitions[i].length;
        if (partitions[i].attribute != kNoAttribute)
            f[n + " Attribute"] = partitions[i].attribute;
    }
    return f;
}

// The table page of a socket as the target reads it: sector s of 528 bytes
// holds the fields of blocks 2048 s on in its data, the signature in spare
// bytes 2 to 5 when it has blocks of the part, version 1 in sector 1's spare
// byte 0 and the page code in spare bytes 6 to 15.
imxcheck::TableLayout LayoutFor(uint32_t blocks)
{
    // Signature at byte 514, which is spare byte 2 of sector 0, and version at 528 + 512 = 1040. A
    // part of 64 blocks gives one run of 64; one of 4096 gives two runs of 2048, the second at
    // byte 528.
    imxcheck::TableLayout layout{514, 1040, {}};
    for (uint32_t first = 0; first < blocks; first += 2048)
        layout.runs.push_back({528 * (first / 2048), first, std::min<uint32_t>(2048, blocks - first)});
    return layout;
}

Bytes ExpectedTable(const Bytes& image, const std::set<uint32_t>& bad, uint32_t blocks, const char* signature)
{
    // Starts from the image page because the scheme keeps what it does not replace, such as the
    // spare bytes 512 and 513 of sector 0. The image must hold at least four sectors, 2112 bytes.
    Bytes page = image;
    for (uint32_t s = 0; s < 4; ++s) {
        uint8_t* sector = &page[528 * s];
        std::fill_n(sector, 512, 0xFF);
        if (s == 1)
            sector[512] = 0x01;
        // Equality counts: a part of 64 blocks has the signature in sector 0 alone, one of 2048 in
        // sectors 0 and 1, and one of 4096 in sectors 0 to 2.
        if (2048 * s <= blocks)
            std::copy_n(signature, 4, sector + 514);
        // Block 3000 falls in sector 1, byte (3000 - 2048) / 4 = 238, bits 0 and 1. The shift can
        // use b itself, since 2048 is a multiple of 4.
        for (uint32_t b : bad)
            if (b >= 2048 * s && b < 2048 * (s + 1))
                sector[(b - 2048 * s) / 4] &= static_cast<uint8_t>(~(3u << (2 * (b % 4))));
        // Must come after the fields, version and signature are in place, because the code is
        // taken over the finished sector. All four sectors get one, including those that describe
        // no blocks.
        const Bytes parity = imxcheck::PageRsParity(sector);
        std::copy(parity.begin(), parity.end(), sector + 518);
    }
    return page;
}

// ---- Whole jobs ----------------------------------------------------------

constexpr uint32_t kBlocks = 64;
// Style 1 from block 1 (or 0), style 0, style 2 (its data the last 8 of its
// span), style 3.
std::vector<MixedPartition> Layout(bool block0)
{
    // Styles 1 and 2 have 5 and 8 spare blocks here, while styles 0 and 3 use their whole span.
    // Blocks 31, 48, 49 and 56 to 63 belong to no partition and have to stay erased.
    return {{block0 ? 0u : 1u, 20, block0 ? 16u : 15u, kNoAttribute},
            {21, 30, 10, 0xFFFF0000},
            {32, 47, 8, 0xFFFF0002},
            {50, 55, 6, 0xFFFF0003}};
}
// DUT2 and DUT4 have a bad target in the one-to-one partitions, where the
// scheme leaves their pages out.
const std::vector<std::set<uint32_t>> kBadBlocks = {{5, 45}, {25, 41}, {}, {10, 52}};

// Where each image block lands on a socket, or nowhere.
std::map<uint32_t, uint32_t> Places(const std::vector<MixedPartition>& layout, const std::set<uint32_t>& bad)
{
    // Copying from a set gives the helpers a list in ascending order without duplicates.
    const std::vector<uint32_t> list(bad.begin(), bad.end());
    std::map<uint32_t, uint32_t> places;
    const MixedPartition& skip = layout[0];
    for (uint32_t a = skip.start; a < skip.start + skip.length; ++a)
        places[a] = NthGoodBlock(list, a, skip.start);
    // A bad target in a one-to-one partition gets no entry at all, since these styles have no
    // other block to move to.
    for (const MixedPartition* p : {&layout[1], &layout[3]})
        for (uint32_t a = p->start; a < p->start + p->length; ++a)
            if (!bad.count(a))
                places[a] = a;
    // Image block 47 takes the first good block from the top, 46 the second, and so on. With 45
    // bad on DUT1, 47 and 46 stay, 45 goes to 44, and 40 ends up on 39. The numbers are tied to
    // the style 2 partition of Layout.
    for (uint32_t a = 40; a < 48; ++a)
        places[a] = GoodFromTop(list, 48 - a, 48);
    return places;
}

struct MixedCase {
    OpsPath path;
    bool block0;  // block 0 inside the first partition: it changes turns with the table block
};

class MixedJob : public ::testing::TestWithParam<MixedCase> {
protected:
    // The bad blocks are put on the parts here, before a test calls Start, so that the scheme
    // finds them when it starts. Members are built in the order layout, badBlocks, platform, job.
    MixedJob() : layout(Layout(GetParam().block0)), badBlocks(kBadBlocks), job(GetParam().path, Records())
    {
        for (unsigned dut = 1; dut <= 4; ++dut)
            for (uint32_t block : badBlocks[dut - 1])
                job.rig.FactoryBad(dut, block);
    }
    // Static because the constructor calls it while the job member is still being built.
    static NandRecords Records()
    {
        NandRecords r = NandRecords::Sized(kBlocks, 2);
        r.params.BlkBadMax = 6;
        return r;
    }
    // The image blocks of the style 2 and style 3 partitions, whose page 0 is replaced by a table.
    // It has to follow Layout when the spans there change.
    bool TableBlock(uint32_t logical) const { return (logical >= 40 && logical < 48) || (logical >= 50 && logical < 56); }
    // Programs once and verifies twice, under two operation settings, so the table pages have to
    // come out the same both times. A failed ASSERT here leaves this helper only; the calling test
    // goes on.
    void Program()
    {
        job.rig.host.OperationSet(3);
        ASSERT_EQ(job.Program(0, kBlocks).result, 0);
        job.rig.host.OperationSet(10);
        ASSERT_EQ(job.Verify(0, kBlocks).result, 0);
        job.rig.host.OperationSet(5);
        ASSERT_EQ(job.Verify(0, kBlocks).result, 0);
    }

    std::vector<MixedPartition> layout;
    std::vector<std::set<uint32_t>> badBlocks;
    FreshModule platform;
    OpsJob job;
};

TEST_P(MixedJob, PlacesEachStyleAndWritesEverySocketsTables)
{
    job.Start(kId, Features(layout));
    EXPECT_EQ(job.rig.host.BlockFlagBatches(), GetParam().block0 ? 38u : 39u) << "one apply per flag";
    Program();
    EXPECT_EQ(job.Violations(), std::vector<std::string>{});
    EXPECT_EQ(job.FailedSockets(), std::set<uint32_t>{});
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::set<uint32_t>& bad = badBlocks[dut - 1];
        // Collects the blocks that should hold data on this socket, for the check at the end that
        // nothing else was written.
        std::set<uint32_t> used;
        for (const auto& [logical, block] : Places(layout, bad)) {
            used.insert(block);
            const bool table = TableBlock(logical);
            // These parts have two pages a block, so for a table block only page 1 is compared
            // with the image.
            for (uint32_t page = table ? 1 : 0; page < 2; ++page)
                ASSERT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page)) << logical;
            if (!table)
                continue;
            const Bytes part = job.PartPage(dut, block, 0);
            EXPECT_EQ(part, ExpectedTable(job.ImagePage(logical, 0), bad, kBlocks, "1tbB")) << logical;
            const imxcheck::BbtRead read = imxcheck::ReadBbt(part, LayoutFor(kBlocks), "1tbB");
            EXPECT_TRUE(read.found);
            EXPECT_EQ(read.bad, bad);
            // Sectors 1 to 3 describe no block of this 64-block part, but their codes must be
            // valid as well.
            for (uint32_t s = 0; s < 4; ++s)
                EXPECT_TRUE(imxcheck::PageRsValid(&part[528 * s], &part[528 * s + 518]));
        }
        // Bad blocks are skipped since their pages hold marks and need not look erased.
        for (uint32_t block = 0; block < kBlocks; ++block)
            if (!used.count(block) && !bad.count(block)) {
                EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(block, 0)) << block;
            }
    }
}

// The next power-up reads the tables of the style 2 partition: a block that
// only DUT1's table names (one of them with the field 10) is listed.
TEST_P(MixedJob, ReadsTheTablesBackAtTheNextPowerUp)
{
    job.Start(kId, Features(layout));
    Program();
    ASSERT_EQ(job.rig.PowerDown().result.value_or(0), 0);
    // DUT1's bad block 45 does not move the topmost table, so image block 47 is on block 47. This
    // is the only copy that is edited: the other table blocks of the socket still call blocks 16
    // and 17 good, yet both are expected in the list.
    Bytes table = job.PartPage(1, 47, 0);
    // Blocks 16 to 19 share byte 4. Clearing bits 0 and 1 and then bit 2 takes it from 0xFF to
    // 0xF8, which leaves block 17 with a half-cleared field that must count as bad too.
    table[4] &= 0xFC;  // block 16: 00
    table[4] &= 0xFB;  // block 17: 10
    // Without a fresh code for sector 0 the edited table would no longer be intact.
    const Bytes parity = imxcheck::PageRsParity(table.data());
    std::copy(parity.begin(), parity.end(), table.begin() + 518);
    std::vector<uint8_t> raw = table;
    job.rig.programmer.Part(1).PageLoad(47, 0, raw.data());
    // The power-down at the end of the loop body lets the second setting start from a fresh
    // Initialize and PowerUp, with the same edited table on the part.
    for (uint32_t detection : {2u, 1u}) {
        SCOPED_TRACE("bad block detection " + std::to_string(detection));
        job.rig.host.FeatureSet("bad block detection", detection);
        ASSERT_FALSE(job.rig.Initialize().error);
        const sim::OperationOutcome up = job.rig.PowerUp();
        ASSERT_FALSE(up.error) << up.error->text;
        // This log text would mean that the scheme had fallen back from its tables to the default
        // marks.
        EXPECT_TRUE(job.rig.EventLogWith("Use BBMARK_DEFAULT").empty());
        const std::vector<uint8_t> primary = job.rig.PrimaryTable();
        for (unsigned dut = 1; dut <= 4; ++dut) {
            std::set<uint32_t> expected = badBlocks[dut - 1];
            if (dut == 1)
                expected.insert({16, 17});
            std::set<uint32_t> listed;
            // The primary table has one byte per block and one bit per socket, DUT1 in bit 0.
            for (uint32_t b = 0; b < kBlocks; ++b)
                if (primary[b] >> (dut - 1) & 1)
                    listed.insert(b);
            EXPECT_EQ(listed, expected) << "DUT" << dut;
        }
        ASSERT_EQ(job.rig.PowerDown().result.value_or(0), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, MixedJob,
                         ::testing::Values(MixedCase{OpsPath::Registers, false}, MixedCase{OpsPath::Sequencer, false},
                                           MixedCase{OpsPath::Registers, true}, MixedCase{OpsPath::Sequencer, true}),
                         [](const auto& info) {
                             // The suffix keeps the names apart, as both paths run with and
                             // without block 0.
                             return PathName(info.param.path) + (info.param.block0 ? "_Block0InPartition" : "");
                         });

// A part of 4096 blocks: the table page's second sector holds blocks 2048
// to 4095, and a block there that only the table names is read back.
TEST(MixedBigPart, TablesOfMoreThan2048BlocksAreReadBack)
{
    constexpr uint32_t kBig = 4096;
    FreshModule platform;
    NandRecords records = NandRecords::Sized(kBig, 2);
    records.params.BlkBadMax = 8;
    OpsJob job(OpsPath::Registers, records);
    job.rig.FactoryBad(1, 3000);
    // Style 3 maps one to one, so the four data blocks are 4000 to 4003 and the table is read from
    // block 4000 itself.
    job.Start(kId, Features({{4000, 4010, 4, 0xFFFF0003}}));
    ASSERT_EQ(job.Program(4000, 4).result, 0);
    Bytes table = job.PartPage(1, 4000, 0);
    EXPECT_EQ(table, ExpectedTable(job.ImagePage(4000, 0), {3000}, kBig, "1tbB"));
    const imxcheck::BbtRead read = imxcheck::ReadBbt(table, LayoutFor(kBig), "1tbB");
    EXPECT_EQ(read.bad, (std::set<uint32_t>{3000}));

    ASSERT_EQ(job.rig.PowerDown().result.value_or(0), 0);
    uint8_t* sector1 = &table[528];
    // 3001 - 2048 = 953, which is byte 238, bits 2 and 3. Block 3000 has bits 0 and 1 of the same
    // byte, already cleared by the scheme, so the mask must leave them alone.
    sector1[(3001 - 2048) / 4] &= 0xF3;
    // The code belongs to one sector, so only that of sector 1 has to be renewed after the edit.
    // The copy in raw must be taken after this.
    const Bytes parity = imxcheck::PageRsParity(sector1);
    std::copy(parity.begin(), parity.end(), sector1 + 518);
    std::vector<uint8_t> raw = table;
    job.rig.programmer.Part(1).PageLoad(4000, 0, raw.data());
    job.rig.host.FeatureSet("bad block detection", 1);
    ASSERT_FALSE(job.rig.Initialize().error);
    ASSERT_FALSE(job.rig.PowerUp().error);
    const std::vector<uint8_t> primary = job.rig.PrimaryTable();
    EXPECT_EQ(primary[3000] & 1, 1);
    EXPECT_EQ(primary[3001] & 1, 1) << "named only by the table's second sector";
}

// ---- Features, placement and checks on the harness -----------------------

Geometry Part()
{
    Geometry g;
    g.devBlocks = g.imageBlocks = 2048;
    g.pagesPerBlock = 2;
    g.maxBad = 20;
    return g;
}

// Stores the partition features at construction. Further features have to be set before Make or
// Construct, as the tests below do.
struct Harness {
    explicit Harness(const std::vector<MixedPartition>& partitions, Geometry g = Part()) : h(g)
    {
        h.Features(Features(partitions));
    }
    // Checks the mode and returns a copy of the socket's page. An empty result means that the
    // scheme gave no data for that socket, as it does for a bad target in a one-to-one partition.
    Bytes Page0(BadBlockMgr& scheme, uint32_t block, unsigned dut, BadBlockMgr::DATA_MODE_E expect)
    {
        ImagePageInfo info = h.Window();
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        unsigned char* data[4] = {};
        scheme.PageDataGet(block, 0, mode, data, info);
        EXPECT_EQ(mode, expect);
        return data[dut] ? Bytes(data[dut], data[dut] + h.PageBytes()) : Bytes{};
    }
    Bytes Image(uint32_t block) const { return Bytes(h.ImagePage(block, 0), h.ImagePage(block, 0) + h.PageBytes()); }
    SchemeHarness h;
};

TEST(MixedFeatures, StyleAndLimitFromTheFeatures)
{
    struct Case {
        const char* what;
        MixedPartition partition;
        std::map<std::string, uint32_t> extra;
        std::string line;
    };
    // Without a limit in the attribute, style 1 allows the spare blocks, 100 - 90 = 10. In the
    // last case the separate Style and maxBB features win over the attribute, which says style 1
    // and limit 3.
    const Case cases[] = {
        {"attribute", {100, 199, 90, 0x00030082}, {},
         "Partition#0: start = 0x64, end = 0xC7, length = 0x5A, (datafile start = #100) NO PADDING style = 0x2, "
         "maxBB = #3 [IN BLOCK]\n"},
        {"low byte 0xFF", {100, 199, 90, 0x000200FF}, {},
         "Partition#0: start = 0x64, end = 0xC7, length = 0x5A, (datafile start = #100) style = 0x1, maxBB = #2 [IN "
         "BLOCK]\n"},
        {"no attribute", {100, 199, 90, kNoAttribute}, {},
         "Partition#0: start = 0x64, end = 0xC7, length = 0x5A, (datafile start = #100) style = 0x1, maxBB = #10 [IN "
         "BLOCK]\n"},
        {"style 0 limit", {100, 199, 90, 0xFFFF0000}, {},
         "Partition#0: start = 0x64, end = 0xC7, length = 0x5A, (datafile start = #100) style = 0x0, maxBB = #99 [IN "
         "BLOCK]\n"},
        {"style 3 limit", {100, 199, 90, 0xFFFF0003}, {},
         "Partition#0: start = 0x64, end = 0xC7, length = 0x5A, (datafile start = #100) style = 0x3, maxBB = #98 [IN "
         "BLOCK]\n"},
        {"Style and maxBB", {100, 199, 90, 0x00030001}, {{"QMP Partition 1 Style", 3}, {"QMP Partition 1 maxBB", 7}},
         "Partition#0: start = 0x64, end = 0xC7, length = 0x5A, (datafile start = #100) style = 0x3, maxBB = #7 [IN "
         "BLOCK]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness t({c.partition});
        t.h.Features(c.extra);
        SchemePtr scheme = t.h.Make(&BBMgr_MixedStyleMPF::Construct);
        const std::vector<std::string>& log = t.h.host.EventLog();
        EXPECT_NE(std::find(log.begin(), log.end(), c.line), log.end());
        EXPECT_NE(std::find(log.begin(), log.end(),
                            "style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not "
                            "supportted!\n"),
                  log.end());
    }
}

TEST(MixedFeatures, LimitsFailTheSocketsOverThem)
{
    for (auto policy : {sim::Host::MiscomparePolicy::AlwaysGoOn, sim::Host::MiscomparePolicy::AlwaysStop}) {
        // The first partition has 10 spare blocks but a limit of 3 from its attribute, so the 4
        // bad blocks of socket mask 0x2 fail on the limit alone.
        Harness t({{100, 199, 90, 0x00030001}, {200, 299, 10, 0xFFFF0000}});
        t.h.host.MiscomparePolicySet(policy);
        t.h.Features({{"QMP Partition 2 maxBB", 0xFFFFFFFF}});
        SchemePtr scheme = t.h.Make(&BBMgr_MixedStyleMPF::Construct);
        BadBlocks bad{{101, 0x2}, {102, 0x2}, {103, 0x2}, {104, 0x2}, {110, 0x1}};
        // Twenty bad blocks in the style 0 partition do not fail socket 0x4, and they are also
        // just within the part's own maximum of 20.
        for (uint32_t b = 200; b < 220; ++b)
            bad[b] = 0x4;
        EXPECT_EQ(t.h.PowerUp(*scheme, bad), policy == sim::Host::MiscomparePolicy::AlwaysStop);
        // Mask 0x2 is called DUT1 in the log line below: this scheme's messages count sockets from
        // 0, unlike the DUT numbers of the whole jobs.
        EXPECT_EQ(t.h.Miscompares(), std::vector<MiscompareCall>({{AlgorithmTypes::BB_MARK, 0x2, 0, 1}}));
        EXPECT_EQ(t.h.host.EventLog().back(),
                  "There are too many bad blocks(4) in partition#0 on DUT1, only #3 BB allowed\n");
    }
}

// A limit above a skipping partition's spare blocks would let its data run
// into the next partition's blocks: a socket with more bad blocks than the
// spare ones fails, whatever the limit says.
TEST(MixedFeatures, SkippingPartitionsFailASocketWithMoreBadBlocksThanSpareOnes)
{
    for (uint32_t style : {1u, 2u}) {
        SCOPED_TRACE(style);
        // Ten blocks with Length 9 leave one spare. The attribute allows 5 bad blocks and the
        // maxBB feature 65535, but the message must name the spare count 1.
        Harness t({{100, 109, 9, 0x00050000 | style}, {110, 119, 10, 0xFFFF0000}});
        t.h.Features({{"QMP Partition 1 maxBB", 0xFFFF}});
        SchemePtr scheme = t.h.Make(&BBMgr_MixedStyleMPF::Construct);
        ASSERT_FALSE(t.h.PowerUp(*scheme, {{101, 0x1}, {104, 0x2}, {105, 0x2}}));
        EXPECT_EQ(t.h.Miscompares(), std::vector<MiscompareCall>({{AlgorithmTypes::BB_MARK, 0x2, 0, 1}}));
        EXPECT_EQ(t.h.host.EventLog().back(),
                  "There are too many bad blocks(2) in partition#0 on DUT1, only #1 BB allowed\n");
        // DUT0's one bad block fits in the spare one: its data stay inside.
        const uint32_t first = style == 1 ? 100 : 101;
        // The nine data blocks are 100 to 108 for style 1, which fills from the start, and 101 to
        // 109 for style 2, which fills from the end. Neither may leave the span or land on bad
        // block 101.
        for (uint32_t logical = first; logical < first + 9; ++logical) {
            const uint32_t block = SchemeHarness::Translate(*scheme, logical)[0];
            EXPECT_TRUE(block >= 100 && block <= 109 && block != 101) << logical << " -> " << block;
        }
    }
}

TEST(MixedPlacement, StylesOnTheHarness)
{
    // The first partition has no padding: the data of the later ones move
    // down by its 15 unused blocks. The style 2 partition places from its
    // End down, past bad blocks at End and End - 2.
    Harness t({{10, 29, 5, 0xFFFF0081}, {40, 59, 10, 0xFFFF0001}, {200, 299, 10, 0xFFFF0002}});
    // After the shift of 15, the second partition's data are image blocks 25 to 34 instead of 40
    // to 49, and the third's are 275 to 284 instead of 290 to 299.
    SchemePtr scheme = t.h.Make(&BBMgr_MixedStyleMPF::Construct);
    ASSERT_FALSE(t.h.PowerUp(*scheme, {{299, 0x1}, {297, 0x1}, {42, 0x2}}));
    // From the top, good blocks on the first socket are 298, 296, 295 and then downwards without a
    // gap, so the tenth, for image block 275, is 288. The second socket has no bad block there and
    // uses 299.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 284)[0], 298u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 283)[0], 296u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 282)[0], 295u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 275)[0], 288u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 284)[1], 299u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 25)[0], 40u);
    // On the second socket block 42 is bad, so image blocks 25, 26 and 27 go to 40, 41 and 43.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 27)[1], 43u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 14)[0], 14u);
    // These are image blocks just outside the shifted ranges. Blocks 290 and 299 exist on the part
    // but are not image numbers of any partition here.
    for (uint32_t block : {15u, 24u, 35u, 0u, 290u, 299u})
        EXPECT_EQ(SchemeHarness::Translate(*scheme, block), (std::array<uint32_t, 4>{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                                                                    0xFFFFFFFF}))
            << block;
    // The selection follows image numbers too, so it must move with the shift.
    for (uint32_t block : {10u, 14u, 25u, 34u, 275u, 284u})
        EXPECT_TRUE(t.h.host.BlockSelectedGet(1, block)) << block;
    for (uint32_t block : {15u, 24u, 35u, 290u, 299u})
        EXPECT_FALSE(t.h.host.BlockSelectedGet(1, block)) << block;
}

TEST(MixedTables, TablePagesAndTheirCode)
{
    Harness t({{100, 199, 90, kNoAttribute}, {2000, 2040, 41, 0xFFFF0003}});
    SchemePtr scheme = t.h.Make(&BBMgr_MixedStyleMPF::Construct);
    ASSERT_EQ(scheme->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
    // One table page for each of the 41 blocks from 2000 to 2040.
    EXPECT_EQ(scheme->BB_TableGetNumPages(), 41);
    EXPECT_EQ(scheme->BBMDisturbBlankCheck(), 1);
    EXPECT_EQ(t.h.host.EventLog().back(), "BB Mark Location = #49, m_bbmarkmask = 0xFF00\n");
    ASSERT_FALSE(t.h.PowerUp(*scheme, {{2010, 0x4}}));
    const Bytes dut1 = t.Page0(*scheme, 2005, 0, BadBlockMgr::DATA_MODE_SET);
    // A fixed result for a table without bad blocks. ExpectedTable uses the test's own parity
    // helper, so this guards against an error shared by helper and scheme.
    EXPECT_EQ(Bytes(dut1.begin() + 518, dut1.begin() + 528),
              (Bytes{0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14}));
    EXPECT_EQ(dut1, ExpectedTable(t.Image(2005), {}, 2048, "1tbB"));
    const Bytes dut3 = t.Page0(*scheme, 2005, 2, BadBlockMgr::DATA_MODE_SET);
    EXPECT_EQ(dut3, ExpectedTable(t.Image(2005), {2010}, 2048, "1tbB"));
    // Block 2010 is bad on this socket alone, and style 3 has no other place for it, so no page is
    // handed out.
    EXPECT_TRUE(t.Page0(*scheme, 2010, 2, BadBlockMgr::DATA_MODE_SET).empty()) << "a bad target is left out";
    EXPECT_EQ(t.Page0(*scheme, 2040, 0, BadBlockMgr::DATA_MODE_SET), ExpectedTable(t.Image(2040), {}, 2048, "1tbB"));
    t.Page0(*scheme, 150, 0, BadBlockMgr::DATA_MODE_GANG);
}

TEST(MixedTables, BlockZeroBadAndTheMainSignature)
{
    Geometry g = Part();
    Harness t({{1, 99, 90, kNoAttribute}, {2040, 2047, 8, 0xFFFF0003}}, g);
    SchemePtr scheme = t.h.Make(&BBMgr_MixedStyleMPF::Construct);
    // Block 0 bad fails DUT1 in the base's checks; its table still names it.
    t.h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    t.h.PowerUp(*scheme, {{0, 0x1}});
    const Bytes dut1 = t.Page0(*scheme, 2047, 0, BadBlockMgr::DATA_MODE_SET);
    // Block 0 has the two lowest bits of byte 0, hence 0xFC; the second socket, where block 0 is
    // good, keeps 0xFF.
    EXPECT_EQ(dut1[0], 0xFC);
    EXPECT_EQ(Bytes(dut1.begin() + 518, dut1.begin() + 528),
              (Bytes{0xDB, 0xE7, 0xBD, 0x62, 0x62, 0x64, 0x6D, 0xAA, 0x1B, 0x80}));
    // Block 2047, the last of the part, is expected to carry Bbt0, whereas the table blocks 2001,
    // 2005 and 2040 in the neighbouring tests carry 1tbB.
    EXPECT_EQ(Bytes(dut1.begin() + 514, dut1.begin() + 518), (Bytes{'B', 'b', 't', '0'}));
    EXPECT_EQ(t.Page0(*scheme, 2047, 1, BadBlockMgr::DATA_MODE_SET)[0], 0xFF);
}

TEST(MixedTables, SixteenBitPartsInTheirBusOrder)
{
    for (int flag8 : {0, 1}) {
        SCOPED_TRACE("host flag 8 = " + std::to_string(flag8));
        Geometry g = Part();
        g.width = 16;
        g.pageWords = 1024;
        g.spareWords = 32;
        Harness t({{2000, 2040, 41, 0xFFFF0003}}, g);
        t.h.host.HostFlagSet(FlashProgAPI::kHostFlagSwapped, flag8);
        SchemePtr scheme = t.h.Make(&BBMgr_MixedStyleMPF::Construct);
        ASSERT_FALSE(t.h.PowerUp(*scheme, {{7, 0x1}}));
        // With the flag at 0 the scheme's pages have the bytes of each word exchanged, and this
        // turns them back; with the flag at 1 they are already in plain order. It is applied to
        // the image as well, so ExpectedTable can work in one byte order for both.
        auto plain = [&](Bytes page) {
            if (!flag8)
                for (size_t i = 0; i + 1 < page.size(); i += 2)
                    std::swap(page[i], page[i + 1]);
            return page;
        };
        const Bytes page = plain(t.Page0(*scheme, 2001, 0, BadBlockMgr::DATA_MODE_SET));
        EXPECT_EQ(page, ExpectedTable(plain(t.Image(2001)), {7}, 2048, "1tbB"));
        const std::vector<std::string>& log = t.h.host.EventLog();
        EXPECT_NE(std::find(log.begin(), log.end(),
                            "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping "
                            "function under 16bit mode.\n"),
                  log.end());
    }
}

TEST(MixedTables, ReadBackRules)
{
    Harness t({{2000, 2040, 41, 0xFFFF0003}});
    SchemePtr scheme = t.h.Make(&BBMgr_MixedStyleMPF::Construct);
    ASSERT_EQ(scheme->BB_InitialHandleBBMark(), 1);
    // Preset to values that differ from the expected 2003 and 0, so the check shows that the
    // scheme wrote both. Index 41 is one past the last table page and is refused.
    int block = 0, page = 1;
    ASSERT_EQ(scheme->BB_TableQueryPage(3, block, page), 1);
    EXPECT_EQ(block, 2003);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(scheme->BB_TableQueryPage(41, block, page), 0);
    // DUT2's page names block 10 with the field 10; the others hold no table.
    Bytes table = ExpectedTable(Bytes(2112, 0xFF), {}, 2048, "1tbB");
    // Block 10 has bits 4 and 5 of byte 2. 0xEF clears only bit 4, which leaves the field at 10,
    // and such a field has to be read as bad.
    table[2] = 0xEF;
    const Bytes parity = imxcheck::PageRsParity(table.data());
    std::copy(parity.begin(), parity.end(), table.begin() + 518);
    // The pages are passed as 16-bit words with one byte of the 8-bit part in the low half of
    // each; the blank page has no signature and so counts as no table.
    std::vector<uint16_t> words(2112), blank(2112, 0xFFFF);
    for (size_t i = 0; i < 2112; ++i)
        words[i] = static_cast<uint16_t>(0xFF00 | table[i]);
    uint16_t* pages[4] = {blank.data(), words.data(), blank.data(), blank.data()};
    EXPECT_EQ(scheme->BB_TableAnalyzeResult(0, pages), 1);
    // The filler 0xEE makes sure that the 0 expected for block 11 was really written.
    std::vector<uint8_t> info(2048, 0xEE);
    EXPECT_FALSE(scheme->BB_GetBadBlockInfo(info.data())) << "three sockets without an intact table";
    uint16_t* all[4] = {words.data(), words.data(), words.data(), words.data()};
    EXPECT_EQ(scheme->BB_TableAnalyzeResult(1, all), 1);
    ASSERT_TRUE(scheme->BB_GetBadBlockInfo(info.data()));
    // One bit per socket: all four tables name block 10, which gives 0xF.
    EXPECT_EQ(info[10], 0xF);
    EXPECT_EQ(info[11], 0);
    EXPECT_EQ(scheme->BB_TableAnalyzeResult(41, all), 0);
}

TEST(MixedSetup, WithoutTablePartitions)
{
    Harness t({{100, 199, 90, kNoAttribute}, {300, 310, 5, 0xFFFF0001}});
    // Cleared first so that the text searched below comes from this scheme and not from an earlier
    // test.
    sim::DebugOutput::Clear();
    SchemePtr scheme = t.h.Make(&BBMgr_MixedStyleMPF::Construct);
    EXPECT_EQ(scheme->BB_QueryStyle(), BadBlockMgr::BBMARK_DEFAULT);
    EXPECT_EQ(scheme->BBMDisturbBlankCheck(), 0);
    EXPECT_NE(sim::DebugOutput::Text().find("m_BBTablepagesPerBlock = #1, m_BBTablepages = #0\n"), std::string::npos);
    ASSERT_FALSE(t.h.PowerUp(*scheme, {}));
    t.h.host.OperationSet(3);
    // Block 0 is in neither partition. Its page is still served in GANG mode, while its
    // translation is 0xFFFFFFFF.
    t.Page0(*scheme, 0, 0, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 0)[0], 0xFFFFFFFFu);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 2048u);
}

TEST(MixedSetup, RefusesSettingsItCannotServe)
{
    struct Case {
        const char* what;
        std::vector<MixedPartition> partitions;
        std::map<std::string, uint32_t> extra;
        std::string text;
    };
    // The overlap cases share a single block, 199 or 100, or enclose the earlier partition with
    // neither end inside it. In the last case partition 2 has Length 0, so its End is not checked,
    // yet it keeps its number and the next one is reported as partition 3.
    const Case cases[] = {
        {"End past the part", {{0, 2049, 10, kNoAttribute}}, {}, "Partition End Address exceeds device size."},
        {"no End", {{0, 0xFFFFFFFF, 10, kNoAttribute}}, {},
         "Invalid setting for \"QMP Partition 1 End\": 4294967295 (past the device's 2048 blocks)"},
        {"Length past End", {{100, 109, 11, kNoAttribute}}, {},
         "Invalid setting for \"QMP Partition 1 Length\": 11 (more than the 10 blocks from Start to End)"},
        {"style 5", {{100, 109, 5, 0x00000005}}, {}, "Invalid setting for \"QMP Partition 1 Attribute\": 5 (styles 0 to 3)"},
        {"Style 4", {{100, 109, 5, kNoAttribute}}, {{"QMP Partition 1 Style", 4}},
         "Invalid setting for \"QMP Partition 1 Style\": 4 (styles 0 to 3)"},
        {"Start inside an earlier partition", {{100, 199, 10, kNoAttribute}, {199, 249, 10, 0xFFFF0000}}, {},
         "Invalid setting for \"QMP Partition 2 Start\": 199 (partition 1 has blocks 100 to 199)"},
        {"End inside an earlier partition", {{100, 199, 10, kNoAttribute}, {50, 100, 10, 0xFFFF0003}}, {},
         "Invalid setting for \"QMP Partition 2 End\": 100 (partition 1 has blocks 100 to 199)"},
        {"around an earlier partition", {{100, 109, 10, 0xFFFF0000}, {0, 0xFFFFFFFF, 0, kNoAttribute},
                                          {90, 119, 10, 0xFFFF0002}}, {},
         "Invalid setting for \"QMP Partition 3 End\": 119 (partition 1 has blocks 100 to 109)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The extra features go in before Construct, and Initialize is called inside ReportedBy
        // because that is where the settings are refused.
        Harness t(c.partitions);
        t.h.Features(c.extra);
        SchemePtr scheme = t.h.Construct(&BBMgr_MixedStyleMPF::Construct);
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.file, "BBMgr_MixedStyleMPF.cpp");
    }
    // Both partitions are unused: the first has Length 0 and the second has no Start. Make must
    // succeed in spite of the second one's odd values.
    Harness unused({{100, 199, 0, kNoAttribute}, {0xFFFFFFFF, 5, 5, kNoAttribute}});
    SchemePtr scheme = unused.h.Make(&BBMgr_MixedStyleMPF::Construct);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 150)[0], 0xFFFFFFFFu) << "Length 0: not used";
}

TEST(MixedSetup, GivesBackItsHostBuffers)
{
    Harness t({{2000, 2040, 41, 0xFFFF0003}});
    {
        SchemePtr scheme = t.h.Make(&BBMgr_MixedStyleMPF::Construct);
        // Shows that the scheme does hold host buffers, so the zero expected after the scope ends
        // means they were given back.
        EXPECT_GT(t.h.host.LiveBuffers(), 0u);
    }
    EXPECT_EQ(t.h.host.LiveBuffers(), 0u);
    EXPECT_EQ(t.h.host.BadFrees(), 0u);
}

} // namespace
