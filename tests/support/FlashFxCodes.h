// References for the pages and codes of the file-system format schemes,
// written from each format's definition (bit by bit, table by table) for
// tests to compare the schemes' bytes with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "tests/support/LcgBytes.h"

using Bytes = std::vector<uint8_t>;
using Code3 = std::array<uint8_t, 3>;

// `value` with bit `position` set or cleared so that its low `width` bits
// hold an odd number of one bits.
uint32_t WithOddParity(uint32_t value, unsigned position, unsigned width);

// The FlashFX block map page, as the target reads it from an 8-bit part:
// signature, the geometry words as given (parity included), the copy
// marker, the page-size code, the entries, 0xFF elsewhere; on a 16-bit part
// the bytes of every pair exchanged.
struct BmpPage {
    uint32_t mainBlocks;
    uint16_t blockCode;
    uint16_t reservedBlocks;
    std::vector<uint32_t> entries; // entry k for block D - 1 - k; the rest 0xFFFFFFFF
};
Bytes BmpPageBytes(const BmpPage& page, unsigned copy, uint32_t mainBytes, uint32_t spareBytes, bool sixteenBit);

// The FlashFX Pro 3.3 header of a part of `blocks` blocks with `maxbad`
// reserved blocks: the fixed part, entries k = 1 .. maxbad + 2 as given
// (0xFFFFFFFF elsewhere), and the CRC-32 over all with its own field zero.
struct DbbmPart {
    uint32_t blocks, pagesPerBlock, mainBytes, maxbad;
};
Bytes DbbmHeader(const DbbmPart& part, uint32_t next, const std::map<uint32_t, uint32_t>& entries,
                 uint32_t serial = 0);

// The spare area of a BCM5892 header page: the image page's, with the tag,
// the inverted software Hamming codes of the page's sectors from `from` and
// the code of the tag's bytes after them (plain byte order).
Bytes BcmSpare(const Bytes& page, const Bytes& image, uint32_t mainBytes, uint32_t from);

// The HCC EFFS bad-block list page of 2048 + 64 bytes for a socket with these
// bad blocks.
Bytes EffsListPage(const std::vector<uint16_t>& bad);

// Exchanges the bytes of every pair.
Bytes PairsExchanged(Bytes bytes);

// The SmartMedia 3-byte code of n bytes, with its precalculation table and
// the bit-spreading table, as the FlashFX 4.1 target computes it.
Code3 DclReference(const uint8_t* data, std::size_t n);

// The 24-bit software Hamming code of n bytes, byte by byte from its
// parity equations (bits 24-31 zero).
uint32_t SwEccReference(const uint8_t* data, std::size_t n);

// zlib's CRC-32, bit by bit.
uint32_t Crc32Reference(const uint8_t* data, std::size_t n);

// The HCC EFFS CRC: a register shifted right, 0x84088000, starting at 1.
uint32_t EffsCrcReference(const uint8_t* data, std::size_t n);
// The XOR over the set bits g = 8 x byte + bit of (g + 1) x 0xFFFF.
uint32_t EffsCheckWordReference(const uint8_t* data, std::size_t n);

// The PocketMory BCH parity of n bytes: long division by the 54-bit
// generator 0x3CF650C4FC8BFD, 53 bits most significant first, in 7 bytes.
std::array<uint8_t, 7> PocketMoryBchReference(const uint8_t* data, std::size_t n);

// The Monahans 6-byte code of 512 bytes read as 256 words, low byte first
// (type 1) or high byte first (type 2).
std::array<uint8_t, 6> Monahans6Ref(const uint8_t* sector, unsigned type);
