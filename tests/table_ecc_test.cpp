// The Hamming-type codes that the reserved-area table schemes write into
// spare areas, against their published vectors and against references
// written here from the codes' definitions, one parity at a time.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "bbm/EccGen.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Byte i is bits 16-23 of the (i+1)-th state of the 31-bit LCG from seed.
Bytes Lcg(uint32_t seed, size_t n)
{
    Bytes d;
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu;
        d.push_back(static_cast<uint8_t>(x >> 16));
    }
    return d;
}

Bytes Single(size_t n, size_t at, uint8_t value)
{
    Bytes d(n, 0);
    d[at] = value;
    return d;
}

unsigned Parity(unsigned v)
{
    return static_cast<unsigned>(std::popcount(v) & 1);
}

// ---------------------------------------------------------------------------
// The 6-byte code of 256 words, by its definition: per stream of the words'
// even or odd bits, the column parities over the column sum and the row
// parities over the rows, then the 22 terms interleaved.

using Code6 = std::array<uint8_t, 6>;

Code6 Monahans6Reference(const Bytes& sector, unsigned type)
{
    uint64_t v = 0;
    for (unsigned stream = 0; stream < 2; ++stream) {
        std::array<unsigned, 256> x{};
        for (unsigned k = 0; k < 256; ++k) {
            const unsigned w = type == 1 ? sector[2 * k] + 256u * sector[2 * k + 1]
                                         : 256u * sector[2 * k] + sector[2 * k + 1];
            for (unsigned m = 0; m < 8; ++m)
                x[k] |= (w >> (2 * m + stream) & 1) << m;
        }
        unsigned s = 0;
        for (unsigned k = 0; k < 256; ++k)
            s ^= x[k];
        auto columns = [&](std::initializer_list<unsigned> ms) {
            unsigned p = 0;
            for (unsigned m : ms)
                p ^= s >> m & 1;
            return p;
        };
        auto rows = [&](unsigned i, unsigned bit) {
            unsigned p = 0;
            for (unsigned k = 0; k < 256; ++k)
                if ((k >> i & 1) == bit)
                    p ^= Parity(x[k]);
            return p;
        };
        std::vector<unsigned> terms = {columns({0, 2, 4, 6}), columns({0, 1, 4, 5}), columns({0, 1, 2, 3})};
        for (unsigned i = 0; i < 8; ++i)
            terms.push_back(rows(i, 0));
        terms.push_back(columns({1, 3, 5, 7}));
        terms.push_back(columns({2, 3, 6, 7}));
        terms.push_back(columns({4, 5, 6, 7}));
        for (unsigned i = 0; i < 8; ++i)
            terms.push_back(rows(i, 1));
        for (unsigned t = 0; t < 22; ++t)
            v |= uint64_t{terms[t]} << (2 * t + stream);
    }
    Code6 code{};
    for (unsigned i = 0; i < 6; ++i)
        code[i] = static_cast<uint8_t>(v >> (8 * i));
    return code;
}

Code6 Monahans6(const Bytes& sector, unsigned type)
{
    Code6 code{};
    ECC_Monahans_6BYTE(sector.data(), code.data(), type);
    return code;
}

TEST(Monahans6Byte, PublishedVectors)
{
    for (unsigned type : {1u, 2u}) {
        EXPECT_EQ(Monahans6(Bytes(512, 0x00), type), (Code6{0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(Monahans6(Bytes(512, 0xFF), type), (Code6{0, 0, 0, 0, 0, 0}));
    }
    EXPECT_EQ(Monahans6(Single(512, 0, 0x01), 1), (Code6{0x55, 0x55, 0x15, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Monahans6(Single(512, 511, 0x80), 1), (Code6{0x00, 0x00, 0x80, 0xAA, 0xAA, 0x0A}));
}

TEST(Monahans6Byte, MatchesTheDefinitionOnRandomSectorsOfBothWordOrders)
{
    for (uint32_t seed : {1u, 42u, 2024u, 77777u})
        for (unsigned type : {1u, 2u}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " type " << type);
            const Bytes sector = Lcg(seed, 512);
            EXPECT_EQ(Monahans6(sector, type), Monahans6Reference(sector, type));
        }
    // A 16-bit word order moves a byte into the other half of its word.
    EXPECT_EQ(Monahans6(Single(512, 0, 0x01), 2), Monahans6Reference(Single(512, 0, 0x01), 2));
    EXPECT_NE(Monahans6(Single(512, 0, 0x01), 2), Monahans6(Single(512, 0, 0x01), 1));
}

// One flipped bit changes exactly one term of each of the 11 term pairs of
// its stream, and none of the other stream.
TEST(Monahans6Byte, ASingleBitFlipChangesOneTermOfEachPairOfItsStream)
{
    const Bytes base = Lcg(9, 512);
    const Code6 good = Monahans6(base, 1);
    for (auto [at, bit] : {std::pair{0u, 0u}, {1u, 7u}, {300u, 2u}, {511u, 5u}}) {
        SCOPED_TRACE(testing::Message() << "byte " << at << " bit " << bit);
        Bytes flipped = base;
        flipped[at] ^= static_cast<uint8_t>(1u << bit);
        const Code6 bad = Monahans6(flipped, 1);
        uint64_t diff = 0;
        for (unsigned i = 0; i < 6; ++i)
            diff |= uint64_t{static_cast<uint8_t>(good[i] ^ bad[i])} << (8 * i);
        const unsigned stream = (8 * (at % 2) + bit) % 2;
        for (unsigned t = 0; t < 11; ++t) {
            const unsigned clear = diff >> (2 * t + stream) & 1;
            const unsigned set = diff >> (2 * (t + 11) + stream) & 1;
            EXPECT_EQ(clear + set, 1u) << "term pair " << t;
        }
        for (unsigned t = 0; t < 22; ++t)
            EXPECT_EQ(diff >> (2 * t + (1 - stream)) & 1, 0u) << "other stream, term " << t;
    }
}

} // namespace
