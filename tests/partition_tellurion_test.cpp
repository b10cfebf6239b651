// The Tellurion2 layouts (IDs 51 and 65) at unit level, on parts of 4096
// blocks of 2 pages of 512 + 16 bytes: the management ECC, every logical
// block's place on sockets with different bad blocks, the management pages
// and the fixed-up address tables each socket is served, against the
// layout worked out from its description in tests/support/Tellurion2Model.h;
// the regions that overflow, the refused settings, a 16-bit part.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bbm/partition/BBMgr_Tellurion2.h"
#include "bbm/partition/BBMgr_Tellurion2_1_27.h"
#include "include/ProgAPI.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/LcgBytes.h"
#include "tests/support/SchemeHarness.h"
#include "tests/support/Tellurion2Model.h"

namespace {

using namespace tellurion;
using Construct = BadBlockMgr* (*)(BadBlockMgr::BB_SCHEME_PARAMS*);

uint32_t Code(const Bytes& d)
{
    return Tellurion2Layout::tools_calculate_ecc(d.data(), static_cast<uint32_t>(d.size()));
}

TEST(ManagementEcc, WorkedExamplesAndTheParitiesBitByBit)
{
    EXPECT_EQ(Code({0x00, 0x00, 0x00, 0x01}), 0x15000Au);
    EXPECT_EQ(Code({'a', 'b', 'c'}), 0x0F0003u);
    EXPECT_EQ(Code(Bytes(128, 0xFF)), 0u);
    // tools/ecc_vectors.py
    EXPECT_EQ(Code(LcgBytes(5, 128)), 0x30030Cu);
    EXPECT_EQ(Code({0xDE, 0xAD, 0xBE, 0xEF}), 0x30000Cu);
    for (uint32_t seed : {1u, 99u, 2024u}) {
        for (size_t n : {size_t{4}, size_t{128}}) {
            const Bytes d = LcgBytes(seed, n);
            EXPECT_EQ(Code(d), Ecc(d.data(), n)) << n << " bytes, seed " << seed;
        }
    }
}

TEST(ManagementEcc, OneFlippedBitFlipsOneBitOfEveryParityPair)
{
    const Bytes d = LcgBytes(7, 128);
    const uint32_t code = Code(d);
    for (unsigned position = 0; position < 128 * 8; position += 37) {
        Bytes flipped = d;
        flipped[position / 8] ^= static_cast<uint8_t>(1u << (position % 8));
        const uint32_t diff = code ^ Code(flipped);
        EXPECT_EQ(__builtin_popcount(diff), 10) << "bit " << position;
        for (unsigned byte = 0; byte < 3; ++byte)
            for (unsigned pair = 0; pair < 4; ++pair) {
                const unsigned bits = diff >> (8 * byte + 2 * pair) & 3;
                const bool used = byte == 0 || pair < 3;
                EXPECT_EQ(bits == 1 || bits == 2, used) << "bit " << position << " byte " << byte << " pair " << pair;
            }
    }
}

// ---- The layouts

struct LayoutCase {
    const char* name;
    Construct construct;
    uint32_t languages; // 0: the fixed-region layout
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

const LayoutCase kLayouts[] = {
    {"Tellurion2", &BBMgr_Tellurion2::Construct, 0},
    {"Languages4", &BBMgr_Tellurion2_1::Construct, 4},
    {"Languages5", &BBMgr_Tellurion2_1::Construct, 5},
};

constexpr uint32_t kBlocks = 4096;
constexpr uint32_t kPageBytes = 528;
constexpr uint32_t kBlockMain = 1024;

Geometry Part(uint32_t blocks = kBlocks, uint8_t width = 8)
{
    Geometry g;
    g.devBlocks = blocks;
    g.imageBlocks = blocks;
    g.pagesPerBlock = 2;
    g.pageWords = 512 * 8 / width;
    g.spareWords = 16 * 8 / width;
    g.maxBad = 40;
    g.width = width;
    return g;
}

class Layouts : public ::testing::TestWithParam<LayoutCase> {
protected:
    explicit Layouts(uint8_t width = 8) : h(Part(kBlocks, width))
    {
        for (unsigned dut = 1; dut <= 4; ++dut)
            h.programmer.DutEnable(dut, true);
        info = h.Window();
    }
    SchemePtr Make()
    {
        h.host.ImageSet(h.image);
        if (GetParam().languages != 0)
            h.host.FeatureSet("Tellurion2 - language cnt", GetParam().languages);
        return h.Make(GetParam().construct);
    }
    Socket Model(const std::set<uint32_t>& bad) const { return Socket(kBlocks, GetParam().languages, bad); }
    // The first block of group 0.
    uint32_t GroupStart() const { return Model({}).S[0]; }
    Bytes Served(BadBlockMgr& scheme, uint32_t block, uint32_t page, unsigned dut, bool& set)
    {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        unsigned char* data[4] = {};
        scheme.PageDataGet(block, page, mode, data, info);
        set = mode == BadBlockMgr::DATA_MODE_SET;
        return Bytes(data[dut], data[dut] + kPageBytes);
    }
    // Deselects the last `tail` blocks of every region that skips up to a
    // limit, as an image whose regions end in erased blocks would.
    void DeselectTails(uint32_t tail)
    {
        const Socket m = Model({});
        std::vector<uint32_t> lasts = {64, 448};
        if (m.N == 0)
            lasts.insert(lasts.end(), {512, kBlocks - 1525, kBlocks - 1});
        else
            lasts.insert(lasts.end(), {384, m.S[0] - 1});
        for (uint32_t s : m.S)
            lasts.insert(lasts.end(), {s + 67, s + 397});
        for (uint32_t last : lasts)
            for (uint32_t b = last + 1 - tail; b <= last; ++b)
                h.host.BlockFlagSet(1, b, 0);
    }

    SchemeHarness h;
    ImagePageInfo info{};
};

TEST_P(Layouts, EveryBlockLandsWhereTheLayoutPutsItOnEachSocket)
{
    const uint32_t s = GroupStart();
    const std::vector<std::set<uint32_t>> bad = {{}, {66, s + 1, 600}, {65, 200, s + 70, kBlocks - 400}, {3, 80, 130}};
    DeselectTails(4);
    SchemePtr scheme = Make();
    BadBlocks table;
    for (unsigned d = 0; d < 4; ++d)
        for (uint32_t b : bad[d])
            table[b] |= static_cast<uint8_t>(1u << d);
    EXPECT_FALSE(h.PowerUp(*scheme, table));
    EXPECT_TRUE(h.Miscompares().empty());
    for (unsigned d = 0; d < 4; ++d) {
        const Socket m = Model(bad[d]);
        for (uint32_t logical = 0; logical < kBlocks; ++logical)
            ASSERT_EQ(SchemeHarness::Translate(*scheme, logical)[d], m.Place(logical))
                << "DUT" << d + 1 << " logical " << logical;
        bool set = false;
        for (uint32_t block : {0u, 65u})
            EXPECT_EQ(Served(*scheme, block, 0, d, set), m.Management(kPageBytes, kBlockMain))
                << "DUT" << d + 1 << " block " << block;
        EXPECT_TRUE(set);
    }
}

TEST_P(Layouts, NoBadBlocksGiveTheBlocksOfTheDescription)
{
    SchemePtr scheme = Make();
    EXPECT_FALSE(h.PowerUp(*scheme, {}));
    const Socket m = Model({});
    bool set = false;
    const Bytes page = Served(*scheme, 0, 0, 2, set);
    EXPECT_EQ(std::string(page.begin(), page.begin() + 10), "Tellurion2");
    EXPECT_EQ(Bytes(page.begin() + 10, page.begin() + 14), (Bytes{0x00, 0x00, 0x04, 0x00})) << "slot 0: block 1";
    if (GetParam().languages == 0) {
        EXPECT_EQ(m.P, (std::vector<uint32_t>{65, 67, 69, 71, 73, 75, 77}));
        EXPECT_EQ(m.T, 79u);
        EXPECT_EQ(m.S, (std::vector<uint32_t>{2572, 2970, 3368}));
        EXPECT_EQ(Bytes(page.begin() + 110, page.begin() + 114), (Bytes{0x00, 0x40, 0x00, 0x00}))
            << "slot 25: 4096 x 1024";
        for (uint32_t logical = 82; logical <= 192; ++logical)
            EXPECT_EQ(SchemeHarness::Translate(*scheme, logical), (std::array<uint32_t, 4>{192, 192, 192, 192}));
    } else {
        EXPECT_EQ(m.B0, 65u);
        EXPECT_EQ(m.P.front(), 66u);
        EXPECT_EQ(m.P.back(), 78u);
        EXPECT_EQ(m.Q1, 80u);
        EXPECT_EQ(m.Q2, 84u);
        EXPECT_EQ(m.S.front(), GetParam().languages == 4 ? 2504u : 2106u);
        EXPECT_EQ(Bytes(page.begin() + 82, page.begin() + 86), (Bytes{0x00, 0x01, 0x50, 0x00})) << "slot 18: 84";
        EXPECT_EQ(Bytes(page.begin() + 94, page.begin() + 98), (Bytes{0x00, 0x01, 0x60, 0x00})) << "slot 21: 88";
        for (uint32_t logical = 88; logical <= 128; ++logical)
            EXPECT_EQ(SchemeHarness::Translate(*scheme, logical)[0], 128u);
        EXPECT_EQ(SchemeHarness::Translate(*scheme, kBlocks - 1)[0], kBlocks - 1) << "offset 397 of the last group";
    }
    EXPECT_EQ(Served(*scheme, 0, 0, 2, set), m.Management(kPageBytes, kBlockMain));
}

TEST_P(Layouts, TheBlocksKeptOnOneBlockProgramItOnceAndBlock65IsSelected)
{
    h.host.BlockFlagSet(1, 65, 0);
    SchemePtr scheme = Make();
    const uint32_t one = GetParam().languages == 0 ? 192 : 128;
    const uint32_t first = GetParam().languages == 0 ? 82 : 88;
    for (uint32_t b = first - 1; b <= one + 1; ++b)
        EXPECT_EQ(h.host.BlockSelectedGet(1, b) != 0, b < first || b >= one) << b;
    EXPECT_TRUE(h.host.BlockSelectedGet(1, 65));
    EXPECT_EQ(h.host.BlockFlagBatches(), 1u);
}

TEST_P(Layouts, ARegionThatOverflowsFailsItsSocketOnly)
{
    SchemePtr scheme = Make();
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    // DUT1: bad 64 (logical 64 has no block of its region); DUT4: a bad
    // block in the device's last region.
    const uint32_t last = kBlocks - 3;
    EXPECT_FALSE(h.PowerUp(*scheme, {{64, 0x1}, {last, 0x8}}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 64), (std::array<uint32_t, 4>{kNone, 64, 64, 64}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, kBlocks - 1)[3], kNone);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, kBlocks - 1)[0], kBlocks - 1);
    const Socket m = Model({});
    const std::string lastRegion = GetParam().languages == 0 ? "3766 to 4095" : std::to_string(m.S.back()) + " to 4095";
    EXPECT_EQ(h.host.EventLog(),
              (std::vector<std::string>{"The region of blocks 1 to 64 has no place for image block 64 on Skt4\n",
                                        "The region of blocks " + lastRegion +
                                            " has no place for image block 4095 on Skt1\n"}));
    EXPECT_TRUE(h.host.Errors().empty()) << "no error 40";
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    h.programmer.DutEnable(2, true);
    EXPECT_TRUE(h.PowerUp(*scheme, {{10, 0x2}})) << "the host said stop";
}

TEST_P(Layouts, AddressTablesMoveToWhereEachSocketHoldsTheirBlocks)
{
    const Socket plain = Model({});
    const uint32_t s = plain.S[0];
    const uint32_t table = GetParam().languages == 0 ? 79 : 80;
    const uint32_t into = GetParam().languages == 0 ? 81 : 82;
    // Words: into the table's target block, into a skipped region, into
    // group 0, erased, past the device, and a run of words of other blocks.
    const uint32_t words[] = {into * kBlockMain + 0x10, 300 * kBlockMain + 4, (s + 70) * kBlockMain, 0xFFFFFFFF,
                              kBlocks * kBlockMain + 8, 5 * kBlockMain + 0x3FC};
    h.Window();
    const auto put = [&](uint32_t block, uint32_t at, uint32_t w) {
        uint8_t* p = h.image.data() + size_t{block} * 2 * kPageBytes + at;
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t>(w >> (24 - 8 * i));
    };
    for (uint32_t i = 0; i < 6; ++i) {
        put(table, 4 * i, words[i]);
        put(s, 600 + 4 * i, words[i]); // page 1's main area
        if (i < 4)
            put(s + 68, 1040 + 4 * i, words[i]); // page 1's spare area
    }
    // DUT2: T (or Q1) moves; DUT3: group 0 moves; DUT4: region 193 to 448 moves.
    const std::vector<std::set<uint32_t>> bad = {{}, {80}, {s + 1, s + 69}, {250}};
    SchemePtr scheme = Make();
    BadBlocks badBlocks;
    for (unsigned d = 0; d < 4; ++d)
        for (uint32_t b : bad[d])
            badBlocks[b] |= static_cast<uint8_t>(1u << d);
    EXPECT_FALSE(h.PowerUp(*scheme, badBlocks));
    if (GetParam().languages == 0) {
        EXPECT_EQ(Model(bad[1]).T, 81u) << "a socket with T = 81: its block 81's words move by 2 blocks";
    }
    const auto blockOf = [&](uint32_t b) {
        return Bytes(h.image.begin() + static_cast<std::ptrdiff_t>(size_t{b} * 2 * kPageBytes),
                     h.image.begin() + static_cast<std::ptrdiff_t>(size_t{b + 1} * 2 * kPageBytes));
    };
    struct Fixed {
        uint32_t table, ecc, into;
    };
    const Fixed fixed[] = {{table, table + 1, into}, {s, s + 2, kNone}, {s + 1, s + 3, kNone}, {s + 68, s + 69, kNone}};
    for (unsigned d = 0; d < 4; ++d) {
        const Socket m = Model(bad[d]);
        for (const Fixed& f : fixed) {
            Bytes expectTable = blockOf(f.table), expectEcc = blockOf(f.ecc);
            m.FixUp(expectTable, expectEcc, kBlockMain, f.into, blockOf(f.table));
            Bytes servedTable, servedEcc;
            for (uint32_t page = 0; page < 2; ++page) {
                bool set = false;
                const Bytes t = Served(*scheme, f.table, page, d, set);
                EXPECT_TRUE(set);
                servedTable.insert(servedTable.end(), t.begin(), t.end());
                const Bytes e = Served(*scheme, f.ecc, page, d, set);
                servedEcc.insert(servedEcc.end(), e.begin(), e.end());
            }
            EXPECT_EQ(servedTable, expectTable) << "DUT" << d + 1 << " table " << f.table;
            EXPECT_EQ(servedEcc, expectEcc) << "DUT" << d + 1 << " ECC block " << f.ecc;
        }
    }
    bool set = false;
    const Bytes dut1 = Served(*scheme, s, 1, 0, set);
    const Bytes page1 = blockOf(s);
    EXPECT_EQ(Bytes(dut1.begin() + 72, dut1.begin() + 96), Bytes(page1.begin() + 600, page1.begin() + 624))
        << "a group table on a socket without bad blocks keeps the image's words";
    const Bytes dut2 = Served(*scheme, table, 0, 1, set);
    const uint32_t moved = uint32_t{dut2[4]} << 24 | uint32_t{dut2[5]} << 16 | uint32_t{dut2[6]} << 8 | dut2[7];
    EXPECT_EQ(moved, 83 * kBlockMain + 4)
        << "block 300's address moves into the place of the table's target block";
}

TEST_P(Layouts, DestructorWritesItsTextThenTheSkipSchemes)
{
    {
        SchemePtr scheme = Make();
        sim::DebugOutput::Clear();
    }
    const std::string own = GetParam().languages == 0 ? "BBMgr_Tellurion2: dtor\n" : "BBMgr_Tellurion2_1: dtor\n";
    EXPECT_EQ(sim::DebugOutput::Text(), own + "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Schemes, Layouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// A 16-bit part: the served pages are the part's bytes in bus order, with
// host flag 8 clear (each word's bytes exchanged) and set.
class WideLayout : public Layouts {
protected:
    WideLayout() : Layouts(16) {}
};

TEST_P(WideLayout, ServedPagesFollowTheBusOrder)
{
    for (int flag : {0, 1}) {
        h.host.HostFlagSet(FlashProgAPI::kHostFlagSwapped, flag);
        h.Window();
        const uint32_t table = GetParam().languages == 0 ? 79 : 80;
        const uint32_t w = (GetParam().languages == 0 ? 81 : 82) * kBlockMain + 0x20;
        uint8_t* p = h.image.data() + size_t{table} * 2 * kPageBytes;
        // The part's bytes W3 W2 W1 W0 at 0..3: in the image high byte of each word first.
        const uint8_t bytes[4] = {static_cast<uint8_t>(w >> 24), static_cast<uint8_t>(w >> 16),
                                  static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)};
        for (int i = 0; i < 4; ++i)
            p[i] = bytes[flag ? i : i ^ 1];
        SchemePtr scheme = Make();
        EXPECT_FALSE(h.PowerUp(*scheme, {{66, 0x1}}));
        const Socket m = Model({66});
        Bytes expected = m.Management(kPageBytes, kBlockMain);
        Bytes movedTable(p, p + 2 * kPageBytes);
        if (!flag)
            for (size_t i = 0; i + 1 < movedTable.size(); i += 2)
                std::swap(movedTable[i], movedTable[i + 1]);
        const Bytes image = movedTable;
        Bytes eccImage(h.image.begin() + (table + 1) * 2 * kPageBytes, h.image.begin() + (table + 2) * 2 * kPageBytes);
        if (!flag)
            for (size_t i = 0; i + 1 < eccImage.size(); i += 2)
                std::swap(eccImage[i], eccImage[i + 1]);
        m.FixUp(movedTable, eccImage, kBlockMain, GetParam().languages == 0 ? 81 : 82, image);
        if (!flag)
            for (Bytes* b : {&expected, &movedTable})
                for (size_t i = 0; i + 1 < b->size(); i += 2)
                    std::swap((*b)[i], (*b)[i + 1]);
        bool set = false;
        EXPECT_EQ(Served(*scheme, 65, 0, 0, set), expected) << "flag " << flag;
        EXPECT_EQ(Served(*scheme, table, 0, 0, set), Bytes(movedTable.begin(), movedTable.begin() + kPageBytes))
            << "flag " << flag;
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, WideLayout, ::testing::Values(kLayouts[0], kLayouts[1]),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TellurionSettings, LayoutsThatDoNotFitThePartAreRefused)
{
    struct Case {
        Construct construct;
        uint32_t blocks;
        int languages; // -1: not set
        std::string text;
    };
    const Case cases[] = {
        {&BBMgr_Tellurion2::Construct, 2037, -1, "The Tellurion2 layout needs 2038 blocks; the part has 2037"},
        {&BBMgr_Tellurion2_1::Construct, 2048, 5,
         "Invalid setting for \"Tellurion2 - language cnt\": 5 (5 groups of 398 blocks start below block 449 on the "
         "part's 2048 blocks)"},
        {&BBMgr_Tellurion2_1::Construct, 4096, 3, "Parameter out of range: Tellurion2 - language cnt "},
        {&BBMgr_Tellurion2_1::Construct, 4096, 6, "Parameter out of range: Tellurion2 - language cnt "},
        {&BBMgr_Tellurion2_1::Construct, 4096, -1, "Missing parameter: Tellurion2 - language cnt"},
    };
    for (const Case& c : cases) {
        SchemeHarness h(Part(c.blocks));
        if (c.languages >= 0)
            h.host.FeatureSet("Tellurion2 - language cnt", static_cast<uint32_t>(c.languages));
        const sim::ErrorRecord e = ReportedBy([&] { h.Make(c.construct); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
    }
    SchemeHarness fits(Part(2048));
    fits.Window();
    fits.host.ImageSet(fits.image);
    fits.host.FeatureSet("Tellurion2 - language cnt", 4);
    EXPECT_NO_THROW(fits.Make(&BBMgr_Tellurion2_1::Construct)) << "4 groups start at block 456";
}

TEST(TellurionSettings, TheBadBlockSlotsMustFitThePage)
{
    Geometry g = Part();
    g.maxBad = 69;
    SchemeHarness h(g);
    h.Window();
    h.host.ImageSet(h.image);
    EXPECT_EQ(ReportedBy([&] { h.Make(&BBMgr_Tellurion2::Construct); }).text,
              "\"BB: max allowed\" 69 exceeds the 68 bad blocks that the table page holds");
}

} // namespace
