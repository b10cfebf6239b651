// The Hamming-type codes that the reserved-area table schemes write into
// spare areas, against their published vectors and against references
// written here from the codes' definitions, one parity at a time.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "bbm/EccGen.h"
#include "tests/support/TableCodes.h"

namespace {

Bytes Single(size_t n, size_t at, uint8_t value)
{
    Bytes d(n, 0);
    d[at] = value;
    return d;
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
    // A 16-bit word order moves a byte into the other half of its word. Bit 0
    // of byte 0 is word bit 0 low byte first: bit 0 of the even stream, all of
    // whose address bits are clear, so the 11 clear terms are set (bits 0, 2,
    // ..., 20). High byte first it is word bit 8, even-stream bit 4: the term
    // of position bit 2 moves from the clear half (bit 4) to the set half
    // (bit 26).
    const Bytes first = Single(512, 0, 0x01);
    const Code6 lowFirst{0x55, 0x55, 0x15, 0x00, 0x00, 0x00};
    const Code6 highFirst{0x45, 0x55, 0x15, 0x04, 0x00, 0x00};
    EXPECT_EQ(Monahans6(first, 1), lowFirst);
    EXPECT_EQ(Monahans6Reference(first, 1), lowFirst);
    EXPECT_EQ(Monahans6(first, 2), highFirst);
    EXPECT_EQ(Monahans6Reference(first, 2), highFirst);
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

// The Samsung code of a sector read as little-endian words, as the SamMS
// tables carry it: the reference against codes worked out by hand (a set bit
// at byte k, bit j sets LP(2m + 1) for each set bit m of k ^ 3, LP(2m) for each
// clear one, and likewise the column parities of j), then the module's code
// against the reference.
TEST(SamsungWords, ReferenceMatchesHandCodesAndTheModule)
{
    struct Case {
        const char* what;
        Bytes sector;
        Code3 code;
    };
    const Case cases[] = {
        {"zeros", Bytes(512, 0x00), {0x00, 0x00, 0x00}},
        {"erased", Bytes(512, 0xFF), {0x00, 0x00, 0x00}},
        {"byte 0 = 01", Single(512, 0, 0x01), {0x5A, 0x55, 0x55}},
        {"byte 3 = 01", Single(512, 3, 0x01), {0x55, 0x55, 0x55}},
        {"byte 511 = 80", Single(512, 511, 0x80), {0xA5, 0xAA, 0xAA}},
        {"byte 256 = 10", Single(512, 256, 0x10), {0x5A, 0x55, 0x96}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SamsungWordsReference(c.sector.data()), c.code) << c.what;
    for (uint32_t seed : {3u, 99u, 4096u}) {
        const Bytes sector = Lcg(seed, 512);
        make_ecc_512(sector.data());
        EXPECT_EQ((Code3{ecc_gen[0], ecc_gen[1], ecc_gen[2]}), SamsungWordsReference(sector.data())) << seed;
    }
}

} // namespace
