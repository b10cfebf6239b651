// The BCH division register over GF(2^13): its generators against ones built
// here from the minimal polynomials, its remainder against long division
// over GF(2), and the published vectors of three codes through their own bit
// orders.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "bbm/Bch.h"
#include "tests/support/Bch515Code.h"

namespace {

using Bits = std::vector<uint8_t>; // polynomial coefficients, index = power
using Bytes = std::vector<uint8_t>;

// GF(2^13) with x^13 + x^4 + x^3 + x + 1, by powers of alpha.
class Field {
public:
    static constexpr unsigned kOrder = (1u << 13) - 1;
    Field() : m_exp(2 * kOrder), m_log(kOrder + 1)
    {
        uint32_t x = 1;
        for (unsigned i = 0; i < kOrder; ++i) {
            m_exp[i] = m_exp[i + kOrder] = x;
            m_log[x] = i;
            x <<= 1;
            if (x >> 13)
                x ^= 0x201B;
        }
    }
    uint32_t Alpha(unsigned i) const { return m_exp[i % kOrder]; }
    uint32_t Mul(uint32_t a, uint32_t b) const { return a && b ? m_exp[m_log[a] + m_log[b]] : 0; }

private:
    std::vector<uint32_t> m_exp, m_log;
};

Bits Multiply(const Bits& a, const Bits& b)
{
    Bits product(a.size() + b.size() - 1, 0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            product[i + j] ^= a[i] & b[j];
    return product;
}

// The minimal polynomial of alpha^i: the product of (x - alpha^c) over the
// conjugates c = i, 2i, 4i, ... (mod 2^13 - 1).
Bits MinimalPolynomial(const Field& f, unsigned i, std::set<unsigned>& conjugates)
{
    std::vector<uint32_t> poly = {1};
    for (unsigned c = i % Field::kOrder; conjugates.insert(c).second; c = 2 * c % Field::kOrder) {
        std::vector<uint32_t> next(poly.size() + 1, 0);
        for (size_t k = 0; k < poly.size(); ++k) {
            next[k + 1] ^= poly[k];
            next[k] ^= f.Mul(poly[k], f.Alpha(c));
        }
        poly = next;
    }
    Bits bits;
    for (uint32_t coefficient : poly) {
        EXPECT_LE(coefficient, 1u) << "a minimal polynomial has binary coefficients";
        bits.push_back(static_cast<uint8_t>(coefficient));
    }
    return bits;
}

// The least common multiple of the minimal polynomials of alpha^1 to
// alpha^(2t), times `extra`.
std::string Generator(unsigned t, const Bits& extra = {1})
{
    const Field f;
    std::set<unsigned> conjugates;
    Bits g = extra;
    for (unsigned i = 1; i <= 2 * t; ++i)
        if (!conjugates.count(i % Field::kOrder))
            g = Multiply(g, MinimalPolynomial(f, i, conjugates));
    std::string text;
    for (uint8_t c : g)
        text += c ? '1' : '0';
    return text;
}

std::string FromHex(const std::string& hex)
{
    std::string text;
    for (size_t i = hex.size(); i-- > 0;) {
        const unsigned nibble = std::stoul(hex.substr(i, 1), nullptr, 16);
        for (unsigned b = 0; b < 4; ++b)
            text += (nibble >> b & 1) ? '1' : '0';
    }
    return text.substr(0, text.find_last_of('1') + 1);
}

TEST(Bch, GeneratorsAreTheProductsOfTheMinimalPolynomials)
{
    EXPECT_EQ(Bch::kGeneratorT4, Generator(4));
    EXPECT_EQ(Bch::kGeneratorT8, Generator(8));
    EXPECT_EQ(Bch::kGeneratorPocketMory, Generator(4, {1, 1}));
    EXPECT_EQ(Bch::kGeneratorT8, FromHex("115F914E07B0C138741C5C4FB23")) << "the 105-bit mask of the 13-byte code";
    EXPECT_EQ(Bch::kGeneratorPocketMory, FromHex("3CF650C4FC8BFD"));
    EXPECT_EQ(Bch::Register(Bch::kGeneratorT4).Degree(), 52u);
    EXPECT_EQ(Bch::Register(Bch::kGeneratorT8).Degree(), 104u);
    EXPECT_EQ(Bch::Register(Bch::kGeneratorPocketMory).Degree(), 53u);
}

// m(x) x^r mod g(x), with message[0] the highest coefficient of m(x).
Bits LongDivision(const Bits& message, const std::string& generator)
{
    const size_t r = generator.size() - 1;
    Bits work(message.rbegin(), message.rend()); // index = power
    work.insert(work.begin(), r, 0);
    for (size_t power = work.size(); power-- > r;)
        if (work[power])
            for (size_t i = 0; i <= r; ++i)
                work[power - r + i] ^= generator[i] == '1';
    work.resize(r);
    return work;
}

Bits Remainder(Bch::Register& reg)
{
    Bits remainder;
    for (unsigned power = 0; power < reg.Degree(); ++power)
        remainder.push_back(static_cast<uint8_t>(reg.Coefficient(power)));
    return remainder;
}

TEST(Bch, RemainderIsTheLongDivisionOverGf2)
{
    uint32_t x = 2024;
    for (const char* generator : {Bch::kGeneratorT4, Bch::kGeneratorT8, Bch::kGeneratorPocketMory})
        for (size_t length : {1u, 60u, 4120u}) {
            Bits message;
            for (size_t i = 0; i < length; ++i) {
                x = x * 1103515245u + 12345u;
                message.push_back(x >> 20 & 1);
            }
            Bch::Register reg(generator);
            for (uint8_t bit : message)
                reg.Feed(bit);
            EXPECT_EQ(Remainder(reg), LongDivision(message, generator)) << length << " bits";
            reg.Clear();
            reg.FeedMsbFirst(0x5, 3);
            EXPECT_EQ(Remainder(reg), LongDivision({1, 0, 1}, generator)) << "after Clear";
        }
}

TEST(Bch, ThirteenByteCodeOver515Bytes)
{
    EXPECT_EQ(Code515(Bytes(515, 0x00)), Bytes(13, 0x00));
    EXPECT_EQ(Code515(Bytes(515, 0xFF)),
              (Bytes{0xc5, 0x27, 0xb4, 0xb1, 0xff, 0xf9, 0xd5, 0xaa, 0x7b, 0xf6, 0xf9, 0x83, 0x43}));
    Bytes last(515, 0x00);
    last[512] = 0x80; // the last bit consumed: the remainder is g(x) below x^104
    EXPECT_EQ(Code515(last), (Bytes{0x23, 0xfb, 0xc4, 0xc5, 0x41, 0x87, 0x13, 0x0c, 0x7b, 0xe0, 0x14, 0xf9, 0x15}));

    // Linear, and every single bit changes the parity.
    Bytes a(515), b(515), sum(515);
    for (unsigned i = 0; i < 515; ++i) {
        a[i] = static_cast<uint8_t>(i * 37 + 5);
        b[i] = static_cast<uint8_t>(i * i + 3);
        sum[i] = a[i] ^ b[i];
    }
    const Bytes pa = Code515(a), pb = Code515(b), ps = Code515(sum);
    for (unsigned i = 0; i < 13; ++i)
        EXPECT_EQ(ps[i], pa[i] ^ pb[i]);
    for (unsigned position = 0; position < 4120; position += 131) {
        Bytes flipped = a;
        flipped[position / 8] ^= static_cast<uint8_t>(1u << (position % 8));
        EXPECT_NE(Code515(flipped), pa) << "bit " << position;
    }
}

// The i.MX51 controller code: 16-bit little-endian halfwords, each from bit
// 15 down, complemented; the complemented remainder from x^(r-1) down, then
// padding ones, stored the same way.
Bytes ControllerCode(const Bytes& sector, const char* generator, unsigned parity_bytes)
{
    Bch::Register reg(generator);
    for (size_t h = 0; h < sector.size(); h += 2)
        reg.FeedMsbFirst(~(sector[h] | sector[h + 1] << 8) & 0xFFFF, 16);
    std::vector<unsigned> stream;
    for (unsigned power = reg.Degree(); power-- > 0;)
        stream.push_back(reg.Coefficient(power) ^ 1);
    stream.resize(8 * parity_bytes, 1);
    Bytes parity;
    for (size_t h = 0; h < stream.size(); h += 16) {
        unsigned word = 0;
        for (unsigned i = 0; i < 16; ++i)
            word |= stream[h + i] << (15 - i);
        parity.insert(parity.end(), {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)});
    }
    return parity;
}

TEST(Bch, ControllerCodesForFourAndEightErrors)
{
    EXPECT_EQ(ControllerCode(Bytes(524, 0xFF), Bch::kGeneratorT8, 14), Bytes(14, 0xFF));
    EXPECT_EQ(ControllerCode(Bytes(524, 0x00), Bch::kGeneratorT8, 14),
              (Bytes{0x34, 0xC6, 0x10, 0xDA, 0x92, 0x29, 0xEC, 0x4C, 0x8F, 0xFE, 0xA0, 0xEC, 0xFF, 0x1D}));
    EXPECT_EQ(ControllerCode(Bytes(520, 0xFF), Bch::kGeneratorT4, 8), Bytes(8, 0xFF));
    EXPECT_EQ(ControllerCode(Bytes(520, 0x00), Bch::kGeneratorT4, 8),
              (Bytes{0xFB, 0x9B, 0x27, 0xE6, 0x89, 0x1E, 0xFF, 0xCF}));
}

// PocketMory: bytes most significant bit first, the remainder from x^52
// down into 7 bytes, no complement.
Bytes PocketMoryCode(const Bytes& data)
{
    Bch::Register reg(Bch::kGeneratorPocketMory);
    for (uint8_t byte : data)
        reg.FeedMsbFirst(byte, 8);
    Bytes parity(7, 0);
    for (unsigned n = 0; n < 53; ++n)
        parity[n / 8] |= static_cast<uint8_t>(reg.Coefficient(52 - n) << (7 - n % 8));
    return parity;
}

TEST(Bch, PocketMoryCodeOfDegree53)
{
    EXPECT_EQ(PocketMoryCode(Bytes(512, 0x00)), Bytes(7, 0x00));
    EXPECT_EQ(PocketMoryCode(Bytes(512, 0xFF)), (Bytes{0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}));
}

} // namespace
