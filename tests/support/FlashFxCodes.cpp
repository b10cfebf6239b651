/*
 * Computes check codes and assembles page images with plain loops; no function keeps state between
 * calls. The page builders start from a buffer of 0xFF or a copied spare area, write fields at
 * fixed offsets with the least significant byte first, and work out any check value after the
 * bytes it covers. Offsets and entry counts are not checked, so they must fit the buffer.
 */
#include "tests/support/FlashFxCodes.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

unsigned Parity(uint32_t v)
{
    return static_cast<unsigned>(std::popcount(v) & 1);
}

void PutLe(Bytes& b, std::size_t at, uint32_t value, unsigned bytes)
{
    for (unsigned i = 0; i < bytes; ++i)
        b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

uint32_t WithOddParity(uint32_t value, unsigned position, unsigned width)
{
    // A shift by 32 would be undefined for a 32-bit value, so that width has its own mask.
    const uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    uint32_t v = value & mask & ~(1u << position);
    unsigned ones = 0;
    for (unsigned bit = 0; bit < width; ++bit)
        ones += v >> bit & 1;
    // The parity bit makes an even count odd: 0b0110 with position 3 and width 4 becomes 0b1110.
    // The position must lie below the width, or the bit set is not among those counted.
    if (ones % 2 == 0)
        v |= 1u << position;
    return v;
}

Bytes PairsExchanged(Bytes bytes)
{
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

Bytes BmpPageBytes(const BmpPage& page, unsigned copy, uint32_t mainBytes, uint32_t spareBytes, bool sixteenBit)
{
    Bytes b(mainBytes + spareBytes, 0xFF);
    const uint8_t signature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
    for (unsigned i = 0; i < 8; ++i)
        b[i] = signature[i];
    PutLe(b, 8, page.mainBlocks, 4);
    PutLe(b, 12, page.blockCode, 2);
    PutLe(b, 14, copy == 0 ? 0x0000 : 0xFFFF, 2);
    PutLe(b, 16, page.mainBlocks, 4);
    PutLe(b, 20, page.blockCode, 2);
    PutLe(b, 22, mainBytes <= 512 ? 512 : 2048, 2);
    PutLe(b, 26, page.reservedBlocks, 2);
    PutLe(b, 28, page.reservedBlocks, 2);
    for (std::size_t k = 0; k < page.entries.size(); ++k)
        PutLe(b, 32 + 4 * k, page.entries[k], 4);
    // The exchange comes last and covers main and spare, so the offsets above hold for both bus
    // widths.
    return sixteenBit ? PairsExchanged(b) : b;
}

Code3 DclReference(const uint8_t* data, std::size_t n)
{
    // Table bit 0: b0^b2^b4^b6, 1: b1^b3^b5^b7, 2: b0^b1^b4^b5,
    // 3: b2^b3^b6^b7, 4: b0^b1^b2^b3, 5: b4^b5^b6^b7, 6: all eight.
    uint8_t table[256];
    for (unsigned d = 0; d < 256; ++d) {
        auto b = [d](unsigned i) { return d >> i & 1; };
        table[d] = static_cast<uint8_t>((b(0) ^ b(2) ^ b(4) ^ b(6)) | (b(1) ^ b(3) ^ b(5) ^ b(7)) << 1 |
                                        (b(0) ^ b(1) ^ b(4) ^ b(5)) << 2 | (b(2) ^ b(3) ^ b(6) ^ b(7)) << 3 |
                                        (b(0) ^ b(1) ^ b(2) ^ b(3)) << 4 | (b(4) ^ b(5) ^ b(6) ^ b(7)) << 5 |
                                        Parity(d) << 6);
    }
    // Spreads four bits over the even positions: 0b0101 becomes 0x11. Shifting x's half left by
    // one then interleaves it with y's.
    const uint8_t merge[16] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15,
                               0x40, 0x41, 0x44, 0x45, 0x50, 0x51, 0x54, 0x55};
    uint8_t cp = 0xFF;
    uint32_t x = 0xFFFFFFFF, y = 0xFFFFFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t t = table[data[i]];
        cp ^= t;
        // Bit 6 marks a byte with an odd number of ones; other bytes cancel out of the line
        // parities. Only the low eight bits of x and y reach the result, so indexes repeat after
        // 256 bytes.
        if (t & 0x40) {
            x ^= static_cast<uint32_t>(i);
            y ^= ~static_cast<uint32_t>(i);
        }
    }
    const uint8_t byte0 = static_cast<uint8_t>(merge[x & 0xF] << 1 | merge[y & 0xF]);
    const uint8_t byte1 = static_cast<uint8_t>(merge[x >> 4 & 0xF] << 1 | merge[y >> 4 & 0xF]);
    // All-zero data leaves cp, x and y at their start values and gives FF FF FF. The mask drops
    // the whole-byte parity in bit 6 of cp.
    return {byte1, byte0, static_cast<uint8_t>((cp & 0x3F) << 2 | 3)};
}

uint32_t SwEccReference(const uint8_t* data, std::size_t n)
{
    uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned a = data[i];
        auto bit = [a](unsigned k) { return a >> k & 1; };
        const unsigned f = Parity(a);
        v ^= (bit(1) ^ bit(3) ^ bit(5) ^ bit(7)) << 0;
        v ^= (bit(2) ^ bit(3) ^ bit(6) ^ bit(7)) << 1;
        v ^= (bit(4) ^ bit(5) ^ bit(6) ^ bit(7)) << 2;
        v ^= (bit(0) ^ bit(2) ^ bit(4) ^ bit(6)) << 12;
        v ^= (bit(0) ^ bit(1) ^ bit(4) ^ bit(5)) << 13;
        v ^= (bit(0) ^ bit(1) ^ bit(2) ^ bit(3)) << 14;
        // Each index bit steers the byte's parity to bit 3 + k when set and 15 + k when clear, so
        // nine bits tell 512 bytes apart. A lone 0x01 at index 0 gives 0xFFF000.
        for (unsigned k = 0; k < 9; ++k)
            v ^= (i >> k & 1) != 0 ? f << (3 + k) : f << (15 + k);
    }
    return v;
}

uint32_t Crc32Reference(const uint8_t* data, std::size_t n)
{
    uint32_t reg = 0xFFFFFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        reg ^= data[i];
        for (int k = 0; k < 8; ++k)
            reg = reg & 1 ? reg >> 1 ^ 0xEDB88320u : reg >> 1;
    }
    return ~reg;
}

uint32_t EffsCrcReference(const uint8_t* data, std::size_t n)
{
    uint32_t reg = 1;
    for (std::size_t i = 0; i < n; ++i)
        for (unsigned k = 0; k < 8; ++k)
            reg = ((reg ^ (data[i] >> k)) & 1) != 0 ? reg >> 1 ^ 0x84088000u : reg >> 1;
    return reg;
}

uint32_t EffsCheckWordReference(const uint8_t* data, std::size_t n)
{
    // Adding 1 to the bit number lets the very first bit count: bits 0 and 1 of byte 0 give 0xFFFF
    // ^ 0x1FFFE = 0x10001. Products wrap at 32 bits.
    uint32_t word = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (unsigned k = 0; k < 8; ++k)
            if ((data[i] >> k & 1) != 0)
                word ^= (static_cast<uint32_t>(8 * i + k) + 1) * 0xFFFFu;
    return word;
}

std::array<uint8_t, 7> PocketMoryBchReference(const uint8_t* data, std::size_t n)
{
    const uint64_t generator = 0x3CF650C4FC8BFDull; // bit 53 = x^53
    uint64_t reg = 0;                                // the remainder, bit 52 highest
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 7; k >= 0; --k) {
            // The data bit joins at the top of the register, which saves feeding 53 zero bits
            // after the message.
            const uint64_t top = (reg >> 52 & 1) ^ (data[i] >> k & 1);
            reg = reg << 1 & ((1ull << 53) - 1);
            if (top)
                reg ^= generator & ((1ull << 53) - 1);
        }
    // The 53 bits fill six bytes and the top five bits of the seventh, whose low three bits stay
    // 0.
    std::array<uint8_t, 7> parity{};
    for (unsigned t = 0; t < 53; ++t)
        parity[t / 8] |= static_cast<uint8_t>((reg >> (52 - t) & 1) << (7 - t % 8));
    return parity;
}

std::array<uint8_t, 6> Monahans6Ref(const uint8_t* sector, unsigned type)
{
    uint64_t value = 0;
    // The even and the odd bits of the words form two separate streams, each with its own 22
    // parity terms over 256 eight-bit symbols.
    for (unsigned stream = 0; stream < 2; ++stream) {
        unsigned column_sum = 0;
        unsigned rows[8][2] = {}; // LPi (index bit set) and LPi' (clear)
        for (unsigned k = 0; k < 256; ++k) {
            const unsigned w = type == 1 ? sector[2 * k] | sector[2 * k + 1] << 8 : sector[2 * k] << 8 | sector[2 * k + 1];
            unsigned x = 0;
            for (unsigned m = 0; m < 8; ++m)
                x |= (w >> (2 * m + stream) & 1) << m;
            column_sum ^= x;
            for (unsigned i = 0; i < 8; ++i)
                rows[i][(k >> i & 1) != 0 ? 0 : 1] ^= Parity(x);
        }
        auto columns = [&](unsigned select) {
            unsigned p = 0;
            for (unsigned m = 0; m < 8; ++m)
                if ((m & select) != 0)
                    p ^= column_sum >> m & 1;
            return p;
        };
        auto columns_clear = [&](unsigned select) {
            unsigned p = 0;
            for (unsigned m = 0; m < 8; ++m)
                if ((m & select) == 0)
                    p ^= column_sum >> m & 1;
            return p;
        };
        // CP1', CP2', CP4', LP0'..LP7', CP1, CP2, CP4, LP0..LP7.
        unsigned terms[22];
        for (unsigned c = 0; c < 3; ++c) {
            terms[c] = columns_clear(1u << c);
            terms[11 + c] = columns(1u << c);
        }
        for (unsigned i = 0; i < 8; ++i) {
            terms[3 + i] = rows[i][1];
            terms[14 + i] = rows[i][0];
        }
        // Interleaves the streams: term 3 of stream 1 lands in bit 7. The 44 bits used leave the
        // top four of the sixth byte 0.
        for (unsigned t = 0; t < 22; ++t)
            value |= uint64_t{terms[t]} << (2 * t + stream);
    }
    std::array<uint8_t, 6> ecc{};
    for (unsigned i = 0; i < 6; ++i)
        ecc[i] = static_cast<uint8_t>(value >> (8 * i));
    return ecc;
}

Bytes DbbmHeader(const DbbmPart& part, uint32_t next, const std::map<uint32_t, uint32_t>& entries, uint32_t serial)
{
    // Entry k lies at 44 + 4 * k, so k runs from 1 to rab; k = 0 would fall on the CRC field. With
    // maxbad 2, rab is 4 and the header has 64 bytes.
    const uint32_t rab = part.maxbad + 2;
    Bytes h(48 + 4 * rab, 0xFF);
    const char fixed[] = "dBBM5.00";
    for (unsigned i = 0; i < 8; ++i)
        h[i] = static_cast<uint8_t>(fixed[i]);
    // Ends as the smallest exponent whose power of two reaches mainBytes: 2048 gives 11.
    uint8_t page_bits = 1;
    while ((1u << page_bits) < part.mainBytes)
        ++page_bits;
    PutLe(h, 8, serial, 4);
    PutLe(h, 12, 12, 4);
    PutLe(h, 16, part.pagesPerBlock, 2);
    h[18] = page_bits;
    h[19] = 0;
    PutLe(h, 20, rab, 2);
    PutLe(h, 22, 0, 2);
    PutLe(h, 24, part.blocks - rab, 4);
    PutLe(h, 28, rab, 4);
    PutLe(h, 32, 1, 4);
    PutLe(h, 36, next & 0xFFFFFF, 3);
    h[39] = 0;
    PutLe(h, 40, 0, 4);
    PutLe(h, 44, 0, 4);
    for (auto [k, value] : entries)
        PutLe(h, 44 + 4 * k, value, 4);
    PutLe(h, 44, Crc32Reference(h.data(), h.size()), 4);
    return h;
}

Bytes BcmSpare(const Bytes& page, const Bytes& image, uint32_t mainBytes, uint32_t from)
{
    Bytes spare(image.begin() + mainBytes, image.end());
    const uint8_t tag[5] = {0x42, 0x64, 0xD9, 0x12, 0x0F};
    // A 512-byte page has the five tag bytes from spare byte 0; larger pages start at byte 1 and
    // keep byte 0 from the image.
    if (mainBytes == 512) {
        std::copy(tag, tag + 5, spare.begin());
    } else {
        spare[1] = 0x0F;
        std::copy(tag, tag + 4, spare.begin() + 2);
    }
    const uint32_t sectors = mainBytes / 512;
    for (uint32_t s = 0; s < sectors; ++s) {
        const uint32_t c = ~SwEccReference(page.data() + 512 * s, 512);
        for (unsigned i = 0; i < 3; ++i)
            spare[from + 3 * s + i] = static_cast<uint8_t>(c >> (8 * i));
    }
    // The tag must already be in place, since this code covers the first 8 or 32 spare bytes.
    const uint32_t t = ~SwEccReference(spare.data(), mainBytes == 512 ? 8 : 32);
    spare[from + 3 * sectors] = static_cast<uint8_t>(t);
    // Indexes below 32 need only code bits 3 to 7 and 15 to 19, so bits 0 to 7 and 12 to 19 hold
    // all that matters.
    spare[from + 3 * sectors + 1] = static_cast<uint8_t>((t >> 12 & 0xF) | (t >> 16 & 0xF) << 4);
    return spare;
}

Bytes EffsListPage(const std::vector<uint16_t>& bad)
{
    // Entries start at byte 10, so at most 1019 fit before the spare area at 2048.
    Bytes page(2112, 0xFF);
    const uint8_t head[4] = {0x42, 0x23, 0x1A, 0xBB};
    std::copy(head, head + 4, page.begin());
    PutLe(page, 8, static_cast<uint32_t>(bad.size()), 2);
    for (std::size_t k = 0; k < bad.size(); ++k)
        PutLe(page, 10 + 2 * k, bad[k], 2);
    // The CRC is part of the main area that the check word covers.
    PutLe(page, 4, EffsCrcReference(page.data() + 8, 2040), 4);
    PutLe(page, 2052, EffsCheckWordReference(page.data(), 2048), 4);
    const uint8_t tail[4] = {0x53, 0x74, 0x98, 0x78};
    std::copy(tail, tail + 4, page.begin() + 2056);
    return page;
}
