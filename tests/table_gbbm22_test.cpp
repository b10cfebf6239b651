// GBBM v2.2 for SMD Image Format and its Corvell twin: what they post, the
// workspace pages, the partition and EPIA pages, the map tables' room on
// small and large pages, the socket failures, the page sizes and the
// Corvell rebuild (the rules all schemes share: table_samsung_rules_test).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/table/BBMgr_GBBM22_Corvell.h"
#include "bbm/table/BBMgr_GBBM22_SMDImageFormat.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/SamsungUnit.h"

namespace {

using namespace SamsungGolden;
using Bytes = PcbRef::Page;

// 64 blocks of 8 pages, U = 2, S = 20, R = 48, M = 16: N = 46.
Config Smd(uint32_t mainBytes = 2048, uint32_t spareBytes = 64, bool bus16 = false, bool swapped = false)
{
    Config c;
    c.scheme = kGbbm22;
    c.geometry = {mainBytes, spareBytes, bus16, swapped};
    c.partitions = {{1, 2, 0, 20}, {3, 4, 20, 26}};
    c.epiaId = 7;
    c.epiaSize = 9;
    return c;
}

TEST(Gbbm22, PostsItsAreasAndCountsSixPcbBlocksAfterTheUserBlocks)
{
    SamsungUnit u(Smd());
    sim::DebugOutput::Clear();
    SchemePtr scheme = u.h.Make(&BBMgr_GBBM22_SMDImageFormat::Construct);
    EXPECT_EQ(u.h.host.EventLog(), (std::vector<std::string>{"m_usRBAStartNo=48, m_usRBABlkAmount=16",
                                                             "m_usUBAStartNo=2", "m_UnlockedAreaStartBlk=20"}));
    EXPECT_EQ(scheme->NumBlocksProgGet(), 52u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 46u);
    EXPECT_NE(sim::DebugOutput::Text().find("BBMgr_GBBM22_SMDImageFormat::ctor\n"), std::string::npos);
}

// 2048-byte pages: page 0 of the first UPCB holds the header in s0, s1 and
// the EPIA page in s2, s3; page 0 of the first LPCB the partition page.
TEST(Gbbm22, WritesThePartitionAndEpiaPagesFromTheFeatures)
{
    Config c = Smd();
    c.epia1 = std::string(300, 'a');
    SamsungUnit u(c);
    u.h.host.FeatureTextSet("EPIAInf1", c.epia1);
    SchemePtr scheme = u.h.Make(&BBMgr_GBBM22_SMDImageFormat::Construct);
    ASSERT_FALSE(u.h.PowerUp(*scheme, {}));
    ImagePageInfo info = u.h.Window();
    const Bytes upcb = Served(*scheme, info, 48, 0, 0, 2112);
    EXPECT_EQ(Range(upcb, 1024, 8), (Bytes{7, 0, 0, 0, 9, 0, 0, 0}));
    EXPECT_EQ(Range(upcb, 1032, 252), Bytes(252, 'a'));
    EXPECT_EQ(Range(upcb, 1284, 252), Bytes(252, 0)) << "an absent text reads as zeros";
    const Bytes lpcb = Served(*scheme, info, 50, 0, 0, 2112);
    EXPECT_EQ(Range(lpcb, 1024, 48), (Bytes{'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I', 0x00, 0x10, 0x01, 0x00, 2, 0, 0, 0,
                                            1,   0,   0,   0,   2,   0,   0,   0,   0,    0,    0,    0,    20, 0, 0, 0,
                                            3,   0,   0,   0,   4,   0,   0,   0,   20,   0,    0,    0,    26, 0, 0, 0}));
    EXPECT_EQ(Range(lpcb, 1072, 8), Bytes(8, 0xFF));
}

TEST(Gbbm22, NoPartitionEntriesGiveACountOf0)
{
    Config c = Smd();
    c.partitions.clear();
    SamsungUnit u(c);
    SchemePtr scheme = u.h.Make(&BBMgr_GBBM22_SMDImageFormat::Construct);
    ASSERT_FALSE(u.h.PowerUp(*scheme, {}));
    ImagePageInfo info = u.h.Window();
    const Bytes lpcb = Served(*scheme, info, 50, 0, 3, 2112);
    EXPECT_EQ(Range(lpcb, 1036, 9), (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// The 16-bit signature, in the bus order of the part.
TEST(Gbbm22, HeaderSignatureStandsSwappedUnlessTheHostSwappedTheData)
{
    for (bool swapped : {false, true}) {
        SamsungUnit u(Smd(2048, 64, true, swapped));
        SchemePtr scheme = u.h.Make(&BBMgr_GBBM22_SMDImageFormat::Construct);
        ASSERT_FALSE(u.h.PowerUp(*scheme, {}));
        ImagePageInfo info = u.h.Window();
        const Bytes upcb = Served(*scheme, info, 48, 0, 1, 2112);
        EXPECT_EQ(Range(upcb, 0, 8), swapped ? (Bytes{0x55, 0x4C, 0x4F, 0x43, 0x4B, 0x50, 0x43, 0x48})
                                             : (Bytes{0x4C, 0x55, 0x43, 0x4F, 0x50, 0x4B, 0x48, 0x43}));
    }
}

// Kinds 0, 1, 3, 4, 2, 6, 5 in workspace slots of four, DUT 1 first.
TEST(Gbbm22, KeepsItsPageBuffersInTheHostsImageWorkspace)
{
    SamsungUnit u(Smd());
    SchemePtr scheme = u.h.Make(&BBMgr_GBBM22_SMDImageFormat::Construct);
    ASSERT_FALSE(u.h.PowerUp(*scheme, {}));
    void* workspace = nullptr;
    u.h.host.ImageWorkspaceGet(&workspace);
    auto slot = [&](uint32_t s) { return static_cast<const uint8_t*>(workspace) + size_t{s} * 2112; };
    EXPECT_EQ(std::memcmp(slot(0), "ULOCKPCH", 8), 0);
    EXPECT_EQ(std::memcmp(slot(7), "XSRPARTI", 8), 0);
    EXPECT_EQ(std::memcmp(slot(8), "\xFE\xFC\x01\x00", 4), 0);
    EXPECT_EQ(std::memcmp(slot(19), "LOCKPCHD", 8), 0);
    EXPECT_EQ(slot(20)[0], 7);
    EXPECT_EQ(std::memcmp(slot(27), "ULOCKPCH", 8), 0);
    EXPECT_EQ(slot(27)[10], 50) << "the second copy names the first UPCB";
}

// D = 1024 of 2 pages, U = 0, S = 300, R = 600, M = 424: 418 spare blocks.
Config Roomy(uint32_t mainBytes, uint32_t spareBytes)
{
    Config c = Smd(mainBytes, spareBytes);
    c.devBlocks = c.imageBlocks = 1024;
    c.pagesPerBlock = 2;
    c.U = 0;
    c.S = 300;
    c.R = 600;
    c.M = 424;
    return c;
}

std::vector<uint32_t> Blocks(uint32_t first, uint32_t count)
{
    std::vector<uint32_t> blocks;
    for (uint32_t b = first; b < first + count; ++b)
        blocks.push_back(b);
    return blocks;
}

// A 512-byte map page holds 127 entries per area and a large one 254 of a
// socket; a socket with more is failed and given no PCB page.
TEST(Gbbm22, FailsTheSocketsWhoseMapTablesCannotHoldTheirBadBlocks)
{
    struct Case {
        uint32_t mainBytes, spareBytes;
        uint32_t locked, unlocked;
        bool fails;
    };
    for (const Case& t : {Case{512, 16, 127, 127, false}, Case{512, 16, 0, 128, true}, Case{512, 16, 128, 0, true},
                          Case{2048, 64, 126, 128, false}, Case{2048, 64, 127, 128, true}}) {
        SCOPED_TRACE(std::to_string(t.mainBytes) + ": " + std::to_string(t.locked) + " + " +
                     std::to_string(t.unlocked));
        const Config c = Roomy(t.mainBytes, t.spareBytes);
        SamsungUnit u(c);
        SchemePtr scheme = u.h.Make(&BBMgr_GBBM22_SMDImageFormat::Construct);
        std::vector<uint32_t> bad = Blocks(1, t.locked);
        const std::vector<uint32_t> unlocked = Blocks(300, t.unlocked);
        bad.insert(bad.end(), unlocked.begin(), unlocked.end());
        EXPECT_FALSE(u.h.PowerUp(*scheme, PerDut({bad, {7}})));
        ImagePageInfo info = u.h.Window();
        const uint32_t n = c.UserBlocks();
        const uint32_t bytes = c.geometry.PageBytes();
        if (t.fails) {
            EXPECT_EQ(u.h.host.EventLog().back(),
                      "Map table is too small for " + std::to_string(bad.size()) + " blocks on DUT1 \n");
            EXPECT_EQ(u.h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x1, 0, 1}}));
            EXPECT_TRUE(Served(*scheme, info, n + 2, 0, 0, bytes).empty());
        } else {
            EXPECT_TRUE(u.h.Miscompares().empty());
            const Socket socket = Place(c, bad);
            for (uint32_t k : {2u, 4u})
                for (uint32_t page : {0u, 1u})
                    EXPECT_EQ(Served(*scheme, info, n + k, page, 0, bytes), PcbPage(c, socket, k, page, {}));
        }
        const Socket other = Place(c, {7});
        EXPECT_EQ(Served(*scheme, info, n + 4, 1, 1, bytes), PcbPage(c, other, 4, 1, {}));
    }
}

TEST(Gbbm22, AHostStopEndsThePowerUp)
{
    const Config c = Roomy(512, 16);
    SamsungUnit u(c);
    u.h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    SchemePtr scheme = u.h.Make(&BBMgr_GBBM22_SMDImageFormat::Construct);
    EXPECT_TRUE(u.h.PowerUp(*scheme, PerDut({{}, {}, Blocks(300, 128)})));
    EXPECT_EQ(u.h.Miscompares().size(), 1u);
}

TEST(Gbbm22, MoreBadBlocksThanTheRbaSparesFailTheSocketInTheBase)
{
    SamsungUnit u(Smd());
    SchemePtr scheme = u.h.Make(&BBMgr_GBBM22_SMDImageFormat::Construct);
    EXPECT_FALSE(u.h.PowerUp(*scheme, PerDut({{}, Blocks(3, 11)})));
    EXPECT_EQ(u.h.host.EventLog().back(), "To many bad blocks on Skt3, need:12 blocks");
}

TEST(Gbbm22, BlocksAndPagesPastThePcbBlocksAreError40)
{
    SamsungUnit u(Smd());
    SchemePtr scheme = u.h.Make(&BBMgr_GBBM22_SMDImageFormat::Construct);
    ASSERT_FALSE(u.h.PowerUp(*scheme, {}));
    ImagePageInfo info = u.h.Window();
    EXPECT_EQ(ReportedBy([&] { Served(*scheme, info, 52, 0, 0, 2112); }).code, 40u);
    EXPECT_EQ(ReportedBy([&] { Served(*scheme, info, 50, 8, 0, 2112); }).code, 40u);
    EXPECT_EQ(ReportedBy([&] { SchemeHarness::Translate(*scheme, 52); }).code, 40u);
}

TEST(Gbbm22, PageSizesWithoutALayoutAreRefusedAtPowerUp)
{
    struct Case {
        uint32_t mainBytes, spareBytes;
        bool bus16;
        const char* text;
        const char* trace;
    };
    for (const Case& t : {Case{256, 8, false, "Under development.", ""},
                          Case{4096, 128, false, "Not defined spare area.", "m_page_size = 4096\n"},
                          Case{1024, 32, false, "Not defined spare area.", "m_page_size = 1024\n"},
                          Case{4096, 128, true, "Not defined spare area.", "m_page_size = 2048\n"}}) {
        SCOPED_TRACE(t.mainBytes);
        SamsungUnit u(Smd(t.mainBytes, t.spareBytes, t.bus16));
        SchemePtr scheme = u.h.Make(&BBMgr_GBBM22_SMDImageFormat::Construct);
        sim::DebugOutput::Clear();
        const sim::ErrorRecord e = ReportedBy([&] { u.h.PowerUp(*scheme, {}); });
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(e.text, t.text);
        EXPECT_NE(sim::DebugOutput::Text().find(t.trace), std::string::npos);
    }
}

TEST(Gbbm22, TracesARequestForLogicalBlock511)
{
    Config c = Smd();
    c.devBlocks = c.imageBlocks = 1024;
    c.pagesPerBlock = 2;
    c.U = 0;
    c.S = 100;
    c.R = 509;
    c.M = 515;
    SamsungUnit u(c);
    SchemePtr scheme = u.h.Make(&BBMgr_GBBM22_SMDImageFormat::Construct);
    ASSERT_FALSE(u.h.PowerUp(*scheme, {}));
    ImagePageInfo info = u.h.Window();
    sim::DebugOutput::Clear();
    Served(*scheme, info, 511, 0, 0, 2112);
    EXPECT_EQ(sim::DebugOutput::Text(), "block_num = 511, blk_num = 2\n");
}

// Page 0 of logical block 0 rebuilds every page: a socket failed at power-up
// is failed again, and the host's "stop" then ends the pass.
TEST(Corvell, RebuildsThePcbPagesAtPage0OfLogicalBlock0)
{
    const Config c = Roomy(512, 16);
    SamsungUnit u(c);
    sim::DebugOutput::Clear();
    SchemePtr scheme = u.h.Make(&BBMgr_GBBM22_Corvell::Construct);
    EXPECT_NE(sim::DebugOutput::Text().find("BBMgr_GBBM22_Corvell::ctor\n"), std::string::npos);
    EXPECT_FALSE(u.h.PowerUp(*scheme, PerDut({{5}, Blocks(300, 128)})));
    ImagePageInfo info = u.h.Window();
    EXPECT_EQ(u.h.Miscompares().size(), 1u);
    Served(*scheme, info, 0, 1, 0, 528);
    EXPECT_EQ(u.h.Miscompares().size(), 1u);
    EXPECT_EQ(Served(*scheme, info, 0, 0, 0, 528), Bytes(u.h.ImagePage(0, 0), u.h.ImagePage(0, 0) + 528));
    EXPECT_EQ(u.h.Miscompares().size(), 2u);
    EXPECT_EQ(Served(*scheme, info, 602, 1, 0, 528), PcbPage(c, Place(c, {5}), 2, 1, {}));
    u.h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    const sim::ErrorRecord e = ReportedBy([&] { Served(*scheme, info, 0, 0, 0, 528); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "unexpected number or position of bad blocks see eventlog");
}

} // namespace
