// Expected contents of the reserved-area schemes' tables, worked out in the
// tests' own way from a socket's bad blocks, for tests to compare the
// schemes' pages and placements with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/TableCodes.h"

bool Listed(const std::vector<uint32_t>& bad, uint32_t block);
// Exchanges the two bytes of every pair, as a 16-bit bus carries them.
void SwapPairs(uint8_t* bytes, std::size_t n);

struct Relocation {
    uint32_t bad;
    uint32_t replacement; // 0xFFFF: a bad block of the reserved area
};

// The Monahans relocations of a socket's ascending bad blocks: entry j gets
// the (j + 1)-th block below `top` that is not bad; bad blocks at or above
// top - reserved are recorded without a replacement.
std::vector<Relocation> Relocations(const std::vector<uint32_t>& bad, uint32_t top, uint32_t reserved);

// Bytes 0 to 4R + 3 of an "NR" table page of an 8-bit part.
Bytes NrTableBytes(const std::vector<Relocation>& entries, uint32_t reserved);

// The Windows CE fix-up table of a socket as the scheme's description builds
// it step by step: its table block, its count and one slot per device block.
struct Fixup {
    uint32_t table;
    uint32_t count;
    std::vector<uint32_t> slots; // 0xFFFF or the block's replacement
};
Fixup FixupReference(const std::vector<uint32_t>& bad, uint32_t devBlocks, uint32_t maxBad);

// The table's pages (pages 1 on of the table block) of `mainSlots` and
// `spareSlots` 16-bit slots, low byte first; a page whose main slots are all
// filled gets `spareTemplate` with the 512-byte code in spare bytes 8 to 10.
Bytes FixupPages(const Fixup& f, uint32_t mainSlots, uint32_t spareSlots, uint32_t pages, const Bytes& spareTemplate);
