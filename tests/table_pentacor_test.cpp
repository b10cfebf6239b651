// Pentacor NAND (ID 174): replacements up from the pool's bottom, the five
// table blocks on the highest good blocks, the two-bit bad-block table and
// the bad-block map with their sector codes and markers, the host masks and
// the special-mark program.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bbm/table/BBMgr_Pentacor_NAND.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/ReserveTables.h"
#include "tests/support/SchemeHarness.h"
#include "tests/support/TableCodes.h"

namespace {

// 2048 blocks of 64 pages of 2048 + 64 bytes, 40 allowed bad blocks: the
// table blocks are logical 2003 to 2007, the pool 2003 to 2047.
Geometry Part(uint8_t width = 8)
{
    Geometry g;
    g.devBlocks = 2048;
    g.imageBlocks = 2048;
    // The pool is the 40 allowed bad blocks plus five table blocks, 45 in all, so it begins at
    // 2048 - 45 = 2003.
    g.maxBad = 40;
    if (width == 16) {
        g.width = 16;
        g.pageWords = 1024;
        g.spareWords = 32;
    }
    return g;
}

// Ties a harness to a scheme built from the given features, not yet powered up.
struct Pentacor {
    explicit Pentacor(Geometry g = Part(), std::map<std::string, uint32_t> features = {}) : h(g)
    {
        h.Features(features);
        scheme = h.Make(&BBMgr_Pentacor_NAND::Construct);
    }

    // Table pages need no image window.
    Bytes Page(uint32_t block, uint32_t page, unsigned dut)
    {
        ImagePageInfo info{};
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        unsigned char* data[4] = {};
        scheme->PageDataGet(block, page, mode, data, info);
        // A table page must be supplied per DUT, so SET is checked on every call. The pointer is
        // then read without a null check: ask only for pages the scheme fills.
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
        return Bytes(data[dut], data[dut] + h.PageBytes());
    }

    // Declared before the scheme so that it outlives it; the scheme returns its buffers to this
    // harness's host on destruction.
    SchemeHarness h;
    SchemePtr scheme;
};

// A table page as the description lays it out, from its main area in the
// little-endian view: the sector codes at spare 40 + 3s in 8-bit order, on a
// 16-bit part every pair exchanged; page 0 with spare byte 1 = 00 and the
// marker in the last four bytes of the buffer.
Bytes TablePage(const Bytes& main, bool wide, const char* marker)
{
    // Bytes that nothing below writes stay FF, as in an erased page.
    Bytes page(2112, 0xFF);
    std::copy(main.begin(), main.end(), page.begin());
    // Only the main area is exchanged here. It has to happen before the codes are computed,
    // because they are taken over the data in bus order.
    if (wide)
        SwapPairs(page.data(), 2048);
    for (uint32_t s = 0; s < 4; ++s) {
        // One code per 512-byte sector. The second argument is 2 on a 16-bit part and 1 on an
        // 8-bit part, and the two give different codes for the same data.
        const Code3 code = Hamming3Reference(page.data() + 512 * s, wide ? 2 : 1);
        std::copy(code.begin(), code.end(), page.begin() + 2048 + 40 + 3 * s);
    }
    // The four codes fill spare bytes 40 to 51, that is 2088 to 2099 of the page; only these
    // twelve are exchanged.
    if (wide)
        SwapPairs(page.data() + 2088, 12);
    // Written after both exchanges, so the 00 byte and the marker sit at the same buffer positions
    // on either width.
    if (marker != nullptr) {
        page[2049] = 0x00;
        std::copy(marker, marker + 4, page.begin() + 2108);
    }
    return page;
}

TEST(Pentacor, TheThreeByteCodeMatchesItsDefinition)
{
    Code3 ecc{};
    for (unsigned type : {1u, 2u}) {
        BBMgr_Pentacor_NAND::ECC_Hamming_3BYTE(Bytes(512, 0x00).data(), ecc.data(), type);
        EXPECT_EQ(ecc, (Code3{0, 0, 0}));
        // A sector of all ones has the same code as one of all zeros, 00 00 00. A blank table
        // sector therefore carries zeros in its code bytes, not FF.
        BBMgr_Pentacor_NAND::ECC_Hamming_3BYTE(Bytes(512, 0xFF).data(), ecc.data(), type);
        EXPECT_EQ(ecc, (Code3{0, 0, 0}));
    }
    Bytes one(512, 0);
    one[0] = 0x01;
    BBMgr_Pentacor_NAND::ECC_Hamming_3BYTE(one.data(), ecc.data(), 1);
    EXPECT_EQ(ecc, (Code3{0xFF, 0x00, 0x0F}));
    // The same single bit gives another code under type 2: bit 3 moves from the first byte to the
    // second, FF 00 to F7 08.
    BBMgr_Pentacor_NAND::ECC_Hamming_3BYTE(one.data(), ecc.data(), 2);
    EXPECT_EQ(ecc, (Code3{0xF7, 0x08, 0x0F}));
    for (uint32_t seed : {6u, 77u, 9001u})
        for (unsigned type : {1u, 2u}) {
            const Bytes d = Lcg(seed, 512);
            BBMgr_Pentacor_NAND::ECC_Hamming_3BYTE(d.data(), ecc.data(), type);
            EXPECT_EQ(ecc, Hamming3Reference(d.data(), type)) << seed << " type " << type;
        }
}

TEST(Pentacor, TheTableBlocksTakeTheFiveHighestGoodBlocks)
{
    // The tables take good blocks downward from 2047 in the listed order. With 2043 and 2047 bad
    // they land on 2046, 2045, 2044, 2042 and 2041.
    struct Case {
        std::vector<uint32_t> bad;
        std::array<uint32_t, 5> tables; // NFI, BBT0, BBT1, BBM0, BBM1
    };
    for (const Case& c : {Case{{}, {2047, 2046, 2045, 2044, 2043}}, Case{{2046}, {2047, 2045, 2044, 2043, 2042}},
                          Case{{2043, 2047}, {2046, 2045, 2044, 2042, 2041}}}) {
        Pentacor s;
        ASSERT_FALSE(s.h.PowerUp(*s.scheme, On(0x1, c.bad)));
        for (uint32_t k = 0; k < 5; ++k)
            EXPECT_EQ(SchemeHarness::Translate(*s.scheme, 2003 + k)[0], c.tables[k]) << "table block " << k;
        // Index 1 has no bad block, so its first table stays on 2047: the placement is worked out
        // per DUT.
        EXPECT_EQ(SchemeHarness::Translate(*s.scheme, 2003)[1], 2047u);
    }
}

TEST(Pentacor, ReplacesUserBlocksUpFromThePoolAndWritesBothTables)
{
    Pentacor s;
    // DUT1: 10 and 2003, the pool's bottom; DUT2: 10, 11, 2004 and 2047.
    ASSERT_FALSE(s.h.PowerUp(*s.scheme, {{10, 0x3}, {11, 0x2}, {2003, 0x1}, {2004, 0x2}, {2047, 0x2}}));
    // Index 0 cannot use its bad 2003 and moves on to 2004; index 1 has 2003 good and takes it.
    EXPECT_EQ(SchemeHarness::Translate(*s.scheme, 10), (std::array<uint32_t, 4>{2004, 2003, 10, 10}));
    // Index 1 has 2004 bad, so its second replacement skips to 2005.
    EXPECT_EQ(SchemeHarness::Translate(*s.scheme, 11), (std::array<uint32_t, 4>{11, 2005, 11, 11}));
    // 2002 is the last user block and 2008 the first logical number after the table blocks; both
    // translate to themselves.
    EXPECT_EQ(SchemeHarness::Translate(*s.scheme, 2002), (std::array<uint32_t, 4>{2002, 2002, 2002, 2002}));
    EXPECT_EQ(SchemeHarness::Translate(*s.scheme, 2008), (std::array<uint32_t, 4>{2008, 2008, 2008, 2008}));

    // DUT1's BBT: block 10 at byte 2 bits 4-5, block 2003 at byte 500 bits 6-7.
    Bytes bbt(2048, 0xFF);
    // Two bits per block, four blocks per byte: 10 / 4 is byte 2, remainder 2, so bits 4 and 5 are
    // cleared. 2003 gives byte 500, remainder 3, bits 6 and 7. The bad pool block is recorded here
    // as well.
    bbt[2] = 0xCF;
    bbt[500] = 0x3F;
    // Its BBM: block 10 replaced by pool block 1 (2004 less 2003).
    Bytes bbm(2048, 0xFF);
    // Two bytes per block, low byte first, so block 10 is at 2 * 10 = 20. The value counts from
    // the pool's bottom and is not a physical block number.
    bbm[20] = 0x01;
    bbm[21] = 0x00;
    // In the order of the logical table blocks 2003 to 2007. The first three carry the bad-block
    // table, the last two the map.
    const char* markers[] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
    for (uint32_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(markers[k]);
        const Bytes& main = k < 3 ? bbt : bbm;
        EXPECT_EQ(s.Page(2003 + k, 0, 0), TablePage(main, false, markers[k]));
        // Page 1 of the first three blocks is blank throughout, code bytes included. Page 1 of the
        // map blocks is a real table page: its main area is FF, but its codes are zeros, and it
        // has no marker.
        EXPECT_EQ(s.Page(2003 + k, 1, 0), k < 3 ? Bytes(2112, 0xFF) : TablePage(Bytes(2048, 0xFF), false, nullptr));
        EXPECT_EQ(s.Page(2003 + k, 3, 0), Bytes(2112, 0xFF)) << "beyond the tables";
    }
    // BBM pages 1 and 2 hold blocks 1024 to 2047; DUT2's 2047 is past the
    // replaced blocks and keeps FFFF, its 11 has pool block 2.
    Bytes dut2(2048, 0xFF);
    // Zero is a real entry, pool block 0, which is 2003; a block without a replacement reads FFFF.
    dut2[20] = 0x00;
    dut2[21] = 0x00;
    dut2[22] = 0x02;
    dut2[23] = 0x00;
    EXPECT_EQ(s.Page(2006, 0, 1), TablePage(dut2, false, "bB0m"));
    // The second map copy must serve its later pages too, with codes but without a marker.
    EXPECT_EQ(s.Page(2007, 2, 1), TablePage(Bytes(2048, 0xFF), false, nullptr));
}

TEST(Pentacor, EachPowerUpSetsTheHostMasks)
{
    Pentacor s;
    // Clearing the flag of a table block first shows that the power-up sets it again and does not
    // rely on its earlier state.
    s.h.host.BlockFlagSet(1, 2005, 0);
    EXPECT_EQ(s.h.host.BlockFlagBatches(), 0u) << "nothing before the power-up";
    ASSERT_FALSE(s.h.PowerUp(*s.scheme, {}));
    for (uint32_t b : {2003u, 2005u, 2007u})
        EXPECT_EQ(s.h.host.BlockSelectedGet(1, b), 1) << "table block " << b;
    for (uint32_t b : {2008u, 2047u}) {
        // The pool blocks are dropped from selection 1 only; selection 0 must keep them.
        EXPECT_EQ(s.h.host.BlockSelectedGet(1, b), 0) << "pool block " << b;
        EXPECT_EQ(s.h.host.BlockSelectedGet(0, b), 1) << "pool block " << b;
    }
    EXPECT_EQ(s.h.host.BlockFlagBatches(), 1u);
    // 2003 user blocks plus five table blocks; the rest of the pool is not counted.
    EXPECT_EQ(s.scheme->NumBlocksProgGet(), 2008u);
    EXPECT_EQ(s.scheme->NumBlocksReadGet(), 2008u);
}

TEST(Pentacor, A16BitPartCarriesTheLittleEndianTablesInItsBusWords)
{
    // The bytes must depend on the part's width alone, so both values of the host flag expect the
    // same pages.
    for (int hostSwaps : {0, 1}) {
        SCOPED_TRACE(hostSwaps);
        Pentacor s(Part(16));
        s.h.host.HostFlagSet(8, hostSwaps);
        ASSERT_FALSE(s.h.PowerUp(*s.scheme, On(0x1, {10, 2003})));
        Bytes bbt(2048, 0xFF);
        bbt[2] = 0xCF;
        bbt[500] = 0x3F;
        Bytes bbm(2048, 0xFF);
        bbm[20] = 0x01;
        bbm[21] = 0x00;
        const Bytes nfi = s.Page(2003, 0, 0);
        EXPECT_EQ(nfi, TablePage(bbt, true, "fN0i"));
        // On the 16-bit bus, bytes 2 and 3 change places, so the CF of block 10 is found at index
        // 3.
        EXPECT_EQ(nfi[3], 0xCF) << "byte 2 of the little-endian view";
        EXPECT_EQ(s.Page(2006, 0, 0), TablePage(bbm, true, "bB0m"));
    }
}

TEST(Pentacor, TheSpecialMarkProgramFollowsTheMarkSettings)
{
    struct Case {
        const char* name;
        uint8_t width;
        std::map<std::string, uint32_t> features;
        std::vector<std::pair<uint32_t, uint16_t>> codes; // besides SKIP and the END at 63
    };
    // Without Valid, neither the offset nor the masks count: masks of 2 alone leave code 1. With
    // Valid on a 16-bit part, masks 2 give code 5, 1 gives 3 and others 1, used both at position 0
    // and at the offset.
    const Case cases[] = {
        {"8-bit", 8, {}, {{0, 3}}},
        {"8-bit with an offset", 8, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 6}}, {{0, 3}, {6, 3}}},
        {"an offset without Valid", 8, {{"Bad Block Marker Offset", 6}}, {{0, 3}}},
        {"16-bit", 16, {{"Bad Block Mark Masks", 2}}, {{0, 1}}},
        {"16-bit high bytes", 16,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}, {"Bad Block Mark Masks", 2}},
         {{0, 5}, {2, 5}}},
        {"16-bit low bytes", 16,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 31}, {"Bad Block Mark Masks", 1}},
         {{0, 3}, {31, 3}}},
        {"16-bit other masks", 16,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 3}, {"Bad Block Mark Masks", 7}},
         {{0, 1}, {3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pentacor s(Part(c.width), c.features);
        ASSERT_TRUE(s.scheme->HasSpecialBBmark());
        // Position in the program is the spare location, and 0 is the skip code, so only the
        // listed positions test anything.
        std::vector<uint16_t> expected(64, 0);
        for (auto [at, code] : c.codes)
            expected[at] = code;
        // The last of the 64 entries is always the end code, which is why an offset of 63 is
        // refused on an 8-bit part.
        expected[63] = 15;
        const uint16_t* program = s.scheme->GetSpecialBBmark();
        EXPECT_EQ(std::vector<uint16_t>(program, program + 64), expected);
    }
    // Without host memory the scan keeps its own mark test.
    SchemeHarness h(Part());
    // The failure has to be armed before Make, since the scheme asks for its buffers while it is
    // built. It must still be usable, only without a mark program.
    h.host.BufAllocFailAt(5);
    SchemePtr scheme = h.Make(&BBMgr_Pentacor_NAND::Construct);
    EXPECT_FALSE(scheme->HasSpecialBBmark());
    EXPECT_EQ(scheme->GetSpecialBBmark(), nullptr);
}

TEST(Pentacor, SettingsThatItCannotServeAreRefused)
{
    struct Case {
        const char* name;
        Geometry g;
        std::map<std::string, uint32_t> features;
        uint32_t code;
        const char* text;
    };
    // The image has to match the part's block count exactly; one too small and one too large are
    // each refused.
    Geometry smallImage = Part();
    smallImage.imageBlocks = 2000;
    Geometry bigImage = Part();
    bigImage.imageBlocks = 2049;
    Geometry smallPage = Part();
    // A 512-byte page has a single sector whose code would sit at spare 40 to 42. That needs 43
    // bytes, and the part has 16.
    smallPage.pageWords = 512;
    smallPage.spareWords = 16;
    Geometry fewBlocks = Part();
    // 44 blocks less the five table blocks leave 39, one fewer than the 40 bad blocks allowed.
    fewBlocks.devBlocks = 44;
    fewBlocks.imageBlocks = 44;
    // The offset limit follows the width: 31 for the 32 spare words of a 16-bit part, 62 on an
    // 8-bit part, where entry 63 holds the end code.
    const Case cases[] = {
        {"an offset past the spare area", Part(16), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 32}}, 553,
         "Invalid setting for \"Bad Block Marker Offset\": 32 (at most 31)"},
        {"an offset on the last code", Part(), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}}, 553,
         "Invalid setting for \"Bad Block Marker Offset\": 63 (at most 62)"},
        {"an offset past the program", Part(), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 64}}, 553,
         "Invalid setting for \"Bad Block Marker Offset\": 64 (at most 62)"},
        {"an image smaller than the part", smallImage, {}, 553,
         "The image of 2000 blocks does not cover the device's 2048 blocks"},
        {"an image larger than the part", bigImage, {}, 553, "Image blks exceed device blks"},
        {"no room for the table blocks", fewBlocks, {}, 553, "Invalid setting for \"BB: max allowed\": 40 (at most 39)"},
        {"512-byte pages", smallPage, {}, 552, "The table codes need 43 spare bytes, the part has 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sim::ErrorRecord e = InitializeError(c.g, c.features, &BBMgr_Pentacor_NAND::Construct);
        EXPECT_EQ(e.file, "BBMgr_Pentacor_NAND.cpp");
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.text, c.text);
    }
    // A part of more than 8192 blocks is refused when its tables are built.
    Geometry large = Part();
    large.devBlocks = 8193;
    large.imageBlocks = 8193;
    SchemeHarness h(large);
    SchemePtr scheme = h.Make(&BBMgr_Pentacor_NAND::Construct);
    // Only the power-up runs inside ReportedBy, because this limit is checked there and not during
    // construction.
    const sim::ErrorRecord e = ReportedBy([&] { h.PowerUp(*scheme, {}); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "BBM table is larger than one block");
}

TEST(Pentacor, GivesBackItsBuffers)
{
    Pentacor s;
    // All five buffers are held from construction on, before any power-up.
    EXPECT_EQ(s.h.host.LiveBuffers(), 5u);
    // Drops the text traced so far, so that only the destructors' lines are compared.
    sim::DebugOutput::Clear();
    s.scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_Pentacor_NAND: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(s.h.host.LiveBuffers(), 0u);
}

} // namespace
