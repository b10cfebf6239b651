// The NAND controller codes of the i.MX formats against their published
// vectors and against computations written here from the codes' definitions:
// the Reed-Solomon codewords vanish at alpha^1 to alpha^8 on random sectors,
// the BCH codewords are multiples of their generator by long division, and
// the Hamming bits are counted one at a time.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "bbm/EccGen.h"
#include "bbm/format/ImxBchEcc.h"
#include "bbm/format/ImxRsEcc.h"
#include "bbm/format/PageRsEcc.h"
#include "bbm/format/ReedSolomon.h"
#include "tests/support/ImxChecks.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Fills n bytes from a linear congruential generator whose state wraps modulo 2^32. The same seed
// gives the same bytes on every run, so a failure that names its seed can be repeated, and a
// shorter request with that seed is a prefix of a longer one.
Bytes Random(size_t n, uint32_t seed)
{
    Bytes bytes(n);
    for (uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 23 of the state are taken because the low bits of such a generator repeat
        // after short periods. Seed 1 steps to 0x41C67EA6, so its first byte is 0xC6.
        b = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

Bytes Join(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- i.MX Reed-Solomon, GF(2^9) ------------------------------------------

Bytes ImxParity(const Bytes& covered)
{
    // Nine bytes are 72 bits, exactly the eight 9-bit check symbols.
    Bytes parity(9);
    ImxRsEcc::Parity(covered.data(), parity.data());
    return parity;
}

// Bytes 512 to 518 of a sector after 512 bytes of 0xFF.
Bytes AfterFf(const Bytes& spare)
{
    // The spare has to bring seven bytes to make 519. ImxParity hands on a bare pointer without a
    // length, so a shorter one would be read past its end.
    return Join(Bytes(512, 0xFF), spare);
}

TEST(ImxReedSolomon, Vectors)
{
    struct Case {
        const char* what;
        Bytes covered;
        Bytes parity;
    };
    // The count and fill value stand in parentheses, since braces would build a vector of the two
    // bytes 519 and 0xFF instead.
    Bytes firstZero(519, 0xFF);
    firstZero[0] = 0x00;
    Bytes table(519, 0xFF);
    // With two bits per block, block 17 lies in byte 17 / 4 = 4 at bits 2 and 3, and clearing
    // those turns 0xFF into 0xF3.
    table[4] = 0xF3;  // bad block 17 of a table sector
    // An erased sector must give erased parity: complemented, it is the zero word, whose check
    // symbols are zero and complement back to 0xFF.
    const Case cases[] = {
        {"erased", Bytes(519, 0xFF), Bytes(9, 0xFF)},
        {"Bbt0", AfterFf({'B', 'b', 't', '0', 0x01, 0xFF, 0xFF}), {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}},
        {"1tbB", AfterFf({'1', 't', 'b', 'B', 0x01, 0xFF, 0xFF}), {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}},
        {"byte 0 zero", firstZero, {0x7A, 0x8C, 0x93, 0xAA, 0x03, 0x1D, 0x63, 0x60, 0x6E}},
        {"bad block 17", table, {0x4E, 0xA1, 0xDD, 0xB5, 0x3D, 0xF3, 0x68, 0xFB, 0xE8}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImxParity(c.covered), c.parity) << c.what;
}

// The codeword of a sector as this code defines it: the complemented bytes
// 0 to 518 cut into 9-bit symbols least significant bit first (symbol 0 the
// highest power), then the complemented parity bytes cut into R7 to R0 the
// same way.
std::vector<uint32_t> ImxCodeword(const Bytes& covered, const Bytes& parity)
{
    // The 519 x 8 = 4152 bits fill 461 symbols and leave three bits for a 462nd, which still takes
    // a whole power of its own.
    std::vector<uint32_t> word = imxcheck::ComplementedSymbols(covered.data(), 519 * 8, 9);
    const std::vector<uint32_t> check = imxcheck::ComplementedSymbols(parity.data(), 72, 9);
    word.insert(word.end(), check.begin(), check.end());
    return word;
}

TEST(ImxReedSolomon, CodewordsVanishAtTheEightRoots)
{
    // 0x211 is x^9 + x^4 + 1, the same polynomial that FieldAndGenerator gives to
    // BinaryGaloisField.
    const imxcheck::Field field(9, 0x211);
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        const Bytes covered = Random(519, seed);
        const std::vector<uint32_t> word = ImxCodeword(covered, ImxParity(covered));
        // 462 data symbols and 8 check symbols. A different length would shift the power of each
        // symbol and make the root checks below meaningless, so the test stops here.
        ASSERT_EQ(word.size(), 470u);
        for (uint32_t i = 1; i <= 8; ++i)
            EXPECT_EQ(field.Evaluate(word, field.Alpha(i)), 0u) << "seed " << seed << ", alpha^" << i;
    }
}

// Against the parity by long division written here: every bit of byte 518
// counts, the bytes after it do not.
TEST(ImxReedSolomon, CoversBytes0To518Only)
{
    Bytes sector = Random(528, 77);
    // EncodeSector writes into the buffer it reads, so the untouched copy is what the later
    // comparisons rest on.
    const Bytes before = sector;
    const Bytes covered(before.begin(), before.begin() + 519);
    const Bytes expected = imxcheck::ImxRsParity(covered.data());
    EXPECT_EQ(ImxParity(covered), expected);
    ImxRsEcc::EncodeSector(sector.data());
    EXPECT_EQ(Bytes(sector.begin(), sector.begin() + 519), covered);
    // The nine parity bytes take up 519 to 527, the end of the 528-byte sector.
    EXPECT_EQ(Bytes(sector.begin() + 519, sector.end()), expected);
    // Bits 0 to 4 of byte 518 belong to symbol 460 and bits 5 to 7 to the short symbol 461, so the
    // eight flips reach both sides of the last symbol boundary.
    for (unsigned bit = 0; bit < 8; ++bit) {
        Bytes flipped = covered;
        flipped[518] ^= static_cast<uint8_t>(1u << bit);
        EXPECT_EQ(ImxParity(flipped), imxcheck::ImxRsParity(flipped.data())) << "bit " << bit;
    }

    Bytes spare(16, 0xA5);
    // The expected parity covers bytes 512 to 518 as they stand behind the first pointer. The
    // spare holds 0xA5 in those places, so a parity that took them from the second pointer would
    // not match.
    EXPECT_EQ(ImxRsEcc::calc_ecc(before.data(), spare.data()), 0);
    EXPECT_EQ(Bytes(spare.begin(), spare.begin() + 7), Bytes(7, 0xA5)) << "spare bytes 0 to 6 stay";
    EXPECT_EQ(Bytes(spare.begin() + 7, spare.end()), expected);
}

TEST(ImxReedSolomon, FieldAndGenerator)
{
    const BinaryGaloisField field(0x211, 2);
    // The powers double up to 256. The next doubling gives 512, which overflows nine bits and
    // reduces to 0x200 ^ 0x211 = 17.
    const uint32_t antilog[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 17, 34, 68};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(field.AlphaFromIndex(i), antilog[i]);
    // The 2^9 - 1 = 511 nonzero elements form one cycle, so index 511 is back at 1.
    EXPECT_EQ(field.AlphaFromIndex(511), 1u);
    const ReedSolomon code(field, 8);
    // The coefficients are compared by logarithm, lowest power first. g0 is the product of the
    // roots alpha^1 to alpha^8, and 1 + 2 + ... + 8 = 36 is its logarithm.
    const uint32_t logs[] = {36, 427, 227, 130, 112, 121, 209, 400};
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(field.Log(code.Generator(i)), logs[i]) << "g" << i;
    EXPECT_EQ(code.Generator(8), 1u);
}

// ---- Page Reed-Solomon, GF(2^10) -----------------------------------------

// a x b in GF(2^m) one bit of b at a time: a doubled (reduced by the
// polynomial when it overflows) for each bit, added where b has it set.
uint32_t CarrylessProduct(uint32_t a, uint32_t b, uint32_t polynomial)
{
    // The bit of x^m itself, 0x400 for 0x409. Both factors have to be below it on entry, because
    // one reduction per doubling clears only a single overflow.
    const uint32_t top = std::bit_floor(polynomial);
    uint32_t product = 0;
    for (; b != 0; b >>= 1) {
        if (b & 1)
            product ^= a;
        // Doubling comes after the addition, so bit 0 of b adds a itself. For 2 x 0x200, the ninth
        // doubling reaches 0x400, reduces to 0x009, and the one set bit of b then adds it.
        a <<= 1;
        if (a & top)
            a ^= polynomial;
    }
    return product;
}

Bytes PageParity(const Bytes& data)
{
    // Ten bytes are 80 bits, the eight 10-bit check symbols.
    Bytes parity(10);
    PageRsEcc::Parity(data.data(), parity.data());
    return parity;
}

TEST(PageReedSolomon, Vectors)
{
    struct Case {
        const char* what;
        // Positions and values written over the fill, so a case lists just the bytes that differ.
        std::vector<std::pair<int, uint8_t>> bytes;
        uint8_t fill;
        Bytes parity;
    };
    // Nothing is complemented in this code: a zero page has zero parity, and an erased page has a
    // parity that is not 0xFF.
    const Case cases[] = {
        {"all FF", {}, 0xFF, {0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14}},
        {"all 00", {}, 0x00, Bytes(10, 0x00)},
        {"byte 0 = 01", {{0, 0x01}}, 0x00, {0x5C, 0x5C, 0xD9, 0x72, 0xC7, 0x93, 0x07, 0xA1, 0xBD, 0x73}},
        {"byte 511 = 01", {{511, 0x01}}, 0x00, {0x44, 0x2F, 0xA9, 0x03, 0xE8, 0x97, 0x0E, 0x35, 0x83, 0x7F}},
        {"block 0 bad", {{0, 0xFC}}, 0xFF, {0xDB, 0xE7, 0xBD, 0x62, 0x62, 0x64, 0x6D, 0xAA, 0x1B, 0x80}},
    };
    for (const Case& c : cases) {
        Bytes data(512, c.fill);
        for (auto [at, value] : c.bytes)
            data[at] = value;
        EXPECT_EQ(PageParity(data), c.parity) << c.what;
    }
}

TEST(PageReedSolomon, CodewordsVanishAtTheEightRoots)
{
    // 0x409 is x^10 + x^3 + 1.
    const imxcheck::Field field(10, 0x409);
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        const Bytes data = Random(512, seed);
        const Bytes parity = PageParity(data);
        // D0 the coefficient of x^519 down to D511 of x^8, then P7 to P0.
        std::vector<uint32_t> word(data.begin(), data.end());
        for (int i = 7; i >= 0; --i) {
            uint32_t p = 0;
            // Symbol i occupies parity bits 10i to 10i + 9, least significant first. P7 starts at
            // bit 70, so its two low bits are bits 6 and 7 of byte 8 and the other eight are byte
            // 9.
            for (int b = 0; b < 10; ++b)
                p |= ((parity[(10 * i + b) / 8] >> ((10 * i + b) % 8)) & 1u) << b;
            word.push_back(p);
        }
        for (uint32_t i = 1; i <= 8; ++i)
            EXPECT_EQ(field.Evaluate(word, field.Alpha(i)), 0u) << "seed " << seed << ", alpha^" << i;
    }
}

TEST(PageReedSolomon, FieldAndGenerator)
{
    const BinaryGaloisField field(0x409, 2);
    // x times x^9 is x^10, which reduces to x^3 + 1 = 9.
    EXPECT_EQ(field.Multiply(2, 0x200), 0x009u);
    EXPECT_EQ(field.AlphaFromIndex(1023), 1u);
    // Negative indices wrap too, modulo the 1023 nonzero elements.
    EXPECT_EQ(field.AlphaFromIndex(-1), field.AlphaFromIndex(1022));
    // Order is the position of the highest set bit, and both 0 and 1 give 0.
    EXPECT_EQ(BinaryGaloisField::Order(0x409), 10u);
    EXPECT_EQ(BinaryGaloisField::Order(0), 0u);
    EXPECT_EQ(BinaryGaloisField::Order(1), 0u);
    EXPECT_EQ(BinaryGaloisField::Order(0x80000000u), 31u);
    // The factors include 0, which has no logarithm and would go wrong in a product looked up
    // through logarithms alone.
    for (uint32_t a : {1u, 2u, 0x155u, 0x3FFu})
        for (uint32_t b : {0u, 3u, 0x200u, 0x3A5u}) {
            EXPECT_EQ(field.Multiply(a, b), CarrylessProduct(a, b, 0x409)) << a << " x " << b;
            EXPECT_EQ(field.Product(a, b), CarrylessProduct(a, b, 0x409)) << a << " x " << b;
        }
    const ReedSolomon code(field, 8);
    const uint32_t g[] = {0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE, 1};
    for (unsigned i = 0; i <= 8; ++i)
        EXPECT_EQ(code.Generator(i), g[i]) << "g" << i;
}

// ---- i.MX51 BCH, GF(2^13) ------------------------------------------------

struct BchForm {
    const char* name;
    void (*encode)(const unsigned char*, unsigned char*);
    unsigned sectorBytes;
    unsigned parityBytes;
    // Coefficients as '0' and '1', lowest power first, one more than the degree. The long division
    // relies on that order when it reads the text from its end.
    const char* generator;
};
const BchForm kBchForms[] = {
    {"t8", &ImxBchEcc::ECC_Skip_MX51_14BYTE, 524, 14, imxcheck::BchGenerator(8)},
    {"t4", &ImxBchEcc::ECC_Skip_iMX51_8BYTE, 520, 8, imxcheck::BchGenerator(4)},
};

Bytes BchParity(const BchForm& form, const Bytes& sector)
{
    // The 0x5A filler makes a parity byte that the encoder leaves unwritten show up, even where
    // 0xFF is expected.
    Bytes parity(form.parityBytes, 0x5A);
    form.encode(sector.data(), parity.data());
    return parity;
}

TEST(ImxBch, Vectors)
{
    Bytes oneLow(520, 0xFF);
    oneLow[0] = 0x01;
    Bytes main(520, 0xFF), mirror(520, 0xFF), mainBad(520, 0xFF), mirrorBad(520, 0xFF);
    const Bytes bbt0 = {'B', 'b', 't', '0', 0x01, 0xFF, 0xFF, 0xFF}, tbb1 = {'1', 't', 'b', 'B', 0x01, 0xFF, 0xFF, 0xFF};
    std::copy(bbt0.begin(), bbt0.end(), main.begin() + 512);
    std::copy(tbb1.begin(), tbb1.end(), mirror.begin() + 512);
    // Copied after the markers are in place, so the bad-block variants differ from the empty
    // tables in byte 1 alone.
    mainBad = main;
    mirrorBad = mirror;
    // Byte 1 holds blocks 4 to 7 at two bits each. Clearing the pairs of 4, 5 and 6 leaves the top
    // pair, 0xC0.
    mainBad[1] = mirrorBad[1] = 0xC0;  // bad blocks 4, 5 and 6
    struct Case {
        const BchForm& form;
        const char* what;
        Bytes sector;
        Bytes parity;
    };
    const Case cases[] = {
        {kBchForms[0], "erased", Bytes(524, 0xFF), Bytes(14, 0xFF)},
        {kBchForms[0], "zero", Bytes(524, 0x00),
         {0x34, 0xC6, 0x10, 0xDA, 0x92, 0x29, 0xEC, 0x4C, 0x8F, 0xFE, 0xA0, 0xEC, 0xFF, 0x1D}},
        {kBchForms[1], "erased", Bytes(520, 0xFF), Bytes(8, 0xFF)},
        {kBchForms[1], "zero", Bytes(520, 0x00), {0xFB, 0x9B, 0x27, 0xE6, 0x89, 0x1E, 0xFF, 0xCF}},
        {kBchForms[1], "byte 0 = 01", oneLow, {0xA8, 0xFF, 0xBB, 0x96, 0xD4, 0xCB, 0xFF, 0x9F}},
        {kBchForms[1], "empty main table", main, {0x53, 0x63, 0xF5, 0x8A, 0xC1, 0x18, 0xFF, 0x8F}},
        {kBchForms[1], "empty mirror table", mirror, {0x25, 0x50, 0x13, 0xAD, 0x3D, 0x2D, 0xFF, 0x4F}},
        {kBchForms[1], "main table, 4 to 6 bad", mainBad, {0x3D, 0xD0, 0x66, 0x61, 0xB8, 0xB7, 0xFF, 0xEF}},
        {kBchForms[1], "mirror table, 4 to 6 bad", mirrorBad, {0x4B, 0xE3, 0x80, 0x46, 0x44, 0x82, 0xFF, 0x2F}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BchParity(c.form, c.sector), c.parity) << c.form.name << " " << c.what;
}

TEST(ImxBch, CodewordsAreMultiplesOfTheGenerator)
{
    for (const BchForm& form : kBchForms) {
        // The degree of the generator is the number of check bits: 13 x 8 = 104 for t8 and 13 x 4
        // = 52 for t4.
        const size_t r = std::string(form.generator).size() - 1;
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::string(form.name) + " seed " + std::to_string(seed));
            const Bytes sector = Random(form.sectorBytes, seed);
            const Bytes parity = BchParity(form, sector);
            std::vector<uint8_t> word = imxcheck::HalfwordBits(sector.data(), sector.size());
            const std::vector<uint8_t> check = imxcheck::HalfwordBits(parity.data(), parity.size());
            // Just the first r check bits belong to the codeword. The t4 form stores 64 bits, of
            // which the last 12 are padding and are checked separately below.
            word.insert(word.end(), check.begin(), check.begin() + static_cast<std::ptrdiff_t>(r));
            for (uint8_t& bit : word)
                bit ^= 1;  // both complemented
            // word[0] the highest power; long division by the generator.
            for (size_t i = 0; i + r < word.size(); ++i)
                if (word[i])
                    for (size_t k = 0; k <= r; ++k)
                        word[i + k] ^= form.generator[r - k] == '1';
            // The division clears every position before the last r, so these hold the remainder,
            // which is zero exactly for a multiple of the generator.
            EXPECT_EQ(std::vector<uint8_t>(word.end() - static_cast<std::ptrdiff_t>(r), word.end()),
                      std::vector<uint8_t>(r, 0));
            for (size_t n = r; n < check.size(); ++n)
                EXPECT_EQ(check[n], 1) << "padding bit " << n;
        }
    }
}

TEST(ImxBch, HalfwordOrderAndSectorEnd)
{
    for (const BchForm& form : kBchForms) {
        SCOPED_TRACE(form.name);
        // The 14 extra bytes lie beyond what the encoder should read and are changed at the end of
        // the loop.
        Bytes sector = Random(form.sectorBytes + 14, 9);
        const Bytes parity = BchParity(form, sector);
        Bytes exchanged = sector;
        // Fixed, unequal values make sure the swap changes something. 0x12 and 0x34 differ in
        // three bits, so the two sectors differ in six, fewer than the minimum distance of either
        // code, and their parities cannot coincide.
        exchanged[100] = 0x12;
        exchanged[101] = 0x34;
        Bytes swapped = exchanged;
        std::swap(swapped[100], swapped[101]);
        EXPECT_NE(BchParity(form, exchanged), BchParity(form, swapped));
        for (unsigned i = form.sectorBytes; i < sector.size(); ++i)
            sector[i] ^= 0xFF;
        EXPECT_EQ(BchParity(form, sector), parity) << "bytes past the sector";
    }
}

// ---- i.MX Hamming --------------------------------------------------------

TEST(ImxHamming, Vectors)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, uint8_t>> bytes;
        uint8_t fill;
        uint32_t code;  // the stored bytes, least significant first
    };
    // All FF and all 00 share a code because every parity runs over an even number of equal bits.
    // The single bits at the lowest and highest address give complementary codes, 0xAAAAAA and
    // 0x555555.
    const Case sectors[] = {
        {"all FF", {}, 0xFF, 0xFFFFFF},   {"all 00", {}, 0x00, 0xFFFFFF},
        {"FC then FF", {{0, 0xFC}}, 0xFF, 0xFCFFFF}, {"byte 0 = 01", {{0, 0x01}}, 0x00, 0xAAAAAA},
        {"byte 511 = 80", {{511, 0x80}}, 0x00, 0x555555},
    };
    for (const Case& c : sectors) {
        Bytes data(512, c.fill);
        for (auto [at, value] : c.bytes)
            data[at] = value;
        EXPECT_EQ(make_ecc_512byte(data.data()), c.code) << c.what;
    }
    // Three bytes need two pairs of line parities and three of column parities, ten bits in all,
    // so bits 10 and up of the result are zero.
    const Case spares[] = {
        {"FF FF FF", {}, 0xFF, 0x03FF}, {"00 00 00", {}, 0x00, 0x03FF},
        {"01 00 00", {{0, 0x01}}, 0x00, 0x02AA}, {"Bbt", {{0, 'B'}, {1, 'b'}, {2, 't'}}, 0x00, 0x01AA},
    };
    for (const Case& c : spares) {
        Bytes data(3, c.fill);
        for (auto [at, value] : c.bytes)
            data[at] = value;
        EXPECT_EQ(make_ecc_3byte(data.data()), c.code) << c.what;
    }
}

TEST(ImxHamming, MatchesItsDefinitionOnRandomData)
{
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        const Bytes data = Random(512, seed);
        EXPECT_EQ(make_ecc_512byte(data.data()), imxcheck::ImxHamming(data.data(), 512)) << seed;
        // The 3-byte code gets its own copy of the first three bytes, so the same seed exercises
        // both lengths.
        const Bytes spare(data.begin(), data.begin() + 3);
        EXPECT_EQ(make_ecc_3byte(spare.data()), imxcheck::ImxHamming(spare.data(), 3)) << seed;
    }
}

} // namespace
