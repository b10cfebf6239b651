// Samsung PocketMory: the partition placement per bank, the replacement of
// the data areas' bad blocks from the reserve pool, the VFL context record,
// the system and context pages with their BCH spare areas.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bbm/format/BBMgr_SAM_PocketMory.h"
#include "include/ProgAPI.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/BlockWindow.h"
#include "tests/support/FlashFxCodes.h"
#include "tests/support/FormatHarness.h"
#include "tests/support/SchemeHarness.h"

namespace {

using Features = std::map<std::string, uint32_t>;
constexpr uint32_t kNone = 0xFFFFFFFF;

struct Partition {
    uint32_t start, end, length;
};

// Partitions 1 to 7 and Option 1.
Features Layout(const std::vector<Partition>& p, uint32_t option = 0)
{
    Features f;
    for (uint32_t n = 1; n <= 7; ++n) {
        auto name = [n](const char* field) {
            char text[40];
            std::snprintf(text, sizeof text, "PocketMory %u %s", static_cast<unsigned>(n), field);
            return std::string(text);
        };
        f[name("Start")] = p[n - 1].start;
        f[name("End")] = p[n - 1].end;
        f[name("Length")] = p[n - 1].length;
        f[name("Option")] = n == 1 ? option : 0x5A;
    }
    return f;
}

// One bank of 64 blocks: plain 1-2, TOC 3-5, pairs 6-13, data 14-23,
// context 24-31, reserve 32-39, data 40-63.
const std::vector<Partition> kOneBank = {{1, 2, 2},    {3, 5, 1},   {6, 13, 4}, {14, 23, 10},
                                         {24, 31, 1}, {32, 39, 0}, {40, 63, 20}};
// Banks of 30 logical and 32 physical blocks: plain 1, TOC 2-3, pairs 4-7,
// data 8-11, context 12-15, reserve 16-19, data 20-29.
const std::vector<Partition> kBanks = {{1, 1, 1},    {2, 3, 1},   {4, 7, 2}, {8, 11, 4},
                                       {12, 15, 1}, {16, 19, 0}, {20, 29, 8}};

Geometry Part(uint32_t blocks = 64, uint32_t pages = 4, uint32_t mainBytes = 2048, uint32_t spareBytes = 64,
              uint8_t width = 8)
{
    return FormatPart(blocks, pages, mainBytes, spareBytes, width);
}

SchemePtr Make(SchemeHarness& h, const Features& features)
{
    h.Features(features);
    return h.Make(&BBMgr_SAMSUNG_Pocketmory::Construct);
}

struct Served {
    BadBlockMgr::DATA_MODE_E mode;
    unsigned char* data[4];
    Bytes Of(unsigned d, uint32_t bytes) const { return Bytes(data[d], data[d] + bytes); }
};

Served PageOf(BadBlockMgr& scheme, BlockWindow& w, uint32_t page)
{
    Served s{BadBlockMgr::DATA_MODE_GANG, {}};
    scheme.PageDataGet(w.info.firstBlock, page, s.mode, s.data, w.info);
    return s;
}

// ---------------------------------------------------------------------------
// The VFL context record

struct Record {
    uint32_t bank;
    uint16_t firstBlockNumber;
    uint32_t current;
    uint16_t count, halved;
    std::vector<uint16_t> list; // the first entries, the rest 0
    std::map<uint32_t, uint8_t> bitmap; // bytes other than 0xFF
    std::vector<uint8_t> statuses;
};

Bytes RecordBytes(const Record& r)
{
    Bytes b(2012, 0xFF);
    auto put = [&](size_t at, uint32_t v, unsigned n) {
        for (unsigned i = 0; i < n; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, r.bank, 4);
    for (unsigned i = 0; i < 10; ++i)
        put(4 + 2 * i, r.firstBlockNumber + i, 2);
    put(134, 0, 2);
    put(136, 0xFFFFFFFF, 4);
    put(140, r.current, 4);
    put(144, r.count, 2);
    put(146, 0, 2);
    put(148, 0, 2);
    put(150, r.halved, 2);
    for (unsigned i = 0; i < 800; ++i)
        put(152 + 2 * i, i < r.list.size() ? r.list[i] : 0, 2);
    for (auto [at, value] : r.bitmap)
        b[1752 + at] = value;
    for (size_t i = 0; i < r.statuses.size(); ++i)
        b[2008 + i] = r.statuses[i];
    return b;
}

// The spare area of a generated page of 2048 or 4096 main bytes.
Bytes SpareOf(const Bytes& main, uint32_t spareBytes, uint8_t kind)
{
    Bytes spare(spareBytes, 0xFF);
    spare[1] = 0x00;
    spare[8] = kind;
    const uint32_t sectors = static_cast<uint32_t>(main.size() / 512);
    const uint32_t groups = sectors == 4 ? 16 : 24;
    for (uint32_t s = 0; s < sectors; ++s) {
        const auto p = PocketMoryBchReference(main.data() + 512 * s, 512);
        std::copy(p.begin(), p.end(), spare.begin() + groups + 8 * s);
        spare[groups + 8 * s + 7] = 0x00;
    }
    const uint32_t at = groups + 8 * sectors;
    Bytes block(512, 0xFF);
    std::copy(spare.begin() + 4, spare.begin() + at, block.begin());
    const auto p = PocketMoryBchReference(block.data(), 512);
    std::copy(p.begin(), p.end(), spare.begin() + at);
    spare[at + 7] = 0x00;
    std::copy(spare.begin() + at, spare.begin() + at + 8, spare.begin() + at + 8);
    return spare;
}

Bytes ContextPage(const Record& r, uint32_t mainBytes, uint32_t spareBytes)
{
    Bytes main(mainBytes, 0x00);
    const Bytes record = RecordBytes(r);
    std::copy(record.begin(), record.end(), main.begin());
    Bytes page = main;
    const Bytes spare = SpareOf(main, spareBytes, 0x00);
    page.insert(page.end(), spare.begin(), spare.end());
    return page;
}

TEST(PocketMoryBch, VectorsAndTheLongDivision)
{
    unsigned char parity[7];
    BBMgr_SAMSUNG_Pocketmory::enc_reg(512, Bytes(512, 0x00).data(), parity);
    EXPECT_EQ(Bytes(parity, parity + 7), Bytes(7, 0x00));
    BBMgr_SAMSUNG_Pocketmory::enc_reg(512, Bytes(512, 0xFF).data(), parity);
    EXPECT_EQ(Bytes(parity, parity + 7), (Bytes{0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}));
    for (uint32_t seed : {5u, 31337u}) {
        const Bytes d = LcgBytes(seed, 512);
        BBMgr_SAMSUNG_Pocketmory::enc_reg(512, d.data(), parity);
        const auto expected = PocketMoryBchReference(d.data(), 512);
        EXPECT_EQ(Bytes(parity, parity + 7), Bytes(expected.begin(), expected.end())) << seed;
        EXPECT_EQ(parity[6] & 0x07, 0);
    }
}

struct MapCase {
    const char* name;
    std::vector<uint32_t> bad;
    std::vector<std::pair<uint32_t, uint32_t>> placed; // logical -> device block on DUT2
    Record record;
    std::string failure; // empty: served
};

void PrintTo(const MapCase& c, std::ostream* os)
{
    *os << c.name;
}

class PocketMoryOneBank : public ::testing::TestWithParam<MapCase> {};

TEST_P(PocketMoryOneBank, PlacesThePartitionsAndListsTheBadBlocks)
{
    const MapCase& c = GetParam();
    SchemeHarness h(Part());
    SchemePtr scheme = Make(h, Layout(kOneBank));
    ASSERT_FALSE(h.PowerUp(*scheme, BadOn(0x2, c.bad)));
    if (!c.failure.empty()) {
        EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x2, 0, 1}}));
        EXPECT_EQ(h.host.EventLog().back(), c.failure);
        for (uint32_t logical : {0u, 24u, 40u})
            EXPECT_EQ(SchemeHarness::Translate(*scheme, logical), (std::array<uint32_t, 4>{logical, kNone, logical, logical}));
        return;
    }
    EXPECT_TRUE(h.Miscompares().empty());
    for (auto [logical, block] : c.placed)
        EXPECT_EQ(SchemeHarness::Translate(*scheme, logical), (std::array<uint32_t, 4>{logical, block, logical, logical}))
            << "logical " << logical;
    BlockWindow w(24, 4, h.PageBytes());
    const Served page = PageOf(*scheme, w, 0);
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_SET);
    EXPECT_EQ(page.Of(1, h.PageBytes()), ContextPage(c.record, 2048, 64));
    const Record clean{0, 40, 3, 0, 0, {}, {}, {0, 0, 0, 0}};
    EXPECT_EQ(page.Of(0, h.PageBytes()), ContextPage(clean, 2048, 64));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PocketMoryOneBank,
    ::testing::Values(
        MapCase{"NoBadBlocks",
                {},
                {{0, 0}, {1, 1}, {3, 3}, {6, 6}, {9, 9}, {14, 14}, {24, 24}, {33, 33}, {40, 40}, {59, 59}},
                {0, 40, 3, 0, 0, {}, {}, {0, 0, 0, 0}},
                ""},
        // Block 50 lies above half the part: the list holds it as it stands.
        MapCase{"ReplacedAndMoved",
                {3, 7, 15, 24, 41, 50},
                {{3, 4}, {4, 4}, {6, 8}, {7, 9}, {8, 10}, {9, 11}, {15, 32}, {16, 16}, {24, 25}, {41, 33},
                 {50, 34}, {42, 42}},
                {0, 40, 0, 4, 4, {15, 41, 50}, {{0, 0xB9}}, {1, 0, 0, 0}},
                ""},
        // A bad block of the pool: its list entry is 0xFFFF until the data
        // areas' bad blocks are appended over it.
        MapCase{"BadPoolBlockKeepsItsMarkBeyondTheAppends",
                {14, 34},
                {{14, 32}},
                {0, 40, 3, 2, 2, {14, 0, 0xFFFF}, {{0, 0xBF}}, {0, 0, 0, 0}},
                ""},
        MapCase{"BadPoolBlockCannotReplace", {32, 41}, {}, {}, "Not enough blocks in VFS reserved area on DUT3 \n"},
        MapCase{"AllContextBlocksBad", {24, 25, 26, 27}, {}, {}, "No good block in VFL context area on DUT3 \n"},
        MapCase{"PairsRunOut", {6, 8, 10, 12}, {}, {}, "Not enough blocks in paired area on DUT3 \n"},
        MapCase{"TocFull", {3, 4, 5}, {}, {}, "Not enough blocks in TOC on DUT3 \n"},
        MapCase{"ReserveTooSmall",
                {15, 16, 17, 18, 19, 20, 21, 22},
                {},
                {},
                "Not enough blocks in VFS reserved area on DUT3 \n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PocketMory, HostMaskLeavesOutThePadsAndKeepsTheSystemAndContextBlocks)
{
    SchemeHarness h(Part());
    SchemePtr scheme = Make(h, Layout(kOneBank));
    for (uint32_t block : {10u, 13u, 25u, 31u, 60u, 63u})
        EXPECT_EQ(h.host.BlockSelectedGet(1, block), 0) << block;
    for (uint32_t block : {0u, 1u, 9u, 14u, 24u, 32u, 39u, 59u})
        EXPECT_EQ(h.host.BlockSelectedGet(1, block), 1) << block;
    EXPECT_EQ(scheme->NumBlocksProgGet(), 64u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 64u);
}

// The last data block of the bank is its last block.
TEST(PocketMory, DataAreaToTheBanksEndStaysInsideTheMap)
{
    std::vector<Partition> layout = kOneBank;
    layout[6].length = 24;
    SchemeHarness h(Part());
    SchemePtr scheme = Make(h, Layout(layout));
    ASSERT_FALSE(h.PowerUp(*scheme, BadOn(0x1, {63})));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 63), (std::array<uint32_t, 4>{32, 63, 63, 63}));
}

struct BankCase {
    const char* name;
    uint32_t option;
    uint32_t blocks;
    uint32_t banks;
};

void PrintTo(const BankCase& c, std::ostream* os)
{
    *os << c.name;
}

class PocketMoryBanks : public ::testing::TestWithParam<BankCase> {};

// Each bank holds the layout on its own blocks; the bad blocks of the last
// bank are replaced from its own pool and listed bank-relative.
TEST_P(PocketMoryBanks, EveryBankIsLaidOutOnItsOwnBlocks)
{
    const BankCase& c = GetParam();
    SchemeHarness h(Part(c.blocks));
    SchemePtr scheme = Make(h, Layout(kBanks, c.option));
    const uint32_t last = c.banks - 1;
    const uint32_t ls = 30 * last, ps = 32 * last;
    for (uint32_t b = 0; b < c.banks; ++b) {
        EXPECT_EQ(h.host.BlockSelectedGet(1, 30 * b), 1) << "system block of bank " << b;
        EXPECT_EQ(h.host.BlockSelectedGet(1, 30 * b + 12), 1) << "context block of bank " << b;
        EXPECT_EQ(h.host.BlockSelectedGet(1, 30 * b + 28), 0) << "pad of bank " << b;
    }
    ASSERT_FALSE(h.PowerUp(*scheme, BadOn(0x1, {9, 21, ps + 2, ps + 9, ps + 12, ps + 21})));
    EXPECT_TRUE(h.Miscompares().empty());
    const std::vector<std::pair<uint32_t, uint32_t>> placed = {
        {9, 16}, {21, 17}, {10, 10}, {12, 12}, {ls + 1, ps + 1}, {ls + 2, ps + 3},
        {ls + 9, ps + 16}, {ls + 12, ps + 13}, {ls + 21, ps + 17}, {ls + 22, ps + 22}};
    for (auto [logical, block] : placed)
        EXPECT_EQ(SchemeHarness::Translate(*scheme, logical)[0], block) << "logical " << logical;
    BlockWindow w(ls + 12, 4, h.PageBytes());
    const Served page = PageOf(*scheme, w, 0);
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_SET);
    const Record record{last, 20, 0, 3, 3, {9, 21}, {{0, 0x9F}}, {1, 0, 0, 0}};
    EXPECT_EQ(page.Of(0, h.PageBytes()), ContextPage(record, 2048, 64));
}

TEST_P(PocketMoryBanks, ABadSystemBlockOfAnyBankFailsTheSocket)
{
    const BankCase& c = GetParam();
    SchemeHarness h(Part(c.blocks));
    SchemePtr scheme = Make(h, Layout(kBanks, c.option));
    const uint32_t ps = 32 * (c.banks - 1);
    ASSERT_FALSE(h.PowerUp(*scheme, BadOn(0x4, {ps})));
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x4, 0, 1}}));
    EXPECT_EQ(h.host.EventLog().back(), "System block is bad, " + std::to_string(ps) + " bad block in socket 2 \n");
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 5)[2], kNone);
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    EXPECT_TRUE(h.PowerUp(*scheme, BadOn(0x4, {ps})));
}

INSTANTIATE_TEST_SUITE_P(Options, PocketMoryBanks,
                         ::testing::Values(BankCase{"TwoBanks", 0x01000000, 64, 2},
                                           BankCase{"TwoBanksHalvedDivisor", 0x20000000, 64, 2},
                                           BankCase{"FourBanks", 0x11000000, 128, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// Context blocks are taken two by two with step 2; the halved count is
// rounded up.
TEST(PocketMory, StepTwoTakesEveryOtherContextBlock)
{
    SchemeHarness h(Part());
    SchemePtr scheme = Make(h, Layout(kOneBank, 0x00010000));
    ASSERT_FALSE(h.PowerUp(*scheme, BadOn(0x1, {24, 25, 15, 41})));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 24)[0], 26u);
    BlockWindow w(24, 4, h.PageBytes());
    const Record record{0, 20, 0, 3, 2, {15, 41}, {{0, 0xBB}}, {1, 0, 0, 0}};
    EXPECT_EQ(PageOf(*scheme, w, 0).Of(0, h.PageBytes()), ContextPage(record, 2048, 64));
}

TEST(PocketMory, SystemPageOn128PageBlocksAndErasedImagePagesLeftOut)
{
    SchemeHarness h(Part(64, 128));
    SchemePtr scheme = Make(h, Layout(kOneBank));
    ASSERT_FALSE(h.PowerUp(*scheme, BadOn(0x8, {24})));
    BlockWindow w(0, 128, h.PageBytes());
    const Served system = PageOf(*scheme, w, 126);
    ASSERT_EQ(system.mode, BadBlockMgr::DATA_MODE_SET);
    for (unsigned d = 0; d < 4; ++d) {
        Bytes main(2048, 0xFF);
        for (unsigned i = 0; i < 4; ++i)
            main[i] = d == 3 && i == 0 ? 1 : 0;
        const Bytes spare = SpareOf(main, 64, 0xFF);
        main.insert(main.end(), spare.begin(), spare.end());
        EXPECT_EQ(system.Of(d, h.PageBytes()), main) << "DUT" << d + 1;
    }
    std::fill(w.bytes.begin() + 5 * w.pageBytes, w.bytes.begin() + 6 * w.pageBytes, 0xFF);
    const Served erased = PageOf(*scheme, w, 5);
    EXPECT_EQ(erased.mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(erased.data[0], nullptr);
    const Served image = PageOf(*scheme, w, 6);
    EXPECT_EQ(image.mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(image.Of(0, h.PageBytes()), w.Page(6));
}

TEST(PocketMory, LargePagesCarryEightSectorGroups)
{
    SchemeHarness h(Part(64, 4, 4096, 128));
    SchemePtr scheme = Make(h, Layout(kOneBank));
    ASSERT_FALSE(h.PowerUp(*scheme, {}));
    BlockWindow w(24, 4, h.PageBytes());
    const Record record{0, 40, 3, 0, 0, {}, {}, {0, 0, 0, 0}};
    EXPECT_EQ(PageOf(*scheme, w, 0).Of(2, h.PageBytes()), ContextPage(record, 4096, 128));
}

TEST(PocketMory, SixteenBitPagesFollowHostFlag8)
{
    for (int flag8 : {0, 1}) {
        SchemeHarness h(Part(64, 4, 2048, 64, 16));
        h.host.HostFlagSet(FlashProgAPI::kHostFlagSwapped, flag8);
        SchemePtr scheme = Make(h, Layout(kOneBank));
        ASSERT_FALSE(h.PowerUp(*scheme, {}));
        BlockWindow w(24, 4, h.PageBytes());
        const Record record{0, 40, 3, 0, 0, {}, {}, {0, 0, 0, 0}};
        const Bytes plain = ContextPage(record, 2048, 64);
        EXPECT_EQ(PageOf(*scheme, w, 0).Of(1, h.PageBytes()), flag8 ? plain : PairsExchanged(plain)) << flag8;
    }
}

TEST(PocketMory, RefusesMissingFeaturesAndLayoutsItCannotHold)
{
    struct Case {
        Features features;
        Geometry g;
        uint32_t code;
        std::string text;
    };
    Features missing = Layout(kOneBank);
    missing.erase("PocketMory 3 Length");
    std::vector<Partition> beyond = kOneBank;
    beyond[3].end = 65;
    std::vector<Partition> overlap = kOneBank;
    overlap[3].start = 8;
    std::vector<Partition> long7 = kOneBank;
    long7[6].length = 25;
    // A TOC or a paired area whose End reaches the next partition would place
    // its blocks on that partition's blocks.
    Geometry longImage = Part();
    longImage.imageBlocks = 65;
    std::vector<Partition> tocIntoPairs = kOneBank;
    tocIntoPairs[1].end = 6;
    std::vector<Partition> pairsIntoData = kOneBank;
    pairsIntoData[2].end = 14;
    for (const Case& c :
         {Case{missing, Part(), 553, "Missing parameter: PocketMory 3 Length"},
          Case{Layout(beyond), Part(), 553, "Partition End Address exceeds device size."},
          Case{Layout(overlap), Part(), 553, "Invalid setting for \"PocketMory 4 Start\": 8 (at least 10)"},
          Case{Layout(long7), Part(), 553, "Invalid setting for \"PocketMory 7 Length\": 25 (at most 24)"},
          Case{Layout(kOneBank), longImage, 553, "Image blks exceed device blks"},
          Case{Layout(tocIntoPairs), Part(), 553, "Invalid setting for \"PocketMory 2 End\": 6 (at most 5)"},
          Case{Layout(pairsIntoData), Part(), 553, "Invalid setting for \"PocketMory 3 End\": 14 (at most 13)"},
          Case{Layout(kOneBank, 0x01000000), Part(), 553, "Invalid setting for \"PocketMory 7 End\": 63 (at most 31)"},
          Case{Layout(kOneBank), Part(64, 4, 512, 16), 552,
               "Page of 512 + 16 bytes not supported: the VFL context page needs 2012 + 4"},
          Case{Layout(kOneBank), Part(64, 4, 2048, 32), 552,
               "Page of 2048 + 32 bytes not supported: the VFL context page needs 2048 + 64"}}) {
        SCOPED_TRACE(c.text);
        SchemeHarness h(c.g);
        h.Features(c.features);
        SchemePtr scheme = h.Construct(&BBMgr_SAMSUNG_Pocketmory::Construct);
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.file, "BBMgr_SAM_PocketMory.cpp");
    }
}

TEST(PocketMory, DestructorGivesBackItsBuffers)
{
    SchemeHarness h(Part(128));
    sim::DebugOutput::Clear();
    SchemePtr scheme = Make(h, Layout(kBanks, 0x11000000));
    EXPECT_EQ(sim::DebugOutput::Text().find("BBMgr_SAMSUNG_Pocketmory: ctor\nBBMgr_SAMSUNG_Pocketmory: Initialize\n"), 0u);
    ASSERT_FALSE(h.PowerUp(*scheme, {}));
    sim::DebugOutput::Clear();
    scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_SAMSUNG_Pocketmory: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
}

} // namespace
