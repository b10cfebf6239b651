// The plain skip variants with one product rule: Delcastre and EMP mark
// programs, EMP's MBBS/IFBS check, and Block 0 Only's selection.
#include <gtest/gtest.h>

#include <string>

#include "bbm/skip/BBMgr_Block0Only.h"
#include "bbm/skip/BBMgr_Delcastre_Nav_Skip.h"
#include "bbm/skip/BBMgr_EMP_ROVI2V.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/SchemeHarness.h"

namespace {

using Construct = BadBlockMgr* (*)(BadBlockMgr::BB_SCHEME_PARAMS*);

std::vector<uint16_t> Program(BadBlockMgr& scheme, size_t codes)
{
    const uint16_t* p = scheme.GetSpecialBBmark();
    return p ? std::vector<uint16_t>(p, p + codes) : std::vector<uint16_t>{};
}

TEST(Delcastre, JudgesBlocksBySpareByte5Alone)
{
    SchemeHarness h;
    SchemePtr scheme = h.Make(&BBMgr_Delcastre_Nav_Skip::Construct);
    std::vector<uint16_t> expected(64, 0);
    expected[5] = 3;
    expected[63] = 15;
    EXPECT_TRUE(scheme->HasSpecialBBmark());
    EXPECT_EQ(Program(*scheme, 64), expected);
}

TEST(EMP, ComparesTheLowBytesOfSpareWords0And1And5OnBothBusWidths)
{
    for (uint8_t width : {8, 16}) {
        Geometry g;
        g.width = width;
        g.pageWords = width == 8 ? 2048 : 1024;
        g.spareWords = width == 8 ? 64 : 32;
        SchemeHarness h(g);
        SchemePtr scheme = h.Make(&BBMgr_EMP_ROVI2V::Construct);
        EXPECT_TRUE(scheme->HasSpecialBBmark());
        EXPECT_EQ(Program(*scheme, 7), (std::vector<uint16_t>{3, 3, 0, 0, 0, 3, 15})) << int(width);
    }
}

struct WidthRefusal {
    const char* name;
    Construct construct;
    uint8_t width;
    const char* text;
};

class MarkProgramWidths : public ::testing::TestWithParam<WidthRefusal> {};

TEST_P(MarkProgramWidths, RefuseABusWidthTheyDoNotServe)
{
    Geometry g;
    g.width = GetParam().width;
    SchemeHarness h(g);
    SchemePtr scheme = h.Construct(GetParam().construct);
    const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkProgramWidths,
    ::testing::Values(
        WidthRefusal{"Delcastre16", &BBMgr_Delcastre_Nav_Skip::Construct, 16,
                     "device data width specified niether 16 nor 8!?"},
        WidthRefusal{"Delcastre32", &BBMgr_Delcastre_Nav_Skip::Construct, 32,
                     "device data width specified niether 16 nor 8!?"},
        WidthRefusal{"EMP32", &BBMgr_EMP_ROVI2V::Construct, 32, "device\tdata width specified niether 16\tnor\t8!?"}),
    [](const auto& info) { return std::string(info.param.name); });

class NoHostMemory : public ::testing::TestWithParam<Construct> {};

TEST_P(NoHostMemory, LeavesTheScanWithItsOwnMarkTest)
{
    SchemeHarness h;
    h.host.BufAllocFailAt(1);
    SchemePtr scheme = h.Make(GetParam());
    EXPECT_FALSE(scheme->HasSpecialBBmark());
    EXPECT_EQ(scheme->GetSpecialBBmark(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoHostMemory,
                         ::testing::Values(&BBMgr_Delcastre_Nav_Skip::Construct, &BBMgr_EMP_ROVI2V::Construct));

TEST(EMP, FailsASocketWhoseMbbsOrIfbsBlockIsBad)
{
    SchemeHarness h;
    SchemePtr scheme = h.Make(&BBMgr_EMP_ROVI2V::Construct);
    EXPECT_FALSE(h.PowerUp(*scheme, {{0, 0x4}, {1, 0x6}, {7, 0x2}}));
    EXPECT_EQ(h.host.EventLog(), (std::vector<std::string>{"Block 0 is bad on Skt2", "\tIFBS block of DUT2\tis bad\n",
                                                         "\tMBBS block of DUT3\tis bad\n",
                                                         "\tIFBS block of DUT3\tis bad\n"}));
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x4, 0, 1},
                                                               {AlgorithmTypes::READ, 0x2, 0, 0},
                                                               {AlgorithmTypes::READ, 0x4, 0, 0},
                                                               {AlgorithmTypes::READ, 0x4, 0, 0}}));
}

TEST(EMP, AHostThatAsksToStopEndsThePowerUp)
{
    SchemeHarness h;
    SchemePtr scheme = h.Make(&BBMgr_EMP_ROVI2V::Construct);
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    scheme->NewDevicesNotify();
    scheme->ReportBadBlock(0x1, 1);
    EXPECT_TRUE(scheme->BadBlocksReadNotify());
    EXPECT_EQ(h.Miscompares().size(), 1u);
}

TEST(Block0Only, SelectsBlock0AndDropsAllButTheLastBlock)
{
    for (uint32_t hostsLastBlock : {0u, 1u}) {
        SchemeHarness h;
        h.host.BlockFlagSet(1, 0, 0);
        h.host.BlockFlagSet(1, 1023, hostsLastBlock);
        sim::DebugOutput::Clear();
        SchemePtr scheme = h.Make(&BBMgr_Block0OnlyType::Construct);
        EXPECT_EQ(sim::DebugOutput::Text().rfind("BBMgr_Block0OnlyType: construct\n*******StdNand was built at ", 0),
                  0u);
        EXPECT_EQ(h.host.BlockSelectedGet(1, 0), 1);
        for (uint32_t block = 1; block <= 1022; ++block)
            ASSERT_EQ(h.host.BlockSelectedGet(1, block), 0) << block;
        EXPECT_EQ(h.host.BlockSelectedGet(1, 1023), static_cast<int>(hostsLastBlock));
        EXPECT_EQ(h.host.BlockSelectedGet(0, 500), 1) << "erase selection untouched";
        EXPECT_EQ(h.host.BlockFlagBatches(), 1u);
    }
}

TEST(Block0Only, CountsTheImageUpToTheWholeDevice)
{
    for (auto [image, expected] : {std::pair{100u, 100u}, std::pair{1024u, 1024u}, std::pair{3000u, 1024u}}) {
        Geometry g;
        g.imageBlocks = image;
        SchemeHarness h(g);
        SchemePtr scheme = h.Make(&BBMgr_Block0OnlyType::Construct);
        EXPECT_EQ(scheme->NumBlocksProgGet(), expected);
        EXPECT_EQ(scheme->NumBlocksReadGet(), expected);
    }
}

TEST(Block0Only, ALogicalBlockPastTheDeviceEndOfASocketIsNotPlacedThere)
{
    Geometry g;
    g.imageBlocks = 1024;
    SchemeHarness h(g);
    SchemePtr scheme = h.Make(&BBMgr_Block0OnlyType::Construct);
    h.PowerUp(*scheme, {{500, 0x1}, {600, 0x4}, {601, 0x4}});
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 0), (std::array<uint32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1022),
              (std::array<uint32_t, 4>{1023, 1022, 0xFFFFFFFF, 1022}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1023),
              (std::array<uint32_t, 4>{0xFFFFFFFF, 1023, 0xFFFFFFFF, 1023}));
}

TEST(Block0Only, DestructorRunsTheSkipDestructor)
{
    SchemeHarness h;
    SchemePtr scheme = h.Make(&BBMgr_Block0OnlyType::Construct);
    sim::DebugOutput::Clear();
    scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_Block0OnlyType: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

} // namespace
