// The SMP partition schemes (IDs 66, 120, 149, 215) at unit level: features
// in pages, the host selection each one leaves, the placement on sockets
// with different bad blocks against a count made here, socket failures and
// the host's stop, refused settings, the mark program, the OMAP block-0
// copies and the V21 pairs.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bbm/partition/BBMgr_Skip_Partition.h"
#include "bbm/partition/BBMgr_Skip_Partition_NO_OMAP_boot.h"
#include "bbm/partition/BBMgr_Skip_Partition_OMAP_boot.h"
#include "bbm/partition/BBMgr_Skip_Partition_V21.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/SchemeHarness.h"

namespace {

using Construct = BadBlockMgr* (*)(BadBlockMgr::BB_SCHEME_PARAMS*);
// The answer Translate gives for a logical block that has no place on a socket.
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kPages = 4; // pages per block of the small parts

// A partition in blocks; its features are given in pages.
struct Smp {
    // The end block belongs to the partition, and length counts the blocks at its front that carry
    // data; the rest up to end is padding that absorbs bad blocks. {2, 9, 3} carries data on
    // blocks 2 to 4 and keeps 5 to 9 as padding.
    uint32_t start, end, length;
};

// Names count partitions from 1 while the vector counts from 0. With 4 pages per block, {12, 30,
// 10} as second entry gives "SMP Partition 2 Start" 48, End 123 and Length 40. The partition
// number is the vector's size, so a test that wants another number overwrites it afterwards.
std::map<std::string, uint32_t> SmpFeatures(const std::vector<Smp>& partitions, uint32_t pages = kPages)
{
    std::map<std::string, uint32_t> f{{"SMP Partition Number", static_cast<uint32_t>(partitions.size())}};
    for (size_t i = 0; i < partitions.size(); ++i) {
        const std::string name = "SMP Partition " + std::to_string(i + 1);
        f[name + " Start"] = partitions[i].start * pages;
        f[name + " End"] = partitions[i].end * pages + pages - 1; // the block's last page
        f[name + " Length"] = partitions[i].length * pages;
    }
    return f;
}

struct SmpScheme {
    const char* name;
    Construct construct;
    uint32_t most;       // partitions
    bool gaps;           // blocks outside the partitions leave the selection
    uint32_t paddedFrom; // first partition index whose padding leaves it
    bool boot;           // partition 1 holds copies of image block 0
    bool mark;           // the 64-code mark program
    const char* dtor;
};

// GoogleTest finds this overload by the parameter's type and prints the name in its messages
// instead of the struct's raw bytes.
void PrintTo(const SmpScheme& s, std::ostream* os) { *os << s.name; }

// Each row drives both the construction and the expected selection. The rows with paddedFrom 1
// leave partition 1 out of the padding rule: its padding stays selected, or follows the boot rule
// where boot is set. Later suites pick rows by index, so a new row has to keep this order or those
// indices must change with it.
const SmpScheme kSchemes[] = {
    {"Smp66", &BBMgr_SkipMPF::Construct, 28, true, 0, false, true, "BBMgr_SkipMPF: dtor\n"},
    {"Omap120", &BBMgr_SkipMPF_OMAP::Construct, 16, false, 1, true, false, "BBMgr_SkipMPF_OMAP: dtor\n"},
    {"NoOmap149", &BBMgr_SkipMPF_No_OMAP::Construct, 16, false, 1, false, false, "BBMgr_SkipMPF_No_OMAP: dtor\n"},
    {"V21_215", &BBMgr_SkipMPF_V21::Construct, 28, true, 0, false, true, "BBMgr_SkipMPF_V21: dtor\n"},
};

// Image and device have the same number of blocks, so a block number is valid on both sides.
Geometry Small(uint32_t blocks = 256)
{
    Geometry g;
    g.devBlocks = blocks;
    g.imageBlocks = blocks;
    g.pagesPerBlock = kPages;
    return g;
}

class SmpSchemes : public ::testing::TestWithParam<SmpScheme> {
protected:
    // All four DUTs are enabled because the placement tests compare four sockets at once; a test
    // that wants an empty socket disables it later.
    explicit SmpSchemes(Geometry g = Small()) : h(g)
    {
        for (unsigned dut = 1; dut <= 4; ++dut)
            h.programmer.DutEnable(dut, true);
        h.Window();
        h.host.ImageSet(h.image);
    }

    // The features must be set before the construction, which reads and checks them. Changes to
    // the host's selection that a scheme should respect also have to come before this call,
    // because constructing the scheme already edits the selection.
    SchemePtr Make(const std::vector<Smp>& partitions)
    {
        h.Features(SmpFeatures(partitions));
        return h.Make(GetParam().construct);
    }

    // What the scheme's Initialize leaves selected, worked out from its rules.
    std::set<uint32_t> ExpectedSelection(std::vector<Smp> partitions) const
    {
        // Starts from a full selection and removes what the rules take out. For kLayout a scheme
        // with gaps keeps just the 28 data blocks 2 to 4, 12 to 21 and 40 to 54, the OMAP scheme
        // keeps 240 blocks and the other one without gaps 241.
        std::set<uint32_t> in;
        for (uint32_t b = 0; b < h.geometry.devBlocks; ++b)
            in.insert(b);
        // The boot partition is selected up to the block before its End, whatever its Length says,
        // since each of those blocks gets a copy of image block 0. For {2, 9, 3} that is 2 to 8,
        // and 9 stays as the single spare.
        if (GetParam().boot) {
            for (uint32_t b = partitions[0].start; b < partitions[0].end; ++b)
                in.insert(b);
            in.erase(partitions[0].end);
            partitions[0].length = partitions[0].end - partitions[0].start;
        }
        // Padding runs from the first block after the data to End inclusive: 22 to 30 for {12, 30,
        // 10}. A partition whose length fills it has none, and the inner loop does not run.
        for (size_t i = GetParam().paddedFrom; i < partitions.size(); ++i)
            for (uint32_t b = partitions[i].start + partitions[i].length; b <= partitions[i].end; ++b)
                in.erase(b);
        if (GetParam().gaps)
            for (uint32_t b = 0; b < h.geometry.devBlocks; ++b) {
                bool inside = false;
                for (const Smp& p : partitions)
                    inside = inside || (p.start <= b && b <= p.end);
                if (!inside)
                    in.erase(b);
            }
        return in;
    }

    std::set<uint32_t> Selected()
    {
        std::set<uint32_t> in;
        for (uint32_t b = 0; b < h.geometry.devBlocks; ++b)
            if (h.host.BlockSelectedGet(1, b))
                in.insert(b);
        return in;
    }

    // Blocks outside every partition leave the host's own selection.
    void DeselectOutside(const std::vector<Smp>& partitions)
    {
        // The schemes without gaps keep such blocks selected and fail every socket with a part
        // over them at power-up. Tests shared by all schemes therefore clear them first, before
        // the scheme is made, so that the same expectations hold for each row.
        for (uint32_t b = 0; b < h.geometry.devBlocks; ++b) {
            bool inside = false;
            for (const Smp& p : partitions)
                inside = inside || (p.start <= b && b <= p.end);
            if (!inside)
                h.host.BlockFlagSet(1, b, 0);
        }
    }

    SchemeHarness h;
};

// Spare blocks are 5, 9 and 6. The gaps are blocks 0 to 1, 10 to 11, 31 to 39 and 61 to 255.
const std::vector<Smp> kLayout = {{2, 9, 3}, {12, 30, 10}, {40, 60, 15}};

TEST_P(SmpSchemes, InitializeLeavesTheSelectionOfItsRules)
{
    // Block 100 lies in a gap and block 20 among partition 2's data. Both must still be out
    // afterwards: a scheme may take blocks away here but must not bring back one the host has
    // cleared.
    h.host.BlockFlagSet(1, 100, 0); // the host's own choice outside the partitions
    h.host.BlockFlagSet(1, 20, 0);  // and inside one
    SchemePtr scheme = Make(kLayout);
    std::set<uint32_t> expected = ExpectedSelection(kLayout);
    expected.erase(100);
    expected.erase(20);
    EXPECT_EQ(Selected(), expected);
    // The whole change of selection is expected as one batch, not as one call for each block.
    EXPECT_EQ(h.host.BlockFlagBatches(), 1u);
}

TEST_P(SmpSchemes, EachSocketPlacesItsPartitionsOnItsGoodBlocks)
{
    DeselectOutside(kLayout);
    SchemePtr scheme = Make(kLayout);
    for (uint32_t logical : {2u, 12u, 45u})
        EXPECT_EQ(SchemeHarness::Translate(*scheme, logical), (std::array<uint32_t, 4>{kNone, kNone, kNone, kNone}))
            << "before the first power-up";
    // Partition 1 has no bad block here: without the OMAP rule its selected
    // padding would have no place.
    const std::vector<std::vector<uint32_t>> bad = {{1, 13, 14}, {11, 30}, {}, {40, 41}};
    // Turns the per-DUT lists into one mask per block, with bit 0 for DUT1: block 13 gets 0x1,
    // block 40 gets 0x8.
    BadBlocks table;
    for (unsigned d = 0; d < 4; ++d)
        for (uint32_t b : bad[d])
            table[b] |= static_cast<uint8_t>(1u << d);
    EXPECT_FALSE(h.PowerUp(*scheme, table));
    EXPECT_TRUE(h.Miscompares().empty());
    for (const Smp& p : kLayout)
        for (uint32_t logical = p.start; logical <= p.end; ++logical) {
            const std::array<uint32_t, 4> phys = SchemeHarness::Translate(*scheme, logical);
            for (unsigned d = 0; d < 4; ++d) {
                // The count restarts at each partition's start, so a bad block in front of it,
                // such as 1 or 11, moves nothing. On DUT1, with 13 and 14 bad, logical 13 goes to
                // 15 and 28 to 30; logical 29 would need 31, past End, and has no place. That is
                // padding and not selected, so the socket still passes.
                const uint32_t place = NthGoodBlock(bad[d], logical, p.start);
                EXPECT_EQ(phys[d], place <= p.end ? place : kNone) << "DUT" << d + 1 << " logical " << logical;
            }
        }
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 11)[0], kNone) << "a gap block";
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 255)[3], kNone);
}

TEST_P(SmpSchemes, APartitionWithMoreBadBlocksThanPaddingFailsItsSocket)
{
    DeselectOutside(kLayout);
    SchemePtr scheme = Make(kLayout);
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    // Partition 2 has 9 spare blocks (8 for OMAP's, whose boot partition has one).
    BadBlocks table;
    // Ten bad blocks, 12 to 21, leave nine good ones in a partition of 19 that needs ten, so DUT1
    // fails by one block.
    for (uint32_t b = 12; b < 22; ++b)
        table[b] = 0x1;
    // One bad block in partition 3 fits its six spares, so DUT3 must not appear among the
    // failures.
    table[45] = 0x4;
    EXPECT_FALSE(h.PowerUp(*scheme, table));
    // The text counts partitions from 0 and numbers sockets from the other end: mask bit 0x1 is
    // written as DUT4, 0x2 as DUT3 and 0x4 as DUT2. The same holds for the Skt numbers in the
    // later tests, while the miscompare call carries the mask itself.
    EXPECT_EQ(h.host.EventLog().back(), "Not enough blocks in partition 1 on DUT4 \n");
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x1, 0, 1}}));

    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    // Six bad blocks leave two good ones in partition 1, blocks 2 to 9, which is too few for its
    // three data blocks and for OMAP's seven copies alike.
    EXPECT_TRUE(h.PowerUp(*scheme, {{3, 0x2}, {4, 0x2}, {5, 0x2}, {6, 0x2}, {7, 0x2}, {8, 0x2}}))
        << "the host's stop makes the answer nonzero";
    EXPECT_EQ(h.host.EventLog().back(), "Not enough blocks in partition 0 on DUT3 \n");
}

TEST_P(SmpSchemes, SettingsThatDoNotFitAreRefused)
{
    struct Case {
        std::map<std::string, uint32_t> features;
        std::string text;
    };
    const std::string most = std::to_string(GetParam().most);
    // Features exist for three partitions, yet the expected text names the number: the limit has
    // to be checked before a fourth partition's features are asked for.
    std::map<std::string, uint32_t> tooMany = SmpFeatures(kLayout);
    tooMany["SMP Partition Number"] = GetParam().most + 1;
    // Partition 2 spans 19 blocks, 12 to 30, so a length of 20 is one too many.
    std::map<std::string, uint32_t> longer = SmpFeatures({{2, 9, 3}, {12, 30, 20}});
    std::map<std::string, uint32_t> reversed = SmpFeatures({{2, 9, 3}, {30, 12, 1}});
    // The End page becomes 257 * 4 + 3 = 1031 on a part of 1024 pages.
    std::map<std::string, uint32_t> pastEnd = SmpFeatures({{2, 9, 3}, {12, 257, 1}});
    // End is inclusive, so starting on block 9 shares that one block with partition 1 and already
    // counts as an overlap.
    std::map<std::string, uint32_t> sharing = SmpFeatures({{2, 9, 3}, {9, 30, 1}});
    // The third partition lies within the first, not its neighbour in the list, so the overlap
    // check has to compare with all earlier partitions.
    std::map<std::string, uint32_t> inside = SmpFeatures({{2, 9, 3}, {12, 30, 1}, {5, 6, 1}});
    const Case cases[] = {
        {tooMany, "Invalid setting for \"SMP Partition Number\": " + std::to_string(GetParam().most + 1) +
                      " (at most " + most + ")"},
        {longer, "Invalid setting for \"SMP Partition 2 Length\": 80 (more blocks than the partition holds)"},
        {reversed, "Invalid setting for \"SMP Partition 2 Start\": 120 (past the partition's End)"},
        {pastEnd, "Partition End Address exceeds device size."},
        {sharing, "Invalid setting for \"SMP Partition 2 Start\": 36 (its blocks overlap those of partition 1)"},
        {inside, "Invalid setting for \"SMP Partition 3 Start\": 20 (its blocks overlap those of partition 1)"},
    };
    for (const Case& c : cases) {
        // A fresh harness for each case keeps features set by one case from reaching the next.
        SchemeHarness local(Small());
        local.Features(c.features);
        const sim::ErrorRecord e = ReportedBy([&] { local.Make(GetParam().construct); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
    }
    SchemeHarness missing(Small());
    EXPECT_EQ(ReportedBy([&] { missing.Make(GetParam().construct); }).text,
              "Missing parameter: SMP Partition Number");
}

TEST_P(SmpSchemes, FeaturesOfPartitionsAboveTheNumberAreNeverRead)
{
    // Partition 3 uses all 21 of its blocks as data, which is the longest length accepted. The
    // fourth partition has valid features, so only the record of asked features can show that they
    // were left unread.
    h.Features(SmpFeatures({{2, 9, 3}, {12, 30, 10}, {40, 60, 21}, {70, 80, 1}}));
    // Has to follow Features, which has just set the number to 4.
    h.host.FeatureSet("SMP Partition Number", 3);
    SchemePtr scheme = h.Make(GetParam().construct);
    EXPECT_EQ(h.host.FeaturesAsked().count("SMP Partition 3 Length"), 1u);
    EXPECT_EQ(h.host.FeaturesAsked().count("SMP Partition 4 Start"), 0u);
}

TEST_P(SmpSchemes, AnEndBlockAtTheDeviceEndStopsThePowerUp)
{
    std::map<std::string, uint32_t> f = SmpFeatures({{2, 9, 3}});
    // Overwrites the End that SmpFeatures worked out, since the test needs the first page of block
    // 256, page 1024. The construction accepts this value; the power-up divides it back to block
    // 256, which is not below the device's 256 blocks, and its assert stops there.
    f["SMP Partition 1 End"] = 256 * kPages; // block 256 of a 256-block part
    h.Features(f);
    SchemePtr scheme = h.Make(GetParam().construct);
    const sim::ErrorRecord e = ReportedBy([&] { h.PowerUp(*scheme, {}); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.text, "assert failed: endPart<m_dev_blocks");
}

TEST_P(SmpSchemes, DestructorWritesItsTextThenTheSkipSchemes)
{
    {
        SchemePtr scheme = Make(kLayout);
        // Drops whatever the construction wrote, so that the text holds the destructors' lines
        // alone, from the most derived class down to the base.
        sim::DebugOutput::Clear();
    }
    EXPECT_EQ(sim::DebugOutput::Text(), std::string(GetParam().dtor) + "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    // Checked after the scheme is gone: each host buffer it took must have been given back.
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Schemes, SmpSchemes, ::testing::ValuesIn(kSchemes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Skip with Partition style and its V21 form: gaps and the mark program

class MarkedSmp : public SmpSchemes {};

TEST_P(MarkedSmp, NumberZeroTakesEveryBlockOut)
{
    h.host.FeatureSet("SMP Partition Number", 0);
    SchemePtr scheme = h.Make(GetParam().construct);
    EXPECT_TRUE(Selected().empty());
    EXPECT_FALSE(h.PowerUp(*scheme, {}));
    // Steps of 17 sample the device from block 0 to block 255 exactly, as 15 * 17 = 255.
    for (uint32_t logical = 0; logical < 256; logical += 17)
        EXPECT_EQ(SchemeHarness::Translate(*scheme, logical)[0], kNone);
}

TEST_P(MarkedSmp, MarkProgramFollowsTheMarkSettings)
{
    struct Case {
        uint32_t pageWords, spareWords;
        uint8_t width;
        uint32_t valid, offset, masks;
        std::vector<uint16_t> first6;
    };
    // Without a special mark, code 0 is set, and code 5 too for pages of 512 words at width 8 or
    // 256 words at width 16. A valid special mark puts the same code at its offset as well: offset
    // 4 fills codes 0 and 4. At width 16 the masks setting changes the value, 1 giving 3 and 2
    // giving 5.
    const Case cases[] = {
        {512, 16, 8, 0, 0, 0, {3, 0, 0, 0, 0, 3}},     {2048, 64, 8, 0, 0, 0, {3, 0, 0, 0, 0, 0}},
        {256, 8, 16, 0, 0, 0, {1, 0, 0, 0, 0, 1}},     {1024, 32, 16, 0, 0, 0, {1, 0, 0, 0, 0, 0}},
        {256, 8, 16, 1, 2, 1, {3, 0, 3, 0, 0, 3}},     {1024, 32, 16, 1, 2, 2, {5, 0, 5, 0, 0, 0}},
        {2048, 64, 8, 1, 4, 0, {3, 0, 0, 0, 3, 0}},
    };
    for (const Case& c : cases) {
        Geometry g = Small();
        g.pageWords = c.pageWords;
        g.spareWords = c.spareWords;
        g.width = c.width;
        SchemeHarness local(g);
        local.Features(SmpFeatures(kLayout));
        local.Features({{"Special BB Mark Valid", c.valid}, {"Bad Block Marker Offset", c.offset},
                        {"Bad Block Mark Masks", c.masks}});
        SchemePtr scheme = local.Make(GetParam().construct);
        ASSERT_TRUE(scheme->HasSpecialBBmark());
        const uint16_t* codes = scheme->GetSpecialBBmark();
        EXPECT_EQ(std::vector<uint16_t>(codes, codes + 6), c.first6) << c.pageWords << " words, width " << +c.width;
        EXPECT_EQ(codes[63], 15u);
        // The codes between the first six and the last must stay zero, so a mark written at a
        // wrong place is noticed.
        for (uint32_t i = 6; i < 63; ++i)
            EXPECT_EQ(codes[i], 0u);
    }
    SchemeHarness local(Small());
    local.Features(SmpFeatures(kLayout));
    // Offset 63 is the place of the program's last code, which leaves 62 as the highest offset for
    // a mark.
    local.Features({{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}});
    EXPECT_EQ(ReportedBy([&] { local.Make(GetParam().construct); }).text,
              "Invalid setting for \"Bad Block Marker Offset\": 63 (at most 62)");
}

// Rows 0 and 3 are the ones with mark and gaps set. Deriving a fixture without a body gives these
// tests their own suite, so the other schemes do not run them.
INSTANTIATE_TEST_SUITE_P(Schemes, MarkedSmp, ::testing::Values(kSchemes[0], kSchemes[3]),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The schemes without gaps: blocks outside the partitions keep the host's selection

class UnmarkedSmp : public SmpSchemes {};

TEST_P(UnmarkedSmp, ASelectedBlockOutsideThePartitionsFailsEverySocket)
{
    SchemePtr scheme = Make(kLayout);
    EXPECT_FALSE(scheme->HasSpecialBBmark());
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    EXPECT_FALSE(h.PowerUp(*scheme, {}));
    // Blocks 1, 10 and many more are outside too, but each socket reports just the first such
    // block and then counts as failed.
    EXPECT_EQ(h.host.EventLog(), (std::vector<std::string>{
                                     "Image block 0 lies outside every partition on Skt4\n",
                                     "Image block 0 lies outside every partition on Skt3\n",
                                     "Image block 0 lies outside every partition on Skt2\n",
                                     "Image block 0 lies outside every partition on Skt1\n"}));
}

TEST_P(UnmarkedSmp, OnlyTheSelectedBlocksOutsideCount)
{
    h.Features(SmpFeatures(kLayout));
    DeselectOutside(kLayout);
    // Block 35 lies in the gap between partitions 2 and 3 and is the one block there selected
    // again.
    h.host.BlockFlagSet(1, 35, 1);
    SchemePtr scheme = h.Make(GetParam().construct);
    // Disabled after the construction, so it is the power-up that must look at which sockets hold
    // a part. DUT1 and DUT4 remain, written as Skt4 and Skt1.
    h.programmer.DutEnable(2, false);
    h.programmer.DutEnable(3, false);
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    EXPECT_FALSE(h.PowerUp(*scheme, {}));
    EXPECT_EQ(h.host.EventLog(),
              (std::vector<std::string>{"Image block 35 lies outside every partition on Skt4\n",
                                        "Image block 35 lies outside every partition on Skt1\n"}))
        << "sockets without a part are left alone";
}

INSTANTIATE_TEST_SUITE_P(Schemes, UnmarkedSmp, ::testing::Values(kSchemes[1], kSchemes[2]),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The OMAP boot rule

class OmapBoot : public ::testing::Test {
protected:
    OmapBoot() : h(Small(64))
    {
        for (unsigned dut = 1; dut <= 4; ++dut)
            h.programmer.DutEnable(dut, true);
        h.Features(SmpFeatures({{0, 3, 1}, {4, 20, 5}}));
        // The two partitions cover blocks 0 to 20. The OMAP scheme leaves the host's selection
        // beyond them alone, so the rest is cleared here or every power-up would fail on block 21.
        for (uint32_t b = 21; b < 64; ++b)
            h.host.BlockFlagSet(1, b, 0);
        // Kept because PageDataGet takes the page information as an argument.
        info = h.Window();
        h.host.ImageSet(h.image);
        scheme = h.Make(&BBMgr_SkipMPF_OMAP::Construct);
    }

    SchemeHarness h;
    ImagePageInfo info;
    // Declared after h and so destroyed before it: the scheme goes while the harness and its host
    // still exist.
    SchemePtr scheme;
};

TEST_F(OmapBoot, PartitionOneCarriesImageBlockZeroOnEachOfItsGoodBlocks)
{
    // Partition 1 has a Length of one block but keeps three selected, all but its End block.
    EXPECT_TRUE(h.host.BlockSelectedGet(1, 0) && h.host.BlockSelectedGet(1, 1) && h.host.BlockSelectedGet(1, 2));
    EXPECT_FALSE(h.host.BlockSelectedGet(1, 3));
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    // DUT2 loses block 1 and DUT3 blocks 1 and 2. DUT3 is left with two good blocks for three
    // copies and fails, so its placement is not compared.
    EXPECT_FALSE(h.PowerUp(*scheme, {{1, 0x6}, {2, 0x4}}));
    for (uint32_t logical = 0; logical < 3; ++logical) {
        const std::array<uint32_t, 4> phys = SchemeHarness::Translate(*scheme, logical);
        EXPECT_EQ(phys[0], logical) << "no bad block: blocks 0 to 2";
        EXPECT_EQ(phys[1], logical == 0 ? 0u : logical + 1) << "bad block 1: blocks 0, 2 and 3";
        EXPECT_EQ(phys[3], logical);
    }
    EXPECT_EQ(h.host.EventLog(), std::vector<std::string>{"Not enough blocks in partition 0 on DUT2 \n"})
        << "bad blocks 1 and 2";
}

TEST_F(OmapBoot, EveryPageUpToPartitionOnesEndComesFromTheCopy)
{
    EXPECT_FALSE(h.PowerUp(*scheme, {}));
    for (uint32_t block = 0; block <= 3; ++block)
        for (uint32_t page = 0; page < kPages; ++page) {
            // Starts at the opposite of the expected mode, so the check fails if the call leaves
            // it unchanged. The second part of the test does the same the other way round.
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
            unsigned char* data[4] = {};
            scheme->PageDataGet(block, page, mode, data, info);
            ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
            // Contents are compared, not addresses, since each DUT gets a pointer to a copy. Block
            // 4 below is past partition 1's End and must give the image's own memory in data[0].
            for (unsigned d = 0; d < 4; ++d)
                ASSERT_EQ(std::memcmp(data[d], h.ImagePage(0, page), h.PageBytes()), 0)
                    << "block " << block << " page " << page << " DUT" << d + 1;
        }
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
    unsigned char* data[4] = {};
    scheme->PageDataGet(4, 1, mode, data, info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(data[0], h.ImagePage(4, 1));
}

TEST(OmapBootSettings, NeedsAPartitionForTheCopies)
{
    SchemeHarness h(Small());
    // The schemes with gaps accept zero and select nothing; here partition 1 must exist to hold
    // the copies.
    h.host.FeatureSet("SMP Partition Number", 0);
    EXPECT_EQ(ReportedBy([&] { h.Make(&BBMgr_SkipMPF_OMAP::Construct); }).text,
              "Invalid setting for \"SMP Partition Number\": 0 (at least 1)");
}

// ---- Partition 1's padding without the OMAP rule stays selected

// Padding that a bad block pushes past the partition's End has no place:
// the socket fails when the image holds data there, and loses nothing
// when the padding is erased.
TEST(NoOmapPadding, IsPlacedInsidePartitionOneOrFailsTheSocket)
{
    struct Case {
        std::vector<uint32_t> data;
        std::vector<std::string> lines;
        std::vector<MiscompareCall> failed;
    };
    // The bad blocks are the same in both cases; just image block 9, which is padding, changes
    // from erased to holding data. That alone decides whether DUT2, mask 0x2 and Skt3 in the text,
    // fails.
    const Case cases[] = {
        {{0, 1, 2, 3}, {}, {}},
        {{0, 1, 2, 3, 9}, {"Partition 0 has no place for image block 9 on Skt3\n"}, {{AlgorithmTypes::READ, 0x2, 0, 1}}},
    };
    for (const Case& c : cases) {
        SchemeHarness h(Small());
        for (unsigned dut = 1; dut <= 4; ++dut)
            h.programmer.DutEnable(dut, true);
        h.ImageRange(c.data);
        h.Features(SmpFeatures({{0, 9, 4}, {10, 19, 5}}));
        for (uint32_t b = 20; b < 256; ++b)
            h.host.BlockFlagSet(1, b, 0);
        SchemePtr scheme = h.Make(&BBMgr_SkipMPF_No_OMAP::Construct);
        EXPECT_TRUE(h.host.BlockSelectedGet(1, 9)) << "partition 1's padding";
        EXPECT_FALSE(h.host.BlockSelectedGet(1, 15));
        h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
        EXPECT_FALSE(h.PowerUp(*scheme, {{3, 0x2}, {12, 0x4}}));
        // Bad block 3 moves DUT2's later blocks up by one: 8 goes to 9, and 9 would go to 10,
        // which belongs to partition 2.
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 8), (std::array<uint32_t, 4>{8, 9, 8, 8}));
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 9), (std::array<uint32_t, 4>{9, kNone, 9, 9}))
            << "no second program of block 10, partition 2's";
        EXPECT_EQ(h.host.EventLog(), c.lines) << c.data.size();
        EXPECT_EQ(h.Miscompares(), c.failed) << c.data.size();
        // Bad block 12 pushes logical 19 to 20 on DUT3, past End. No log line is expected for it,
        // as this padding is not selected.
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 19)[2], kNone) << "partition 2's padding, deselected";
    }
}

// ---- V21 pairs

TEST(V21Range, AnOddRangeIsRefused)
{
    SchemeHarness h(Small());
    h.Features(SmpFeatures(kLayout));
    // Both ends belong to the range: 10 to 12 is three blocks and cannot be split into pairs.
    h.Features({{"SWP: Special Range Start Block", 10}, {"SWP: Special Range End Block", 12}});
    const sim::ErrorRecord e = ReportedBy([&] { h.Make(&BBMgr_SkipMPF_V21::Construct); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "The special Range must have even number of blocks!");
    EXPECT_EQ(e.file, "BBMgr_Skip_Partition_V21.cpp");
}

TEST(V21Range, DefaultsPairBlocks509To3708InAPartitionThatHoldsThem)
{
    Geometry g = Small(4096);
    // The first partition contains the whole default range; the second ends at 3000, inside it,
    // and is placed block by block.
    for (const Smp& p : {Smp{0, 4095, 4000}, Smp{0, 3000, 2900}}) {
        SchemeHarness h(g);
        h.Features(SmpFeatures({p}));
        SchemePtr scheme = h.Make(&BBMgr_SkipMPF_V21::Construct);
        EXPECT_FALSE(h.PowerUp(*scheme, {{600, 0x1}}));
        const bool pairs = p.end == 4095;
        // Pairs start at 509, so 599 and 600 belong together and bad block 600 costs both: 599
        // goes to 601 and 600 to 602. Without pairs 599 stays and later blocks move by one.
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 599)[0], pairs ? 601u : 599u);
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 600)[0], pairs ? 602u : 601u);
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 1000)[0], pairs ? 1002u : 1001u);
    }
}

TEST(V21Range, PairsThatCostTheirPartnersFailTheSocketAtTheEnd)
{
    SchemeHarness h(Small());
    for (unsigned dut = 1; dut <= 4; ++dut)
        h.programmer.DutEnable(dut, true);
    h.Features(SmpFeatures({{0, 19, 16}, {20, 40, 4}}));
    // Blocks 2 to 17 form the pairs 2 and 3, 4 and 5, up to 16 and 17; blocks 0, 1, 18 and 19 stay
    // single.
    h.Features({{"SWP: Special Range Start Block", 2}, {"SWP: Special Range End Block", 17}});
    SchemePtr scheme = h.Make(&BBMgr_SkipMPF_V21::Construct);
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    // Four spare blocks; bad 4 and 7 cost two pairs, bad 10 a third, bad 13 a fourth: 8 blocks.
    EXPECT_FALSE(h.PowerUp(*scheme, {{4, 0x1}, {7, 0x1}, {10, 0x1}, {13, 0x1}, {5, 0x2}}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 2)[0], 2u);
    // Pairs 4-5 and 6-7 are both lost, so the next usable one starts at 8.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 4)[0], 8u);
    // DUT2 has just block 5 bad, which costs the pair 4-5 and moves later blocks by two.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 15)[1], 17u);
    // DUT1 keeps 12 of its 20 blocks: 0 to 3, 8, 9 and 14 to 19. They serve logical 0 to 11, so 12
    // is the first without a place, although four bad blocks alone would have fitted the four
    // spares.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 12)[0], kNone) << "past partition 1's End";
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 20)[0], 20u) << "partition 2 keeps its own blocks";
    EXPECT_EQ(h.host.EventLog(), std::vector<std::string>{"Partition 0 has no place for image block 12 on Skt4\n"});
}

} // namespace
