/*
 * Computes the expected ECC, CRC and checksum values of test data with plain loops, for comparison
 * with what the schemes write. Most codes follow one pattern: the XOR of all bytes or words gives
 * the column parities, and the parity of each byte or word, sorted by the bits of its index, gives
 * the line parities. The functions keep no state and do not check lengths: Compute256Reference
 * reads 256 bytes, and the functions that take a sector read 512.
 */
#include "tests/support/TableCodes.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <initializer_list>

namespace {

unsigned Parity(unsigned v)
{
    return static_cast<unsigned>(std::popcount(v) & 1);
}

} // namespace

Bytes Lcg(uint32_t seed, std::size_t n)
{
    Bytes d;
    uint32_t x = seed;
    for (std::size_t i = 0; i < n; ++i) {
        // Wrapping at 32 bits does not disturb the low 31 bits that the mask keeps. From seed 0
        // the states 12345 and 1406932606 give the bytes 0x00 and 0xDC.
        x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu;
        d.push_back(static_cast<uint8_t>(x >> 16));
    }
    return d;
}

// Per stream of the words' even or odd bits: the column parities over the
// column sum and the row parities over the rows, then the 22 terms
// interleaved.
Code6 Monahans6Reference(const Bytes& sector, unsigned type)
{
    uint64_t v = 0;
    for (unsigned stream = 0; stream < 2; ++stream) {
        std::array<unsigned, 256> x{};
        for (unsigned k = 0; k < 256; ++k) {
            const unsigned w = type == 1 ? sector[2 * k] + 256u * sector[2 * k + 1]
                                         : 256u * sector[2 * k] + sector[2 * k + 1];
            // Bit 2m + stream of the word becomes bit m of x[k]: word 0x0002 gives 0 in stream 0
            // and 0x01 in stream 1.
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
        // Parity of the rows whose index has bit i equal to `bit`. Row 5 counts in rows(0, 1),
        // rows(1, 0) and rows(2, 1).
        auto rows = [&](unsigned i, unsigned bit) {
            unsigned p = 0;
            for (unsigned k = 0; k < 256; ++k)
                if ((k >> i & 1) == bit)
                    p ^= Parity(x[k]);
            return p;
        };
        // The order of the terms fixes their bit positions: first the 11 parities over indices
        // with a bit clear, then the 11 over indices with that bit set.
        std::vector<unsigned> terms = {columns({0, 2, 4, 6}), columns({0, 1, 4, 5}), columns({0, 1, 2, 3})};
        for (unsigned i = 0; i < 8; ++i)
            terms.push_back(rows(i, 0));
        terms.push_back(columns({1, 3, 5, 7}));
        terms.push_back(columns({2, 3, 6, 7}));
        terms.push_back(columns({4, 5, 6, 7}));
        for (unsigned i = 0; i < 8; ++i)
            terms.push_back(rows(i, 1));
        // The even stream takes the even bits of v and the odd stream the odd ones. The last term
        // lands on bit 43, so the top four bits of the sixth byte stay 0.
        for (unsigned t = 0; t < 22; ++t)
            v |= uint64_t{terms[t]} << (2 * t + stream);
    }
    Code6 code{};
    for (unsigned i = 0; i < 6; ++i)
        code[i] = static_cast<uint8_t>(v >> (8 * i));
    return code;
}

Code3 Compute256Reference(const uint8_t* data)
{
    unsigned a = 0, b = 0, e = 0, f = 0, s = 0;
    for (unsigned i = 0; i < 256; ++i) {
        s ^= data[i];
        // Bit k of a becomes the parity over the bytes whose index has bit k set, and bit k of b
        // the parity over the others. Bytes of even parity cancel out of both.
        if (Parity(data[i])) {
            a ^= i;
            b ^= 255 - i;
        }
    }
    for (unsigned m = 0; m < 8; ++m)
        if (s >> m & 1) {
            e ^= m;
            f ^= 7 - m;
        }
    unsigned c0 = 0, c1 = 0, c2 = 0;
    // Each pair holds the bit of a above that of b. If only bit 0 of byte 3 is set, a = 0x03, b =
    // 0xFC, e = 0 and f = 7, and the complemented code is AA A5 AB.
    for (int k = 7; k >= 4; --k)
        c0 = c0 << 2 | (a >> k & 1) << 1 | (b >> k & 1);
    for (int k = 3; k >= 0; --k)
        c1 = c1 << 2 | (a >> k & 1) << 1 | (b >> k & 1);
    for (int k = 2; k >= 0; --k)
        c2 = c2 << 2 | (e >> k & 1) << 1 | (f >> k & 1);
    // The two free low bits are 0 here and so 1 after the complement; an erased block of 0xFF
    // bytes thus gives FF FF FF.
    c2 <<= 2;
    return {static_cast<uint8_t>(~c0), static_cast<uint8_t>(~c1), static_cast<uint8_t>(~c2)};
}

Code6 AtmelCodesReference(const Bytes& sector)
{
    Code6 c{};
    for (unsigned h = 0; h < 2; ++h) {
        Bytes half(sector.begin() + 256 * h, sector.begin() + 256 * (h + 1));
        // The exchange works on a copy, so the caller's sector stays as it is.
        for (unsigned i = 0; i < 256; i += 2)
            std::swap(half[i], half[i + 1]);
        const Code3 code = Compute256Reference(half.data());
        std::copy(code.begin(), code.end(), c.begin() + 3 * h);
    }
    return c;
}

Bytes StravenProtectionReference(const uint8_t* sector)
{
    Bytes d(512);
    for (unsigned w = 0; w < 512; w += 4)
        for (unsigned b = 0; b < 4; ++b)
            d[w + b] = sector[w + 3 - b];
    // CRC-16/MCRF4XX: reflected 0x8408 from 0xFFFF, one bit at a time.
    unsigned crc = 0xFFFF;
    for (uint8_t byte : d)
        for (unsigned bit = 0; bit < 8; ++bit) {
            const unsigned mix = (crc ^ (byte >> bit)) & 1;
            crc = (crc >> 1) ^ (mix ? 0x8408u : 0u);
        }
    unsigned c = 0, total = 0;
    unsigned l[9] = {};
    for (unsigned i = 0; i < 512; ++i) {
        c ^= d[i];
        const unsigned p = Parity(d[i]);
        total ^= p;
        for (unsigned k = 0; k < 9; ++k)
            if ((i >> k & 1) == 0)
                l[k] ^= p;
    }
    auto cb = [c](std::initializer_list<unsigned> bits) {
        unsigned x = 0;
        for (unsigned j : bits)
            x ^= c >> j & 1;
        return x;
    };
    uint32_t ecc = 0;
    // Line parities fill bits 19 to 27 (index bit clear) and 3 to 11 (set), column parities bits
    // 16 to 18 and 0 to 2; the other bits stay 0.
    for (unsigned k = 0; k < 9; ++k) {
        ecc |= uint32_t{l[k]} << (19 + k);
        ecc |= uint32_t{l[k] ^ total} << (3 + k);
    }
    ecc |= uint32_t{cb({0, 1, 2, 3})} << 18 | uint32_t{cb({0, 1, 4, 5})} << 17 | uint32_t{cb({0, 2, 4, 6})} << 16;
    ecc |= uint32_t{cb({4, 5, 6, 7})} << 2 | uint32_t{cb({2, 3, 6, 7})} << 1 | cb({1, 3, 5, 7});
    Bytes out(16);
    out[0] = 0x00;
    for (unsigned i = 0; i < 3; ++i) {
        out[1 + i] = static_cast<uint8_t>(crc);
        for (unsigned b = 0; b < 4; ++b)
            out[4 + 4 * i + b] = static_cast<uint8_t>(ecc >> (8 * b));
    }
    return out;
}

uint16_t IceraCodeReference(const uint8_t* data, std::size_t n)
{
    unsigned sum = 0, lines = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sum ^= data[i];
        if (Parity(data[i]))
            lines ^= static_cast<unsigned>(i);
    }
    auto s = [sum](unsigned t) { return sum >> t & 1; };
    const unsigned b0 = s(0) ^ s(1) ^ s(5) ^ s(6) ^ s(7);
    const unsigned b1 = s(1) ^ s(3) ^ s(4) ^ s(7);
    const unsigned b2 = s(0) ^ s(1) ^ s(2) ^ s(4) ^ s(6);
    const unsigned b3 = s(0) ^ s(2) ^ s(3) ^ s(5);
    // The index XOR starts at bit 4, so up to 1024 bytes of data keep the code within 14 bits.
    return static_cast<uint16_t>(b0 | b1 << 1 | b2 << 2 | b3 << 3 | lines << 4);
}

uint32_t IceraChecksumReference(const uint8_t* data, std::size_t n)
{
    uint64_t sum = 0;
    // In each group of four, the first byte weighs 256, the second 65536 and the third 1; the
    // fourth is not counted, nor is an incomplete group at the end. 01 02 03 04 adds 256 + 131072
    // + 3 = 131331.
    for (std::size_t g = 0; g + 4 <= n; g += 4)
        sum += uint64_t{data[g]} * 256 + uint64_t{data[g + 1]} * 65536 + data[g + 2];
    uint32_t s = static_cast<uint32_t>(sum);
    if (s >= 65536)
        s = (s & 0xFFFF) | (s >> 16);
    return ~s;
}

Code3 Hamming3Reference(const uint8_t* sector, unsigned type)
{
    unsigned s = 0;
    unsigned p[256];
    for (unsigned k = 0; k < 256; ++k) {
        const unsigned w = type == 1 ? sector[2 * k] + 256u * sector[2 * k + 1] : 256u * sector[2 * k] + sector[2 * k + 1];
        s ^= w;
        p[k] = Parity(w);
    }
    // Parity of the bits of s whose position has bit i equal to `bit`; l does the same for the
    // words' parities by word index.
    auto c = [s](unsigned i, unsigned bit) {
        unsigned x = 0;
        for (unsigned m = 0; m < 16; ++m)
            if ((m >> i & 1) == bit)
                x ^= s >> m & 1;
        return x;
    };
    auto l = [&p](unsigned i, unsigned bit) {
        unsigned x = 0;
        for (unsigned k = 0; k < 256; ++k)
            if ((k >> i & 1) == bit)
                x ^= p[k];
        return x;
    };
    unsigned e0 = 0, e1 = 0, e2 = 0;
    for (unsigned i = 0; i < 4; ++i) {
        // The first byte takes the parities for a clear index bit, the second those for a set one,
        // and the third both kinds for word index bits 4 to 7. A sector with only bit 0 of word 0
        // set gives FF 00 0F.
        e0 |= c(i, 0) << i | l(i, 0) << (4 + i);
        e1 |= c(i, 1) << i | l(i, 1) << (4 + i);
        e2 |= l(4 + i, 0) << i | l(4 + i, 1) << (4 + i);
    }
    return {static_cast<uint8_t>(e0), static_cast<uint8_t>(e1), static_cast<uint8_t>(e2)};
}

Code3 SamsungWordsReference(const uint8_t* sector)
{
    unsigned lp[18] = {}, cp[6] = {};
    for (unsigned k = 0; k < 512; ++k) {
        const unsigned index = k ^ 3;
        for (unsigned j = 0; j < 8; ++j) {
            if ((sector[k] >> j & 1) == 0)
                continue;
            // A set bit flips one parity of each of the nine line pairs and three column pairs. If
            // bit 0 of byte 0 is the only one set, its index is 3 and the code is 5A 55 55.
            for (unsigned m = 0; m < 9; ++m)
                lp[2 * m + (index >> m & 1)] ^= 1;
            for (unsigned c = 0; c < 3; ++c)
                cp[2 * c + (j >> c & 1)] ^= 1;
        }
    }
    unsigned lines = 0, last = lp[16] | lp[17] << 1;
    for (unsigned i = 0; i < 16; ++i)
        lines |= lp[i] << i;
    for (unsigned c = 0; c < 6; ++c)
        last |= cp[c] << (2 + c);
    return {static_cast<uint8_t>(lines), static_cast<uint8_t>(lines >> 8), static_cast<uint8_t>(last)};
}
