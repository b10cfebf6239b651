// Datalight FlashFX Pro 3.0: the reserved area, the replacements, and the
// two copies of the block map page of every socket, against pages and maps
// worked out here.
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <string>
#include <vector>

#include "bbm/format/BBMgr_Datalight_v3.h"
#include "include/ProgAPI.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/FlashFxCodes.h"
#include "tests/support/FormatHarness.h"
#include "tests/support/SchemeHarness.h"

namespace {

// Values a map entry takes when it names no replaced block. Entry i stands for the device block i
// places below the last one, so on a 4096-block part entry 0 is block 4095 and entry 95 is block
// 4000. A replacement entry is the bad block's number with bit 31 set, whatever its count of one
// bits: block 7 gives 0x80000007.
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kBad = 0x7FFFFFFE;
constexpr uint32_t kBmp = 0x7FFFFFFF;

// 4096 * 24 / 1024 reserves 96 blocks and leaves 4000 for the image. The two copies of the map
// page are served as logical blocks 4000 and 4001, so programming covers 4002 blocks while reading
// covers 4000.
TEST(FlashFx30, HeaderOfA4096BlockPartIsTheKnownBytes)
{
    SchemeHarness h(FormatPart(4096));
    SchemePtr scheme = h.Make(&BBMgrDatalight_v3::Construct);
    ASSERT_FALSE(h.PowerUp(*scheme, {}));
    ASSERT_EQ(scheme->NumBlocksReadGet(), 4000u);
    ASSERT_EQ(scheme->NumBlocksProgGet(), 4002u);
    const Bytes copy0 = ServedPage0(*scheme, h, 4000, 0);
    const Bytes copy1 = ServedPage0(*scheme, h, 4001, 0);
    EXPECT_EQ(Bytes(copy0.begin(), copy0.begin() + 32),
              (Bytes{0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C, 0xA0, 0x0F, 0x00, 0x80, 0x11, 0x80, 0x00, 0x00,
                     0xA0, 0x0F, 0x00, 0x80, 0x11, 0x80, 0x00, 0x08, 0xFF, 0xFF, 0x60, 0x80, 0x60, 0x80, 0xFF, 0xFF}));
    // The copies differ in their marker only, and every parity word has an
    // odd number of one bits.
    for (size_t i = 0; i < copy0.size(); ++i) {
        if (i != 14 && i != 15) {
            ASSERT_EQ(copy0[i], copy1[i]) << "byte " << i;
        }
    }
    // Bytes 14 and 15 hold the marker: 0x0000 in copy 0, 0xFFFF in copy 1.
    EXPECT_EQ(copy1[14], 0xFF);
    EXPECT_EQ(copy1[15], 0xFF);
    // The words are little-endian. Bytes 8 to 11 make 0x80000FA0: 4000 has six one bits, so bit 31
    // is set to bring the count to seven. The top byte is widened to unsigned before its shift,
    // because 0x80 << 24 does not fit a signed int.
    EXPECT_EQ(std::popcount(uint32_t{copy0[8]} | copy0[9] << 8 | copy0[10] << 16 | uint32_t{copy0[11]} << 24) % 2, 1);
    EXPECT_EQ(std::popcount(unsigned{copy0[12]} | copy0[13] << 8) % 2, 1);
    EXPECT_EQ(std::popcount(unsigned{copy0[26]} | copy0[27] << 8) % 2, 1);
    // The literal above covers the first 32 bytes; this covers the whole page. The map takes the
    // rest of the main area: (2048 - 32) / 4 = 504 entries.
    const BmpPage page{0x80000FA0, 0x8011, 0x8060, MapEntries({kBmp, kBmp}, 504)};
    EXPECT_EQ(copy0, BmpPageBytes(page, 0, 2048, 64, false));
    EXPECT_EQ(copy1, BmpPageBytes(page, 1, 2048, 64, false));
}

// Block-size codes: 32 KiB to 2 MiB by their log2, other sizes by their bytes;
// the page-size code is 512 up to 512 main bytes, else 2048.
TEST(FlashFx30, GeometryWordsFollowTheBlockAndPageSizes)
{
    struct Case {
        uint32_t blocks, pages, mainBytes, spareBytes;
        uint32_t mainBlocks;
        uint16_t blockCode, reserved;
    };
    // 32 x 512 is 16 KiB, below the log2 range, so the code is 0x4000 itself, whose single one bit
    // is already an odd count. 64 x 512 is 32 KiB: log2 15 is 0x000F with four one bits, so bit 15
    // is added and gives 0x800F. 128 x 4096 is 512 KiB: log2 19 is 0x0013 with three one bits, so
    // bit 15 stays clear.
    for (const Case& c : {Case{1024, 32, 512, 16, 0x800003E8, 0x4000, 0x8018},
                          Case{1024, 64, 512, 16, 0x800003E8, 0x800F, 0x8018},
                          Case{2048, 64, 2048, 64, 0x800007D0, 0x8011, 0x8030},
                          Case{2048, 128, 4096, 128, 0x800007D0, 0x0013, 0x8030},
                          Case{512, 96, 2048, 64, 0x800001F4, 0x8000, 0x800C}}) {
        SCOPED_TRACE(testing::Message() << c.blocks << " x " << c.pages << " x " << c.mainBytes);
        SchemeHarness h(FormatPart(c.blocks, c.pages, c.mainBytes, c.spareBytes));
        SchemePtr scheme = h.Make(&BBMgrDatalight_v3::Construct);
        ASSERT_FALSE(h.PowerUp(*scheme, {}));
        // The division rounds down and counts device blocks: 512 blocks give 12 reserved ones and
        // 500 for the image, so copy 0 is served as logical block 500. The number of entries
        // follows the page size: 120 for 512 main bytes, 1016 for 4096.
        const uint32_t reserved = c.blocks * 24 / 1024;
        const uint32_t entries = (c.mainBytes - 32) / 4;
        const BmpPage page{c.mainBlocks, c.blockCode, c.reserved, MapEntries({kBmp, kBmp}, entries)};
        EXPECT_EQ(ServedPage0(*scheme, h, c.blocks - reserved, 0), BmpPageBytes(page, 0, c.mainBytes, c.spareBytes, false));
    }
}

struct MapCase {
    const char* name;
    std::vector<uint32_t> bad;
    std::vector<uint32_t> entries;   // the first entries; the rest free
    uint32_t copy0;                   // the block of copy 0
    std::vector<std::pair<uint32_t, uint32_t>> placed; // logical -> device block
    std::vector<std::string> posted; // lines about the reserved area
};

// GoogleTest finds this overload by argument lookup and prints the case's name in its messages
// instead of the bytes of the struct.
void PrintTo(const MapCase& c, std::ostream* os)
{
    *os << c.name;
}

class FlashFx30Map : public ::testing::TestWithParam<MapCase> {};

// 4096 blocks, R = 96 from block 4000: the cases on DUT2, the other sockets
// without bad blocks.
TEST_P(FlashFx30Map, ReservedBadBlocksThenTheCopiesThenTheReplacements)
{
    const MapCase& c = GetParam();
    SchemeHarness h(FormatPart(4096));
    SchemePtr scheme = h.Make(&BBMgrDatalight_v3::Construct);
    // Taken after Make and before PowerUp, so that the comparison at the end sees the lines of the
    // power-up alone and none from the construction.
    const size_t logged = h.host.EventLog().size();
    ASSERT_FALSE(h.PowerUp(*scheme, BadOn(0x2, c.bad)));
    EXPECT_TRUE(h.Miscompares().empty());
    const BmpPage page{0x80000FA0, 0x8011, 0x8060, MapEntries(c.entries, 504)};
    EXPECT_EQ(ServedPage0(*scheme, h, 4000, 1), BmpPageBytes(page, 0, 2048, 64, false));
    EXPECT_EQ(ServedPage0(*scheme, h, 4001, 1), BmpPageBytes(page, 1, 2048, 64, false));
    // Each socket places the copies by its own bad blocks. Those without any take the top pair,
    // copy 0 on 4094 and copy 1 on 4095; DUT2, at index 1, has copy 0 one block below copy 1
    // wherever its pair lies.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 4000), (std::array<uint32_t, 4>{4094, c.copy0, 4094, 4094}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 4001), (std::array<uint32_t, 4>{4095, c.copy0 + 1, 4095, 4095}));
    for (auto [logical, block] : c.placed)
        EXPECT_EQ(SchemeHarness::Translate(*scheme, logical), (std::array<uint32_t, 4>{logical, block, logical, logical}))
            << "logical " << logical;
    // The whole tail is compared, so a surplus line fails as well. Bad blocks of the main area
    // post nothing; those of the reserved area post their entry index in hexadecimal.
    EXPECT_EQ(std::vector<std::string>(h.host.EventLog().begin() + static_cast<std::ptrdiff_t>(logged),
                                       h.host.EventLog().end()),
              c.posted);
}

// FirstFreePairBelowTwoBadReservedBlocks traced: 4094 and 4092 are bad, so entries 1 and 3 are
// kBad, and 4095 and 4093 are free but have no free neighbour. The first pair is 4091 and 4090,
// entries 4 and 5. The replacements then start at the top again and use the single blocks above
// the pair: 10 goes to 4095, 20 to 4093, and 30 passes over the copies to 4089. In the last case
// index 5F is entry 95, block 4000.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlashFx30Map,
    ::testing::Values(
        MapCase{"NoBadBlocks", {}, {kBmp, kBmp}, 4094, {{0, 0}, {3999, 3999}}, {}},
        MapCase{"LastBlockAndTwoMainBlocks",
                {7, 300, 4095},
                {kBad, kBmp, kBmp, 0x80000007, 0x8000012C},
                4093,
                {{7, 4092}, {300, 4091}, {8, 8}},
                {"RBA area bad blocks - Skt:1 Index:0"}},
        MapCase{"FirstFreePairBelowTwoBadReservedBlocks",
                {10, 20, 30, 4092, 4094},
                {0x8000000A, kBad, 0x80000014, kBad, kBmp, kBmp, 0x8000001E},
                4090,
                {{10, 4095}, {20, 4093}, {30, 4089}},
                {"RBA area bad blocks - Skt:1 Index:1", "RBA area bad blocks - Skt:1 Index:3"}},
        MapCase{"BadBlockJustBelowTheReservedArea",
                {3999, 4000},
                MapEntries({kBmp, kBmp, 0x80000F9F}, 96, {{95, kBad}}),
                4094,
                {{3999, 4093}},
                {"RBA area bad blocks - Skt:1 Index:5F"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only blocks 4095 and 4000 (entries 0 and 95) are free: no pair.
TEST(FlashFx30, TwoFreeReservedBlocksThatAreNoNeighboursHoldNoCopies)
{
    SchemeHarness h(FormatPart(4096));
    SchemePtr scheme = h.Make(&BBMgrDatalight_v3::Construct);
    // 94 bad blocks are exactly R - 2, so the count alone does not fail the socket; the missing
    // pair does.
    std::vector<uint32_t> bad;
    for (uint32_t b = 4001; b <= 4094; ++b)
        bad.push_back(b);
    ASSERT_FALSE(h.PowerUp(*scheme, BadOn(0x1, bad)));
    EXPECT_EQ(h.host.EventLog().back(), "BlockMapGenerate found too many blocks!\n");
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x1, 0, 1}}));
}

TEST(FlashFx30, ReplacementsCountDownFromBelowTheCopiesWhenNotFromTheTop)
{
    SchemeHarness h(FormatPart(4096));
    SchemePtr scheme = h.Make(&BBMgrDatalight_v3::Construct);
    ASSERT_FALSE(h.PowerUp(*scheme, BadOn(0x1, {5, 6})));
    // The buffer starts as zeros, so the free entries expected behind the first four have to be
    // written by BlockMapGenerate itself.
    std::vector<uint32_t> map(504);
    auto& v3 = dynamic_cast<BBMgrDatalight_v3&>(*scheme);
    // Both values of the last argument must give the same map here: the copies hold entries 0 and
    // 1, so no free reserved block lies above them. The result, 4095, is the block of the higher
    // copy.
    EXPECT_EQ(v3.BlockMapGenerate(0, map.data(), false), 4095u);
    EXPECT_EQ(map, MapEntries({kBmp, kBmp, 0x80000005, 0x80000006}, 504));
    EXPECT_EQ(v3.BlockMapGenerate(0, map.data(), true), 4095u);
    EXPECT_EQ(map, MapEntries({kBmp, kBmp, 0x80000005, 0x80000006}, 504));
}

// R - 2 listed bad blocks leave room for the copies; R - 1 fail the socket
// alone, whether they lie in the main area or the reserved area.
TEST(FlashFx30, ASocketWithMoreThanRMinus2BadBlocksFailsAloneAndIsPlacedNowhere)
{
    SchemeHarness h(FormatPart(4096));
    SchemePtr scheme = h.Make(&BBMgrDatalight_v3::Construct);
    // Maps a block to the mask of the sockets on which it is bad. The two runs below step by 3
    // from 10 and from 11, so they share no block and the plain assignments overwrite nothing.
    BadBlocks bad;
    for (uint32_t i = 0; i < 95; ++i)
        bad[10 + 3 * i] = 0x1; // 95 main-area blocks on DUT1
    for (uint32_t i = 0; i < 94; ++i)
        bad[11 + 3 * i] = 0x2; // 94 on DUT2
    bad[4095] = 0x4;
    ASSERT_FALSE(h.PowerUp(*scheme, bad));
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x1, 0, 1}}));
    // The two lines number the sockets differently: DUT1 is mask 0x1, counted from one, and Skt:2
    // is mask 0x4, counted from zero.
    EXPECT_EQ(std::vector<std::string>(h.host.EventLog().end() - 2, h.host.EventLog().end()),
              (std::vector<std::string>{"Reserved block array too small, need:95 blocks on DUT1 \n",
                                        "RBA area bad blocks - Skt:2 Index:0"}));
    // A failed socket translates to 0xFFFFFFFF for every block asked for here, bad or not, while
    // the others keep their own places. On DUT3 copy 0 is at 4093, because its block 4095 is bad.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 10), (std::array<uint32_t, 4>{0xFFFFFFFF, 10, 10, 10}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 4000), (std::array<uint32_t, 4>{0xFFFFFFFF, 4094, 4093, 4094}));
    // DUT2's 94 replacements fill the reserved area below the copies.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 11), (std::array<uint32_t, 4>{0xFFFFFFFF, 4093, 11, 11}));
    // The last of the 94 bad blocks, 11 + 3 * 93 = 290, gets 4093 - 93 = 4000, the lowest block of
    // the reserved area.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 11 + 3 * 93), (std::array<uint32_t, 4>{0xFFFFFFFF, 4000, 290, 290}));
}

TEST(FlashFx30, ReservedAreaWithoutTwoAdjacentFreeBlocksFailsTheSocket)
{
    SchemeHarness h(FormatPart(4096));
    SchemePtr scheme = h.Make(&BBMgrDatalight_v3::Construct);
    BadBlocks bad;
    // Marks 4095, 4093 and so on down to 4001. These 48 blocks are well below the limit of 94, so
    // the failure comes from the free blocks all standing alone.
    for (uint32_t k = 0; k <= 94; k += 2)
        bad[4095 - k] = 0x8;
    ASSERT_FALSE(h.PowerUp(*scheme, bad));
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x8, 0, 1}}));
    EXPECT_EQ(h.host.EventLog().back(), "BlockMapGenerate found too many blocks!\n");
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 4000), (std::array<uint32_t, 4>{4094, 4094, 4094, 0xFFFFFFFF}));
}

TEST(FlashFx30, TheHostsStopEndsThePowerUp)
{
    SchemeHarness h(FormatPart(4096));
    // With this policy the reported miscompare ends the power-up and PowerUp returns true; the
    // tests above fail a socket in the same way and see false.
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    SchemePtr scheme = h.Make(&BBMgrDatalight_v3::Construct);
    BadBlocks bad;
    for (uint32_t i = 0; i < 95; ++i)
        bad[10 + i] = 0x4;
    EXPECT_TRUE(h.PowerUp(*scheme, bad));
}

TEST(FlashFx30, SixteenBitPartHoldsEveryPairExchangedWhateverFlag8Says)
{
    for (int flag8 : {0, 1}) {
        SCOPED_TRACE(flag8);
        // The part is 16 bits wide but its page size is still given in bytes, so the page has 504
        // entries as on an 8-bit part.
        SchemeHarness h(FormatPart(1024, 64, 2048, 64, 16));
        h.host.HostFlagSet(FlashProgAPI::kHostFlagSwapped, flag8);
        SchemePtr scheme = h.Make(&BBMgrDatalight_v3::Construct);
        ASSERT_FALSE(h.PowerUp(*scheme, BadOn(0x1, {9, 1023})));
        const Bytes copy0 = ServedPage0(*scheme, h, 1000, 0);
        EXPECT_EQ(Bytes(copy0.begin(), copy0.begin() + 8), (Bytes{0xC0, 0xDB, 0x77, 0x95, 0x5C, 0x7A, 0x2C, 0xF7}));
        const BmpPage page{0x800003E8, 0x8011, 0x8018, MapEntries({kBad, kBmp, kBmp, 0x80000009}, 504)};
        // The last argument asks for the page with the bytes of each pair exchanged. 1024 blocks
        // reserve 24, and bad block 1023 is entry 0, so the copies move to entries 1 and 2 and
        // block 9 follows in entry 3.
        EXPECT_EQ(copy0, BmpPageBytes(page, 0, 2048, 64, true));
        ASSERT_TRUE(scheme->HasSpecialBBmark());
        const uint16_t* program = scheme->GetSpecialBBmark();
        EXPECT_EQ(std::vector<uint16_t>(program, program + 9), (std::vector<uint16_t>{3, 0, 3, 0, 0, 0, 15, 0, 0}));
    }
    SchemeHarness h(FormatPart(1024));
    SchemePtr scheme = h.Make(&BBMgrDatalight_v3::Construct);
    EXPECT_FALSE(scheme->HasSpecialBBmark());
}

TEST(FlashFx30, OtherPagesOfTheCopiesAreErasedPagesAndTheCopiesGetTheirSpareArea)
{
    // 256 * 24 / 1024 reserves 6 blocks, so the copies are logical blocks 250 and 251 and block
    // 249 is the last one of the image.
    Geometry g = FormatPart(256, 4);
    SchemeHarness h(g);
    SchemePtr scheme = h.Make(&BBMgrDatalight_v3::Construct);
    ASSERT_FALSE(h.PowerUp(*scheme, {}));
    ImagePageInfo info = h.Window();
    for (uint32_t block : {250u, 251u}) {
        // Started as SET with null pointers, so the GANG and the data checked below can only come
        // from PageDataGet.
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
        unsigned char* data[4] = {};
        scheme->PageDataGet(block, 3, mode, data, info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
        for (unsigned d = 0; d < 4; ++d)
            EXPECT_EQ(Bytes(data[d], data[d] + h.PageBytes()), Bytes(h.PageBytes(), 0xFF));
        EXPECT_EQ(scheme->NumWordsProgPerPageGet(block, 0), 2112u);
    }
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
    unsigned char* data[4] = {};
    scheme->PageDataGet(249, 1, mode, data, info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    // Compares addresses: a main-area page is served straight from the image buffer, not from a
    // copy.
    EXPECT_EQ(data[2], h.ImagePage(249, 1));
    // Block 252 would be copy number 2, one past the second copy, and trips the range check.
    const sim::ErrorRecord e = ReportedBy([&] { scheme->PageDataGet(252, 0, mode, data, info); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.text, "assert failed: bmp_copy<2 && bmp_copy>=0");
    EXPECT_EQ(e.file, "BBMgr_Datalight_v3.cpp");
}

TEST(FlashFx30, TheCopiesFollowTheImageLessTheReservedBlocks)
{
    // The reserved area follows the device, not the image: 4096 blocks reserve 96, so an image of
    // 3000 keeps 3000 - 96 = 2904 blocks and the copies come right behind them as 2904 and 2905.
    Geometry g = FormatPart(4096);
    g.imageBlocks = 3000;
    SchemeHarness h(g);
    SchemePtr scheme = h.Make(&BBMgrDatalight_v3::Construct);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 2904u);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 2906u);
    EXPECT_EQ(h.host.BlockSelectedGet(1, 2904), 1);
    EXPECT_EQ(h.host.BlockSelectedGet(1, 2905), 1);
    EXPECT_EQ(h.host.EventLog().back(), "Max user data size = " + std::to_string(2904u * 64 * 2112) + " bytes");
}

TEST(FlashFx30, RefusesLayoutsItCannotServe)
{
    struct Case {
        Geometry g;
        std::string text;
    };
    Geometry tooSmall = FormatPart(4096);
    tooSmall.imageBlocks = 95;
    Geometry beyond = FormatPart(1024);
    beyond.imageBlocks = 1025;
    // The second and third cases sit on the limits of the reserved area: 85 * 24 / 1024 rounds
    // down to 1, too few for two copies, and 5163 * 24 / 1024 is 121, one more than the (512 - 32)
    // / 4 = 120 entries of a small page.
    for (const Case& c : {Case{beyond, "Image blks exceed device blks"},
                          Case{FormatPart(85, 4), "RBA area of 1 blocks cannot hold the two block map copies"},
                          Case{FormatPart(5163, 2, 512, 16), "RBA area of 121 blocks exceeds the 120 entries of the block map"},
                          Case{tooSmall, "Image blks 95 leave no room for the 96 blocks of the RBA area"}}) {
        SCOPED_TRACE(c.text);
        SchemeHarness h(c.g);
        SchemePtr scheme = h.Construct(&BBMgrDatalight_v3::Construct);
        // Initialize is called here, inside ReportedBy, so that the error it raises is caught and
        // can be compared.
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.file, "BBMgr_Datalight_v3.cpp");
    }
    // The largest map that fits.
    SchemeHarness h(FormatPart(5162, 2, 512, 16));
    // 5162 * 24 / 1024 rounds down to 120, which fills the map of a 512-byte page exactly.
    SchemePtr scheme = h.Make(&BBMgrDatalight_v3::Construct);
    EXPECT_FALSE(h.PowerUp(*scheme, {}));
}

TEST(FlashFx30, MapWithoutHostMemoryIsRefused)
{
    SchemeHarness h(FormatPart(1024));
    h.host.BufAllocFailAt(1);
    SchemePtr scheme = h.Construct(&BBMgrDatalight_v3::Construct);
    const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Malloc is not successful.");
}

TEST(FlashFx30, ParityBitsOfBothWidths)
{
    SchemeHarness h(FormatPart(1024));
    SchemePtr scheme = h.Construct(&BBMgrDatalight_v3::Construct);
    auto& bmp = dynamic_cast<FlashFxBmp&>(*scheme);
    struct Case {
        uint32_t value;
        int kind, position;
        uint32_t expected;
    };
    // Kind 1 makes the count of one bits odd, kind 2 makes it even, and kind 0 leaves the value
    // alone. The bit at the given position is not counted and may be cleared: 0xFFFFFFFF with
    // position 0 has 31 other one bits, already odd, so bit 0 becomes 0.
    for (const Case& c : {Case{4000, 1, 31, 0x80000FA0}, Case{0x800003E8, 1, 31, 0x800003E8},
                          Case{17, 1, 15, 0x8011}, Case{0x4000, 1, 15, 0x4000}, Case{3839, 1, 31, 0x00000EFF},
                          Case{4000, 0, 31, 0x00000FA0}, Case{0x4000, 2, 15, 0xC000}, Case{0xFFFFFFFF, 1, 0, 0xFFFFFFFE}}) {
        uint32_t v = c.value;
        bmp.InsertParityBit(v, c.kind, c.position);
        EXPECT_EQ(v, c.expected) << c.value << " kind " << c.kind;
    }
    for (const Case& c : {Case{96, 1, 15, 0x8060}, Case{24, 1, 15, 0x8018}, Case{92, 1, 15, 0x805C},
                          Case{0x8000, 1, 15, 0x8000}, Case{0x8001, 0, 15, 0x8001}, Case{0x0003, 0, 15, 0x0003}}) {
        // The 16-bit variable selects the 16-bit overload, which the loop above does not reach.
        auto v = static_cast<uint16_t>(c.value);
        bmp.InsertParityBit(v, c.kind, c.position);
        EXPECT_EQ(v, c.expected) << c.value;
    }
    for (int position : {-1, 32}) {
        uint32_t v = 0;
        EXPECT_EQ(ReportedBy([&] { bmp.InsertParityBit(v, 1, position); }).text, "parity bit location invalid");
    }
    uint16_t v16 = 0;
    // Position 16 lies inside a 32-bit word but outside this one, so each width checks its own
    // range.
    const sim::ErrorRecord e = ReportedBy([&] { bmp.InsertParityBit(v16, 1, 16); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "parity bit location invalid");
}

TEST(FlashFx30, DestructorGivesBackItsBuffers)
{
    SchemeHarness h(FormatPart(1024, 64, 2048, 64, 16));
    SchemePtr scheme = h.Make(&BBMgrDatalight_v3::Construct);
    ASSERT_FALSE(h.PowerUp(*scheme, {}));
    // Cleared just before the reset, so the text holds the destructor lines alone, the derived
    // class before its base.
    sim::DebugOutput::Clear();
    scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgrDatalight_v3: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
    EXPECT_EQ(h.host.BadFrees(), 0u);
}

} // namespace
