// The sector ECC against known codes: the published vectors and codes that
// tools/ecc_vectors.py computed from the parity definitions one bit at a time;
// and the parity kernel behind them against those definitions.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "bbm/EccGen.h"
#include "tests/support/LcgBytes.h"

namespace {

using Sector = std::vector<unsigned char>;
using Code = std::array<unsigned char, 3>;

Sector Zeros() { return Sector(512, 0x00); }

Sector With(std::initializer_list<std::pair<int, unsigned char>> bytes)
{
    Sector d = Zeros();
    for (auto [at, value] : bytes)
        d[at] = value;
    return d;
}

Sector Lcg(uint32_t seed)
{
    return LcgBytes(seed, 512);
}

Code Gen3(const Sector& d, bool complement)
{
    EccGen3(d.data(), complement);
    return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}

Code Make512(const Sector& d)
{
    make_ecc_512(d.data());
    return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}

struct Vector {
    const char* name;
    Sector sector;
    Code plain;
    Code inverted;
    Code words;
};

std::vector<Vector> Vectors()
{
    Sector abc = Zeros();
    std::memcpy(abc.data(), "abc", 3);
    return {
        {"abc", abc, {0x03, 0x00, 0x3C}, {0xFC, 0xFF, 0xC3}, {0x03, 0x00, 0x3C}},
        {"byte0_01", With({{0, 0x01}}), {0x55, 0x55, 0x55}, {0xAA, 0xAA, 0xAA}, {0x5A, 0x55, 0x55}},
        {"byte511_80", With({{511, 0x80}}), {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55}, {0xA5, 0xAA, 0xAA}},
        {"erased", Sector(512, 0xFF), {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}},
        {"zeros", Zeros(), {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}},
        {"byte1_01", With({{1, 0x01}}), {0x56, 0x55, 0x55}, {0xA9, 0xAA, 0xAA}, {0x59, 0x55, 0x55}},
        {"byte256_10", With({{256, 0x10}}), {0x55, 0x55, 0x96}, {0xAA, 0xAA, 0x69}, {0x5A, 0x55, 0x96}},
        {"byte300_07", With({{300, 0x07}}), {0xA5, 0x59, 0x6A}, {0x5A, 0xA6, 0x95}, {0xAA, 0x59, 0x6A}},
        {"two_bytes", With({{77, 0x01}, {402, 0x80}}), {0xFF, 0xF3, 0xFF}, {0x00, 0x0C, 0x00}, {0xFF, 0xF3, 0xFF}},
        {"lcg4", Lcg(4), {0x69, 0xAA, 0x55}, {0x96, 0x55, 0xAA}, {0x66, 0xAA, 0x55}},
        {"lcg12345", Lcg(12345), {0x03, 0xF3, 0xC3}, {0xFC, 0x0C, 0x3C}, {0x03, 0xF3, 0xC3}},
    };
}

TEST(EccGen, CodesMatchTheVectors)
{
    for (const Vector& v : Vectors()) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(Gen3(v.sector, false), v.plain);
        EXPECT_EQ(Gen3(v.sector, true), v.inverted);
        EXPECT_EQ(Make512(v.sector), v.words);
        Code out{};
        EccGen_S(v.sector.data(), out.data());
        EXPECT_EQ(out, v.inverted);
    }
}

// A decoder finds a flipped bit at (k, j) because exactly one parity of each
// of the twelve pairs changes: the odd one for each set bit of k and j.
TEST(EccGen, SingleBitFlipChangesOneParityOfEveryPair)
{
    const Sector base = Lcg(99);
    const Code good = Gen3(base, false);
    const std::pair<int, int> flips[] = {{0, 0}, {1, 7}, {255, 3}, {256, 4}, {300, 5}, {511, 7}, {170, 1}, {85, 6}};
    for (auto [k, j] : flips) {
        SCOPED_TRACE(testing::Message() << "byte " << k << " bit " << j);
        Sector d = base;
        d[k] ^= static_cast<unsigned char>(1 << j);
        const Code bad = Gen3(d, false);
        const uint32_t diff = static_cast<uint32_t>((good[0] ^ bad[0]) | (good[1] ^ bad[1]) << 8 | (good[2] ^ bad[2]) << 16);
        EXPECT_EQ(std::popcount(diff), 12);
        // Line pair m sits in bits 2m and 2m+1; column pair c in bits 18+2c, 19+2c.
        for (int m = 0; m < 9; ++m)
            EXPECT_EQ(diff >> (2 * m) & 3, (k >> m & 1) ? 2u : 1u) << "line pair " << m;
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(diff >> (18 + 2 * c) & 3, (j >> c & 1) ? 2u : 1u) << "column pair " << c;
    }
}

TEST(EccGen, ResultHoldsOnlyTheLastCall)
{
    EccGen3(Lcg(4).data(), false);
    EccGen3(With({{0, 0x01}}).data(), true);
    EXPECT_EQ((Code{ecc_gen[0], ecc_gen[1], ecc_gen[2]}), (Code{0xAA, 0xAA, 0xAA}));

    EccGen3(Lcg(4).data(), false);
    Code out{};
    EccGen_S(With({{0, 0x01}}).data(), out.data());
    EXPECT_EQ((Code{ecc_gen[0], ecc_gen[1], ecc_gen[2]}), (Code{0x69, 0xAA, 0x55}));
}

TEST(EccGen, StreamSplitSeparatesOddAndEvenBitsLowByteFirst)
{
    std::vector<uint16_t> words(256, 0);
    words[0] = 0x0100;  // low byte first: value 0x0001, bit 0
    words[1] = 0x0200;  // bit 1
    words[2] = 0x0080;  // value 0x8000, bit 15
    words[3] = 0x5500;  // value 0x0055: even bits 0, 2, 4, 6
    words[255] = 0xFFFF;
    std::vector<unsigned char> odd(256), even(256);
    stream_split(words.data(), odd.data(), even.data());
    EXPECT_EQ(even[0], 0x01);
    EXPECT_EQ(odd[0], 0x00);
    EXPECT_EQ(even[1], 0x00);
    EXPECT_EQ(odd[1], 0x01);
    EXPECT_EQ(odd[2], 0x80);
    EXPECT_EQ(even[2], 0x00);
    EXPECT_EQ(even[3], 0x0F);
    EXPECT_EQ(odd[3], 0x00);
    EXPECT_EQ(odd[255], 0xFF);
    EXPECT_EQ(even[255], 0xFF);
    EXPECT_EQ(odd[4], 0x00);
}

// YAFFS codes of two 256-byte streams, the first 256 bytes of Lcg sectors.
using Spare = std::array<unsigned char, 16>;

Spare YaffsSpare(const unsigned char* a, const unsigned char* b)
{
    Spare spare{};
    yaffs_ECCCalculate(a, b, spare.data());
    return spare;
}

// Bytes 8 to 13 as tools/ecc_vectors.py computes them; the rest stays 0xFF.
void ExpectSpare(const Spare& spare, std::array<unsigned char, 6> codes)
{
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned char expected = i >= 8 && i < 14 ? codes[i - 8] : 0xFF;
        EXPECT_EQ(spare[i], expected) << "spare byte " << i;
    }
}

TEST(EccGen, YaffsCodesOfTwoStreamsFillSpareBytes8To13)
{
    const std::vector<unsigned char> zeros(256, 0x00), erased(256, 0xFF);
    ExpectSpare(YaffsSpare(zeros.data(), erased.data()), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});

    std::vector<unsigned char> a(256, 0), b(256, 0);
    a[0] = 0x01;
    b[255] = 0x80;
    ExpectSpare(YaffsSpare(a.data(), b.data()), {0xAA, 0xAA, 0xAB, 0x55, 0x55, 0x57});

    ExpectSpare(YaffsSpare(Lcg(7).data(), Lcg(9).data()), {0xAA, 0x9A, 0x6B, 0x9A, 0xA5, 0x57});
}

TEST(EccGen, YaffsCodeOfAFlippedBitChangesOneParityOfEachPair)
{
    const Sector clean = Lcg(21);
    Sector flipped = clean;
    flipped[0x5A] ^= 0x08;
    const Spare before = YaffsSpare(clean.data(), clean.data());
    const Spare after = YaffsSpare(flipped.data(), clean.data());
    unsigned changed = 0;
    for (unsigned i = 8; i < 11; ++i)
        changed += std::popcount(static_cast<unsigned>(before[i] ^ after[i]));
    EXPECT_EQ(changed, 11u) << "8 line and 3 column parities";
    for (unsigned i = 11; i < 14; ++i)
        EXPECT_EQ(before[i], after[i]);
}

// Words built from the Lcg bytes, high byte first: word i = d[2i] << 8 | d[2i + 1].
TEST(EccGen, Imi6bCodesTheOddAndEvenBitStreamsOfTheWords)
{
    const struct {
        uint32_t seed;
        std::array<unsigned char, 6> codes;
    } cases[] = {
        {3, {0x3F, 0xCF, 0x0F, 0x00, 0xCC, 0x0F}},
        {2026, {0x30, 0xFF, 0x33, 0x3F, 0x3F, 0xC3}},
    };
    for (const auto& c : cases) {
        const Sector d = Lcg(c.seed);
        std::vector<uint16_t> words(256);
        for (unsigned i = 0; i < 256; ++i)
            words[i] = static_cast<uint16_t>(d[2 * i] << 8 | d[2 * i + 1]);
        Spare spare{};
        EccGen_IMI6B(words.data(), spare.data());
        SCOPED_TRACE(c.seed);
        ExpectSpare(spare, c.codes);
    }
}

// ---------------------------------------------------------------------------
// The parity kernel behind the codes

// The parities from their definition: for every set bit at address
// a = unit bits x index + bit, and every address bit b, the set or the clear
// parity of b.
struct BruteParities {
    uint32_t set = 0, clear = 0;
};

template <class Unit>
BruteParities Brute(const std::vector<Unit>& units)
{
    BruteParities p;
    const unsigned bits = 8 * sizeof(Unit);
    for (uint32_t i = 0; i < units.size(); ++i)
        for (unsigned j = 0; j < bits; ++j)
            if ((units[i] >> j & 1) != 0)
                for (unsigned b = 0; b < 16; ++b)
                    ((bits * i + j) >> b & 1 ? p.set : p.clear) ^= 1u << b;
    return p;
}

void ExpectKernel(const HammingParities& got, const BruteParities& want)
{
    for (unsigned b = 0; b < 16; ++b) {
        EXPECT_EQ(got.Set(b), want.set >> b & 1) << "set parity of address bit " << b;
        EXPECT_EQ(got.Clear(b), want.clear >> b & 1) << "clear parity of address bit " << b;
    }
    EXPECT_EQ(got.SetBits(3, 9), want.set >> 3 & 0x1FF);
    EXPECT_EQ(got.ClearBits(0, 12), want.clear & 0xFFF);
    uint32_t pairs = 0;
    for (unsigned i = 0; i < 4; ++i)
        pairs |= (want.clear >> (2 + i) & 1) << (2 * i) | (want.set >> (2 + i) & 1) << (2 * i + 1);
    EXPECT_EQ(got.Pairs(2, 4), pairs);
}

TEST(EccKernel, ParitiesOfBytesAndWordsMatchTheirDefinition)
{
    for (uint32_t n : {4u, 128u, 256u, 512u, 528u})
        for (uint32_t seed : {1u, 77u}) {
            SCOPED_TRACE(testing::Message() << n << " bytes, seed " << seed);
            Sector d = Lcg(seed);
            d.resize(n, 0x5A);
            ExpectKernel(ParitiesOfBytes(d.data(), n), Brute(d));
        }
    for (uint32_t seed : {5u, 1234u}) {
        SCOPED_TRACE(testing::Message() << "words, seed " << seed);
        const Sector d = Lcg(seed);
        std::vector<uint16_t> words(256);
        for (unsigned i = 0; i < 256; ++i)
            words[i] = static_cast<uint16_t>(d[2 * i] | d[(2 * i + 7) % 512] << 8);
        ExpectKernel(ParitiesOfWords(words.data(), 256), Brute(words));
    }
    const HammingParities erased = ParitiesOfBytes(Sector(512, 0xFF).data(), 512);
    EXPECT_EQ(erased.Total(), 0u);
    EXPECT_EQ(erased.Addresses(), 0u);
}

// Codes of other targets written as packings of the kernel, against the
// vectors their formats publish.
TEST(EccKernel, OtherCodesArePackingsOfTheKernel)
{
    // A 24-bit code over n bytes: column pairs, then line pairs of index
    // bits 4 to 6 and 0 to 3 (two index bits for 4 bytes or fewer).
    auto management = [](const std::vector<uint8_t>& d) {
        const HammingParities p = ParitiesOfBytes(d.data(), static_cast<uint32_t>(d.size()));
        const bool small = d.size() <= 4;
        return Code{static_cast<unsigned char>(p.Pairs(0, 3)), static_cast<unsigned char>(small ? 0 : p.Pairs(7, 3)),
                    static_cast<unsigned char>(p.Pairs(3, small ? 2 : 4))};
    };
    EXPECT_EQ(management({0, 0, 0, 1}), (Code{0x15, 0x00, 0x0A}));
    EXPECT_EQ(management({'a', 'b', 'c'}), (Code{0x0F, 0x00, 0x03}));
    EXPECT_EQ(management(std::vector<uint8_t>(128, 0xFF)), (Code{0x00, 0x00, 0x00}));

    // The XOR over every set bit g of (g + 1) x 0xFFFF: g in the high half,
    // g ^ 0xFFFF in the low one.
    auto check_word = [](const std::vector<uint8_t>& d) {
        const HammingParities p = ParitiesOfBytes(d.data(), static_cast<uint32_t>(d.size()));
        return p.Addresses() << 16 | p.ClearBits(0, 16);
    };
    std::vector<uint8_t> main(2048, 0);
    EXPECT_EQ(check_word(main), 0u);
    main[0] = 0x01;
    EXPECT_EQ(check_word(main), 0x0000FFFFu);
    main[0] = 0;
    main[3] = 0x80;
    EXPECT_EQ(check_word(main), 0x001FFFE0u);

    // 11-bit positions over 256 bytes: the complemented clear and set parities.
    auto half_code = [](const std::vector<uint8_t>& d) {
        const HammingParities p = ParitiesOfBytes(d.data(), 256);
        const uint32_t ne = p.ClearBits(0, 11) ^ 0x7FF, no = p.SetBits(0, 11) ^ 0x7FF;
        return Code{static_cast<unsigned char>(ne >> 4), static_cast<unsigned char>((ne & 0xF) << 4 | no >> 8),
                    static_cast<unsigned char>(no)};
    };
    EXPECT_EQ(half_code(std::vector<uint8_t>(256, 0x00)), (Code{0x7F, 0xF7, 0xFF}));
    EXPECT_EQ(half_code(std::vector<uint8_t>(256, 0xFF)), (Code{0x7F, 0xF7, 0xFF}));

    // Set parities in bits 0 to 11, clear ones in 12 to 23, complemented.
    auto sw_ecc = [](const Sector& d) {
        const HammingParities p = ParitiesOfBytes(d.data(), 512);
        const uint32_t v = ~(p.SetBits(0, 12) | p.ClearBits(0, 3) << 12 | p.ClearBits(3, 9) << 15);
        return Code{static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                    static_cast<unsigned char>(v >> 16)};
    };
    EXPECT_EQ(sw_ecc(Zeros()), (Code{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(sw_ecc(With({{0, 0x01}})), (Code{0xFF, 0x0F, 0x00}));
    EXPECT_EQ(sw_ecc(With({{511, 0x80}})), (Code{0x00, 0xF0, 0xFF}));

    // 256 words, low byte first on an 8-bit part, high byte first on a 16-bit one.
    auto word_code = [](const Sector& d, bool high_first) {
        std::vector<uint16_t> w(256);
        for (unsigned k = 0; k < 256; ++k)
            w[k] = static_cast<uint16_t>(high_first ? d[2 * k] << 8 | d[2 * k + 1] : d[2 * k] | d[2 * k + 1] << 8);
        const HammingParities p = ParitiesOfWords(w.data(), 256);
        return Code{static_cast<unsigned char>(p.ClearBits(0, 4) | p.ClearBits(4, 4) << 4),
                    static_cast<unsigned char>(p.SetBits(0, 4) | p.SetBits(4, 4) << 4),
                    static_cast<unsigned char>(p.ClearBits(8, 4) | p.SetBits(8, 4) << 4)};
    };
    EXPECT_EQ(word_code(Zeros(), false), (Code{0x00, 0x00, 0x00}));
    EXPECT_EQ(word_code(Sector(512, 0xFF), true), (Code{0x00, 0x00, 0x00}));
    EXPECT_EQ(word_code(With({{0, 0x01}}), false), (Code{0xFF, 0x00, 0x0F}));
    EXPECT_EQ(word_code(With({{0, 0x01}}), true), (Code{0xF7, 0x08, 0x0F}));
}

} // namespace
