// The MediaTek spare-area codes, spare layouts and file-system region
// placement worked out from their definitions one bit and one block at a
// time, for the tests to hold the schemes' pages and maps against.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace MtkReference {

// O = XOR of the bit addresses of the 1 bits, E = O complemented in its
// `bits` bits when their number is odd.
struct Parities {
    uint32_t even;
    uint32_t odd;
};
Parities PositionParities(const uint8_t* bytes, uint32_t n, unsigned bits);

std::array<uint8_t, 4> EccV1(const uint8_t* sector);
std::array<uint8_t, 3> EccV2Of256(const uint8_t* half);
std::array<uint8_t, 2> EccV2Of8(const uint8_t* bytes);

struct Spare {
    bool version2 = false;
    bool large = false;
    bool header = false;
    unsigned headerSectors = 2;
    bool writeValue = true;
    uint32_t value = 0;
};
// The spare area of a page built in plain byte order, as the table of
// layouts places each code, value and sum.
void ApplySpare(std::vector<uint8_t>& page, uint32_t mainBytes, const Spare& spare);

// count values from first on.
std::vector<uint32_t> Iota(uint32_t first, uint32_t count);

// The two bytes of every 16-bit word exchanged.
void SwapPairs(std::vector<uint8_t>& bytes);

using Bytes = std::vector<uint8_t>;
using PhysOf = std::function<uint32_t(uint32_t logical)>;

void PutLe16(Bytes& page, std::size_t at, uint32_t value);
void PutLe32(Bytes& page, std::size_t at, uint32_t value);

// A patched page as a socket receives it: the source page put into plain
// order (its pairs exchanged when `swapped`, a 16-bit part whose host does
// not swap), its fields set, its spare area laid out (none: the source's),
// and back into bus order.
Bytes Patched(const Bytes& source, uint32_t mainBytes, bool swapped, const std::function<void(Bytes&)>& fields,
              const std::optional<Spare>& spare);

// The fields of each page, each byte where the structure puts it.
void BootFields(Bytes& page, uint32_t b0, uint32_t limit, const PhysOf& phys);
struct ListEntry {
    uint32_t block = 0;
    const char* tag = nullptr;
};
void ListFields(Bytes& page, const std::vector<ListEntry>& entries, uint32_t count, unsigned countBytes);
void TableFields(Bytes& page, uint32_t perPage, uint32_t tablePage, uint32_t first, uint32_t size, const PhysOf& phys);
void PatternFields(Bytes& page, uint32_t value);
void ListHeaderFields(Bytes& page);
struct SpaceEntry {
    uint32_t start, last, budgetEnd;
};
// Entries for indexes 0 to 13 of the page (none: zeros).
void SpaceFields(Bytes& page, uint32_t count, const std::vector<std::optional<SpaceEntry>>& entries,
                 const std::array<uint8_t, 16>& insert);

// Logical block -> device block of a file-system area on a socket with
// these bad blocks: every region's first good block is its pattern block
// (logical F + L + r); logical F + k goes to the region in which value k
// falls when each region holds 244 less its bad blocks, on the region's
// next good block after the pattern block.
std::map<uint32_t, uint32_t> RegionPlacement(const std::set<uint32_t>& bad, uint32_t p, uint32_t regions, uint32_t f,
                                             const std::vector<uint32_t>& values);
// The bad blocks of each region.
std::vector<uint32_t> RegionBadBlocks(const std::set<uint32_t>& bad, uint32_t p, uint32_t regions);

// A file-system region of FMD version 5 as its header describes it.
struct Fmd5Region {
    uint32_t headerBlocks, groups, dataBlocks, reserved, tableBytes;
    std::vector<uint32_t> entries; // (physical block << 8) | group
};
// One replacement: data block index u, its group, the entry index taken.
struct Fmd5Record {
    uint32_t u, group, j;
};
// The region's data blocks and remap block on a socket with these bad
// blocks, for a region whose first header block is logical block `first`:
// a bad data block takes its group's next entries from the reserved start
// until one is good; the remap block the highest good entry of group 0 above
// those group 0 took.
std::map<uint32_t, uint32_t> Fmd5RegionPlacement(const std::set<uint32_t>& bad, uint32_t first, const Fmd5Region& region,
                                                 std::vector<Fmd5Record>& records);
// The fields of mapping table page p (main-area bytes p x mainBytes on).
void MappingFields(Bytes& page, uint32_t p, uint32_t mainBytes, const Fmd5Region& region,
                   const std::vector<Fmd5Record>& records);

} // namespace MtkReference
