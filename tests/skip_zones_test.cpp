// 1000 Logical Block Skip schemes: zones of 1024 blocks, each with a fixed
// share of the logical blocks.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "bbm/skip/BBMgr_1000_Logical_Block_Skip.h"
#include "bbm/skip/BBMgr_1000_Logical_Block_Skip_2.h"
#include "tests/support/SchemeHarness.h"

namespace {

using Construct = BadBlockMgr* (*)(BadBlockMgr::BB_SCHEME_PARAMS*);

Geometry Zoned(uint32_t devBlocks)
{
    Geometry g;
    g.devBlocks = devBlocks;
    g.imageBlocks = devBlocks;
    g.maxBad = 40;
    return g;
}

struct ZoneScheme {
    const char* name;
    Construct construct;
    uint32_t firstOfZone1;  // the logical block that begins zone 1
    uint32_t zoneBadMax;
    uint32_t countOn2048;
};

class Zones : public ::testing::TestWithParam<ZoneScheme> {
protected:
    // The logical block's index among its zone's logical blocks, and its zone.
    std::pair<uint32_t, uint32_t> IndexInZone(uint32_t logical) const
    {
        const uint32_t first1 = GetParam().firstOfZone1;
        if (logical < first1)
            return {logical, 0};
        return {(logical - first1) % 1000, 1 + (logical - first1) / 1000};
    }
};

TEST_P(Zones, PlaceEachLogicalBlockAmongTheGoodBlocksOfItsOwnZone)
{
    SchemeHarness h(Zoned(4096));
    SchemePtr scheme = h.Make(GetParam().construct);
    std::mt19937 random(5);
    std::vector<uint32_t> bad[4];
    BadBlocks table;
    for (unsigned d = 0; d < 4; ++d)
        while (bad[d].size() < 10 * d) {
            const uint32_t block = 1 + random() % 4095;
            if (table[block] & (1u << d))
                continue;
            table[block] |= static_cast<uint8_t>(1u << d);
            bad[d].push_back(block);
        }
    ASSERT_FALSE(h.PowerUp(*scheme, table));
    for (uint32_t logical = 0; logical < scheme->NumBlocksProgGet(); ++logical) {
        const auto [index, zone] = IndexInZone(logical);
        const auto phys = SchemeHarness::Translate(*scheme, logical);
        for (unsigned d = 0; d < 4; ++d)
            ASSERT_EQ(phys[d], NthGoodBlock(bad[d], 1024 * zone + index, 1024 * zone))
                << "DUT" << d + 1 << " logical " << logical;
    }
}

TEST_P(Zones, CountTheZonesLogicalBlocks)
{
    SchemeHarness h(Zoned(2048));
    SchemePtr scheme = h.Make(GetParam().construct);
    EXPECT_EQ(scheme->NumBlocksProgGet(), GetParam().countOn2048);
    EXPECT_EQ(scheme->NumBlocksReadGet(), GetParam().countOn2048);
}

TEST_P(Zones, FailASocketWithMoreBadBlocksInAZoneThanAllowed)
{
    const uint32_t limit = GetParam().zoneBadMax;
    SchemeHarness h(Zoned(2048));
    SchemePtr scheme = h.Make(GetParam().construct);
    BadBlocks table;
    for (uint32_t i = 0; i < limit; ++i) {
        table[1024 + 2 * i] |= 0x2;  // DUT2: the limit in zone 1
        table[1 + i] |= 0x4;         // DUT3: the limit in zone 0 and one more
    }
    table[1023] |= 0x4;
    EXPECT_FALSE(h.PowerUp(*scheme, table));
    EXPECT_EQ(h.host.EventLog(), (std::vector<std::string>{"Too many bad blocks in DUT3 (Zone 0: " +
                                                         std::to_string(limit + 1) + " blks)"}));
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x4, 0, 1}}));
}

TEST_P(Zones, NeverPutTwoLogicalBlocksOnOneDeviceBlock)
{
    SchemeHarness h(Zoned(2048));
    SchemePtr scheme = h.Make(GetParam().construct);
    BadBlocks table;
    for (uint32_t block = 1; block <= 30; ++block)
        table[block] = 0x1;
    h.PowerUp(*scheme, table);
    std::set<uint32_t> used;
    for (uint32_t logical = 0; logical < scheme->NumBlocksProgGet(); ++logical) {
        const uint32_t block = SchemeHarness::Translate(*scheme, logical)[0];
        if (block == 0xFFFFFFFF)
            continue;
        EXPECT_LT(block, 2048u);
        EXPECT_TRUE(used.insert(block).second) << "logical " << logical << " on block " << block;
    }
    EXPECT_EQ(SchemeHarness::Translate(*scheme, GetParam().firstOfZone1 - 1)[0], 0xFFFFFFFFu);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, GetParam().firstOfZone1)[0], 1024u);
}

TEST_P(Zones, RefuseAPartSmallerThanOneZone)
{
    SchemeHarness h(Zoned(1000));
    SchemePtr scheme = h.Construct(GetParam().construct);
    const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Device does not contain the correct number of blocks for this method");
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, Zones,
    ::testing::Values(ZoneScheme{"First", &BBMgr_1000_Logical_Block_Skip::Construct, 1001, 22, 2001},
                      ZoneScheme{"Second", &BBMgr_2_1000_LogBlock_Skip::Construct, 1000, 24, 2000}),
    [](const auto& info) { return std::string(info.param.name); });

struct ZoneExample {
    Construct construct;
    uint32_t logical, expected;
};

class ZoneExamples : public ::testing::TestWithParam<ZoneExample> {};

TEST_P(ZoneExamples, OnA4096BlockPartWithBadBlocks3And1030)
{
    SchemeHarness h(Zoned(4096));
    SchemePtr scheme = h.Make(GetParam().construct);
    h.PowerUp(*scheme, {{3, 0x1}, {1030, 0x1}});
    const auto phys = SchemeHarness::Translate(*scheme, GetParam().logical);
    EXPECT_EQ(phys[0], GetParam().expected);
}

constexpr Construct kFirst = &BBMgr_1000_Logical_Block_Skip::Construct;
constexpr Construct kSecond = &BBMgr_2_1000_LogBlock_Skip::Construct;

INSTANTIATE_TEST_SUITE_P(Cases, ZoneExamples,
                         ::testing::Values(ZoneExample{kFirst, 3, 4}, ZoneExample{kFirst, 1000, 1001},
                                           ZoneExample{kFirst, 1001, 1024}, ZoneExample{kFirst, 1007, 1031},
                                           ZoneExample{kFirst, 2001, 2048}, ZoneExample{kSecond, 3, 4},
                                           ZoneExample{kSecond, 1000, 1024}, ZoneExample{kSecond, 1006, 1031},
                                           ZoneExample{kSecond, 2000, 2048}));

TEST(FirstZoneScheme, MarkerOffset1MovesTheMarkToWord53OnLargePages)
{
    struct Case {
        uint32_t pageWords;
        int feature;  // -1 absent
        uint32_t offset;
    };
    for (const Case c : {Case{2048, 1, 53}, Case{2048, 2, 0}, Case{2048, -1, 0}, Case{512, 0, 0}}) {
        Geometry g = Zoned(2048);
        g.pageWords = c.pageWords;
        SchemeHarness h(g);
        if (c.feature >= 0)
            h.host.FeatureSet("Bad Block Marker Offset", static_cast<uint32_t>(c.feature));
        SchemePtr scheme = h.Construct(kFirst);
        EXPECT_EQ(scheme->GetBadBlockMarkOffset(), c.offset) << c.pageWords << " " << c.feature;
    }
}

TEST(FirstZoneScheme, MarkerOffset1OnSmallPagesIsRefusedAtConstruction)
{
    Geometry g = Zoned(2048);
    g.pageWords = 512;
    g.spareWords = 16;
    SchemeHarness h(g);
    h.host.FeatureSet("Bad Block Marker Offset", 1);
    // The refused object's pool piece is given back: far more refusals than
    // the pool has pieces leave room for a scheme.
    for (int i = 0; i < 20; ++i)
        ReportedBy([&] { h.Construct(kFirst); });
    h.host.FeatureSet("Bad Block Marker Offset", 0);
    EXPECT_NE(h.Construct(kFirst), nullptr);
    h.host.FeatureSet("Bad Block Marker Offset", 1);
    const sim::ErrorRecord e = ReportedBy([&] { h.Construct(kFirst); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Invalid setting for \"BB Marker Offset\"");
}

} // namespace
