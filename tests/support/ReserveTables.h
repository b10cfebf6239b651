// Expected contents of the reserved-area schemes' tables, worked out in the
// tests' own way from a socket's bad blocks, for tests to compare the
// schemes' pages and placements with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/SchemeHarness.h"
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

// The MTK_MTD_MP map sectors of a socket in pages of `pageBytes`, field by
// field: map blocks at the first two good blocks of the pool of maxBad + 2
// blocks at the part's end, the k-th bad block below the pool on the
// (k + 1)-th good block from the part's top; the sector of map block 2,
// and that of map block 1, which differs in its flag and its sum.
Bytes PoolMapSector2(const std::vector<uint32_t>& bad, uint32_t devBlocks, uint32_t maxBad, uint32_t pageBytes);
Bytes PoolMapSector1(Bytes sector2);

// The bad blocks `blocks`, each on the DUTs of the mask `duts`.
BadBlocks On(uint8_t duts, const std::vector<uint32_t>& blocks);

// The error that Initialize of the scheme that `construct` builds on the
// geometry with the features reports; a test failure when there is none.
sim::ErrorRecord InitializeError(const Geometry& geometry, const std::map<std::string, uint32_t>& features,
                                 BadBlockMgr* (*construct)(BadBlockMgr::BB_SCHEME_PARAMS*));

// A page as the table-style scan stores it: one native 16-bit unit per bus
// word read, an 8-bit part's byte in the low half.
std::vector<uint16_t> ScanWords(const Bytes& page, bool wide);
