// VNT NAND Training (ID 148): user blocks replaced upward from the start of
// the reserved block area, the two table blocks on the highest good blocks,
// their next-block, bit-mask and bad-block table pages with the chunk
// parities, the settings and their checks.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <string>
#include <vector>

#include "bbm/table/BBMgr_MTK_VNT.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/ReserveTables.h"
#include "tests/support/SchemeHarness.h"

namespace {

// 128 blocks of 8 pages; 8 replacement blocks give an RBA of 10 (118 to 127).
Geometry Part(uint8_t width = 8)
{
    Geometry g;
    g.devBlocks = 128;
    g.imageBlocks = 128;
    g.pagesPerBlock = 8;
    // Page and spare sizes are counted in bus words, so 1024 and 32 words of 16 bits come to 2048
    // + 64 bytes.
    if (width == 16) {
        g.width = 16;
        g.pageWords = 1024;
        g.spareWords = 32;
    }
    return g;
}

// 8 bytes of table hold four 2-byte block numbers; 16 bytes of mask hold one bit for each of the
// 128 blocks.
const std::map<std::string, uint32_t> kSizes = {{"Bad Block Table Size", 8}, {"Bit Mask Table Size", 16}};

// The chunk parities by their definition: bit k of A over the set bits
// whose position has bit k set, of B over those with it clear.
std::array<uint16_t, 2> ChunkParities(const uint8_t* chunk)
{
    // Index 0 is parity A, index 1 parity B. Bit 0 of byte 1 is position 8, binary 1000: it flips
    // bit 3 of A and the other ten bits of B.
    std::array<uint16_t, 2> ab{};
    for (uint32_t p = 0; p < 2048; ++p)
        if (chunk[p / 8] >> (p % 8) & 1)
            for (unsigned k = 0; k < 11; ++k)
                ab[(p >> k & 1) ? 0 : 1] ^= static_cast<uint16_t>(1u << k);
    return ab;
}

// The expected table contents for one DUT. `next` is the block after the last replacement taken,
// and it can itself be a bad block.
struct VntTables {
    std::vector<uint32_t> replaced; // bad blocks below the RBA, ascending
    uint32_t next;
};

// Replacements upward from the RBA start past the bad blocks.
VntTables Tables(const std::vector<uint32_t>& bad, uint32_t rbaStart)
{
    // With no bad block below the RBA the list stays empty and `next` stays at the RBA start.
    VntTables t{{}, rbaStart};
    for (uint32_t b : bad)
        if (b < rbaStart) {
            // Bad blocks are skipped just before one is taken, not afterwards. With 3, 9, 118, 120
            // and 126 bad and a start of 118, block 3 gets 119, block 9 gets 121, and `next` ends
            // at 122.
            while (Listed(bad, t.next))
                ++t.next;
            t.replaced.push_back(b);
            ++t.next;
        }
    return t;
}

// Ties one harness to one scheme. Power-up is left to each test, since some look at the state that
// construction alone leaves.
struct Vnt {
    explicit Vnt(Geometry g = Part(), std::map<std::string, uint32_t> features = kSizes) : h(g)
    {
        // The features have to be in place before Make, because the scheme reads and checks its
        // sizes while it is being built.
        h.Features(features);
        scheme = h.Make(&BBMgr_MTK_VNT::Construct);
    }

    // What DUT d gets for `page` of `logical`; empty when it gets nothing.
    Bytes Page(uint32_t logical, uint32_t page, unsigned dut, BadBlockMgr::DATA_MODE_E* mode = nullptr)
    {
        ImagePageInfo info = h.Window();
        // GANG and null pointers are the starting values, so a scheme that hands out nothing for a
        // DUT shows up as an empty result instead of stale data.
        BadBlockMgr::DATA_MODE_E m = BadBlockMgr::DATA_MODE_GANG;
        unsigned char* data[4] = {};
        scheme->PageDataGet(logical, page, m, data, info);
        if (mode != nullptr)
            *mode = m;
        // Copies the whole page, main and spare, so the result stays valid after later PageDataGet
        // calls.
        return data[dut] ? Bytes(data[dut], data[dut] + h.PageBytes()) : Bytes{};
    }

    // The image page of `logical` with `content` from main byte `at` and,
    // on large pages, the chunk parities; all in memory order, then put
    // into the bus order of a 16-bit part.
    Bytes Expected(uint32_t logical, uint32_t page, const Bytes& content, uint32_t at)
    {
        // Page and Expected each call Window and return copies, so it does not matter which of
        // them EXPECT_EQ evaluates first.
        h.Window();
        Bytes p(h.ImagePage(logical, page), h.ImagePage(logical, page) + h.PageBytes());
        const bool wide = h.geometry.width == 16;
        if (wide)
            SwapPairs(p.data(), p.size());
        // The content has to go in before the parities are computed, since they cover it together
        // with the image bytes left around it.
        std::copy(content.begin(), content.end(), p.begin() + at);
        const uint32_t main = h.geometry.pageWords * h.geometry.width / 8;
        // The limit is in words, not bytes: a 16-bit part with 1024 words gets parities, a page of
        // 512 words keeps the image's spare bytes.
        if (h.geometry.pageWords > 512)
            for (uint32_t c = 0; c < 8; ++c) {
                const auto ab = ChunkParities(p.data() + 256 * c);
                // Two chunks share each 16 spare bytes, at offsets 8 and 12. Chunk 0 lands at
                // spare 8, chunk 1 at 12, chunk 2 at 24, and chunk 7 at 60, where its four bytes
                // end on the last of 64.
                const uint32_t at_spare = main + (c - c % 2) * 8 + (c % 2) * 4 + 8;
                p[at_spare] = static_cast<uint8_t>(ab[0]);
                p[at_spare + 1] = static_cast<uint8_t>(ab[0] >> 8);
                p[at_spare + 2] = static_cast<uint8_t>(ab[1]);
                p[at_spare + 3] = static_cast<uint8_t>(ab[1] >> 8);
            }
        // The parities are exchanged along with the data, so on a wide part the low byte of A sits
        // at the odd address of its word.
        if (wide)
            SwapPairs(p.data(), p.size());
        return p;
    }

    // The harness is declared first so that it is destroyed last: the scheme gives its buffers
    // back to the host that the harness owns.
    SchemeHarness h;
    SchemePtr scheme;
};

TEST(MtkVnt, ChunkParitiesMatchTheirDefinition)
{
    const Bytes zeros(256, 0);
    EXPECT_EQ(BBMgr_MTK_VNT::calculate_ecc1(zeros.data()), 0);
    EXPECT_EQ(BBMgr_MTK_VNT::calculate_ecc2(zeros.data()), 0);
    Bytes one(256, 0);
    one[0] = 0x01; // position 0: every clear parity
    EXPECT_EQ(BBMgr_MTK_VNT::calculate_ecc1(one.data()), 0x000);
    EXPECT_EQ(BBMgr_MTK_VNT::calculate_ecc2(one.data()), 0x7FF);
    one[0] = 0;
    one[255] = 0x80; // position 2047: every set parity
    EXPECT_EQ(BBMgr_MTK_VNT::calculate_ecc1(one.data()), 0x7FF);
    EXPECT_EQ(BBMgr_MTK_VNT::calculate_ecc2(one.data()), 0x000);
    // Single bits cannot show whether contributions from many positions combine by exclusive-or;
    // mixed data checks that against the definition.
    for (uint32_t seed : {7u, 99u, 31337u}) {
        const Bytes chunk = Lcg(seed, 256);
        const auto ab = ChunkParities(chunk.data());
        EXPECT_EQ(BBMgr_MTK_VNT::calculate_ecc1(chunk.data()), ab[0]) << seed;
        EXPECT_EQ(BBMgr_MTK_VNT::calculate_ecc2(chunk.data()), ab[1]) << seed;
    }
}

TEST(MtkVnt, PlacesTheTablesAndTheReplacementsOfEachSocket)
{
    // `table0` is the physical block expected for logical 127 and `table1` the one for logical
    // 126, both on the DUT with the bad blocks.
    struct Case {
        const char* name;
        std::vector<uint32_t> bad;
        uint32_t table0, table1;
    };
    const Case cases[] = {
        {"no bad block", {}, 127, 126},
        {"a bad last block", {127}, 126, 125},
        {"bad user blocks", {3, 40, 117}, 127, 126},
        {"bad RBA blocks passed over and left out", {3, 9, 118, 120, 126}, 127, 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vnt v;
        // Mask 0x4 gives the bad blocks to the DUT at index 2 only. The other three must go on
        // translating each table block to itself.
        ASSERT_FALSE(v.h.PowerUp(*v.scheme, On(0x4, c.bad)));
        EXPECT_TRUE(v.h.Miscompares().empty());
        EXPECT_EQ(SchemeHarness::Translate(*v.scheme, 127), (std::array<uint32_t, 4>{127, 127, c.table0, 127}));
        EXPECT_EQ(SchemeHarness::Translate(*v.scheme, 126), (std::array<uint32_t, 4>{126, 126, c.table1, 126}));
        const VntTables t = Tables(c.bad, 118);
        for (uint32_t logical = 0; logical < 118; ++logical) {
            // A good block below the RBA maps to itself; the i-th bad one maps to the i-th good
            // block from 118 up. Bad 3, 40 and 117 thus give 118, 119 and 120.
            uint32_t want = logical;
            for (size_t i = 0; i < t.replaced.size(); ++i)
                if (t.replaced[i] == logical)
                    want = NthGoodBlock(c.bad, 118 + static_cast<uint32_t>(i), 118);
            ASSERT_EQ(SchemeHarness::Translate(*v.scheme, logical)[2], want) << "logical " << logical;
        }
        // Replacement blocks cannot be addressed by their own logical number. The two ends of the
        // range, 118 and 125, stand for it.
        for (uint32_t logical : {118u, 125u})
            EXPECT_EQ(SchemeHarness::Translate(*v.scheme, logical)[2], 0xFFFFFFFFu) << "RBA block " << logical;

        // Page 0: the next replacement block; page 3: the bit mask; page 4: the table.
        const Bytes next = {static_cast<uint8_t>(t.next), static_cast<uint8_t>(t.next >> 8)};
        // Both tables start out as all ones: a set mask bit means a good block, and FFFF marks an
        // unused table entry.
        Bytes mask(16, 0xFF), table(8, 0xFF);
        for (size_t i = 0; i < t.replaced.size(); ++i) {
            // Only replaced blocks clear a bit. Block 40 clears bit 0 of byte 5, while a bad block
            // 120 in the RBA keeps its bit set and gets no table entry.
            mask[t.replaced[i] / 8] &= static_cast<uint8_t>(~(1u << (t.replaced[i] % 8)));
            table[2 * i] = static_cast<uint8_t>(t.replaced[i]);
            table[2 * i + 1] = static_cast<uint8_t>(t.replaced[i] >> 8);
        }
        // Both table blocks must carry the same pages, whichever physical blocks they landed on.
        for (uint32_t logical : {126u, 127u}) {
            EXPECT_EQ(v.Page(logical, 0, 2), v.Expected(logical, 0, next, 12));
            EXPECT_EQ(v.Page(logical, 3, 2), v.Expected(logical, 3, mask, 0));
            EXPECT_EQ(v.Page(logical, 4, 2), v.Expected(logical, 4, table, 0));
            // The 8-byte table ends on page 4, so page 5 has to come back as the plain image page
            // in GANG mode.
            BadBlockMgr::DATA_MODE_E mode{};
            EXPECT_EQ(v.Page(logical, 5, 2, &mode), Bytes(v.h.ImagePage(logical, 5), v.h.ImagePage(logical, 5) + v.h.PageBytes()));
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
        }
    }
}

TEST(MtkVnt, ATableLargerThanHalfAPageFillsTheFollowingPages)
{
    // 4096 bytes of table on a part of 4200 blocks: the RBA is blocks 102 to 4199.
    Geometry g = Part();
    g.devBlocks = 4200;
    g.imageBlocks = 4200;
    SchemeHarness h(g);
    // The RBA takes one block per byte of table plus the two table blocks: 4096 + 2 = 4098, and
    // 4200 - 4098 = 102. The mask needs 4200 / 8 = 525 bytes for the whole part.
    h.Features({{"Bad Block Table Size", 4096}, {"Bit Mask Table Size", 525}});
    SchemePtr scheme = h.Make(&BBMgr_MTK_VNT::Construct);
    ASSERT_FALSE(h.PowerUp(*scheme, On(0x1, {10, 100})));
    // A window over the last block only.
    const uint32_t pageBytes = h.PageBytes();
    Bytes block = Lcg(11, size_t{8} * pageBytes);
    ImagePageInfo info{};
    info.bufferStart = block.data();
    // `lastValid` points at the last byte itself, not one past it.
    info.lastValid = block.data() + block.size() - 1;
    // The buffer holds only block 4199, so the offset has to say where in the whole image it
    // begins.
    info.imageOffset = 4199u * 8 * pageBytes;
    info.firstBlock = 4199;
    info.blockCount = 1;
    // Each page takes 1024 bytes of table, so 4096 bytes fill pages 4 to 7, the last four of the
    // block.
    for (uint32_t page = 4; page < 8; ++page) {
        SCOPED_TRACE(page);
        BadBlockMgr::DATA_MODE_E mode{};
        unsigned char* data[4] = {};
        scheme->PageDataGet(4199, page, mode, data, info);
        Bytes expected(block.begin() + page * pageBytes, block.begin() + (page + 1) * pageBytes);
        // Only the first half of the main area is table; the second half must still show the image
        // bytes.
        std::fill_n(expected.begin(), 1024, 0xFF);
        if (page == 4) {
            expected[0] = 10;
            expected[1] = 0;
            expected[2] = 100;
            expected[3] = 0;
        }
        // All eight chunks get parities, including chunks 4 to 7, which hold image data.
        for (uint32_t c = 0; c < 8; ++c) {
            const auto ab = ChunkParities(expected.data() + 256 * c);
            const uint32_t at = 2048 + (c - c % 2) * 8 + (c % 2) * 4 + 8;
            expected[at] = static_cast<uint8_t>(ab[0]);
            expected[at + 1] = static_cast<uint8_t>(ab[0] >> 8);
            expected[at + 2] = static_cast<uint8_t>(ab[1]);
            expected[at + 3] = static_cast<uint8_t>(ab[1] >> 8);
        }
        // A fatal check, because data[0] is read next and may be null if the scheme supplied no
        // page.
        ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
        EXPECT_EQ(Bytes(data[0], data[0] + pageBytes), expected);
    }
}

TEST(MtkVnt, SmallPagesGetNoChunkParities)
{
    Geometry g = Part();
    g.pageWords = 512;
    g.spareWords = 16;
    // A table of 100 bytes makes the RBA 102 blocks, 26 to 127, so bad block 3 still lies below it
    // and is replaced.
    Vnt v(g, {{"Bad Block Table Size", 100}, {"Bit Mask Table Size", 16}});
    ASSERT_FALSE(v.h.PowerUp(*v.scheme, On(0x1, {3})));
    Bytes table(100, 0xFF);
    table[0] = 3;
    table[1] = 0;
    // Half a page holds 256 bytes: the whole table on page 4.
    EXPECT_EQ(v.Page(127, 4, 0), v.Expected(127, 4, Bytes(table.begin(), table.end()), 0));
    BadBlockMgr::DATA_MODE_E mode{};
    EXPECT_EQ(v.Page(127, 5, 0, &mode), Bytes(v.h.ImagePage(127, 5), v.h.ImagePage(127, 5) + v.h.PageBytes()));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
}

TEST(MtkVnt, MoreBadBlocksThanTheTableHoldsFailTheSocket)
{
    // The socket has to fail in the same way whether or not the host stops on the miscompare; only
    // the result of PowerUp differs.
    for (bool hostStops : {false, true}) {
        SCOPED_TRACE(hostStops);
        Vnt v;
        if (hostStops)
            v.h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
        // Room for 4 entries in 8 bytes: DUT2 has 5 bad user blocks.
        EXPECT_EQ(v.h.PowerUp(*v.scheme, {{1, 0x2}, {2, 0x3}, {3, 0x2}, {4, 0x2}, {5, 0x2}}), hostStops);
        // The message counts DUTs from 1: DUT2 is index 1, mask 0x2.
        EXPECT_EQ(v.h.host.EventLog().back(), "Bad block Table overflow : 5 bad blocks on DUT2 \n");
        EXPECT_EQ(v.h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x2, 0, 1}}));
        // The overflow stays with its own socket. Index 0 also has block 2 bad and still gets 118,
        // while index 1 loses every translation checked here, table block included.
        EXPECT_EQ(SchemeHarness::Translate(*v.scheme, 2), (std::array<uint32_t, 4>{118, 0xFFFFFFFF, 2, 2}));
        EXPECT_EQ(SchemeHarness::Translate(*v.scheme, 127), (std::array<uint32_t, 4>{127, 0xFFFFFFFF, 127, 127}));
        EXPECT_TRUE(v.Page(127, 0, 1).empty());
        EXPECT_FALSE(v.Page(127, 0, 0).empty());
    }
}

TEST(MtkVnt, SettingsThatItCannotServeAreRefused)
{
    struct Case {
        const char* name;
        Geometry g;
        std::map<std::string, uint32_t> features;
        const char* text;
    };
    Geometry small = Part();
    small.devBlocks = 9;
    small.imageBlocks = 9;
    // The image must have exactly as many blocks as the part: 127 and 129 are both refused, each
    // with its own message.
    Geometry shortImage = Part();
    shortImage.imageBlocks = 127;
    Geometry longImage = Part();
    longImage.imageBlocks = 129;
    // 1024 words leave the part in the large-page class, but the parities of chunk 7 end at spare
    // byte 63 and only 32 bytes are there.
    Geometry thinSpare = Part();
    thinSpare.pageWords = 1024;
    thinSpare.spareWords = 32;
    // The size limits come first: 4097 bytes of table would also give an RBA far beyond 128
    // blocks, yet the message expected is the one about the size.
    const Case cases[] = {
        {"no table size", Part(), {{"Bit Mask Table Size", 16}}, "Missing parameter: Bad Block Table Size"},
        {"no mask size", Part(), {{"Bad Block Table Size", 8}}, "Missing parameter: Bit Mask Table Size"},
        {"a table past the last page", Part(), {{"Bad Block Table Size", 4097}, {"Bit Mask Table Size", 16}},
         "Invalid setting for \"Bad Block Table Size\": 4097 (at most 4096)"},
        {"a mask larger than a page", Part(), {{"Bad Block Table Size", 8}, {"Bit Mask Table Size", 2049}},
         "Invalid setting for \"Bit Mask Table Size\": 2049 (at most 2048)"},
        // Blocks 0 to 117 lie below the RBA: 15 bytes of mask.
        {"a mask without a bit for every block below the RBA", Part(),
         {{"Bad Block Table Size", 8}, {"Bit Mask Table Size", 14}},
         "Invalid setting for \"Bit Mask Table Size\": 14 (at least 15)"},
        {"a spare area too small for the parities", thinSpare, kSizes,
         "Only Large page devices supportted by this BBM now"},
        {"an RBA larger than the part", small, kSizes, "RBA area exceeds device size."},
        {"an image larger than the part", longImage, kSizes, "Image blks exceed device blks"},
        {"an image smaller than the part", shortImage, kSizes,
         "The image of 127 blocks does not cover the device's 128 blocks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sim::ErrorRecord e = InitializeError(c.g, c.features, &BBMgr_MTK_VNT::Construct);
        EXPECT_EQ(e.file, "BBMgr_MTK_VNT.cpp");
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
    }
}

// 15 bytes hold the bits of blocks 0 to 119: the last block below the RBA,
// 117, is bit 5 of byte 14.
TEST(MtkVnt, TheSmallestMaskHoldsTheLastBlockBelowTheRba)
{
    Vnt v(Part(), {{"Bad Block Table Size", 8}, {"Bit Mask Table Size", 15}});
    ASSERT_FALSE(v.h.PowerUp(*v.scheme, On(0x1, {117})));
    Bytes mask(15, 0xFF);
    // Bit 5 cleared turns FF into DF. Bits 6 and 7 belong to blocks 118 and 119 inside the RBA and
    // stay set.
    mask[14] = 0xDF;
    EXPECT_EQ(v.Page(127, 3, 0), v.Expected(127, 3, mask, 0));
}

TEST(MtkVnt, TheHostMaskLeavesTheReplacementBlocksAndTakesTheTables)
{
    Vnt v;
    // No power-up has run here, so construction alone must have set these flags.
    for (uint32_t b : {117u, 118u, 125u, 126u, 127u})
        EXPECT_EQ(v.h.host.BlockSelectedGet(1, b), b >= 118 && b < 126 ? 0 : 1) << "block " << b;
    EXPECT_EQ(v.h.host.BlockFlagBatches(), 1u);
    // The counts still span the whole part, because the table blocks at its top have to be
    // reached; the flags leave out the eight blocks between.
    EXPECT_EQ(v.scheme->NumBlocksProgGet(), 128u);
    EXPECT_EQ(v.scheme->NumBlocksReadGet(), 128u);
    // 128 is one past the last logical block and must be reported, not translated.
    EXPECT_EQ(ReportedBy([&] { SchemeHarness::Translate(*v.scheme, 128); }).code, 40u);
}

TEST(MtkVnt, A16BitPartCarriesTheSameBytesWhateverTheHostFlag)
{
    for (int hostSwaps : {0, 1}) {
        SCOPED_TRACE(hostSwaps);
        Vnt v(Part(16));
        v.h.host.HostFlagSet(8, hostSwaps);
        ASSERT_FALSE(v.h.PowerUp(*v.scheme, On(0x1, {3, 9})));
        // Blocks 3 and 9 took 118 and 119, so the next one is 120, 0x78, given here low byte first
        // before Expected puts it into bus order.
        EXPECT_EQ(v.Page(127, 0, 0), v.Expected(127, 0, Bytes{0x78, 0x00}, 12));
        Bytes mask(16, 0xFF);
        // Block 3 is bit 3 of byte 0, FF less 08; block 9 is bit 1 of byte 1, FF less 02.
        mask[0] = 0xF7;
        mask[1] = 0xFD;
        EXPECT_EQ(v.Page(127, 3, 0), v.Expected(127, 3, mask, 0));
        EXPECT_EQ(v.Page(126, 4, 0), v.Expected(126, 4, Bytes{3, 0, 9, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 0));
    }
}

TEST(MtkVnt, TracesItsSettingsAndPagesAndGivesBackItsBuffers)
{
    sim::DebugOutput::Clear();
    Vnt v;
    // Searching backwards from position 0 can match only at the very start, so this tests a prefix
    // and leaves any later trace text open.
    EXPECT_EQ(sim::DebugOutput::Text().rfind("BBMgr_MTK_VNT::ctor\nm_usBBTSize = 8\nm_usBitMaskSize = 16\n", 0), 0u);
    ASSERT_FALSE(v.h.PowerUp(*v.scheme, {}));
    sim::DebugOutput::Clear();
    v.Page(127, 3, 0);
    v.Page(126, 4, 0);
    EXPECT_EQ(sim::DebugOutput::Text(),
              "Make BitMaskTable : blk = 127, page = 3\nMake BadBlkTable : blk = 126, page = 4\n");
    sim::DebugOutput::Clear();
    // Destroying the scheme while the harness lives lets the test read the destructor trace and
    // the host's buffer count afterwards.
    v.scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_MTK_VNT: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(v.h.host.LiveBuffers(), 0u);
}

} // namespace
