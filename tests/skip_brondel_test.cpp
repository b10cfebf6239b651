// Brondel Mode4 and Mode5: reserved good blocks and the table page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bbm/skip/BBMgr_MODE4.h"
#include "bbm/skip/BBMgr_MODE5.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/SchemeHarness.h"

namespace {

using Construct = BadBlockMgr* (*)(BadBlockMgr::BB_SCHEME_PARAMS*);

struct Mode {
    const char* name;
    Construct construct;
    const char* tag;
    std::vector<uint8_t> bytes16On;  // bytes from 16 on for bad blocks 1 and 3
};

class Brondel : public ::testing::TestWithParam<Mode> {
protected:
    // The table page served for DUT d, page `page` of logical block `block`.
    std::vector<uint8_t> TablePage(SchemeHarness& h, BadBlockMgr& scheme, uint32_t block, uint32_t page, unsigned d)
    {
        ImagePageInfo info = h.Window();
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        unsigned char* data[4] = {};
        scheme.PageDataGet(block, page, mode, data, info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
        return std::vector<uint8_t>(data[d], data[d] + h.PageBytes());
    }
};

TEST_P(Brondel, WithOffset0TheFirstGoodBlockCarriesTheTableAfterTheImage)
{
    SchemeHarness h;
    SchemePtr scheme = h.Make(GetParam().construct);
    ASSERT_FALSE(h.PowerUp(*scheme, {{1, 0x1}, {3, 0x1}}));
    EXPECT_EQ(scheme->NumBlocksProgGet(), 101u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 100u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 100), (std::array<uint32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 0), (std::array<uint32_t, 4>{2, 1, 1, 1}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1), (std::array<uint32_t, 4>{4, 2, 2, 2}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 99), (std::array<uint32_t, 4>{102, 100, 100, 100}));
}

TEST_P(Brondel, TablePageHoldsTheTagTheCountAndTheSocketsBadBlocks)
{
    SchemeHarness h;
    SchemePtr scheme = h.Make(GetParam().construct);
    ASSERT_FALSE(h.PowerUp(*scheme, {{1, 0x1}, {3, 0x1}}));
    for (uint32_t page : {0u, 63u}) {
        std::vector<uint8_t> expected(h.PageBytes(), 0xFF);
        std::memcpy(expected.data(), GetParam().tag, 13);
        expected[13] = 0x00;
        std::copy(GetParam().bytes16On.begin(), GetParam().bytes16On.end(), expected.begin() + 16);
        EXPECT_EQ(TablePage(h, *scheme, 100, page, 0), expected) << "page " << page;
    }
    // DUT2 has no bad blocks: count 1 and no entries.
    const std::vector<uint8_t> dut2 = TablePage(h, *scheme, 100, 0, 1);
    const size_t entriesAt = GetParam().bytes16On.size() - 4;
    EXPECT_EQ(dut2[16], 1);
    for (size_t i = 17; i < 16 + entriesAt; ++i)
        EXPECT_EQ(dut2[i], 0) << i;
    EXPECT_EQ(dut2[16 + entriesAt], 0xFF);
}

TEST_P(Brondel, EntriesAreSixteenBitLittleEndian)
{
    SchemeHarness h;
    SchemePtr scheme = h.Make(GetParam().construct);
    ASSERT_FALSE(h.PowerUp(*scheme, {{0x1FE, 0x8}, {0x3A1, 0x8}}));
    const std::vector<uint8_t> page = TablePage(h, *scheme, 100, 5, 3);
    const size_t at = 16 + GetParam().bytes16On.size() - 4;
    EXPECT_EQ(page[16], 3);
    EXPECT_EQ(std::vector<uint8_t>(page.begin() + at, page.begin() + at + 5),
              (std::vector<uint8_t>{0xFE, 0x01, 0xA1, 0x03, 0xFF}));
}

TEST_P(Brondel, ImagePagesComeFromTheImageAtTheirOwnPosition)
{
    SchemeHarness h;
    SchemePtr scheme = h.Make(GetParam().construct);
    h.PowerUp(*scheme, {});
    ImagePageInfo info = h.Window();
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
    unsigned char* data[4] = {};
    scheme->PageDataGet(99, 63, mode, data, info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(data[2], h.ImagePage(99, 63));
    EXPECT_THROW(scheme->PageDataGet(101, 0, mode, data, info), HostError);
    EXPECT_THROW(scheme->PageDataGet(100, 64, mode, data, info), HostError);
}

TEST_P(Brondel, AWholeDeviceImageFitsASocketWithTheMostAllowedBadBlocks)
{
    Geometry g;
    g.imageBlocks = 2000;
    SchemeHarness h(g);
    SchemePtr scheme = h.Make(GetParam().construct);
    BadBlocks table;
    for (uint32_t i = 0; i < g.maxBad; ++i)
        table[1000 + i] = 0x2;
    ASSERT_FALSE(h.PowerUp(*scheme, table));
    ASSERT_EQ(scheme->NumBlocksProgGet(), 1004u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 1003u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1002)[1], 1023u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1003)[1], 0u);
}

TEST_P(Brondel, AnOffsetReservesOneGoodBlockMoreAndServesNoTable)
{
    SchemeHarness h;
    h.host.FeatureSet("device blocks offset", 2);
    SchemePtr scheme = h.Make(GetParam().construct);
    ASSERT_FALSE(h.PowerUp(*scheme, {{1, 0x1}}));
    EXPECT_EQ(scheme->NumBlocksProgGet(), 100u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 100u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 0), (std::array<uint32_t, 4>{4, 3, 3, 3}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 99), (std::array<uint32_t, 4>{103, 102, 102, 102}));
}

TEST_P(Brondel, RefusesSettingsThatTheTableOrTheDeviceCannotHold)
{
    struct Case {
        uint32_t maxBad, offset;
        std::string text;
    };
    for (const Case& c : {Case{1100, 0, "\"BB: max allowed\" 1100 exceeds the "},
                          Case{20, 1004, "\"device blocks offset\" 1004 leaves no room for the image"},
                          Case{20, 5000, "\"device blocks offset\" 5000 leaves no room for the image"}}) {
        SCOPED_TRACE(c.text);
        Geometry g;
        g.maxBad = c.maxBad;
        g.devBlocks = c.maxBad > 1000 ? 2048 : 1024;
        SchemeHarness h(g);
        h.host.FeatureSet("device blocks offset", c.offset);
        SchemePtr scheme = h.Construct(GetParam().construct);
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text.rfind(c.text, 0), 0u) << e.text;
    }
}

TEST_P(Brondel, SocketsThatFailTheBaseChecksStopNothingElse)
{
    SchemeHarness h;
    SchemePtr scheme = h.Make(GetParam().construct);
    EXPECT_FALSE(h.PowerUp(*scheme, {{0, 0x4}, {7, 0x1}}));
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x4, 0, 1}}));
    EXPECT_EQ(TablePage(h, *scheme, 100, 0, 0)[16], 2);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Brondel,
    ::testing::Values(Mode{"Mode4", &BBMgr_MODE4::Construct, "NAND128MMODE4",
                           {0x03, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00}},
                      Mode{"Mode5", &BBMgr_MODE5::Construct, "NAND002GMODE5",
                           {0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mode5, PutsTheTableBlockIntoTheProgramAndEraseSelections)
{
    SchemeHarness h;
    h.host.BlockFlagSet(1, 100, 0);
    h.host.BlockFlagSet(0, 100, 0);
    SchemePtr scheme = h.Make(&BBMgr_MODE5::Construct);
    EXPECT_EQ(h.host.BlockSelectedGet(1, 100), 1);
    EXPECT_EQ(h.host.BlockSelectedGet(0, 100), 1);
    EXPECT_EQ(h.host.BlockFlagBatches(), 1u);
}

TEST(Mode4, LeavesTheSelectionsToTheHost)
{
    SchemeHarness h;
    h.host.BlockFlagSet(1, 100, 0);
    SchemePtr scheme = h.Make(&BBMgr_MODE4::Construct);
    EXPECT_EQ(h.host.BlockSelectedGet(1, 100), 0);
    EXPECT_EQ(h.host.BlockFlagBatches(), 0u);
}

TEST(Brondel, DestructorsWriteTheirLineThenTheSkipLine)
{
    for (auto [construct, line] : {std::pair{&BBMgr_MODE4::Construct, "BBMgr_MODE4: dtor\n"},
                                   std::pair{&BBMgr_MODE5::Construct, "BBMgr_MODE5: dtor\n"}}) {
        SchemeHarness h;
        SchemePtr scheme = h.Make(construct);
        sim::DebugOutput::Clear();
        scheme.reset();
        EXPECT_EQ(sim::DebugOutput::Text(), std::string(line) + "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
        EXPECT_EQ(h.host.LiveBuffers(), 0u);
    }
}

} // namespace
