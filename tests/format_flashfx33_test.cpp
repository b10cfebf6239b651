// Datalight FlashFX Pro 3.3 and its BCM5892 variant: the header blocks, the
// replacements from the top, the "dBBM5.00" header with its CRC-32, and the
// tag and software Hamming codes of the header pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bbm/format/BBMgr_Datalight_v33.h"
#include "bbm/format/BBMgr_Datalight_v33_BCM5892.h"
#include "include/ProgAPI.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/BlockWindow.h"
#include "tests/support/FlashFxCodes.h"
#include "tests/support/FormatHarness.h"
#include "tests/support/SchemeHarness.h"

namespace {

// What Translate gives for a socket that failed its power-up.
constexpr uint32_t kNone = 0xFFFFFFFF;

constexpr uint32_t kPages = 64;

// Page sizes are given in bytes and converted to words of the part's width: 2048 bytes are 2048
// words at 8 bits and 1024 at 16. The image fills the whole device unless a test changes
// imageBlocks.
Geometry Part(uint32_t mainBytes = 2048, uint32_t spareBytes = 64, uint8_t width = 8, uint32_t blocks = 1024)
{
    Geometry g;
    g.devBlocks = blocks;
    g.imageBlocks = blocks;
    g.pagesPerBlock = kPages;
    g.pageWords = mainBytes * 8 / width;
    g.spareWords = spareBytes * 8 / width;
    g.width = width;
    return g;
}

BlockWindow Window(const SchemeHarness& h, uint32_t block)
{
    return BlockWindow(block, kPages, h.PageBytes());
}

// One page as a socket is given it, together with the mode PageDataGet chose.
struct Served {
    BadBlockMgr::DATA_MODE_E mode;
    Bytes page;
};

// Asks for a page of the window's first block and returns socket d's bytes. The mode starts as
// GANG, so a SET seen by a test was written by PageDataGet. The bytes are copied out, so a later
// call cannot change a result already taken.
Served PageOf(BadBlockMgr& scheme, BlockWindow& w, uint32_t page, unsigned d)
{
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    unsigned char* data[4] = {};
    scheme.PageDataGet(w.info.firstBlock, page, mode, data, w.info);
    return {mode, Bytes(data[d], data[d] + w.pageBytes)};
}

// The header of a part of 1024 blocks of 64 pages of 2048 bytes.
Bytes Header(uint32_t reserved, uint32_t next, const std::map<uint32_t, uint32_t>& entries, uint32_t serial = 0)
{
    return DbbmHeader({1024, kPages, 2048, reserved}, next, entries, serial);
}

// The first page of the header block: the header over the image page's
// main area.
Bytes HeaderPage(const BlockWindow& w, const Bytes& header)
{
    Bytes page = w.Page(0);
    // The whole main area is erased before the header goes in, so no image bytes remain behind the
    // header; the spare area keeps those of the image. The fixed 2048 ties this helper to parts
    // with that page size.
    std::fill(page.begin(), page.begin() + 2048, 0xFF);
    std::copy(header.begin(), header.end(), page.begin());
    return page;
}

TEST(FlashFx33, HeaderOfAPartWithoutBadBlocksIsTheKnownBytes)
{
    SchemeHarness h(Part());
    sim::DebugOutput::Clear();
    SchemePtr scheme = h.Make(&BBMgrDatalight_v33::Construct);
    // 24 bad blocks are allowed (0x18), and the two header blocks bring the reserved area to 26
    // (0x1A).
    EXPECT_NE(sim::DebugOutput::Text().find("m_blk_bad_max = 0x18 m_ReservedAreaBlocks = 0x1A\nSerial Number = 0x0\n"),
              std::string::npos);
    EXPECT_EQ(h.host.EventLog(),
              (std::vector<std::string>{"Please note the blocks from #1000 to #1023 of data file will be truncated as "
                                        "this is bad block reserved area!\n",
                                        "Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n"}));
    // The image loses blocks 1000 to 1023 except 1022, which stays selected because the header is
    // served in its place. Block 999 is the last one that carries image data.
    for (uint32_t block : {1000u, 1021u, 1023u})
        EXPECT_EQ(h.host.BlockSelectedGet(1, block), 0) << block;
    for (uint32_t block : {999u, 1022u})
        EXPECT_EQ(h.host.BlockSelectedGet(1, block), 1) << block;
    // The block counts stay at the full device size; the reserved blocks are left out by their
    // selection instead.
    EXPECT_EQ(scheme->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 1024u);

    ASSERT_FALSE(h.PowerUp(*scheme, {}));
    BlockWindow w = Window(h, 1022);
    const Served first = PageOf(*scheme, w, 0, 0);
    EXPECT_EQ(first.mode, BadBlockMgr::DATA_MODE_SET);
    EXPECT_EQ(Bytes(first.page.begin(), first.page.begin() + 52),
              (Bytes{0x64, 0x42, 0x42, 0x4D, 0x35, 0x2E, 0x30, 0x30, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00,
                     0x00, 0x40, 0x00, 0x0B, 0x00, 0x1A, 0x00, 0x00, 0x00, 0xE6, 0x03, 0x00, 0x00, 0x1A, 0x00,
                     0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
                     0x64, 0xC6, 0xEE, 0xFF, 0x03, 0x00, 0x10}));
    // Entry i stands for device block 1024 - i. The header blocks are entered as their number with
    // 0x10000000 added, so entries 1 and 2 name blocks 1023 and 1022.
    EXPECT_EQ(first.page, HeaderPage(w, Header(24, 1023, {{1, 0x100003FF}, {2, 0x100003FE}})));
    // The header ends within page 0, so page 1 comes unchanged from the image.
    const Served second = PageOf(*scheme, w, 1, 0);
    EXPECT_EQ(second.mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(second.page, w.Page(1));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1022), (std::array<uint32_t, 4>{1022, 1022, 1022, 1022}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 5), (std::array<uint32_t, 4>{5, 5, 5, 5}));
}

// One bad-block list for DUT2 with the header block, the next header block, the header's entries
// by index, and the places of some logical blocks.
struct HeaderCase {
    const char* name;
    std::vector<uint32_t> bad;
    uint32_t header, next;
    std::map<uint32_t, uint32_t> entries;
    std::vector<std::pair<uint32_t, uint32_t>> placed;
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class FlashFx33Header : public ::testing::TestWithParam<HeaderCase> {};

// 1024 blocks: maxbad 24, the reserved area from block 1000; the case on DUT2.
TEST_P(FlashFx33Header, HeaderBlocksAndReplacementsFromTheTop)
{
    const HeaderCase& c = GetParam();
    SchemeHarness h(Part());
    SchemePtr scheme = h.Make(&BBMgrDatalight_v33::Construct);
    ASSERT_FALSE(h.PowerUp(*scheme, BadOn(0x2, c.bad)));
    EXPECT_TRUE(h.Miscompares().empty());
    BlockWindow w = Window(h, 1022);
    EXPECT_EQ(PageOf(*scheme, w, 0, 1).page, HeaderPage(w, Header(24, c.next, c.entries)));
    // The header is asked for as logical block 1022 on all sockets, but each one places it by its
    // own bad blocks: DUT2, at index 1, uses the case's header block and the others keep 1022.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1022), (std::array<uint32_t, 4>{1022, c.header, 1022, 1022}));
    for (auto [logical, block] : c.placed)
        EXPECT_EQ(SchemeHarness::Translate(*scheme, logical), (std::array<uint32_t, 4>{logical, block, logical, logical}));
}

// ReplacementsPassOverBadReservedBlocks traced: 1023 and 1022 take the header, entries 1 and 2.
// Blocks 1021 and 1020 are bad and are entered under themselves, without the added 0x10000000, in
// entries 3 and 4. Block 7 therefore gets the next one down, 1024 - 5 = 1019, and stands in entry
// 5. In LastBlockBad the header pair moves down instead, to 1022 and 1021.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlashFx33Header,
    ::testing::Values(
        HeaderCase{"LastBlockBad", {1023}, 1021, 1022, {{1, 0x3FF}, {2, 0x100003FE}, {3, 0x100003FD}}, {}},
        HeaderCase{"TwoMainBlocks",
                   {5, 9},
                   1022,
                   1023,
                   {{1, 0x100003FF}, {2, 0x100003FE}, {3, 5}, {4, 9}},
                   {{5, 1021}, {9, 1020}, {6, 6}}},
        HeaderCase{"ReplacementsPassOverBadReservedBlocks",
                   {7, 1020, 1021},
                   1022,
                   1023,
                   {{1, 0x100003FF}, {2, 0x100003FE}, {3, 1021}, {4, 1020}, {5, 7}},
                   {{7, 1019}}},
        // Block 1000 is the reserved area's first block and is replaced like
        // a main-area block; block 1001 keeps itself.
        HeaderCase{"BlocksAtTheReservedAreaStart",
                   {1000, 1001},
                   1022,
                   1023,
                   {{1, 0x100003FF}, {2, 0x100003FE}, {3, 1000}, {23, 1001}},
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

// 23 main-area bad blocks would need block 999, which the image fills; the
// socket fails alone. 22 end at block 1000.
TEST(FlashFx33, ReplacementsNeverReachTheBlocksTheImageFills)
{
    SchemeHarness h(Part());
    SchemePtr scheme = h.Make(&BBMgrDatalight_v33::Construct);
    BadBlocks bad;
    // Bad block 10 + i is replaced by 1021 - i, so i = 21 (block 31) ends at 1000 and i = 22
    // (block 32) would need 999.
    for (uint32_t i = 0; i < 23; ++i)
        bad[10 + i] = 0x1;
    for (uint32_t i = 0; i < 22; ++i)
        bad[10 + i] |= 0x4;
    ASSERT_FALSE(h.PowerUp(*scheme, bad));
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x1, 0, 1}}));
    EXPECT_EQ(h.host.EventLog().back(), "FAILED to found a replacement of block 32 at dut0");
    // DUT1 failed at block 32 and then has no place even for block 10, although a replacement was
    // still free for that one. DUT3, with one bad block fewer, is served in full.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 10), (std::array<uint32_t, 4>{kNone, 10, 1021, 10}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 31), (std::array<uint32_t, 4>{kNone, 31, 1000, 31}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1022), (std::array<uint32_t, 4>{kNone, 1022, 1022, 1022}));
}

TEST(FlashFx33, HeaderBlocksThatTheReservedAreaCannotHoldFailTheSocket)
{
    SchemeHarness h(Part());
    SchemePtr scheme = h.Make(&BBMgrDatalight_v33::Construct);
    // DUT3 has block 1000 alone left, which is not taken as a header block, so it already fails to
    // find the next header block. DUT4 has 1023 alone left; that serves as its next header block
    // and none remains for the header itself.
    BadBlocks bad;
    for (uint32_t b = 1001; b <= 1023; ++b)
        bad[b] = 0x4;
    for (uint32_t b = 1000; b <= 1022; ++b)
        bad[b] |= 0x8;
    ASSERT_FALSE(h.PowerUp(*scheme, bad));
    EXPECT_EQ(h.Miscompares(),
              (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x4, 0, 1}, {AlgorithmTypes::READ, 0x8, 0, 1}}));
    EXPECT_EQ(std::vector<std::string>(h.host.EventLog().end() - 2, h.host.EventLog().end()),
              (std::vector<std::string>{"FAILED to found m_HeaderPhyBlockNext at dut2",
                                        "FAILED to found m_HeaderPhyBlock at dut3"}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1022), (std::array<uint32_t, 4>{1022, 1022, kNone, kNone}));
}

TEST(FlashFx33, TheHostsStopEndsThePowerUpAtTheFirstFailedSocket)
{
    SchemeHarness h(Part());
    // Both sockets below would fail, but the host's stop at the first one ends the power-up, which
    // leaves a single miscompare.
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    SchemePtr scheme = h.Make(&BBMgrDatalight_v33::Construct);
    BadBlocks bad;
    for (uint32_t b = 1001; b <= 1023; ++b)
        bad[b] = 0x3;
    EXPECT_TRUE(h.PowerUp(*scheme, bad));
    EXPECT_EQ(h.Miscompares().size(), 1u);
}

TEST(FlashFx33, MaxAllowedBelowTheDeviceSizeSetsTheReservedArea)
{
    // Each pair is a feature value and the header size it leads to. 2000 is not below the 1024
    // blocks of the device, so the default of 24 stays; 50 is used as it is.
    for (auto [allowed, bytes] : {std::pair{2000u, 152u}, std::pair{50u, 256u}}) {
        SchemeHarness h(Part());
        h.host.FeatureSet("BB: max allowed", allowed);
        h.host.FeatureSet("Serial Number", 0x12345678);
        SchemePtr scheme = h.Make(&BBMgrDatalight_v33::Construct);
        ASSERT_FALSE(h.PowerUp(*scheme, {}));
        // Derives the allowed bad blocks from the header size: 48 bytes, then 4 for each entry,
        // two of which belong to the header blocks. 152 bytes give 104 / 4 - 2 = 24, and 256 bytes
        // give 208 / 4 - 2 = 50.
        const uint32_t reserved = (bytes - 48) / 4 - 2;
        BlockWindow w = Window(h, 1022);
        EXPECT_EQ(PageOf(*scheme, w, 0, 3).page,
                  HeaderPage(w, Header(reserved, 1023, {{1, 0x100003FF}, {2, 0x100003FE}}, 0x12345678)))
            << allowed;
        // With 50 reserved blocks, 974 is the first one left out and 973 the last one kept.
        EXPECT_EQ(h.host.BlockSelectedGet(1, 1024 - reserved), 0);
        EXPECT_EQ(h.host.BlockSelectedGet(1, 1023 - reserved), 1);
    }
}

TEST(FlashFx33, ShorterImageCarriesTheHeaderInItsBlockImageMinus2)
{
    Geometry g = Part();
    g.imageBlocks = 1000;
    SchemeHarness h(g);
    SchemePtr scheme = h.Make(&BBMgrDatalight_v33::Construct);
    EXPECT_EQ(h.host.EventLog().front(),
              "WARNNING!!!!Only #1000 blocks had been supported by the algo while this chips has #1024 blocks, Please "
              "note the block#998th within your data file have to be empty, otherwise this BBM CANNOT work properly!\n");
    ASSERT_FALSE(h.PowerUp(*scheme, {}));
    // The header keeps its place on the device, block 1022, but is carried by the second-last
    // block of the image, 1000 - 2 = 998. What the data file holds in that block's main area is
    // replaced by the header, which is why the warning wants it empty.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 998), (std::array<uint32_t, 4>{1022, 1022, 1022, 1022}));
    BlockWindow w = Window(h, 998);
    EXPECT_EQ(PageOf(*scheme, w, 0, 0).page, HeaderPage(w, Header(24, 1023, {{1, 0x100003FF}, {2, 0x100003FE}})));
    EXPECT_EQ(h.host.BlockSelectedGet(1, 998), 1);
}

// A part allowing at most one bad block keeps its header blocks at its last
// two blocks: image blocks there are left out, so that none shares a block
// with the header.
TEST(FlashFx33, ImageBlocksOnTheHeaderBlocksOfASmallReservedAreaAreLeftOut)
{
    // With 64 blocks and an image of 63, logical block 61 carries the header to device block 62.
    // Logical block 62 would land on that same block, so it has to be deselected. With an image of
    // 64, logical 62 is the carrier itself and 63 is left out.
    for (auto [blocks, image] : {std::pair{64u, 63u}, std::pair{64u, 64u}, std::pair{80u, 79u}}) {
        SCOPED_TRACE(image);
        Geometry g = Part(2048, 64, 8, blocks);
        g.imageBlocks = image;
        SchemeHarness h(g);
        SchemePtr scheme = h.Make(&BBMgrDatalight_v33::Construct);
        const std::vector<std::string>& log = h.host.EventLog();
        const std::string truncated = "Please note the blocks from #" + std::to_string(blocks - 2) + " to #" +
                                      std::to_string(blocks - 1) +
                                      " of data file will be truncated as this is bad block reserved area!\n";
        EXPECT_NE(std::find(log.begin(), log.end(), truncated), log.end());
        ASSERT_FALSE(h.PowerUp(*scheme, {}));
        EXPECT_EQ(SchemeHarness::Translate(*scheme, image - 2)[0], blocks - 2);
        // Walks the image blocks that lie on the last two device blocks: the carrier of the header
        // alone may stay selected.
        for (uint32_t logical = blocks - 2; logical < image; ++logical)
            EXPECT_EQ(h.host.BlockSelectedGet(1, logical), logical == image - 2 ? 1 : 0) << logical;
        EXPECT_EQ(h.host.BlockSelectedGet(1, image - 2), 1);
        EXPECT_EQ(h.host.BlockSelectedGet(1, blocks - 3), 1);
    }
}

TEST(FlashFx33, SixteenBitPartTakesTheCrcOverThePlainHeader)
{
    for (int flag8 : {0, 1}) {
        SchemeHarness h(Part(2048, 64, 16));
        h.host.HostFlagSet(FlashProgAPI::kHostFlagSwapped, flag8);
        SchemePtr scheme = h.Make(&BBMgrDatalight_v33::Construct);
        ASSERT_FALSE(h.PowerUp(*scheme, BadOn(0x1, {1023})));
        // The order matters: the header is built complete with its CRC in plain byte order, and
        // the pairs are exchanged afterwards. A CRC taken over the exchanged bytes would not
        // match. Host flag 8 must make no difference.
        Bytes header = PairsExchanged(Header(24, 1022, {{1, 0x3FF}, {2, 0x100003FE}, {3, 0x100003FD}}));
        BlockWindow w = Window(h, 1022);
        EXPECT_EQ(PageOf(*scheme, w, 0, 0).page, HeaderPage(w, header)) << flag8;
    }
}

// Image blocks past the part would have no place on it.
TEST(FlashFx33, RefusesAnImageLargerThanThePart)
{
    // The BCM5892 variant has to refuse with the same code and text as its base.
    for (auto construct : {&BBMgrDatalight_v33::Construct, &BBMgrDatalight_v33_BCM5892::Construct}) {
        Geometry g = Part();
        g.imageBlocks = 1025;
        SchemeHarness h(g);
        SchemePtr scheme = h.Construct(construct);
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, "Image blks exceed device blks");
    }
}

TEST(FlashFx33, DestructorGivesBackItsBuffers)
{
    SchemeHarness h(Part());
    SchemePtr scheme = h.Make(&BBMgrDatalight_v33::Construct);
    // Drops what the construction wrote, so that the text compared is that of the destructors
    // alone.
    sim::DebugOutput::Clear();
    scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgrDatalight_v33: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
}

// ---------------------------------------------------------------------------
// The software Hamming code

uint32_t SwEcc(const Bytes& d)
{
    return BBMgrDatalight_v33_BCM5892::NANDCalcSwEcc(d.data(), static_cast<uint32_t>(d.size()));
}

// The form in which a code goes into the spare area: inverted, low byte first, 24 bits. A code of
// zero is therefore stored as three 0xFF bytes, the same as erased flash.
Code3 Stored(uint32_t v)
{
    return {static_cast<uint8_t>(~v), static_cast<uint8_t>(~v >> 8), static_cast<uint8_t>(~v >> 16)};
}

TEST(SwEcc, VectorsReferenceAndTheSyndromeOfAFlippedBit)
{
    Bytes d(512, 0);
    // Both constant sectors have a code of zero, since each parity covers an even number of equal
    // bits.
    EXPECT_EQ(Stored(SwEcc(d)), (Code3{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Stored(SwEcc(Bytes(512, 0xFF))), (Code3{0xFF, 0xFF, 0xFF}));
    // A single set bit gives its own position: bit 0 of byte 0 leaves the low 12 bits of the code
    // at 0 and sets the high 12, and bit 7 of byte 511, the last position, does the opposite.
    d[0] = 0x01;
    EXPECT_EQ(Stored(SwEcc(d)), (Code3{0xFF, 0x0F, 0x00}));
    d[0] = 0;
    d[511] = 0x80;
    EXPECT_EQ(Stored(SwEcc(d)), (Code3{0x00, 0xF0, 0xFF}));
    for (uint32_t seed : {7u, 1999u}) {
        const Bytes r = LcgBytes(seed, 512);
        EXPECT_EQ(SwEcc(r), SwEccReference(r.data(), 512));
        for (unsigned i : {0u, 77u, 300u, 511u})
            for (unsigned j : {0u, 3u, 7u}) {
                Bytes f = r;
                f[i] ^= static_cast<uint8_t>(1u << j);
                // The code is linear, so the difference of two codes depends on the flipped bit
                // alone. Its low 12 bits are the position, 8 * byte + bit, and its high 12 bits
                // their complement. Byte 77, bit 3 is position 619 = 0x26B, so the syndrome is
                // 0xD9426B: the low three bits give 3 and the next nine give 77.
                const uint32_t syndrome = SwEcc(r) ^ SwEcc(f);
                EXPECT_EQ(syndrome & 0x7, j);
                EXPECT_EQ(syndrome >> 3 & 0x1FF, i);
                EXPECT_EQ((syndrome ^ syndrome >> 12) & 0xFFF, 0xFFFu) << "every pair has one parity changed";
            }
    }
    // A short input of eight bytes must work too. These are the five tag bytes that the small-page
    // test below finds in the spare area, followed by three of 0xFF.
    EXPECT_EQ(SwEcc(Bytes{0x42, 0x64, 0xD9, 0x12, 0x0F, 0xFF, 0xFF, 0xFF}),
              SwEccReference(Bytes{0x42, 0x64, 0xD9, 0x12, 0x0F, 0xFF, 0xFF, 0xFF}.data(), 8));
}

TEST(Crc32, CheckValue)
{
    // The well-known check value of CRC-32 over the digits 1 to 9. No scheme takes part: this pins
    // down the reference routine itself.
    const Bytes digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc32Reference(digits.data(), digits.size()), 0xCBF43926u);
}

// ---------------------------------------------------------------------------
// FlashFX Pro 3.3 with BCM5892

TEST(FlashFx33Bcm, SmallPageHeaderGetsTheTagTheSectorCodeAndTheTagsCode)
{
    SchemeHarness h(Part(512, 16));
    SchemePtr scheme = h.Make(&BBMgrDatalight_v33_BCM5892::Construct);
    EXPECT_EQ(h.host.EventLog().back(), "ECC result store from #8 byte of spare area, 0 based.\n");
    ASSERT_FALSE(h.PowerUp(*scheme, {}));
    BlockWindow w = Window(h, 1022);
    // The tag fills spare bytes 0 to 4. Setting the image's next three bytes to 0xFF makes the
    // first eight equal to the vector used in the SwEcc test, so the two bytes expected at 11 and
    // 12 can be given as constants.
    for (uint32_t i = 5; i < 8; ++i)
        w.bytes[512 + i] = 0xFF;
    // 152 header bytes: page 0 only.
    const Served first = PageOf(*scheme, w, 0, 2);
    ASSERT_EQ(first.mode, BadBlockMgr::DATA_MODE_SET);
    EXPECT_EQ(PageOf(*scheme, w, 1, 2).page, w.Page(1));
    EXPECT_EQ(Bytes(first.page.begin() + 512, first.page.begin() + 517), (Bytes{0x42, 0x64, 0xD9, 0x12, 0x0F}));
    EXPECT_EQ(first.page[512 + 11], 0xE2);
    EXPECT_EQ(first.page[512 + 12], 0xE2);
    EXPECT_EQ(Bytes(first.page.begin() + 512, first.page.end()), BcmSpare(first.page, w.Page(0), 512, 8));
    // Serving the page must not feed on its own result: a second request has to give the same
    // bytes as the first.
    EXPECT_EQ(PageOf(*scheme, w, 0, 2).page, first.page) << "asked for again";
}

TEST(FlashFx33Bcm, LargePageTagFollowsTheImagesFirstSpareByte)
{
    // The last byte of the tag's code ends the spare area at 50.
    for (auto [from, used] : {std::pair{0u, 0u}, std::pair{20u, 20u}, std::pair{50u, 50u}, std::pair{51u, 32u}}) {
        SchemeHarness h(Part(2048, 64));
        h.host.FeatureSet("ECC store from", from);
        SchemePtr scheme = h.Make(&BBMgrDatalight_v33_BCM5892::Construct);
        const auto& log = h.host.EventLog();
        EXPECT_EQ(log.back(), "ECC result store from #" + std::to_string(used) + " byte of spare area, 0 based.\n");
        // The warning comes just before the line that reports the offset actually used.
        if (from == 51) {
            EXPECT_EQ(log[log.size() - 2], "WARNNING! The value 51 of [ECC store from] is invalid, max #50 allowed\n");
        }
        ASSERT_FALSE(h.PowerUp(*scheme, {}));
        BlockWindow w = Window(h, 1022);
        const Served first = PageOf(*scheme, w, 0, 0);
        // With offset 0 the codes start on the first spare byte itself, so the image's byte cannot
        // survive there and is not compared.
        if (used > 0) {
            EXPECT_EQ(first.page[2048], w.bytes[2048]);
        }
        EXPECT_EQ(Bytes(first.page.begin() + 2048, first.page.end()), BcmSpare(first.page, w.Page(0), 2048, used))
            << from;
    }
}

TEST(FlashFx33Bcm, SixteenBitHeaderPagesGetTheirCodesInPlainOrder)
{
    SchemeHarness h(Part(2048, 64, 16));
    SchemePtr scheme = h.Make(&BBMgrDatalight_v33_BCM5892::Construct);
    ASSERT_FALSE(h.PowerUp(*scheme, {}));
    BlockWindow w = Window(h, 1022);
    const Served first = PageOf(*scheme, w, 0, 1);
    // Exchanging the pairs back gives the page in plain order. The codes must fit that order, so
    // the image page is exchanged as well before the expected spare area is worked out.
    const Bytes plain = PairsExchanged(first.page);
    EXPECT_EQ(Bytes(plain.begin() + 2048, plain.end()), BcmSpare(plain, PairsExchanged(w.Page(0)), 2048, 32));
    const Bytes header = Header(24, 1023, {{1, 0x100003FF}, {2, 0x100003FE}});
    // Compares the header's own length; the page goes on behind it.
    EXPECT_TRUE(std::equal(header.begin(), header.end(), plain.begin()));
}

TEST(FlashFx33Bcm, RefusesPagesItHasNoLayoutFor)
{
    // One page is too large in its main area. The other has a supported main area but only 32
    // spare bytes, so both sizes count in the choice of a layout.
    for (const Geometry& g : {Part(4096, 128), Part(2048, 32)}) {
        SchemeHarness h(g);
        SchemePtr scheme = h.Construct(&BBMgrDatalight_v33_BCM5892::Construct);
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, "Page size note supported yet!\n");
        // The error names the variant's own source file, so the refusal comes from it and not from
        // the base class.
        EXPECT_EQ(e.file, "BBMgr_Datalight_v33_BCM5892.cpp");
    }
}

TEST(FlashFx33Bcm, WritesItsLinesAroundThoseOfItsBase)
{
    SchemeHarness h(Part());
    sim::DebugOutput::Clear();
    SchemePtr scheme = h.Make(&BBMgrDatalight_v33_BCM5892::Construct);
    // Position 0 means that the variant's line comes before anything its base writes during
    // construction.
    EXPECT_EQ(sim::DebugOutput::Text().find("BBMgrDatalight_v33_BCM5892 construct\n"), 0u);
    sim::DebugOutput::Clear();
    scheme.reset();
    // Destructors run from the most derived class down to the base, and the lines must come in
    // that order.
    EXPECT_EQ(sim::DebugOutput::Text(),
              "BBMgrDatalight_v33_BCM5892 Destruct()\nBBMgrDatalight_v33: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
}

} // namespace
