// The MediaTek flash structures: the codes against their published vectors
// and a bit-by-bit computation, the spare layouts, the patched pages field
// by field, and the region placement against a block-by-block model.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "bbm/format/MtkLayout.h"
#include "tests/support/MtkReference.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Random(size_t n, uint32_t seed)
{
    Bytes d(n);
    uint32_t x = seed;
    for (uint8_t& b : d) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return d;
}

template <size_t N>
std::array<uint8_t, N> Code(void (*ecc)(const uint8_t*, uint8_t*), const Bytes& d)
{
    std::array<uint8_t, N> out{};
    ecc(d.data(), out.data());
    return out;
}

TEST(MtkEcc, Version1MatchesItsVectors)
{
    using C = std::array<uint8_t, 4>;
    Bytes zeros(512, 0x00);
    EXPECT_EQ(Code<4>(&MtkLayout::EccV1, zeros), (C{0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Code<4>(&MtkLayout::EccV1, Bytes(512, 0xFF)), (C{0x00, 0x00, 0x00, 0x00}));
    Bytes first = zeros;
    first[0] = 0x01;
    EXPECT_EQ(Code<4>(&MtkLayout::EccV1, first), (C{0xFF, 0x0F, 0x00, 0x00}));
    Bytes last = zeros;
    last[511] = 0x80;
    EXPECT_EQ(Code<4>(&MtkLayout::EccV1, last), (C{0x00, 0x00, 0xFF, 0x0F}));
}

TEST(MtkEcc, Version2MatchesItsVectors)
{
    using C3 = std::array<uint8_t, 3>;
    using C2 = std::array<uint8_t, 2>;
    EXPECT_EQ(Code<3>(&MtkLayout::EccV2Of256, Bytes(256, 0x00)), (C3{0x7F, 0xF7, 0xFF}));
    EXPECT_EQ(Code<3>(&MtkLayout::EccV2Of256, Bytes(256, 0xFF)), (C3{0x7F, 0xF7, 0xFF}));
    EXPECT_EQ(Code<2>(&MtkLayout::EccV2Of8, Bytes(8, 0xFF)), (C2{0x7F, 0x7F}));
    EXPECT_EQ(Code<2>(&MtkLayout::EccV2Of8, Bytes(8, 0x00)), (C2{0x7F, 0x7F}));
}

TEST(MtkEcc, CodesOfRandomDataMatchTheBitByBitCodes)
{
    for (uint32_t seed : {1u, 99u, 2024u}) {
        SCOPED_TRACE(seed);
        const Bytes d = Random(512, seed);
        EXPECT_EQ(Code<4>(&MtkLayout::EccV1, d), MtkReference::EccV1(d.data()));
        EXPECT_EQ(Code<3>(&MtkLayout::EccV2Of256, d), MtkReference::EccV2Of256(d.data()));
        EXPECT_EQ(Code<2>(&MtkLayout::EccV2Of8, d), MtkReference::EccV2Of8(d.data()));
    }
}

// A single flipped bit changes the odd parities by the bit's address.
TEST(MtkEcc, AFlippedBitMovesTheOddParitiesByItsAddress)
{
    const Bytes d = Random(512, 7);
    const std::array<uint8_t, 4> before = Code<4>(&MtkLayout::EccV1, d);
    const std::array<uint8_t, 3> half = Code<3>(&MtkLayout::EccV2Of256, d);
    for (uint32_t bit : {0u, 9u, 1234u, 2047u, 4095u}) {
        SCOPED_TRACE(bit);
        Bytes flipped = d;
        flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        const std::array<uint8_t, 4> after = Code<4>(&MtkLayout::EccV1, flipped);
        const uint32_t o = before[2] | before[3] << 8, o2 = after[2] | after[3] << 8;
        const uint32_t e = before[0] | before[1] << 8, e2 = after[0] | after[1] << 8;
        EXPECT_EQ(o ^ o2, bit);
        EXPECT_EQ(e ^ e2, bit ^ 0xFFF);
        if (bit < 2048) {
            const std::array<uint8_t, 3> after2 = Code<3>(&MtkLayout::EccV2Of256, flipped);
            const uint32_t no = (half[1] & 0x7) << 8 | half[2], no2 = (after2[1] & 0x7) << 8 | after2[2];
            EXPECT_EQ(no ^ no2, bit);
        }
    }
}

struct SpareCase {
    const char* name;
    uint32_t main, spare;
    bool version2, large, header;
    unsigned headerSectors;
    bool headerValue;
};

const SpareCase kSpares[] = {
    {"v1_normal_large", 2048, 64, false, true, false, 2, true},
    {"v1_normal_small", 512, 16, false, false, false, 2, true},
    {"v1_normal_other_main", 1024, 32, false, false, false, 2, true},
    {"v1_header_large_2", 2048, 64, false, true, true, 2, true},
    {"v1_header_large_4", 2048, 64, false, true, true, 4, true},
    {"v1_header_large_no_value", 2048, 64, false, true, true, 4, false},
    {"v1_header_small", 512, 16, false, false, true, 2, true},
    {"v2_normal_large", 2048, 64, true, true, false, 2, true},
    {"v2_normal_small", 512, 16, true, false, false, 2, true},
    {"v2_header_large_2", 2048, 64, true, true, true, 2, true},
    {"v2_header_large_4", 2048, 64, true, true, true, 4, true},
    {"v2_header_small", 512, 16, true, false, true, 2, true},
};

class MtkSpare : public ::testing::TestWithParam<SpareCase> {};

// The whole page: main bytes untouched, every spare byte that the layout
// does not name keeps its value.
TEST_P(MtkSpare, WritesTheCodesWhereTheLayoutPutsThem)
{
    const SpareCase& c = GetParam();
    const Bytes image = Random(c.main + c.spare, c.main + c.spare + c.header);
    Bytes page = image;
    MtkLayout::SpareLayout layout;
    layout.version2 = c.version2;
    layout.large = c.large;
    layout.headerSectors = c.headerSectors;
    layout.headerValue = c.headerValue;
    constexpr uint32_t kValue = 0x12345678;
    if (c.header)
        layout.Header(page.data(), c.main, kValue);
    else
        layout.Normal(page.data(), c.main, c.spare);
    Bytes expected = image;
    MtkReference::ApplySpare(expected, c.main, {c.version2, c.large, c.header, c.headerSectors, c.headerValue, kValue});
    EXPECT_EQ(page, expected);
    EXPECT_EQ(layout.SpareBytesNeeded(), c.large ? 64u : 16u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MtkSpare, ::testing::ValuesIn(kSpares),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MtkSpare, TheSumCoversEveryWordButTheLast)
{
    for (uint32_t spare : {16u, 64u}) {
        Bytes page(512 + spare, 0);
        for (uint32_t i = 0; i < spare; ++i)
            page[512 + i] = static_cast<uint8_t>(0xF0 + i);
        MtkLayout::SpareWordSum(page.data() + 512, spare);
        uint32_t sum = 0;
        for (uint32_t i = 0; i + 2 < spare; i += 2)
            sum += (0xF0 + i) | (0xF0 + i + 1) << 8;
        EXPECT_EQ(page[512 + spare - 2], static_cast<uint8_t>(sum));
        EXPECT_EQ(page[512 + spare - 1], static_cast<uint8_t>(sum >> 8));
    }
}

uint32_t Le32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24; }

// phys(b) = 1000 + 3b stands for any map.
uint32_t Phys(uint32_t b) { return 1000 + 3 * b; }

TEST(MtkPages, BootHeaderNamesTheBlocksAfterTheBootBlockBelowItsLimit)
{
    struct Case {
        uint32_t b0, limit;
        unsigned named;
    };
    for (const Case c : {Case{0, 4, 3}, Case{4, 20, 6}, Case{7, 7, 0}, Case{2, 5, 2}}) {
        SCOPED_TRACE(c.b0);
        const Bytes image = Random(2112, c.b0);
        Bytes page = image;
        MtkLayout::BootHeader(page.data(), c.b0, c.limit, &Phys);
        Bytes expected = image;
        for (unsigned m = 0; m < 8; ++m)
            for (unsigned j = 1; j <= 6; ++j) {
                const uint32_t v = j <= c.named ? Phys(c.b0 + j) : 0;
                expected[64 * m + 50 + 2 * (j - 1)] = static_cast<uint8_t>(v);
                expected[64 * m + 51 + 2 * (j - 1)] = static_cast<uint8_t>(v >> 8);
            }
        EXPECT_EQ(page, expected);
    }
}

TEST(MtkPages, ListPageFillsTenEntriesAndTheCount)
{
    for (unsigned countBytes : {2u, 4u}) {
        const Bytes image = Random(2112, countBytes);
        Bytes page = image;
        MtkLayout::ListEntry entries[10];
        entries[0] = {0x11223344, MtkLayout::kTagEnfb};
        entries[3] = {7, MtkLayout::kTagResb};
        entries[9] = {0, nullptr};
        MtkLayout::ListPage(page.data(), entries, 0xFFFFFFFF, countBytes);
        Bytes expected = image;
        for (unsigned k = 0; k < 10; ++k)
            std::memset(expected.data() + 16 * k + 8, 0, 4);
        const uint8_t e0[] = {0x44, 0x33, 0x22, 0x11, 'E', 'N', 'F', 'B'};
        std::memcpy(expected.data() + 8, e0, 8);
        const uint8_t e3[] = {7, 0, 0, 0, 'R', 'E', 'S', 'B'};
        std::memcpy(expected.data() + 48 + 8, e3, 8);
        std::memset(expected.data() + 160, 0xFF, countBytes);
        EXPECT_EQ(page, expected);
    }
}

TEST(MtkPages, ListHeaderAndPatternPagesPatchOnlyTheirFields)
{
    const Bytes image = Random(2112, 5);
    Bytes header = image;
    MtkLayout::ListHeaderPage(header.data());
    Bytes expected = image;
    std::memcpy(expected.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
    EXPECT_EQ(header, expected);

    Bytes pattern = image;
    MtkLayout::PatternPage(pattern.data(), 0x0102030C);
    expected = image;
    const uint8_t value[] = {0x0C, 0x03, 0x02, 0x01};
    std::memcpy(expected.data() + 64, value, 4);
    std::memcpy(expected.data() + 320, value, 4);
    EXPECT_EQ(pattern, expected);
}

TEST(MtkPages, SpacePageHoldsFourteenEntriesTheInsertAndTheSum)
{
    Bytes page = Random(2112, 9);
    const Bytes image = page;
    MtkLayout::SpaceEntry entries[14];
    for (unsigned e = 0; e < 14; ++e)
        if (e % 3 != 2)
            entries[e] = {true, 100 + e, 200 + e, 300 + e};
    uint8_t insert[16];
    for (unsigned i = 0; i < 16; ++i)
        insert[i] = static_cast<uint8_t>(0xA0 + i);
    MtkLayout::SpacePage(page.data(), 9, entries, insert);
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 4), Bytes(image.begin(), image.begin() + 4));
    EXPECT_EQ(Le32(page, 4), 9u);
    for (unsigned e = 0; e < 14; ++e) {
        SCOPED_TRACE(e);
        const size_t at = 8 + 12 * e + (e >= 10 ? 16 : 0);
        const bool used = e % 3 != 2;
        EXPECT_EQ(Le32(page, at), used ? 100 + e : 0);
        EXPECT_EQ(Le32(page, at + 4), used ? 200 + e : 0);
        EXPECT_EQ(Le32(page, at + 8), used ? 300 + e : 0);
    }
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(page[128 + i], 0xA0 + i);
    for (size_t at = 192; at < 268; ++at)
        EXPECT_EQ(page[at], 0) << at;
    uint32_t sum = 0;
    for (size_t at = 0; at < 268; at += 4)
        sum += Le32(page, at);
    EXPECT_EQ(Le32(page, 268), sum);
    EXPECT_EQ(Bytes(page.begin() + 272, page.end()), Bytes(image.begin() + 272, image.end()));
}

// K entries a page, entries of the blocks after the partition's first.
TEST(MtkPages, BlockTablesFillWholeAndPartialPagesAndLeaveTheRest)
{
    constexpr uint32_t k = 512;
    struct Case {
        uint32_t size, tablePage;
        bool patched;
        uint32_t entries;
    };
    for (const Case c : {Case{2 * k, 0, true, k}, Case{2 * k, 1, true, k}, Case{2 * k, 2, true, 0},
                         Case{2 * k, 3, false, 0}, Case{700, 1, true, 700 - k}, Case{5, 0, true, 5}}) {
        SCOPED_TRACE(testing::Message() << c.size << " page " << c.tablePage);
        const Bytes image = Random(2112, c.size + c.tablePage);
        Bytes page = image;
        EXPECT_EQ(MtkLayout::BlockTablePage(page.data(), k, c.tablePage, 40, c.size, &Phys), c.patched);
        Bytes expected = image;
        for (uint32_t e = 0; e < c.entries; ++e) {
            const uint32_t v = Phys(40 + 1 + c.tablePage * k + e);
            for (unsigned i = 0; i < 4; ++i)
                expected[4 * e + i] = static_cast<uint8_t>(v >> (8 * i));
        }
        EXPECT_EQ(page, expected);
    }
}

// Region placement on one socket, against the block-by-block model.
struct RegionCase {
    const char* name;
    std::set<uint32_t> bad;
    uint32_t regions;
    std::vector<uint32_t> values;
};

std::vector<uint32_t> Join(std::vector<uint32_t> a, const std::vector<uint32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr uint32_t kP = 300;
constexpr uint32_t kF = 40;

std::set<uint32_t> Range(uint32_t first, uint32_t count)
{
    std::set<uint32_t> s;
    for (uint32_t i = 0; i < count; ++i)
        s.insert(first + i);
    return s;
}

std::set<uint32_t> Union(std::set<uint32_t> a, const std::set<uint32_t>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

std::vector<RegionCase> RegionCases()
{
    return {
        {"no_bad_blocks", {}, 2, MtkReference::Iota(0, 20)},
        {"bad_in_two_regions_and_at_a_pattern", {kP, kP + 3, kP + 256 + 10, kP + 511}, 2, Join(MtkReference::Iota(0, 10), MtkReference::Iota(244, 5))},
        // Region 0 with 4 bad blocks takes exactly 240 blocks; the next value goes on.
        {"region_exactly_full", {kP + 1, kP + 50, kP + 100, kP + 255}, 2, MtkReference::Iota(0, 241)},
        {"first_value_in_region_2", {kP + 256}, 3, MtkReference::Iota(500, 4)},
        {"no_logical_blocks", {kP, kP + 1}, 3, {}},
        {"sparse_values", {kP + 7}, 3, {0, 5, 243, 300, 487, 488, 700}},
        // More than 244 bad blocks leave a region no room, not a wrapped one.
        {"region_without_room", Union(Range(kP, 250), {kP + 256 + 3}), 2, MtkReference::Iota(0, 12)},
    };
}

class MtkRegions : public ::testing::TestWithParam<RegionCase> {};

MtkLayout::RegionSocket SocketOf(const std::set<uint32_t>& bad)
{
    return {[&bad](uint32_t first, uint32_t last) {
                return static_cast<uint32_t>(std::distance(bad.lower_bound(first), bad.upper_bound(last)));
            },
            [&bad](uint32_t s, uint32_t n) {
                uint32_t block = s;
                for (uint32_t good = 0;; ++block)
                    if (!bad.count(block) && good++ == n)
                        return block;
            }};
}

TEST_P(MtkRegions, PlacesEveryBlockWhereTheModelDoes)
{
    const RegionCase& c = GetParam();
    const auto logical = static_cast<uint32_t>(c.values.size());
    const MtkLayout::Regions area{kP, c.regions, kF, logical};
    std::vector<uint32_t> map(2048, MtkLayout::kNoBlock);
    std::vector<uint32_t> bad(c.regions, 99);
    const uint32_t lost = MtkLayout::PlaceRegions(area, [&](uint32_t k) { return c.values.at(k); }, SocketOf(c.bad),
                                                  map.data(), bad.data());
    EXPECT_EQ(lost, MtkLayout::kNoBlock);
    EXPECT_EQ(bad, MtkReference::RegionBadBlocks(c.bad, kP, c.regions));
    std::map<uint32_t, uint32_t> placed;
    for (uint32_t b = 0; b < map.size(); ++b)
        if (map[b] != MtkLayout::kNoBlock)
            placed[b] = map[b];
    EXPECT_EQ(placed, MtkReference::RegionPlacement(c.bad, kP, c.regions, kF, c.values));
}

INSTANTIATE_TEST_SUITE_P(Cases, MtkRegions, ::testing::ValuesIn(RegionCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Blocks that the regions cannot hold are answered, not placed on blocks
// that others use or past a region.
TEST(MtkRegions, AnswersTheFirstBlockWithoutAPlace)
{
    struct Case {
        const char* name;
        std::set<uint32_t> bad;
        uint32_t regions;
        std::vector<uint32_t> values;
        uint32_t lost;
    };
    const Case cases[] = {
        {"value_past_every_region", {}, 2, {0, 1, 488}, kF + 2},
        {"value_back_in_an_earlier_region", {}, 2, {0, 300, 5}, kF + 2},
        {"duplicates_past_the_region_end", Range(kP + 10, 200), 2, std::vector<uint32_t>(60, 0), kF + 55},
        {"region_without_a_good_block", Range(kP + 256, 256), 2, {0}, kF + 1 + 1},
        {"no_region", {}, 0, {0}, kF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto logical = static_cast<uint32_t>(c.values.size());
        std::vector<uint32_t> map(2048, MtkLayout::kNoBlock);
        std::vector<uint32_t> bad(c.regions + 1);
        EXPECT_EQ(MtkLayout::PlaceRegions({kP, c.regions, kF, logical}, [&](uint32_t k) { return c.values[k]; },
                                          SocketOf(c.bad), map.data(), bad.data()),
                  c.lost);
        std::set<uint32_t> blocks;
        for (uint32_t b : map)
            if (b != MtkLayout::kNoBlock) {
                EXPECT_TRUE(blocks.insert(b).second) << b << " placed twice";
                EXPECT_FALSE(c.bad.count(b)) << b;
            }
    }
}

} // namespace
