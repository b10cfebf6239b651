// MTK_MTD_MP (ID 214): the pool of M + 2 blocks at the end of the part, its
// two map blocks from the bottom and the replacements from the top, the two
// signed map sectors, the limits on M and the host mask.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bbm/table/BBMgr_RQ_HIFFS.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/ReserveTables.h"
#include "tests/support/SchemeHarness.h"

namespace {

// Drives the scheme through SchemeHarness on a simulated four-socket part and compares the map
// sectors it serves with PoolMapSector1 and PoolMapSector2, the reference builders. Make gives an
// initialized scheme, PowerUp feeds it the bad blocks of each socket, and only then do Sector and
// Translate show the pages and physical blocks it chose. Tests that expect Initialize to report an
// error use Construct instead and call Initialize themselves. With the default part the pool has
// 20 + 2 blocks and starts at 1024 - 22 = 1002, the number most expectations are built on.
Geometry Part(uint32_t maxBad = 20, uint8_t width = 8)
{
    Geometry g;
    g.devBlocks = 1024;
    g.imageBlocks = 1024;
    g.pagesPerBlock = 2;
    g.maxBad = maxBad;
    if (width == 16) {
        g.width = 16;
        g.pageWords = 1024;
        g.spareWords = 32;
    }
    return g;
}

// Returns a copy of page 0 of a logical block as the socket with index dut would get it. The mode
// starts as GANG, so finding SET afterwards shows that the scheme itself asked for separate data
// per socket.
Bytes Sector(BadBlockMgr& scheme, SchemeHarness& h, uint32_t logical, unsigned dut)
{
    ImagePageInfo info = h.Window();
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    unsigned char* data[4] = {};
    scheme.PageDataGet(logical, 0, mode, data, info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return Bytes(data[dut], data[dut] + h.PageBytes());
}

TEST(RqHiffs, AnEmptyPoolHoldsTwoMapBlocksAndFreeEntries)
{
    SchemeHarness h(Part(20));
    SchemePtr scheme = h.Make(&BBMgr_RQ_HIFFS::Construct);
    ASSERT_FALSE(h.PowerUp(*scheme, {}));
    // P0 = 1002: logical map blocks 1003 (map block 1) and 1002 (map block 2).
    const Bytes s2 = Sector(*scheme, h, 1002, 0);
    // Entry i is four bytes at 12 + 4 * i and stands for pool block 1002 + i. Entries 0 and 1 are
    // the map blocks, entry 21 is block 1023, the last of the pool, and entry 22 already lies past
    // it, so its fourth byte stays FF.
    const Bytes entry01 = {0xFC, 0xFF, 0xFF, 0x00}, used = {0xFF, 0xFF, 0xFF, 0x00}, unused = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Bytes(s2.begin() + 12, s2.begin() + 16), entry01);
    EXPECT_EQ(Bytes(s2.begin() + 16, s2.begin() + 20), entry01);
    EXPECT_EQ(Bytes(s2.begin() + 12 + 4 * 21, s2.begin() + 16 + 4 * 21), used);
    EXPECT_EQ(Bytes(s2.begin() + 12 + 4 * 22, s2.begin() + 16 + 4 * 22), unused);
    EXPECT_EQ(s2, PoolMapSector2({}, 1024, 20, h.PageBytes()));
    // The first sector is expected to follow from the second, so its reference is built from the
    // bytes just checked.
    EXPECT_EQ(Sector(*scheme, h, 1003, 0), PoolMapSector1(s2));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1002), (std::array<uint32_t, 4>{1002, 1002, 1002, 1002}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1003), (std::array<uint32_t, 4>{1003, 1003, 1003, 1003}));
}

TEST(RqHiffs, EachSocketsSectorsFollowItsBadBlocks)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> bad;
    };
    // The last case fills the pool exactly: 18 bad blocks lie below it and 2 inside, which leaves
    // 20 good pool blocks for two map blocks and 18 replacements.
    const Case cases[] = {
        {"a bad first pool block", {1002}},
        {"replacements from the top", {5, 9, 400}},
        {"past a bad top block and bad pool blocks", {5, 9, 1003, 1020, 1023}},
        {"as many bad blocks as allowed", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 1005, 1023}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeHarness h(Part(20));
        SchemePtr scheme = h.Make(&BBMgr_RQ_HIFFS::Construct);
        // Mask 0x2 is the socket with index 1. Index 0 stays without bad blocks and must keep the
        // empty sector, which shows that the tables are not mixed between sockets.
        ASSERT_FALSE(h.PowerUp(*scheme, On(0x2, c.bad)));
        const Bytes s2 = PoolMapSector2(c.bad, 1024, 20, h.PageBytes());
        EXPECT_EQ(Sector(*scheme, h, 1002, 1), s2);
        EXPECT_EQ(Sector(*scheme, h, 1003, 1), PoolMapSector1(s2));
        EXPECT_EQ(Sector(*scheme, h, 1002, 0), PoolMapSector2({}, 1024, 20, h.PageBytes()));
        uint32_t k = 0;
        for (uint32_t b : c.bad) {
            // Bad pool blocks get no replacement and must not advance k. With {5, 9, 1003, 1020,
            // 1023}, block 5 goes to 1022 and block 9 to 1021.
            if (b >= 1002)
                continue;
            ASSERT_EQ(SchemeHarness::Translate(*scheme, b)[1], GoodFromTop(c.bad, ++k, 1024)) << "block " << b;
        }
        uint32_t first = 1002;
        while (Listed(c.bad, first))
            ++first;
        // The map blocks are the two lowest good pool blocks: with 1003 bad they are 1002 and
        // 1004, with 1002 bad they are 1003 and 1004.
        uint32_t second = first + 1;
        while (Listed(c.bad, second))
            ++second;
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 1002)[1], first);
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 1003)[1], second);
    }
    // Entry 0 of a bad first pool block.
    SchemeHarness h(Part(20));
    SchemePtr scheme = h.Make(&BBMgr_RQ_HIFFS::Construct);
    ASSERT_FALSE(h.PowerUp(*scheme, On(0x1, {1002})));
    const Bytes s2 = Sector(*scheme, h, 1002, 0);
    // The bad block is marked F9 in entry 0, and both map block entries move up by one.
    EXPECT_EQ(Bytes(s2.begin() + 12, s2.begin() + 24), (Bytes{0xF9, 0xFF, 0xFF, 0x00, 0xFC, 0xFF, 0xFF, 0x00, 0xFC, 0xFF, 0xFF, 0x00}));
}

TEST(RqHiffs, TheLargestAllowedCountKeepsEveryEntry)
{
    struct Case {
        uint32_t maxBad;
        const char* text; // null: accepted
        const char* event;
    };
    // With M = 118 the pool has 120 entries, ending at byte 12 + 4 * 120 = 492 of the 512. The two
    // refusals differ: 119 gives only the error, while 121 also writes an event.
    for (const Case& c : {Case{118, nullptr, nullptr},
                          Case{119, "\"BB: max allowed\" 119 exceeds the 118 bad blocks that the table page holds", nullptr},
                          Case{121, "Too many bad block allowed",
                               "ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #121\n"}}) {
        SCOPED_TRACE(c.maxBad);
        SchemeHarness h(Part(c.maxBad));
        SchemePtr scheme = h.Construct(&BBMgr_RQ_HIFFS::Construct);
        if (c.text == nullptr) {
            scheme->Initialize();
            // The first replacement goes to the top pool block, entry 119.
            ASSERT_FALSE(h.PowerUp(*scheme, On(0x1, {7})));
            // The pool starts at 1024 - 120 = 904, so entry 119 is block 1023. It holds the
            // replaced block's number, 7, low byte first.
            const Bytes s2 = Sector(*scheme, h, 1024 - 120, 0);
            EXPECT_EQ(Bytes(s2.begin() + 12 + 4 * 119, s2.begin() + 16 + 4 * 119), (Bytes{0x07, 0x00, 0x00, 0x00}));
            EXPECT_EQ(s2, PoolMapSector2({7}, 1024, 118, h.PageBytes()));
            continue;
        }
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
        // An empty list is compared too, so a count of 119 must leave the event log empty.
        const std::vector<std::string> events =
            c.event != nullptr ? std::vector<std::string>{c.event} : std::vector<std::string>{};
        EXPECT_EQ(h.host.EventLog(), events);
    }
    Geometry g = Part(20);
    // One block less than the pool of 20 + 2.
    g.imageBlocks = 21;
    SchemeHarness h(g);
    SchemePtr scheme = h.Construct(&BBMgr_RQ_HIFFS::Construct);
    EXPECT_EQ(ReportedBy([&] { scheme->Initialize(); }).text, "An image of 21 blocks leaves no room for the 22 pool blocks");
}

// The map sector is the first 512 bytes of a page: a part whose main area is
// smaller does not hold it.
TEST(RqHiffs, PagesSmallerThanTheMapSectorAreRefused)
{
    for (uint8_t width : {8, 16}) {
        SCOPED_TRACE(int{width});
        Geometry g = Part(20, width);
        // Gives 256 main-area bytes at either width: 256 words of 8 bits or 128 words of 16 bits.
        g.pageWords = 256 / (width / 8);
        g.spareWords = 8;
        SchemeHarness h(g);
        SchemePtr scheme = h.Construct(&BBMgr_RQ_HIFFS::Construct);
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(e.text, "Pages of 256 main-area bytes are not served: the map sector needs 512");
        // The buffers are counted after the scheme is gone, so a refused Initialize must not leave
        // any behind.
        scheme.reset();
        EXPECT_EQ(h.host.LiveBuffers(), 0u);
    }
}

TEST(RqHiffs, TheHostMaskTakesTheMapBlocksAndLeavesTheRestOfThePool)
{
    SchemeHarness h(Part(20));
    // Block 1002 is deselected before Make, so reading it as selected below shows that the scheme
    // turned it on. The mask is changed during Make, so this must come first.
    h.host.BlockFlagSet(1, 1002, 0);
    SchemePtr scheme = h.Make(&BBMgr_RQ_HIFFS::Construct);
    EXPECT_EQ(h.host.EventLog().back(),
              "The two sectors(#1003, #1002) of sector table are reserved as 'BBM map blocks' and there should be empty "
              "in your data file\n");
    for (uint32_t b : {1001u, 1002u, 1003u, 1004u, 1023u})
        EXPECT_EQ(h.host.BlockSelectedGet(1, b), b <= 1003 ? 1 : 0) << "block " << b;
    // The whole change to the mask must reach the host as one batch.
    EXPECT_EQ(h.host.BlockFlagBatches(), 1u);
}

TEST(RqHiffs, A16BitPartGetsTheSectorInBusOrderUnlessTheHostSwapped)
{
    for (int hostSwaps : {0, 1}) {
        SCOPED_TRACE(hostSwaps);
        SchemeHarness h(Part(20, 16));
        // The flag is set before the scheme is made, so it holds for both initialization and
        // power-up.
        h.host.HostFlagSet(8, hostSwaps);
        SchemePtr scheme = h.Make(&BBMgr_RQ_HIFFS::Construct);
        ASSERT_FALSE(h.PowerUp(*scheme, On(0x1, {5})));
        Bytes expected = PoolMapSector2({5}, 1024, 20, h.PageBytes());
        // Only the 512 sector bytes trade places in pairs; the rest of the page is compared as the
        // reference built it.
        if (hostSwaps == 0)
            SwapPairs(expected.data(), 512);
        EXPECT_EQ(Sector(*scheme, h, 1002, 0), expected);
        // Checks the reference itself against literal bytes, so that an error in the swap above
        // cannot pass unnoticed.
        const Bytes signature = hostSwaps ? Bytes{0x0E, 0xC7, 0xB3, 0x5D} : Bytes{0xC7, 0x0E, 0x5D, 0xB3};
        EXPECT_EQ(Bytes(expected.begin(), expected.begin() + 4), signature);
    }
}

TEST(RqHiffs, TracesAndGivesBackItsBuffers)
{
    SchemeHarness h(Part(20));
    sim::DebugOutput::Clear();
    SchemePtr scheme = h.Make(&BBMgr_RQ_HIFFS::Construct);
    // Searching backwards from position 0 makes this a test that the text starts with the
    // constructor's line.
    EXPECT_EQ(sim::DebugOutput::Text().rfind("BBMgr_RQ_HIFFS: ctor\n", 0), 0u);
    EXPECT_NE(sim::DebugOutput::Text().find("BBMgr_RQ_HIFFS::Initialize()\n"), std::string::npos);
    sim::DebugOutput::Clear();
    ASSERT_FALSE(h.PowerUp(*scheme, On(0x2, {1002})));
    // The second column is the socket with 1002 bad: its map blocks move from 1003 and 1002 to
    // 1004 (0x3EC) and 1003 (0x3EB).
    EXPECT_NE(sim::DebugOutput::Text().find("m_Map_PhyBlk_1[dut 0 ~ 3] = 0x3EB, 0x3EC, 0x3EB, 0x3EB\n"
                                            "m_Map_PhyBlk_2[dut 0 ~ 3] = 0x3EA, 0x3EB, 0x3EA, 0x3EA\n"),
              std::string::npos);
    sim::DebugOutput::Clear();
    scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_RQ_HIFFS: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
}

} // namespace
