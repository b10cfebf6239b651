// File System style: replacement blocks from the area at the device end and
// the map of each socket in page 0 of block 0.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bbm/skip/BBMgr_FS.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/SchemeHarness.h"

namespace {

Geometry FsPart()
{
    Geometry g;
    g.maxBad = 24;
    g.imageBlocks = 4;
    return g;
}

std::vector<uint8_t> Page0(SchemeHarness& h, BadBlockMgr& scheme, unsigned dut)
{
    ImagePageInfo info = h.Window();
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    unsigned char* data[4] = {};
    scheme.PageDataGet(0, 0, mode, data, info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return std::vector<uint8_t>(data[dut], data[dut] + h.PageBytes());
}

TEST(FileSystem, PostsTheAreasAndTheLargestImage)
{
    SchemeHarness h(FsPart());
    SchemePtr scheme = h.Make(&BBMgrFS::Construct);
    EXPECT_EQ(h.host.EventLog(),
              (std::vector<std::string>{"No image page get.\n", "m_usRBAStartNo=1000, m_usRBABlkAmount=24",
                                        "m_usUBAStartNo=0", "Max user data size = 135168000 bytes"}));
    EXPECT_EQ(scheme->NumBlocksProgGet(), 4u);
}

TEST(FileSystem, CountsNoMoreBlocksThanTheUserArea)
{
    Geometry g = FsPart();
    g.imageBlocks = 1024;
    SchemeHarness h(g);
    SchemePtr scheme = h.Make(&BBMgrFS::Construct);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 1000u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 1000u);
}

TEST(FileSystem, ReplacesEachBadBlockByTheNextGoodReplacementBlock)
{
    SchemeHarness h(FsPart());
    SchemePtr scheme = h.Make(&BBMgrFS::Construct);
    ASSERT_FALSE(h.PowerUp(*scheme, {{7, 0x1 | 0x4}, {9, 0x4}, {1000, 0x1 | 0x4}, {1001, 0x4}}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 7), (std::array<uint32_t, 4>{1001, 7, 1002, 7}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 9), (std::array<uint32_t, 4>{9, 9, 1003, 9}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 8), (std::array<uint32_t, 4>{8, 8, 8, 8}));
    // DUT1: (7, 1001), (1000, 1002); DUT3: (7, 1002), (9, 1003), (1000, 1004), (1001, 1005).
    const std::vector<uint8_t> dut1 = Page0(h, *scheme, 0);
    EXPECT_EQ(std::vector<uint8_t>(dut1.begin() + 8, dut1.begin() + 17),
              (std::vector<uint8_t>{0x07, 0x00, 0xE9, 0x03, 0xE8, 0x03, 0xEA, 0x03, 0xFF}));
    const std::vector<uint8_t> dut3 = Page0(h, *scheme, 2);
    EXPECT_EQ(std::vector<uint8_t>(dut3.begin() + 8, dut3.begin() + 24),
              (std::vector<uint8_t>{0x07, 0x00, 0xEA, 0x03, 0x09, 0x00, 0xEB, 0x03, 0xE8, 0x03, 0xEC, 0x03, 0xE9,
                                    0x03, 0xED, 0x03}));
}

TEST(FileSystem, KeepsTheImagesFirstEightBytesAndFillsTheRestOfPage0)
{
    SchemeHarness h(FsPart());
    SchemePtr scheme = h.Make(&BBMgrFS::Construct);
    ASSERT_FALSE(h.PowerUp(*scheme, {{7, 0x2}}));
    std::vector<uint8_t> expected(h.PageBytes(), 0xFF);
    ImagePageInfo info = h.Window();
    std::memcpy(expected.data(), h.ImagePage(0, 0), 8);
    const uint8_t entry[] = {0x07, 0x00, 0xE8, 0x03};
    std::memcpy(expected.data() + 8, entry, 4);
    EXPECT_EQ(Page0(h, *scheme, 1), expected);
    std::memcpy(expected.data() + 8, std::vector<uint8_t>(4, 0xFF).data(), 4);
    EXPECT_EQ(Page0(h, *scheme, 3), expected);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
    unsigned char* data[4] = {};
    scheme->PageDataGet(0, 1, mode, data, info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(data[1], h.ImagePage(0, 1));
    unsigned char* read = nullptr;
    scheme->PageDataGetRead(0, 0, read, info);
    EXPECT_EQ(read, h.ImagePage(0, 0));
}

TEST(FileSystem, WritesMapWordsHighByteFirstOnA16BitBusThatTheHostDoesNotSwap)
{
    for (int hostSwaps : {0, 1}) {
        Geometry g = FsPart();
        g.width = 16;
        g.pageWords = 1024;
        g.spareWords = 32;
        SchemeHarness h(g);
        h.host.HostFlagSet(8, hostSwaps);
        SchemePtr scheme = h.Make(&BBMgrFS::Construct);
        ASSERT_FALSE(h.PowerUp(*scheme, {{7, 0x1}, {1000, 0x1}}));
        const std::vector<uint8_t> page = Page0(h, *scheme, 0);
        const std::vector<uint8_t> map(page.begin() + 8, page.begin() + 16);
        if (hostSwaps)
            EXPECT_EQ(map, (std::vector<uint8_t>{0x07, 0x00, 0xE9, 0x03, 0xE8, 0x03, 0xEA, 0x03}));
        else
            EXPECT_EQ(map, (std::vector<uint8_t>{0x00, 0x07, 0x03, 0xE9, 0x03, 0xE8, 0x03, 0xEA}));
    }
}

TEST(FileSystem, ABadBlock0FailsTheSocketTwice)
{
    SchemeHarness h(FsPart());
    SchemePtr scheme = h.Make(&BBMgrFS::Construct);
    EXPECT_FALSE(h.PowerUp(*scheme, {{0, 0x1}}));
    EXPECT_EQ(std::vector<std::string>(h.host.EventLog().end() - 2, h.host.EventLog().end()),
              (std::vector<std::string>{"Block 0 is bad on Skt4", "Block 0 for map table is bad on DUT1."}));
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x1, 0, 1},
                                                            {AlgorithmTypes::READ, 0x1, 0, 0}}));
}

TEST(FileSystem, RequiresBlock0GoodWhateverTheFeaturesSay)
{
    SchemeHarness h(FsPart());
    h.host.FeatureSet("Required good block area: Start block", 5);
    h.host.FeatureSet("Required good block area: Number of blocks", 10);
    SchemePtr scheme = h.Make(&BBMgrFS::Construct);
    EXPECT_FALSE(h.PowerUp(*scheme, {{6, 0x1}}));
    EXPECT_TRUE(h.Miscompares().empty());
}

TEST(FileSystem, RefusesImagesAndLimitsItCannotHold)
{
    struct Case {
        uint32_t devBlocks, imageBlocks, maxBad;
        uint32_t code;
        std::string text;
    };
    for (const Case& c : {Case{64, 65, 4, 553, "Image blks exceed device blks"},
                          Case{64, 4, 64, 553, "UBA start block is in RBA area."},
                          Case{1024, 4, 600, 553, "\"BB: max allowed\" 600 exceeds the 526 bad blocks that the table "
                                                  "page holds"}}) {
        SCOPED_TRACE(c.text);
        Geometry g = FsPart();
        g.devBlocks = c.devBlocks;
        g.imageBlocks = c.imageBlocks;
        g.maxBad = c.maxBad;
        SchemeHarness h(g);
        SchemePtr scheme = h.Construct(&BBMgrFS::Construct);
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.text, c.text);
    }
}

TEST(FileSystem, AnImageLargerThanTheUserAreaIsError41)
{
    Geometry g = FsPart();
    g.devBlocks = 64;
    g.maxBad = 4;
    g.pagesPerBlock = 2;
    g.pageWords = 512;
    g.spareWords = 16;
    const uint32_t maxBytes = 528 * 60 * 2;
    for (uint32_t size : {maxBytes, maxBytes + 1}) {
        SchemeHarness h(g);
        h.host.ImageSet(std::vector<uint8_t>(size));
        SchemePtr scheme = h.Construct(&BBMgrFS::Construct);
        if (size == maxBytes) {
            EXPECT_NO_THROW(scheme->Initialize());
            continue;
        }
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 41u);
    }
}

// 32768 user blocks of 64 pages of 2112 bytes: more than 4 GB, so any image
// size the host can give fits.
TEST(FileSystem, AUserAreaOf4GBOrMoreDoesNotWrapTheLimit)
{
    Geometry g = FsPart();
    g.devBlocks = 32768 + 24;
    SchemeHarness h(g);
    h.host.ImageSet(std::vector<uint8_t>(528));
    SchemePtr scheme = h.Make(&BBMgrFS::Construct);
    EXPECT_EQ(h.host.EventLog().back(), "Max user data size = 4294967295 bytes");
}

TEST(FileSystem, DestructorGivesBackItsBuffers)
{
    SchemeHarness h(FsPart());
    SchemePtr scheme = h.Make(&BBMgrFS::Construct);
    sim::DebugOutput::Clear();
    scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgrFS: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
}

} // namespace
