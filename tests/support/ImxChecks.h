// Checks of what the i.MX format schemes write, worked out here from the
// formats' definitions and never through the module's own code: a reader of
// flash bad-block tables in the manner of Linux nand_bbt, and acceptance
// tests of the controller codes (Reed-Solomon syndromes, BCH division, the
// Hamming bits counted one at a time).
#pragma once

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/LM_Phapi.h"

// A job after harness tests in the same program starts as a freshly loaded
// module does: the platform services read the new programmer's registers.
struct FreshModule {
    FreshModule() { LM_Phapi::Preset(); }
};

namespace imxcheck {

using Bytes = std::vector<uint8_t>;

// ---- Flash bad-block tables ----------------------------------------------

// Where a scheme's table page keeps its pattern, version byte and fields:
// the fields of blocks first + n lie in consecutive bytes from `at`.
struct TableRun {
    uint32_t at;
    uint32_t firstBlock;
    uint32_t blocks;
};
struct TableLayout {
    uint32_t patternAt;
    uint32_t versionAt;
    std::vector<TableRun> runs;
};

struct BbtRead {
    bool found = false;
    std::set<uint32_t> bad;
};

// The nand_bbt reading: the page holds the table when the pattern and
// version 1 are in place; every block whose 2-bit field is not 11 is bad.
inline BbtRead ReadBbt(const Bytes& page, const TableLayout& layout, const char* pattern)
{
    BbtRead read;
    if (page.size() < layout.patternAt + 4 || std::memcmp(page.data() + layout.patternAt, pattern, 4) != 0 ||
        page[layout.versionAt] != 0x01)
        return read;
    read.found = true;
    for (const TableRun& run : layout.runs)
        for (uint32_t n = 0; n < run.blocks; ++n)
            if ((page[run.at + (n >> 2)] >> ((n & 3) * 2) & 3) != 3)
                read.bad.insert(run.firstBlock + n);
    return read;
}

// ---- GF(2^m) and Reed-Solomon syndromes ----------------------------------

class Field {
public:
    Field(unsigned m, uint32_t polynomial) : m_order((1u << m) - 1), m_exp(2 * m_order), m_log(m_order + 1)
    {
        uint32_t x = 1;
        for (uint32_t i = 0; i < m_order; ++i) {
            m_exp[i] = m_exp[i + m_order] = x;
            m_log[x] = i;
            x <<= 1;
            if (x >> m)
                x ^= polynomial;
        }
    }
    uint32_t Alpha(uint32_t i) const { return m_exp[i % m_order]; }
    uint32_t Mul(uint32_t a, uint32_t b) const { return a && b ? m_exp[m_log[a] + m_log[b]] : 0; }
    // c[0] the highest power.
    uint32_t Evaluate(const std::vector<uint32_t>& c, uint32_t x) const
    {
        uint32_t value = 0;
        for (uint32_t coefficient : c)
            value = Mul(value, x) ^ coefficient;
        return value;
    }
    bool VanishesAtAlpha1To8(const std::vector<uint32_t>& word) const
    {
        for (uint32_t i = 1; i <= 8; ++i)
            if (Evaluate(word, Alpha(i)) != 0)
                return false;
        return true;
    }

private:
    uint32_t m_order;
    std::vector<uint32_t> m_exp, m_log;
};

// Symbols of `bits` bits of complemented bytes, least significant bit first.
inline std::vector<uint32_t> ComplementedSymbols(const uint8_t* bytes, size_t bits, unsigned width)
{
    std::vector<uint32_t> out;
    for (size_t at = 0; at < bits; at += width) {
        uint32_t s = 0;
        for (size_t b = 0; b < width && at + b < bits; ++b)
            s |= ((~static_cast<unsigned>(bytes[(at + b) / 8]) >> ((at + b) % 8)) & 1u) << b;
        out.push_back(s);
    }
    return out;
}

// A 528-byte sector carries a valid i.MX Reed-Solomon codeword in its bytes
// 519 to 527 over bytes 0 to 518.
inline bool ImxRsSectorValid(const uint8_t* sector)
{
    static const Field field(9, 0x211);
    std::vector<uint32_t> word = ComplementedSymbols(sector, 519 * 8, 9);
    const std::vector<uint32_t> parity = ComplementedSymbols(sector + 519, 72, 9);
    word.insert(word.end(), parity.begin(), parity.end());
    return field.VanishesAtAlpha1To8(word);
}

// Ten parity bytes of the page code hold a valid codeword over 512 data bytes.
inline bool PageRsValid(const uint8_t* data, const uint8_t* parity)
{
    static const Field field(10, 0x409);
    std::vector<uint32_t> word(data, data + 512);
    for (int i = 7; i >= 0; --i) {
        uint32_t p = 0;
        for (int b = 0; b < 10; ++b)
            p |= ((parity[(10 * i + b) / 8] >> ((10 * i + b) % 8)) & 1u) << b;
        word.push_back(p);
    }
    return field.VanishesAtAlpha1To8(word);
}

// The generator (x + alpha)(x + alpha^2) ... (x + alpha^8), g[0] the
// coefficient of the highest power.
inline std::vector<uint32_t> RsGenerator(const Field& field)
{
    std::vector<uint32_t> g = {1};
    for (uint32_t i = 1; i <= 8; ++i) {
        std::vector<uint32_t> next(g.size() + 1, 0);
        for (size_t k = 0; k < g.size(); ++k) {
            next[k] ^= g[k];
            next[k + 1] ^= field.Mul(g[k], field.Alpha(i));
        }
        g = next;
    }
    return g;
}

// m(x) x^8 mod g(x) by long division, m[0] the highest power: r[0] the
// coefficient of x^7 down to r[7] that of 1.
inline std::vector<uint32_t> RsRemainder(const Field& field, std::vector<uint32_t> m)
{
    const std::vector<uint32_t> g = RsGenerator(field);
    const size_t n = m.size();
    m.resize(n + 8, 0);
    for (size_t i = 0; i < n; ++i)
        if (const uint32_t c = m[i])
            for (size_t k = 0; k < g.size(); ++k)
                m[i + k] ^= field.Mul(c, g[k]);
    return {m.end() - 8, m.end()};
}

// The page code's ten parity bytes of 512 data bytes, for tests that write a
// table sector of their own: P0 (the coefficient of 1) in the first ten bits.
inline Bytes PageRsParity(const uint8_t* data)
{
    static const Field field(10, 0x409);
    const std::vector<uint32_t> r = RsRemainder(field, std::vector<uint32_t>(data, data + 512));
    Bytes parity(10, 0);
    for (uint32_t n = 0; n < 80; ++n)
        parity[n / 8] = static_cast<uint8_t>(parity[n / 8] | ((r[7 - n / 10] >> (n % 10)) & 1u) << (n % 8));
    return parity;
}

// The i.MX Reed-Solomon parity of bytes 0 to 518: the remainder of their
// complemented 9-bit symbols, complemented and cut into bytes R7 first, each
// symbol least significant bit first.
inline Bytes ImxRsParity(const uint8_t* covered)
{
    static const Field field(9, 0x211);
    const std::vector<uint32_t> r = RsRemainder(field, ComplementedSymbols(covered, 519 * 8, 9));
    Bytes parity(9, 0);
    for (uint32_t n = 0; n < 72; ++n)
        parity[n / 8] = static_cast<uint8_t>(parity[n / 8] | (~r[n / 9] >> (n % 9) & 1u) << (n % 8));
    return parity;
}

// ---- i.MX51 BCH ----------------------------------------------------------

inline const char* BchGenerator(unsigned t)
{
    // Character i is the coefficient of x^i.
    return t == 8 ? "11000100110111110010001110100011100000101110000111001000001100001101111000000111001010001001"
                    "1111101010001"
                  : "11010101011000011101010111000010000011000100101000101";
}

inline std::vector<uint8_t> HalfwordBits(const uint8_t* bytes, size_t n)
{
    std::vector<uint8_t> bits;
    for (size_t h = 0; h + 1 < n; h += 2) {
        const unsigned word = bytes[h] | bytes[h + 1] << 8;
        for (int b = 15; b >= 0; --b)
            bits.push_back(static_cast<uint8_t>(word >> b & 1));
    }
    return bits;
}

// The parity of t = 4 (8 bytes) or t = 8 (14 bytes) after a sector of
// `bytes` bytes makes, complemented with it, a multiple of the generator,
// and its padding bits are 1.
inline bool ImxBchValid(const uint8_t* sector, size_t bytes, const uint8_t* parity, unsigned t)
{
    const std::string generator = BchGenerator(t);
    const size_t r = generator.size() - 1;
    const size_t parityBytes = t == 8 ? 14 : 8;
    std::vector<uint8_t> word = HalfwordBits(sector, bytes);
    const std::vector<uint8_t> check = HalfwordBits(parity, parityBytes);
    for (size_t n = r; n < check.size(); ++n)
        if (check[n] != 1)
            return false;
    word.insert(word.end(), check.begin(), check.begin() + static_cast<std::ptrdiff_t>(r));
    for (uint8_t& bit : word)
        bit ^= 1;
    for (size_t i = 0; i + r < word.size(); ++i)
        if (word[i])
            for (size_t k = 0; k <= r; ++k)
                word[i + k] ^= generator[r - k] == '1';
    for (size_t i = word.size() - r; i < word.size(); ++i)
        if (word[i])
            return false;
    return true;
}

// ---- i.MX Hamming --------------------------------------------------------

// The code of n bytes (512 or 3) counted bit by bit, every parity from 1:
// LP2 up, CP0 to CP5, LP0, LP1.
inline uint32_t ImxHamming(const uint8_t* bytes, size_t n)
{
    const unsigned indexBits = n == 3 ? 2 : 9;
    std::vector<uint32_t> lp(2 * indexBits, 1), cp(6, 1);
    for (size_t i = 0; i < n; ++i) {
        auto b = [&](int k) { return static_cast<uint32_t>(bytes[i] >> k & 1); };
        cp[0] ^= b(0) ^ b(2) ^ b(4) ^ b(6);
        cp[1] ^= b(1) ^ b(3) ^ b(5) ^ b(7);
        cp[2] ^= b(0) ^ b(1) ^ b(4) ^ b(5);
        cp[3] ^= b(2) ^ b(3) ^ b(6) ^ b(7);
        cp[4] ^= b(0) ^ b(1) ^ b(2) ^ b(3);
        cp[5] ^= b(4) ^ b(5) ^ b(6) ^ b(7);
        const uint32_t p = b(0) ^ b(1) ^ b(2) ^ b(3) ^ b(4) ^ b(5) ^ b(6) ^ b(7);
        for (unsigned k = 0; k < indexBits; ++k)
            lp[2 * k + (i >> k & 1)] ^= p;
    }
    uint32_t value = 0;
    unsigned bit = 0;
    for (unsigned k = 2; k < 2 * indexBits; ++k)
        value |= lp[k] << bit++;
    for (uint32_t c : cp)
        value |= c << bit++;
    value |= lp[0] << bit++;
    value |= lp[1] << bit;
    return value;
}

// ---- Little-endian words -------------------------------------------------

inline uint32_t Le32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
}
inline void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace imxcheck
