// TI X-Loader and FFX3.0: the two boot images with their padding, the
// file-system partition's replacements and its block map page.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bbm/format/BBMgr_TI_XL_FFX3.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/FlashFxCodes.h"
#include "tests/support/FormatHarness.h"
#include "tests/support/SchemeHarness.h"

namespace {

constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kBad = 0x7FFFFFFE;
constexpr uint32_t kBmp = 0x7FFFFFFF;
constexpr uint32_t kNone = 0xFFFFFFFF;

uint32_t Dut1(BadBlockMgr& scheme, uint32_t logical)
{
    return SchemeHarness::Translate(scheme, logical)[0];
}

// The defaults on 4096 blocks: R = 3 x 3931 / 128 = 92 reserved blocks.
TEST(TiXLoader, DefaultsLayTheImagesOutAndTheFileSystemHeader)
{
    SchemeHarness h(FormatPart(4096));
    SchemePtr scheme = h.Make(&BBMgr_TI_XL_FFX3::Construct);
    EXPECT_EQ(std::vector<std::string>(h.host.EventLog().begin(), h.host.EventLog().begin() + 3),
              (std::vector<std::string>{"1st ptn, start at blk #0, total #52 blks\n",
                                        "2nd ptn, start at blk #53, total #56 blks\n", "FFX ptn, start at blk #165\n"}));
    EXPECT_EQ(scheme->NumBlocksReadGet(), 4004u);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 4006u);
    for (uint32_t block : {52u, 109u, 164u})
        EXPECT_EQ(h.host.BlockSelectedGet(1, block), 0) << block;
    for (uint32_t block : {0u, 51u, 53u, 108u, 165u, 4004u, 4005u})
        EXPECT_EQ(h.host.BlockSelectedGet(1, block), 1) << block;
    EXPECT_FALSE(scheme->HasSpecialBBmark());

    ASSERT_FALSE(h.PowerUp(*scheme, BadOn(0x1, {200})));
    // 3839 file-system blocks outside the reserved area, eleven one bits; the
    // block holds 0x20000 bus words, 0 in 16 bits; block 200 is entry 35.
    const BmpPage page{0x00000EFF, 0x8000, 0x805C, MapEntries({kBmp, kBmp, 0x00000023}, 504)};
    EXPECT_EQ(ServedPage0(*scheme, h, 4004, 0), BmpPageBytes(page, 0, 2048, 64, false));
    EXPECT_EQ(ServedPage0(*scheme, h, 4005, 0), BmpPageBytes(page, 1, 2048, 64, false));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 200), (std::array<uint32_t, 4>{4093, 200, 200, 200}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 4004), (std::array<uint32_t, 4>{4094, 4094, 4094, 4094}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 52), (std::array<uint32_t, 4>{kNone, kNone, kNone, kNone}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 130), (std::array<uint32_t, 4>{kNone, kNone, kNone, kNone}));
}

struct ImageCase {
    const char* name;
    std::vector<uint32_t> bad;
    std::vector<std::pair<uint32_t, uint32_t>> placed; // logical -> device block on DUT1
    std::string failure;                              // empty: the socket is served
};

void PrintTo(const ImageCase& c, std::ostream* os)
{
    *os << c.name;
}

class TiXLoaderImages : public ::testing::TestWithParam<ImageCase> {};

// 1024 blocks with the default areas: image 1 in 0-52 (one padding block),
// image 2 in 53-164 (56), the file system from 165.
TEST_P(TiXLoaderImages, EachImageSkipsItsBadBlocksInsideItsArea)
{
    const ImageCase& c = GetParam();
    SchemeHarness h(FormatPart(1024));
    SchemePtr scheme = h.Make(&BBMgr_TI_XL_FFX3::Construct);
    ASSERT_FALSE(h.PowerUp(*scheme, BadOn(0x1, c.bad)));
    if (!c.failure.empty()) {
        EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x1, 0, 1}}));
        EXPECT_EQ(h.host.EventLog().back(), c.failure);
        EXPECT_EQ(Dut1(*scheme, 0), kNone);
        EXPECT_EQ(Dut1(*scheme, 500), kNone);
        return;
    }
    EXPECT_TRUE(h.Miscompares().empty());
    for (auto [logical, block] : c.placed)
        EXPECT_EQ(Dut1(*scheme, logical), block) << "logical " << logical;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TiXLoaderImages,
    ::testing::Values(
        ImageCase{"NoBadBlocks", {}, {{0, 0}, {51, 51}, {53, 53}, {108, 108}, {165, 165}}, ""},
        ImageCase{"OneInImage1", {10}, {{9, 9}, {10, 11}, {51, 52}, {53, 53}}, ""},
        ImageCase{"TwoInImage1",
                  {10, 20},
                  {},
                  "There are too many bad blocks in Image 1 on the device need:1 blocks of padding on DUT4 \n"},
        // Block 53 is image 2's: it counts against image 2's padding.
        ImageCase{"FirstBlockOfImage2", {10, 53}, {{51, 52}, {53, 54}, {108, 109}}, ""},
        ImageCase{"InPadding1AndImage2", {52, 60}, {{51, 51}, {59, 59}, {60, 61}}, ""},
        ImageCase{"FileSystemBlocks", {165, 166}, {{164, kNone}, {165, 1021}, {166, 1020}, {167, 167}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Image 2 with two padding blocks and bad blocks 53, 60 and 70: three of its
// blocks are bad, and its last block would land on block 165, the file
// system's first.
TEST(TiXLoader, BadBlocksOfImage2BeyondItsPaddingFailTheSocket)
{
    SchemeHarness h(FormatPart(1024));
    h.Features({{BBMgr_TI_XL_FFX3::kImg2BlocksFeature, 110}});
    SchemePtr scheme = h.Make(&BBMgr_TI_XL_FFX3::Construct);
    ASSERT_FALSE(h.PowerUp(*scheme, {{53, 0x2}, {60, 0x2}, {70, 0x2}, {61, 0x4}, {62, 0x4}}));
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x2, 0, 1}}));
    EXPECT_EQ(h.host.EventLog().back(),
              "There are too many bad blocks in Image 2 on the device need:2 blocks of padding on DUT3 \n");
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 162), (std::array<uint32_t, 4>{162, kNone, 164, 162}));
}

TEST(TiXLoader, TheHostsStopEndsThePowerUpBeforeAnyMapIsBuilt)
{
    SchemeHarness h(FormatPart(1024));
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    SchemePtr scheme = h.Make(&BBMgr_TI_XL_FFX3::Construct);
    EXPECT_TRUE(h.PowerUp(*scheme, BadOn(0x1, {10, 20})));
    EXPECT_EQ(h.Miscompares().size(), 1u);
    EXPECT_TRUE(h.PowerUp(*scheme, BadOn(0x4, {1023, 1022, 1021, 1020, 1019, 1018, 1017, 1016, 1015, 1014, 1013,
                                                 1012, 1011, 1010, 1009, 1008, 1007, 1006, 1005})));
}

TEST(TiXLoader, ABadBlockBeforeImage1FailsTheSocket)
{
    SchemeHarness h(FormatPart(1024));
    h.Features({{BBMgr_TI_XL_FFX3::kImg1StartFeature, 4}, {BBMgr_TI_XL_FFX3::kImg1BlocksFeature, 40}});
    SchemePtr scheme = h.Make(&BBMgr_TI_XL_FFX3::Construct);
    ASSERT_FALSE(h.PowerUp(*scheme, {{2, 0x8}, {7, 0x1}}));
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x8, 0, 1}}));
    EXPECT_EQ(h.host.EventLog().back(), "Bad block 2 before Image 1 has no place on DUT1 \n");
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 3), (std::array<uint32_t, 4>{3, 3, 3, kNone}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 7), (std::array<uint32_t, 4>{8, 7, 7, kNone}));
}

// Every replacement lies in the reserved area of the header; a socket whose
// file-system bad blocks need more fails alone.
TEST(TiXLoader, FileSystemReplacementsStayInsideTheReservedArea)
{
    SchemeHarness h(FormatPart(1024));
    SchemePtr scheme = h.Make(&BBMgr_TI_XL_FFX3::Construct);
    // R = 3 x 859 / 128 = 20, from block 1004.
    ASSERT_EQ(scheme->NumBlocksReadGet(), 1004u);
    BadBlocks bad = BadOn(0x1, {1022});
    for (uint32_t i = 0; i < 17; ++i)
        bad[300 + i] = 0x1;
    ASSERT_FALSE(h.PowerUp(*scheme, bad));
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x1, 0, 1}}));
    EXPECT_EQ(h.host.EventLog().back(), "BlockMapGenerate found too many blocks!\n");
    bad.erase(316);
    ASSERT_FALSE(h.PowerUp(*scheme, bad));
    EXPECT_EQ(h.Miscompares().size(), 1u);
    EXPECT_EQ(Dut1(*scheme, 315), 1004u);
    EXPECT_EQ(Dut1(*scheme, 316), 316u);
}

TEST(TiXLoader, RefusesAreasThatOverlapOrLeaveThePart)
{
    struct Case {
        std::map<std::string, uint32_t> features;
        std::string text;
    };
    using T = BBMgr_TI_XL_FFX3;
    for (const Case& c :
         {Case{{{T::kImg2StartFeature, 0}}, "Image 1 followed by 2 then File System"},
          Case{{{T::kFsStartFeature, 53}}, "Image 1 followed by 2 then File System"},
          Case{{{T::kImg1BlocksFeature, 54}}, "Invalid setting for \"TI Partition: 1st Image Code Size (blocks)\": 54 (at most 53)"},
          Case{{{T::kImg2BlocksFeature, 113}}, "Invalid setting for \"TI Partition: 2nd Image Code Size (blocks)\": 113 (at most 112)"},
          Case{{{T::kFsStartFeature, 1025}}, "Invalid setting for \"TI Partition: FS Image Start Block\": 1025 (at most 1024)"},
          Case{{{T::kFsStartFeature, 1024}}, "RBA area of 0 blocks cannot hold the two block map copies"},
          Case{{{T::kFsStartFeature, 899}}, "Invalid setting for \"TI Partition: FS Image Start Block\": 899 (at most 898)"}}) {
        SCOPED_TRACE(c.text);
        // An image of 900 blocks, so that the copies would come before block 899.
        Geometry g = FormatPart(1024);
        g.imageBlocks = 900;
        SchemeHarness h(g);
        h.Features(c.features);
        SchemePtr scheme = h.Construct(&BBMgr_TI_XL_FFX3::Construct);
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.file, "BBMgr_TI_XL_FFX3.cpp");
    }
}

// 8 KiB pages: 2040 entries, all written from a map of their size.
TEST(TiXLoader, LargePagesHoldEveryEntryOfTheMap)
{
    SchemeHarness h(FormatPart(1024, 2, 8192, 256));
    SchemePtr scheme = h.Make(&BBMgr_TI_XL_FFX3::Construct);
    ASSERT_FALSE(h.PowerUp(*scheme, BadOn(0x1, {1023, 170})));
    const BmpPage page{0x80000347, 0x4000, 0x8014, MapEntries({kBad, kBmp, kBmp, 0x80000005}, 2040)};
    EXPECT_EQ(ServedPage0(*scheme, h, 1004, 0), BmpPageBytes(page, 0, 8192, 256, false));
}

TEST(TiXLoader, DestructorGivesBackItsBuffers)
{
    SchemeHarness h(FormatPart(1024));
    SchemePtr scheme = h.Make(&BBMgr_TI_XL_FFX3::Construct);
    sim::DebugOutput::Clear();
    scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_TI_XL_FFX3: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
}

} // namespace
