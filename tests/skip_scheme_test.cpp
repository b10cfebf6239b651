// The Skip scheme: image block L on the L-th good block of each socket.
#include <gtest/gtest.h>

#include <random>

#include "bbm/skip/BBMgr_Skip.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/SchemeHarness.h"

namespace {

struct CountCase {
    uint32_t devBlocks, maxBad, imageBlocks, expected;
};

class SkipCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(SkipCounts, ProgramAndReadCountsLeaveRoomForTheAllowedBadBlocks)
{
    const CountCase c = GetParam();
    Geometry g;
    g.devBlocks = c.devBlocks;
    g.maxBad = c.maxBad;
    g.imageBlocks = c.imageBlocks;
    SchemeHarness h(g);
    SchemePtr skip = h.Make(&BBMgr_Skip::Construct);
    EXPECT_EQ(skip->NumBlocksProgGet(), c.expected);
    EXPECT_EQ(skip->NumBlocksReadGet(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SkipCounts,
                         ::testing::Values(CountCase{1024, 20, 2000, 1004}, CountCase{1024, 20, 100, 100},
                                           CountCase{1024, 20, 1004, 1004}, CountCase{64, 0, 64, 64}));

struct TranslateCase {
    std::vector<uint32_t> dut1Bad;
    uint32_t start, logical, expectedDut1;
};

class SkipTranslate : public ::testing::TestWithParam<TranslateCase> {};

TEST_P(SkipTranslate, MovesPastEveryListedBadBlockFromTheStart)
{
    const TranslateCase c = GetParam();
    SchemeHarness h;
    SchemePtr scheme = h.Make(&BBMgr_Skip::Construct);
    auto& skip = static_cast<BBMgr_Skip&>(*scheme);
    skip.NewDevicesNotify();
    for (uint32_t block : c.dut1Bad)
        skip.ReportBadBlock(0x1, block);
    uint32_t phys[4] = {};
    skip.BlockNumTranslate(c.logical, phys, c.start);
    EXPECT_EQ(phys[0], c.expectedDut1);
    EXPECT_EQ(phys[1], c.logical);
    EXPECT_EQ(phys[3], c.logical);
}

INSTANTIATE_TEST_SUITE_P(Cases, SkipTranslate,
                         ::testing::Values(TranslateCase{{0, 5}, 0, 0, 1}, TranslateCase{{0, 5}, 0, 4, 6},
                                           TranslateCase{{0, 5}, 0, 5, 7}, TranslateCase{{5, 6, 7}, 0, 5, 8},
                                           TranslateCase{{3, 12}, 10, 11, 11}, TranslateCase{{3, 12}, 10, 12, 13},
                                           TranslateCase{{3, 4}, 4, 3, 3}, TranslateCase{{3, 4}, 4, 4, 5}));

TEST(SkipScheme, PlacesEveryImageBlockOnTheNthGoodBlockOfEachSocket)
{
    Geometry g;
    g.devBlocks = 512;
    g.maxBad = 24;
    g.imageBlocks = 600;
    SchemeHarness h(g);
    SchemePtr skip = h.Make(&BBMgr_Skip::Construct);
    std::mt19937 random(7);
    std::vector<uint32_t> bad[4];
    BadBlocks table;
    for (unsigned d = 0; d < 4; ++d) {
        // DUT4 carries exactly the allowed number, one of them the last block.
        const uint32_t count = d == 3 ? g.maxBad : 6 * d;
        while (bad[d].size() < count) {
            uint32_t block = d == 3 && bad[d].empty() ? g.devBlocks - 1 : 1 + random() % (g.devBlocks - 1);
            if (table[block] & (1u << d))
                continue;
            table[block] |= static_cast<uint8_t>(1u << d);
            bad[d].push_back(block);
        }
    }
    ASSERT_FALSE(h.PowerUp(*skip, table));
    EXPECT_TRUE(h.Miscompares().empty());
    ASSERT_EQ(skip->NumBlocksProgGet(), g.devBlocks - g.maxBad);
    for (uint32_t logical = 0; logical < skip->NumBlocksProgGet(); ++logical) {
        const auto phys = SchemeHarness::Translate(*skip, logical);
        for (unsigned d = 0; d < 4; ++d)
            ASSERT_EQ(phys[d], NthGoodBlock(bad[d], logical)) << "DUT" << d + 1 << " logical " << logical;
    }
}

TEST(SkipScheme, APlaceAtTheDeviceEndIsError40OnAnyDut)
{
    Geometry g;
    g.devBlocks = 64;
    g.maxBad = 2;
    SchemeHarness h(g);
    SchemePtr skip = h.Make(&BBMgr_Skip::Construct);
    skip->NewDevicesNotify();
    skip->ReportBadBlock(0x8, 60);
    skip->ReportBadBlock(0x8, 61);
    EXPECT_EQ(SchemeHarness::Translate(*skip, 61)[3], 63u);
    const sim::ErrorRecord e = ReportedBy([&] { SchemeHarness::Translate(*skip, 62); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_EQ(e.text, "");
    EXPECT_EQ(e.file, "BBMgr_Skip.cpp");
}

// A derived scheme that replaces the three-argument translation and the
// program count changes the two-argument translation and the read count.
class ShiftedSkip : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t start) override
    {
        BBMgr_Skip::BlockNumTranslate(logical + 2, phys, start);
    }
    uint32_t NumBlocksProgGet() override { return 7; }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<ShiftedSkip>(p, 0); }
};

TEST(SkipScheme, DerivedSchemesReachTheTwoArgumentTranslationAndReadCountThroughTheObject)
{
    SchemeHarness h;
    SchemePtr scheme = h.Make(&ShiftedSkip::Construct);
    scheme->NewDevicesNotify();
    scheme->ReportBadBlock(0x2, 3);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1), (std::array<uint32_t, 4>{3, 4, 3, 3}));
    EXPECT_EQ(scheme->NumBlocksReadGet(), 7u);
}

TEST(SkipScheme, ServesTheImagePageAtTheLogicalBlocksOwnPositionForAllSockets)
{
    SchemeHarness h;
    SchemePtr skip = h.Make(&BBMgr_Skip::Construct);
    h.PowerUp(*skip, {{4, 0x1}});
    ImagePageInfo info = h.Window();
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
    unsigned char* data[4] = {};
    skip->PageDataGet(4, 9, mode, data, info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    for (unsigned char* p : data)
        EXPECT_EQ(p, h.ImagePage(4, 9));
    EXPECT_EQ(skip->NumWordsProgPerPageGet(4, 9), h.geometry.pageWords + h.geometry.spareWords);
    EXPECT_EQ(skip->GetBadBlockMarkOffset(), 0u);
}

TEST(SkipScheme, DestructorWritesItsLineBeforeTheBaseLine)
{
    SchemeHarness h;
    SchemePtr skip = h.Make(&BBMgr_Skip::Construct);
    sim::DebugOutput::Clear();
    skip.reset();
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

} // namespace
