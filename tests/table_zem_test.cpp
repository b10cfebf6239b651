// The ZEM schemes without a map: the boot storage area by page geometry, the
// user-area bad blocks replaced down from the top of the pool, the socket
// checks of either style, and the sockets that cannot be served.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bbm/table/BBMgr_ZEM_No_Map.h"
#include "bbm/table/BBMgr_ZEM_No_Map_Config.h"
#include "platform/LM_Phapi.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/ReserveTables.h"
#include "tests/support/SchemeHarness.h"

namespace {

using Construct = BadBlockMgr* (*)(BadBlockMgr::BB_SCHEME_PARAMS*);

// 2048-word pages of 64 pages: a boot storage area of 512 blocks with a pool
// of 32 at its top (blocks 480 to 511).
Geometry Part()
{
    // maxBad of 40 stays above the longest bad list used in these tests, which is 33 blocks.
    Geometry g;
    g.devBlocks = 1024;
    g.imageBlocks = 1024;
    g.maxBad = 40;
    return g;
}

// Each row is run through both schemes with an image as large as the part, so the programmed count
// is set by the area alone and equals the first pool block. The last row uses a part of 300
// blocks, which is not a power of two.
TEST(ZemNoMap, TheBootStorageAreaComesFromThePageGeometry)
{
    struct Case {
        uint32_t pageWords, spareWords, pagesPerBlock, devBlocks;
        uint32_t programmed; // NumBlocksProgGet with an image of the whole part
        uint32_t poolStart;
    };
    for (Construct construct : {&BBMgrZEM_No_Map::Construct, &BBMgrZEM_No_Map_Config::Construct})
        for (const Case& c : {Case{512, 16, 32, 1024, 992, 992}, Case{2048, 64, 64, 1024, 480, 480},
                              Case{4096, 128, 64, 300, 240, 240}}) {
            SCOPED_TRACE(testing::Message() << c.pageWords << " words, " << c.pagesPerBlock << " pages");
            Geometry g;
            g.pageWords = c.pageWords;
            g.spareWords = c.spareWords;
            g.pagesPerBlock = c.pagesPerBlock;
            g.devBlocks = c.devBlocks;
            g.imageBlocks = c.devBlocks;
            SchemeHarness h(g);
            SchemePtr scheme = h.Make(construct);
            EXPECT_EQ(scheme->NumBlocksProgGet(), c.programmed);
            EXPECT_EQ(scheme->NumBlocksReadGet(), c.programmed);
            // The three probes sit on the edges: for the second row they are block 479, still
            // selected, block 480, the first pool block, and block 1023. The last one lies above
            // the 512-block area and must be out of the program mask too, not just the pool.
            for (uint32_t b : {c.poolStart - 1, c.poolStart, c.devBlocks - 1})
                EXPECT_EQ(h.host.BlockSelectedGet(1, b), b >= c.poolStart ? 0 : 1) << "block " << b;
        }
    // A small image limits the blocks to program.
    Geometry g = Part();
    // The count is the smaller of the image and the area without its pool: 100 against 480 gives
    // 100.
    g.imageBlocks = 100;
    SchemeHarness h(g);
    EXPECT_EQ(h.Make(&BBMgrZEM_No_Map::Construct)->NumBlocksProgGet(), 100u);
}

// The two refusals come at different moments: a geometry without a table row fails during
// construction, while a part shorter than its area is built and fails in Initialize.
TEST(ZemNoMap, APartWithoutARowOrSmallerThanItsAreaIsRefused)
{
    struct Case {
        Construct construct;
        const char* file;
    };
    for (const Case& c : {Case{&BBMgrZEM_No_Map::Construct, "BBMgr_ZEM_No_Map.cpp"},
                          Case{&BBMgrZEM_No_Map_Config::Construct, "BBMgr_ZEM_No_Map_Config.cpp"}}) {
        SCOPED_TRACE(c.file);
        Geometry g = Part();
        // Pages of 2048 words are listed with 64 pages per block, so halving the pages alone is
        // enough to match no row.
        g.pagesPerBlock = 32;
        SchemeHarness h(g);
        // Taking a piece and freeing it at once reveals which address the pool hands out next. If
        // the refused constructor kept its memory, the same request afterwards would get a
        // different address.
        void* const next = LM_Phapi::AlignedBufGet(1);
        LM_Phapi::AlignedBufFree(next);
        const sim::ErrorRecord e = ReportedBy([&] { h.Construct(c.construct); });
        EXPECT_EQ(e.code, 40u);
        EXPECT_EQ(e.text, "Device with these parameters is not found in table");
        EXPECT_EQ(e.file, c.file);
        // The refused object's pool piece is back: the next piece takes its place.
        void* const after = LM_Phapi::AlignedBufGet(1);
        EXPECT_EQ(after, next);
        LM_Phapi::AlignedBufFree(after);

        Geometry small = Part();
        // One block short of the 512 needed. The image of 100 blocks would fit, which shows that
        // the check looks at the device size and not at the image.
        small.devBlocks = 511;
        small.imageBlocks = 100;
        SchemeHarness h2(small);
        // Construct is used here instead of Make so that the test calls Initialize itself and
        // catches the report from that call alone.
        SchemePtr scheme = h2.Construct(c.construct);
        const sim::ErrorRecord e2 = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e2.code, 553u);
        EXPECT_EQ(e2.text, "Boot storage area of 512 blocks exceeds device size.");
    }
}

TEST(ZemNoMap, ReplacesEachUserAreaBadBlockDownFromTheTopOfThePool)
{
    // The lists are in ascending order, and the expected table below is built in that same order,
    // because the replacement a bad block gets depends on how many bad user blocks come before it.
    struct Case {
        const char* name;
        std::vector<uint32_t> bad;
    };
    const Case cases[] = {
        {"no bad block", {}},
        {"user blocks only", {2, 8, 9, 300}},
        {"bad pool blocks passed over", {2, 8, 481, 510, 511}},
        {"bad blocks above the area use no pool block", {5, 512, 700}},
    };
    for (Construct construct : {&BBMgrZEM_No_Map::Construct, &BBMgrZEM_No_Map_Config::Construct})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SchemeHarness h(Part());
            SchemePtr scheme = h.Make(construct);
            // Mask 0x4 is bit 2, so only the third entry of each translation may differ from the
            // logical number.
            ASSERT_FALSE(h.PowerUp(*scheme, On(0x4, c.bad)));
            EXPECT_TRUE(h.Miscompares().empty());
            // The k-th user-area bad block takes the (k + 1)-th good block from the top of the area.
            std::vector<uint32_t> expected(480);
            uint32_t k = 0;
            // Only bad blocks below 480 advance k. With {2, 8, 481, 510, 511}, block 2 asks with 1
            // and block 8 with 2, while the three bad pool blocks are merely passed over. With {5,
            // 512, 700} only block 5 asks, and the limit of 512 keeps the search inside the area.
            for (uint32_t j = 0; j < 480; ++j)
                expected[j] = Listed(c.bad, j) ? GoodFromTop(c.bad, ++k, 512) : j;
            for (uint32_t j = 0; j < 480; ++j) {
                const auto got = SchemeHarness::Translate(*scheme, j);
                ASSERT_EQ(got, (std::array<uint32_t, 4>{j, j, expected[j], j})) << "logical " << j;
            }
        }
}

TEST(ZemNoMap, EachStyleCountsItsOwnBadBlocksForTheSocketCheck)
{
    // One row per decision: which scheme, what limit the host gives, and which blocks are bad on
    // the socket.
    struct Case {
        Construct construct;
        int allowed; // -1: feature absent
        std::vector<uint32_t> bad;
        const char* message; // null: the socket passes
    };
    std::vector<uint32_t> above; // 30 user-area bad blocks and 3 above the area
    for (uint32_t b = 1; b <= 30; ++b)
        above.push_back(b);
    for (uint32_t b : {600u, 601u, 602u})
        above.push_back(b);
    // The copy is cut back to its 30 user-area blocks, which drops 600 to 602, and then gets two
    // bad pool blocks: 30 + 2 = 32.
    std::vector<uint32_t> pool32 = above; // 32 bad blocks below the area's end
    pool32.resize(30);
    pool32.push_back(500);
    pool32.push_back(501);
    std::vector<uint32_t> pool33 = pool32;
    pool33.push_back(502);
    // Without the feature both schemes accept 32 bad blocks and refuse 33, but they count
    // differently. BBMgrZEM_No_Map counts the whole device, so the list with 600 to 602 gives 33
    // and fails. BBMgrZEM_No_Map_Config counts only below block 512, gets 30 and passes. The
    // feature replaces the limit: at 0 a bad block 700 still passes and a bad block 7 does not.
    const Case cases[] = {
        {&BBMgrZEM_No_Map::Construct, -1, pool32, nullptr},
        {&BBMgrZEM_No_Map::Construct, -1, pool33, "Too many bad blocks in SKT2 (33 bad blks)"},
        {&BBMgrZEM_No_Map::Construct, -1, above, "Too many bad blocks in SKT2 (33 bad blks)"},
        {&BBMgrZEM_No_Map_Config::Construct, -1, above, nullptr},
        {&BBMgrZEM_No_Map_Config::Construct, -1, pool33, "Too many bad blocks in Boot Storage Area of SKT2 (33 bad blks)"},
        {&BBMgrZEM_No_Map_Config::Construct, 0, {700}, nullptr},
        {&BBMgrZEM_No_Map_Config::Construct, 0, {7}, "Too many bad blocks in Boot Storage Area of SKT2 (1 bad blks)"},
        {&BBMgrZEM_No_Map_Config::Construct, 2, {7, 8}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.message ? c.message : "passes") << ", allowed " << c.allowed);
        SchemeHarness h(Part());
        // A value of -1 must leave the feature unset, because 0 is a real limit that allows no bad
        // block at all.
        if (c.allowed >= 0)
            h.host.FeatureSet("# of Allowable Bad Blocks in Boot Area", static_cast<uint32_t>(c.allowed));
        SchemePtr scheme = h.Make(c.construct);
        // PowerUp returns false even for a failed socket, since the host does not ask to stop. The
        // failure shows up in the log, the miscompare and the translation instead.
        EXPECT_FALSE(h.PowerUp(*scheme, On(0x4, c.bad)));
        if (c.message == nullptr) {
            EXPECT_TRUE(h.Miscompares().empty());
            continue;
        }
        EXPECT_EQ(h.host.EventLog().back(), c.message);
        EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x4, 0, 1}}));
        // A failed socket translates even a logical block it could have served to 0xFFFFFFFF,
        // while the other three keep their own numbers.
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 1), (std::array<uint32_t, 4>{1, 1, 0xFFFFFFFF, 1}));
    }
}

// The pool holds 32 blocks, 3 of them bad: a socket that passes its check
// with 30 user-area bad blocks finds no replacement for the last one.
TEST(ZemNoMap, APoolTooSmallForASocketThatPassesEndsTheOperationButAFailedOneDoesNot)
{
    std::vector<uint32_t> bad;
    for (uint32_t b = 1; b <= 30; ++b)
        bad.push_back(b);
    for (uint32_t b : {490u, 491u, 492u})
        bad.push_back(b);
    {
        SchemeHarness h(Part());
        // A limit of 40 lets the 33 bad blocks through the check, so the shortage only appears
        // during replacement: 32 - 3 = 29 good pool blocks for 30 bad user blocks.
        h.host.FeatureSet("# of Allowable Bad Blocks in Boot Area", 40);
        SchemePtr scheme = h.Make(&BBMgrZEM_No_Map_Config::Construct);
        const sim::ErrorRecord e = ReportedBy([&] { h.PowerUp(*scheme, On(0x1, bad)); });
        EXPECT_EQ(e.code, 40u);
        EXPECT_EQ(e.text, "Too many bad blocks in Device");
    }
    SchemeHarness h(Part());
    // The same bad blocks under the default limit fail the check first, so no replacement is
    // looked for and the operation goes on for the other sockets.
    SchemePtr scheme = h.Make(&BBMgrZEM_No_Map::Construct);
    EXPECT_FALSE(h.PowerUp(*scheme, On(0x1, bad)));
    // Socket names run against the mask bits: bit 0 is SKT4 here, and bit 2 is SKT2 in the test
    // above, that is 4 minus the bit number.
    EXPECT_EQ(h.host.EventLog().back(), "Too many bad blocks in SKT4 (33 bad blks)");
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 30), (std::array<uint32_t, 4>{0xFFFFFFFF, 30, 30, 30}));
}

TEST(ZemNoMap, TheHostsStopEndsThePowerUp)
{
    SchemeHarness h(Part());
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    // With a limit of 0 the single bad block 3 on one socket is enough to cause a miscompare, and
    // the host's stop answer then makes PowerUp return true.
    h.host.FeatureSet("# of Allowable Bad Blocks in Boot Area", 0);
    SchemePtr scheme = h.Make(&BBMgrZEM_No_Map_Config::Construct);
    EXPECT_TRUE(h.PowerUp(*scheme, {{3, 0x8}}));
}

// The derived trace must come before the base one, which also proves that deleting through the
// base pointer reaches the derived destructor.
TEST(ZemNoMap, DestructorsTraceTheirClass)
{
    struct Case {
        Construct construct;
        const char* trace;
    };
    for (const Case& c : {Case{&BBMgrZEM_No_Map::Construct, "BBMgrZEM_No_Map: dtor\nBadBlockMgr: dtor\n"},
                          Case{&BBMgrZEM_No_Map_Config::Construct, "BBMgrZEM_No_Map_Config: dtor\nBadBlockMgr: dtor\n"}}) {
        SchemeHarness h(Part());
        SchemePtr scheme = h.Make(c.construct);
        // Clearing after Make leaves only the destructor's own output to compare.
        sim::DebugOutput::Clear();
        scheme.reset();
        EXPECT_EQ(sim::DebugOutput::Text(), c.trace);
        // The harness is still alive here, so a count of zero means that the scheme itself gave
        // its host buffers back.
        EXPECT_EQ(h.host.LiveBuffers(), 0u);
    }
}

} // namespace
