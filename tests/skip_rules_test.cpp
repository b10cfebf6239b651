// Skip variants with one rule: the marker-offset program, required good
// blocks, the private area, and the forbidden range of Ketterby.
#include <gtest/gtest.h>

#include <string>

#include "bbm/skip/BBMgr_Skip_BBMark.h"
#include "bbm/skip/BBMgr_Skip_Ketterby.h"
#include "bbm/skip/BBMgr_Skip_PrivateArea.h"
#include "bbm/skip/BBMgr_Skip_RGB.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/SchemeHarness.h"

namespace {

using Construct = BadBlockMgr* (*)(BadBlockMgr::BB_SCHEME_PARAMS*);

Geometry Width16()
{
    Geometry g;
    g.width = 16;
    g.pageWords = 1024;
    g.spareWords = 32;
    return g;
}

sim::ErrorRecord InitializeError(SchemeHarness& h, Construct construct)
{
    SchemePtr scheme = h.Construct(construct);
    return ReportedBy([&] { scheme->Initialize(); });
}

struct MarkCase {
    uint8_t width;
    uint32_t offset;
    int masks;  // -1: feature absent
    uint16_t code;
};

class BBMarkProgram : public ::testing::TestWithParam<MarkCase> {};

TEST_P(BBMarkProgram, AndsWords0And5AndTheOffsetWord)
{
    const MarkCase c = GetParam();
    SchemeHarness h(c.width == 8 ? Geometry{} : Width16());
    h.host.FeatureSet("Bad Block Marker Offset", c.offset);
    if (c.masks >= 0)
        h.host.FeatureSet("Bad Block Mark Masks", static_cast<uint32_t>(c.masks));
    SchemePtr scheme = h.Make(&BBMgr_Skip_BBMark::Construct);
    std::vector<uint16_t> expected(32, 0);
    expected[0] = expected[5] = expected[c.offset] = c.code;
    expected[31] = 15;
    ASSERT_TRUE(scheme->HasSpecialBBmark());
    const uint16_t* program = scheme->GetSpecialBBmark();
    EXPECT_EQ(std::vector<uint16_t>(program, program + 32), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BBMarkProgram,
                         ::testing::Values(MarkCase{16, 7, 2, 5}, MarkCase{16, 7, 1, 3}, MarkCase{16, 9, 0, 1},
                                           MarkCase{16, 9, -1, 1}, MarkCase{16, 2, 0, 1}, MarkCase{8, 3, -1, 3},
                                           MarkCase{8, 30, 3, 3}));

struct BadSetting {
    const char* name;
    Construct construct;
    Geometry geometry;
    std::map<std::string, uint32_t> features;
    std::string text;
};

void PrintTo(const BadSetting& s, std::ostream* os) { *os << s.name; }

class RefusedSettings : public ::testing::TestWithParam<BadSetting> {};

TEST_P(RefusedSettings, AreError553NamingTheSetting)
{
    SchemeHarness h(GetParam().geometry);
    h.Features(GetParam().features);
    const sim::ErrorRecord e = InitializeError(h, GetParam().construct);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, GetParam().text);
}

Geometry SmallPage()
{
    Geometry g;
    g.pageWords = 512;
    g.spareWords = 16;
    return g;
}

const std::map<std::string, uint32_t> kRange = {{"Required good block area: Start block", 0},
                                                {"Required good block area: Number of blocks", 10}};

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSettings,
    ::testing::Values(
        BadSetting{"BBMarkNoOffset", &BBMgr_Skip_BBMark::Construct, {}, {},
                   "Missing parameter: Bad Block Marker Offset"},
        BadSetting{"BBMarkOffset31", &BBMgr_Skip_BBMark::Construct, {}, {{"Bad Block Marker Offset", 31}},
                   "Invalid setting for \"Bad Block Marker Offset\": 31 (at most 30)"},
        BadSetting{"BBMarkMasks3", &BBMgr_Skip_BBMark::Construct, Width16(),
                   {{"Bad Block Marker Offset", 7}, {"Bad Block Mark Masks", 3}},
                   "Invalid setting for \"Bad Block Mark Masks\": 3 (0 word, 1 low byte, 2 high byte)"},
        BadSetting{"RGBSmallPage", &BBMgr_Skip_RGB::Construct, SmallPage(), kRange,
                   "Only Large page devices supportted by this BBM now"},
        BadSetting{"RGBNoStart", &BBMgr_Skip_RGB::Construct, {}, {{"Required good block area: Number of blocks", 10}},
                   "Missed Special Feature 'Required good block area: Start block'"},
        BadSetting{"RGBNoCount", &BBMgr_Skip_RGB::Construct, {}, {{"Required good block area: Start block", 0}},
                   "Missed Special Feature 'Required good block area: Number of blocks'"},
        BadSetting{"PRASmallPage", &BBMgr_Skip_PRA::Construct, SmallPage(), {{"Blocks of Private Area", 10}},
                   "Only Large page devices supportted by this BBM now"},
        BadSetting{"PRAMissing", &BBMgr_Skip_PRA::Construct, {}, {},
                   "Missed Special Feature 'Blocks of Private Area'"},
        BadSetting{"PRAOverRange", &BBMgr_Skip_PRA::Construct, {}, {{"Blocks of Private Area", 1005}},
                   "the value of 'Blocks of Private Area' is over range!"},
        BadSetting{"KetterbySmallPage", &BBMgr_Skip_Ketterby::Construct, SmallPage(), {},
                   "Only Large page devices supportted by this BBM now"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BBMark, WithoutHostMemoryOffersNoProgram)
{
    SchemeHarness h;
    h.host.FeatureSet("Bad Block Marker Offset", 7);
    h.host.BufAllocFailAt(1);
    SchemePtr scheme = h.Make(&BBMgr_Skip_BBMark::Construct);
    EXPECT_FALSE(scheme->HasSpecialBBmark());
    EXPECT_EQ(scheme->GetSpecialBBmark(), nullptr);
}

TEST(PrivateArea, ProgramsOnlyTheAreasLogicalBlocks)
{
    for (auto [area, expected] : {std::pair{33u, 33u}, std::pair{10u, 10u}, std::pair{1004u, 100u}}) {
        SchemeHarness h;
        h.host.FeatureSet("Blocks of Private Area", area);
        SchemePtr scheme = h.Make(&BBMgr_Skip_PRA::Construct);
        EXPECT_EQ(scheme->NumBlocksProgGet(), expected);
        EXPECT_EQ(scheme->NumBlocksReadGet(), expected);
    }
}

// Both schemes refuse bad blocks in blocks 0 to 9 as they are reported.
struct ForbiddenRange {
    const char* name;
    Construct construct;
};

class ForbiddenBadBlocks : public ::testing::TestWithParam<ForbiddenRange> {
protected:
    SchemePtr Make(SchemeHarness& h)
    {
        h.Features(kRange);
        return h.Make(GetParam().construct);
    }
};

TEST_P(ForbiddenBadBlocks, FailTheirSocketAtOnceAndAreNotListed)
{
    SchemeHarness h;
    SchemePtr scheme = Make(h);
    scheme->NewDevicesNotify();
    sim::DebugOutput::Clear();
    EXPECT_EQ(scheme->ReportBadBlock(0x2, 9), 0);
    EXPECT_EQ(sim::DebugOutput::Text(), std::string(GetParam().name) +
                                            "::ReportBadBlock() ERROR:  badblk#9 found within the block#0~#9 is "
                                            "not allowed\n");
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x2, 0x9800, 0}}));
    EXPECT_EQ(scheme->ReportBadBlock(0x2, 10), 0);
    EXPECT_FALSE(scheme->BadBlocksReadNotify());
    EXPECT_EQ(h.Miscompares().size(), 1u);
    // Only block 10 moves DUT2's blocks.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 9), (std::array<uint32_t, 4>{9, 9, 9, 9}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 10), (std::array<uint32_t, 4>{10, 11, 10, 10}));
}

TEST_P(ForbiddenBadBlocks, ShowOnlyTheListedBlocksInTheEventLog)
{
    SchemeHarness h;
    SchemePtr scheme = Make(h);
    EXPECT_FALSE(h.PowerUp(*scheme, {{4, 0x1}, {12, 0x2}, {45, 0x2}}));
    scheme->PostBadBlockInfo();
    // DUT1 was failed for block 4 and shows as disabled; DUT2 lists only 12 and 45.
    EXPECT_EQ(h.host.EventLog().at(0), "Skt4 bad blocks= <disabled> ");
    EXPECT_EQ(h.host.EventLog().at(1), "Skt3 bad blocks= < 2> 12, 45,");
}

TEST_P(ForbiddenBadBlocks, FailEachSocketOfTheMaskWithItsOwnReport)
{
    SchemeHarness h;
    SchemePtr scheme = Make(h);
    scheme->NewDevicesNotify();
    EXPECT_EQ(scheme->ReportBadBlock(0x5, 3), 0);
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x1, 0x3800, 0},
                                                               {AlgorithmTypes::READ, 0x4, 0x3800, 0}}));
}

TEST_P(ForbiddenBadBlocks, AnswerNonzeroWhenTheHostAsksToStop)
{
    SchemeHarness h;
    SchemePtr scheme = Make(h);
    scheme->NewDevicesNotify();
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    EXPECT_NE(scheme->ReportBadBlock(0x8, 0), 0);
    EXPECT_EQ(scheme->ReportBadBlock(0x8, 20), 0);
}

TEST_P(ForbiddenBadBlocks, BeforeInitializeAreError32)
{
    SchemeHarness h;
    h.Features(kRange);
    SchemePtr scheme = h.Construct(GetParam().construct);
    EXPECT_THROW(scheme->ReportBadBlock(0x1, 3), HostError);
}

INSTANTIATE_TEST_SUITE_P(Schemes, ForbiddenBadBlocks,
                         ::testing::Values(ForbiddenRange{"BBMgr_Skip_RGB", &BBMgr_Skip_RGB::Construct},
                                           ForbiddenRange{"BBMgr_Skip_Ketterby", &BBMgr_Skip_Ketterby::Construct}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RequiredGood, FollowsTheRangeOfTheFeatures)
{
    SchemeHarness h;
    h.Features({{"Required good block area: Start block", 100},
                       {"Required good block area: Number of blocks", 5}});
    SchemePtr scheme = h.Make(&BBMgr_Skip_RGB::Construct);
    scheme->NewDevicesNotify();
    scheme->ReportBadBlock(0x1, 99);
    scheme->ReportBadBlock(0x1, 104);
    scheme->ReportBadBlock(0x1, 105);
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x1, (104 << 12) + 0x800, 0}}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 200)[0], 202u);
}

struct BuiltProgram {
    const char* name;
    Construct construct;
    Geometry geometry;
    std::vector<std::pair<uint32_t, uint16_t>> codes;  // all others SPMARK_SKIP
    uint32_t length;
};

class UnofferedPrograms : public ::testing::TestWithParam<BuiltProgram> {};

TEST_P(UnofferedPrograms, AreBuiltButNotOfferedToTheScan)
{
    const BuiltProgram& c = GetParam();
    SchemeHarness h(c.geometry);
    h.Features(kRange);
    SchemePtr scheme = h.Make(c.construct);
    EXPECT_FALSE(scheme->HasSpecialBBmark());
    std::vector<uint16_t> expected(c.length, 0);
    for (auto [index, code] : c.codes)
        expected[index] = code;
    const uint16_t* program = scheme->GetSpecialBBmark();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(program, program + c.length), expected);
}

Geometry Width16Large()
{
    Geometry g = Width16();
    g.pageWords = 2048;
    g.spareWords = 64;
    return g;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnofferedPrograms,
    ::testing::Values(BuiltProgram{"RGB8", &BBMgr_Skip_RGB::Construct, {}, {{5, 3}, {63, 15}}, 64},
                      BuiltProgram{"RGB16", &BBMgr_Skip_RGB::Construct, Width16Large(), {{0, 1}, {63, 15}}, 64},
                      BuiltProgram{"Ketterby8", &BBMgr_Skip_Ketterby::Construct, {},
                                   {{5, 4}, {21, 4}, {37, 4}, {53, 4}, {63, 15}}, 64},
                      BuiltProgram{"Ketterby16", &BBMgr_Skip_Ketterby::Construct, Width16Large(), {{0, 1}, {63, 15}},
                                   64}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Ketterby, InitializeWritesItsTraceLine)
{
    SchemeHarness h;
    sim::DebugOutput::Clear();
    SchemePtr scheme = h.Make(&BBMgr_Skip_Ketterby::Construct);
    EXPECT_EQ(sim::DebugOutput::Text().rfind("BBMgr_QuillonMP::Initialize ()\n", 0), 0u);
}

} // namespace
