/*
 * Works out sector codes and whole table pages in a plain, slow way, as expected data for tests.
 * Three codes over 512-byte sectors rest on the parity helpers at the top. The page builders write
 * little-endian fields at fixed offsets into a page the caller has already sized, for instance
 * with Blank, and do not check its length. Order matters: data goes in before the spare writer
 * that computes a code over it, and Swap comes last because the builders address bytes in plain
 * order.
 */
#include "tests/support/PcbReference.h"

#include <algorithm>
#include <cstring>

namespace PcbRef {

namespace {

unsigned Parity(unsigned v)
{
    unsigned p = 0;
    for (; v != 0; v >>= 1)
        p ^= v & 1;
    return p;
}

// Parity of the bits of the bytes whose index has bit k equal to `want`.
unsigned ByteParity(const uint8_t* d, unsigned k, unsigned want)
{
    unsigned p = 0;
    // Nine index bits number the 512 bytes, so k runs from 0 to 8. With k = 1 and want = 1 the
    // bytes are 2, 3, 6, 7, 10 and so on.
    for (unsigned i = 0; i < 512; ++i)
        if ((i >> k & 1) == want)
            p ^= Parity(d[i]);
    return p;
}

// Parity of the bits at the positions whose number has bit j equal to `want`.
unsigned ColumnParity(const uint8_t* d, unsigned j, unsigned want)
{
    unsigned p = 0;
    // With j = 1 and want = 1 this takes bits 2, 3, 6 and 7 of each byte.
    for (unsigned i = 0; i < 512; ++i)
        for (unsigned bit = 0; bit < 8; ++bit)
            if ((bit >> j & 1) == want)
                p ^= d[i] >> bit & 1;
    return p;
}

} // namespace

std::array<uint8_t, 3> SmartMediaCode(const uint8_t* d)
{
    // Even entries cover the bytes whose index bit is clear, odd entries those where it is set. A
    // single flipped bit therefore changes exactly one of each pair.
    unsigned lp[18];
    for (unsigned m = 0; m < 9; ++m) {
        lp[2 * m] = ByteParity(d, m, 0);
        lp[2 * m + 1] = ByteParity(d, m, 1);
    }
    unsigned cp[6];
    for (unsigned c = 0; c < 3; ++c) {
        cp[2 * c] = ColumnParity(d, c, 0);
        cp[2 * c + 1] = ColumnParity(d, c, 1);
    }
    // The code is not inverted: an erased sector gives 00h three times, and a sector with only bit
    // 0 of byte 0 set gives 55h three times.
    std::array<uint8_t, 3> code{};
    for (unsigned i = 0; i < 8; ++i) {
        code[0] |= lp[i] << i;
        code[1] |= lp[8 + i] << i;
    }
    code[2] = static_cast<uint8_t>(lp[16] | lp[17] << 1);
    for (unsigned i = 0; i < 6; ++i)
        code[2] |= cp[i] << (2 + i);
    return code;
}

std::array<uint8_t, 3> XsrCode(const uint8_t* d, bool bus16)
{
    // A parity pair {set, clear}, written set first from bit 7 down.
    struct Pair {
        unsigned set, clear;
    };
    auto P = [&](unsigned k) { return Pair{ByteParity(d, k, 1), ByteParity(d, k, 0)}; };
    auto C = [&](unsigned j) { return Pair{ColumnParity(d, j, 1), ColumnParity(d, j, 0)}; };
    // The first index is the bus width. In the order C(0) to C(2), P(0) to P(8), the 16-bit rows
    // hold the next pair in each place, with C(0) following P(8): P(5) becomes P(6), and C(2)
    // becomes P(0).
    const Pair rows[2][3][4] = {
        {{P(5), P(4), P(3), P(2)}, {C(0), P(8), P(7), P(6)}, {P(1), P(0), C(2), C(1)}},
        {{P(6), P(5), P(4), P(3)}, {C(1), C(0), P(8), P(7)}, {P(2), P(1), P(0), C(2)}},
    };
    std::array<uint8_t, 3> code{};
    for (unsigned b = 0; b < 3; ++b) {
        unsigned value = 0;
        for (unsigned n = 0; n < 4; ++n)
            value |= rows[bus16][b][n].set << (7 - 2 * n) | rows[bus16][b][n].clear << (6 - 2 * n);
        // Inverted, so an erased sector, whose parities are all even, gives FFh in each byte and
        // matches an erased spare area.
        code[b] = static_cast<uint8_t>(~value);
    }
    return code;
}

std::array<uint8_t, 4> PiaCode(const uint8_t* d)
{
    unsigned p[512];
    unsigned total = 0;
    unsigned x = 0;
    for (unsigned i = 0; i < 512; ++i) {
        p[i] = Parity(d[i]);
        total ^= p[i];
        // Bit n of x ends up as the parity of bit n over the whole sector, which is enough for the
        // six column parities below.
        x ^= d[i];
    }
    unsigned prime[9], plain[9];
    for (unsigned k = 0; k < 9; ++k) {
        prime[k] = 0;
        for (unsigned i = 0; i < 512; ++i)
            if ((i >> k & 1) == 0)
                prime[k] ^= p[i];
        // The bytes with index bit k clear and those with it set make up the sector, so the total
        // gives the second half's parity without another pass.
        plain[k] = prime[k] ^ total;
    }
    auto xb = [&](unsigned n) { return x >> n & 1; };
    const unsigned cp[6] = {
        xb(0) ^ xb(2) ^ xb(4) ^ xb(6), xb(1) ^ xb(3) ^ xb(5) ^ xb(7), xb(0) ^ xb(1) ^ xb(4) ^ xb(5),
        xb(2) ^ xb(3) ^ xb(6) ^ xb(7), xb(0) ^ xb(1) ^ xb(2) ^ xb(3), xb(4) ^ xb(5) ^ xb(6) ^ xb(7),
    };
    unsigned b0 = 0, b1 = 0;
    for (unsigned k = 0; k < 4; ++k) {
        b0 |= prime[k] << (2 * k) | plain[k] << (2 * k + 1);
        b1 |= prime[4 + k] << (2 * k) | plain[4 + k] << (2 * k + 1);
    }
    unsigned b2 = prime[8] | plain[8] << 1;
    for (unsigned i = 0; i < 6; ++i)
        b2 |= cp[i] << (2 + i);
    // The first three bytes are the complement of SmartMediaCode for the same sector. The fourth
    // carries the overall parity: F0h when even, A0h when odd.
    return {static_cast<uint8_t>(~b0), static_cast<uint8_t>(~b1), static_cast<uint8_t>(~b2),
            static_cast<uint8_t>(total ? 0xA0 : 0xF0)};
}

Page Blank(uint32_t bytes)
{
    return Page(bytes, 0xFF);
}

void PutLe16(Page& page, uint32_t at, uint32_t value)
{
    page[at] = static_cast<uint8_t>(value);
    page[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(Page& page, uint32_t at, uint32_t value)
{
    for (unsigned i = 0; i < 4; ++i)
        page[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void Header(Page& page, const std::string& signature, uint32_t partner)
{
    // The signature has room for 8 bytes; anything longer is overwritten by the fields that
    // follow, and a shorter one leaves the rest of its place as it was.
    std::copy(signature.begin(), signature.end(), page.begin());
    PutLe16(page, 8, 1);
    PutLe16(page, 10, partner & 0xFFFF);
    std::fill(page.begin() + 12, page.begin() + 20, 0);
}

void PartitionPage(Page& page, uint32_t version, const std::vector<Partition>& entries)
{
    std::memcpy(page.data(), "XSRPARTI", 8);
    PutLe32(page, 8, version);
    PutLe32(page, 12, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        // Entries take 16 bytes each after a 16-byte head, so entry 2 starts at byte 48.
        const uint32_t at = 16 + 16 * static_cast<uint32_t>(i);
        PutLe32(page, at, entries[i].id);
        PutLe32(page, at + 4, entries[i].attribute);
        PutLe32(page, at + 8, entries[i].start);
        PutLe32(page, at + 12, entries[i].length);
    }
}

void EpiaPage(Page& page, uint32_t id, uint32_t size, const std::string& text1, const std::string& text2)
{
    PutLe32(page, 0, id);
    PutLe32(page, 4, size);
    // A text shorter than 252 bytes reads on as zeros.
    std::fill(page.begin() + 8, page.begin() + 512, 0);
    // The texts go in after the zero fill, which would wipe them otherwise. The first has bytes 8
    // to 259 and the second 260 to 511.
    std::copy(text1.begin(), text1.end(), page.begin() + 8);
    std::copy(text2.begin(), text2.end(), page.begin() + 260);
}

void MapTable(Page& page, uint32_t sectors, const std::vector<MapEntry>& entries, uint32_t rbaStart)
{
    for (uint32_t s = 0; s < sectors; ++s) {
        const uint8_t marker[] = {0xFE, 0xFC, 0x01, 0x00};
        std::copy(marker, marker + 4, page.begin() + 512 * s);
    }
    // The marker takes the first of 128 four-byte slots in a sector, leaving 127 entries. Entry
    // 130 is the fourth of sector 1, at 512 + 4 + 12 = 528. Entries that do not fit are dropped,
    // and unused slots keep their content.
    for (size_t n = 0; n < entries.size() && n < 127 * sectors; ++n) {
        const uint32_t at = 512 * static_cast<uint32_t>(n / 127) + 4 + 4 * static_cast<uint32_t>(n % 127);
        PutLe16(page, at, entries[n].first & 0xFFFF);
        PutLe16(page, at + 2, (entries[n].second - rbaStart) & 0xFFFF);
    }
}

void Swap(Page& page)
{
    // A second call restores the page; the last byte of an odd-sized page stays in place.
    for (size_t i = 0; i + 1 < page.size(); i += 2)
        std::swap(page[i], page[i + 1]);
}

void SmallSpare(Page& page, uint32_t mainBytes, long address)
{
    // The tail follows the address, so the code lands in spare bytes 6 to 8 with an address and 3
    // to 5 without. A negative address also leaves spare bytes 13 to 15 as they were.
    uint32_t at = mainBytes;
    if (address >= 0) {
        page[at++] = static_cast<uint8_t>(address);
        page[at++] = static_cast<uint8_t>(address >> 8);
        page[at++] = static_cast<uint8_t>(address >> 16);
    }
    // The code covers the first 512 bytes whatever mainBytes is, so they must be final by now.
    const std::array<uint8_t, 3> code = SmartMediaCode(page.data());
    const uint8_t tail[13] = {0xFE, 0xFF, 0xFF, code[0], code[1], code[2], 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::copy(tail, tail + 13, page.begin() + at);
}

void LargeSpare(Page& page, uint32_t mainBytes)
{
    page[mainBytes + 5] = 0xFE;
}

void PutPair(Page& page, unsigned pair, const Page& from, uint32_t sectorAt)
{
    // The last 64 bytes of `from` count as its spare area, and both sectors get its first 16 bytes
    // whatever sectorAt is. Pair 1 fills sectors 2 and 3, with spare parts at 2080 and 2096.
    const uint32_t fromSpare = static_cast<uint32_t>(from.size()) - 64;
    for (unsigned s = 2 * pair; s < 2 * pair + 2; ++s) {
        std::copy_n(from.begin() + sectorAt, 512, page.begin() + 512 * s);
        std::copy_n(from.begin() + fromSpare, 16, page.begin() + 2048 + 16 * s);
    }
}

void PutCodedPair(Page& page, unsigned pair, const Page& from, uint32_t sectorAt)
{
    // The copy comes first because it fills all 16 spare bytes, of which 8 to 15 are then replaced
    // and 0 to 7 kept. One code serves both sectors, as they hold the same data.
    PutPair(page, pair, from, sectorAt);
    const std::array<uint8_t, 3> code = SmartMediaCode(from.data() + sectorAt);
    for (unsigned s = 2 * pair; s < 2 * pair + 2; ++s) {
        for (unsigned i = 0; i < 3; ++i)
            page[2048 + 16 * s + 8 + i] = static_cast<uint8_t>(~code[i]);
        std::fill_n(page.begin() + 2048 + 16 * s + 11, 5, 0xFF);
    }
}

void PutBlankPair(Page& page, unsigned pair)
{
    // Pair 1 erases bytes 1024 to 2047 and spare bytes 2080 to 2111, leaving the other pair alone.
    std::fill_n(page.begin() + 1024 * pair, 1024, 0xFF);
    std::fill_n(page.begin() + 2048 + 32 * pair, 32, 0xFF);
}

} // namespace PcbRef
