// Skip with DPS: the last four image blocks on the last four good blocks, and
// their DPS pages patched per socket.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bbm/skip/BBMgr_Skip_DPS.h"
#include "tests/support/DpsSectorCode.h"
#include "tests/support/SchemeHarness.h"

namespace {

Geometry DpsPart()
{
    Geometry g;
    g.maxBad = 24;
    g.imageBlocks = 1000;
    g.pagesPerBlock = 2;
    return g;
}

uint32_t Ecc(const std::vector<uint8_t>& sector)
{
    uint16_t words[256];
    for (int i = 0; i < 256; ++i)
        words[i] = static_cast<uint16_t>(sector[2 * i] | (sector[2 * i + 1] << 8));
    return BBMgr_Skip_DPS::make_ecc_256word(words);
}

TEST(DpsEcc, MatchesTheSectorCodeOfItsDefinition)
{
    struct Case {
        std::vector<std::pair<int, uint8_t>> bytes;
        uint32_t expected;  // spare bytes 6, 7, 8 in bits 0-7, 8-15, 16-23
    };
    for (const Case& c : {Case{{{0, 'a'}, {1, 'b'}, {2, 'c'}}, 0x30FFFF}, Case{{{1, 0x01}}, 0x6AAAAA},
                          Case{{{0, 0x02}}, 0xA9AAAA}, Case{{{0, 0x01}}, 0xAAAAAA}, Case{{{511, 0x80}}, 0x555555},
                          Case{{}, 0xFFFFFF}}) {
        std::vector<uint8_t> sector(512, 0);
        for (auto [at, value] : c.bytes)
            sector[at] = value;
        EXPECT_EQ(Ecc(sector), c.expected);
        const auto bytes = DpsSectorCode(sector.data());
        EXPECT_EQ(Ecc(sector), bytes[0] | (bytes[1] << 8) | (bytes[2] << 16));
    }
    EXPECT_EQ(Ecc(std::vector<uint8_t>(512, 0xFF)), 0xFFFFFFu);
}

TEST(DpsEcc, AOneBitFlipChangesOneParityOfEachPair)
{
    std::vector<uint8_t> sector(512);
    for (int i = 0; i < 512; ++i)
        sector[i] = static_cast<uint8_t>(i * 37 + 11);
    const uint32_t before = Ecc(sector);
    sector[300] ^= 0x10;
    const uint32_t changed = before ^ Ecc(sector);
    EXPECT_EQ(__builtin_popcount(changed), 12);
}

class Dps : public ::testing::Test {
protected:
    Dps() : h(DpsPart()), scheme(h.Make(&BBMgr_Skip_DPS::Construct)) {}

    static uint32_t PageOffset(uint32_t o) { return o + 16 * (o / 512); }
    void PutLe32(uint8_t* page, uint32_t offset, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            page[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    uint32_t GetLe32(const uint8_t* page, uint32_t offset)
    {
        return page[offset] | (page[offset + 1] << 8) | (page[offset + 2] << 16) | (uint32_t{page[offset + 3]} << 24);
    }
    // The k-th good block counted down from the top, k = 0 for the highest.
    uint32_t GoodFromTop(const std::vector<uint32_t>& bad, uint32_t k)
    {
        return ::GoodFromTop(bad, k + 1, h.geometry.devBlocks);
    }

    SchemeHarness h;
    SchemePtr scheme;
};

TEST_F(Dps, PlacesTheLastFourImageBlocksOnTheLastFourGoodBlocks)
{
    const std::vector<uint32_t> bad1 = {5, 1022};
    const std::vector<uint32_t> bad3 = {1019, 1020, 1021};
    ASSERT_FALSE(h.PowerUp(*scheme, {{5, 0x1}, {1019, 0x4}, {1020, 0x4}, {1021, 0x4}, {1022, 0x1}}));
    ASSERT_EQ(scheme->NumBlocksProgGet(), 1000u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 996u);
    for (uint32_t logical = 0; logical < 996; ++logical) {
        const auto phys = SchemeHarness::Translate(*scheme, logical);
        ASSERT_EQ(phys[0], NthGoodBlock(bad1, logical)) << logical;
        ASSERT_EQ(phys[2], NthGoodBlock(bad3, logical)) << logical;
        ASSERT_EQ(phys[1], logical);
    }
    for (uint32_t logical = 996; logical < 1000; ++logical) {
        const auto phys = SchemeHarness::Translate(*scheme, logical);
        EXPECT_EQ(phys[0], GoodFromTop(bad1, 999 - logical)) << logical;
        EXPECT_EQ(phys[1], 1020 + (logical - 996)) << logical;
        EXPECT_EQ(phys[2], GoodFromTop(bad3, 999 - logical)) << logical;
    }
    // With bad block 1022 the four blocks of DUT1 are 1019, 1020, 1021 and 1023.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 996)[0], 1019u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 998)[0], 1021u);
}

TEST_F(Dps, PatchesTheDpsPageOfEachSocketFromItsBadBlocks)
{
    const std::vector<uint32_t> bad = {3, 11, 600, 1019, 1020};
    BadBlocks table;
    for (uint32_t block : bad)
        table[block] = 0x2;
    ASSERT_FALSE(h.PowerUp(*scheme, table));
    ImagePageInfo info = h.Window();
    uint8_t* image = const_cast<uint8_t*>(h.ImagePage(998, 0));
    const uint32_t entries[16] = {10, 20, 30, 5, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 1020};
    PutLe32(image, 52, 10);
    PutLe32(image, 68, 0xDEADBEEF);
    for (uint32_t i = 0; i < 16; ++i)
        PutLe32(image, PageOffset(104 + 48 * i), entries[i]);
    const std::vector<uint8_t> original(image, image + h.PageBytes());

    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    unsigned char* data[4] = {};
    scheme->PageDataGet(998, 0, mode, data, info);
    ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    EXPECT_EQ(std::vector<uint8_t>(image, image + h.PageBytes()), original) << "the image changed";

    std::vector<uint8_t> expected = original;
    PutLe32(expected.data(), 52, NthGoodBlock(bad, 10));
    PutLe32(expected.data(), 68, 5);
    for (uint32_t i = 0; i < 3; ++i)
        PutLe32(expected.data(), PageOffset(104 + 48 * i), NthGoodBlock(bad, entries[i]));
    PutLe32(expected.data(), PageOffset(104 + 48 * 15), GoodFromTop(bad, 1023 - 1020));
    for (uint32_t s = 0; s < 4; ++s) {
        const auto ecc = DpsSectorCode(expected.data() + 528 * s);
        std::copy(ecc.begin(), ecc.end(), expected.begin() + 528 * s + 518);
    }
    const std::vector<uint8_t> dut2(data[1], data[1] + h.PageBytes());
    EXPECT_EQ(GetLe32(dut2.data(), 52), 12u);
    EXPECT_EQ(GetLe32(dut2.data(), PageOffset(104 + 48 * 15)), 1018u);
    EXPECT_EQ(dut2, expected);

    // DUT1 has no bad blocks: only the count and the ECC change.
    std::vector<uint8_t> unchanged = original;
    PutLe32(unchanged.data(), 68, 0);
    for (uint32_t s = 0; s < 4; ++s) {
        const auto ecc = DpsSectorCode(unchanged.data() + 528 * s);
        std::copy(ecc.begin(), ecc.end(), unchanged.begin() + 528 * s + 518);
    }
    EXPECT_EQ(std::vector<uint8_t>(data[0], data[0] + h.PageBytes()), unchanged);
}

TEST_F(Dps, ServesOtherPagesFromTheImageInGangMode)
{
    h.PowerUp(*scheme, {{7, 0x1}});
    ImagePageInfo info = h.Window();
    for (auto [block, page] : {std::pair{996u, 1u}, std::pair{995u, 0u}, std::pair{0u, 0u}}) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
        unsigned char* data[4] = {};
        scheme->PageDataGet(block, page, mode, data, info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
        for (unsigned char* p : data)
            EXPECT_EQ(p, h.ImagePage(block, page));
    }
}

TEST_F(Dps, OffersAMarkProgramOnSpareBytes0And53)
{
    std::vector<uint16_t> expected(56, 0);
    expected[0] = expected[53] = 3;
    expected[54] = 15;
    ASSERT_TRUE(scheme->HasSpecialBBmark());
    const uint16_t* program = scheme->GetSpecialBBmark();
    EXPECT_EQ(std::vector<uint16_t>(program, program + 56), expected);
}

TEST(DpsSetup, RefusesPartsItDoesNotServe)
{
    struct Case {
        uint8_t width;
        uint32_t pageWords, spareWords;
        std::string text;
    };
    for (const Case& c : {Case{16, 1024, 32, "device data width specified niether 16 nor 8!?"},
                          Case{8, 512, 16, "Pages of 528 bytes are not served: the DPS page is four sectors of 528 "
                                           "bytes"}}) {
        SCOPED_TRACE(c.text);
        Geometry g = DpsPart();
        g.width = c.width;
        g.pageWords = c.pageWords;
        g.spareWords = c.spareWords;
        SchemeHarness h(g);
        SchemePtr scheme = h.Construct(&BBMgr_Skip_DPS::Construct);
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
    }
}

TEST(DpsSetup, WithoutHostMemory)
{
    SchemeHarness h(DpsPart());
    h.host.BufAllocFailAt(1);
    SchemePtr scheme = h.Make(&BBMgr_Skip_DPS::Construct);
    EXPECT_FALSE(scheme->HasSpecialBBmark());

    SchemeHarness h2(DpsPart());
    h2.host.BufAllocFailAt(3);
    SchemePtr scheme2 = h2.Construct(&BBMgr_Skip_DPS::Construct);
    const sim::ErrorRecord e = ReportedBy([&] { scheme2->Initialize(); });
    EXPECT_EQ(e.text, "Allocation of DPS Failed.");
}

TEST(DpsSetup, AnImageOfFewerThanFourBlocksReadsNothing)
{
    Geometry g = DpsPart();
    g.imageBlocks = 3;
    SchemeHarness h(g);
    SchemePtr scheme = h.Make(&BBMgr_Skip_DPS::Construct);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 0u);
}

} // namespace
