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
