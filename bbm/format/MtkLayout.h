// The flash structures that MediaTek loaders and file systems read: the two
// spare-area ECC layouts with their codes, the boot header, list, list
// header, space, block table and pattern pages, and the placement of a file
// system region by region. Every multi-byte field is little-endian and is
// written byte by byte; pages are built in plain byte order (the schemes put
// them into bus order afterwards).
#pragma once

#include <cstdint>
#include <functional>

namespace MtkLayout {

// A device block number that no part has: the logical block has no place.
constexpr uint32_t kNoBlock = 0xFFFFFFFF;

// The device block of a logical block on the socket whose page is built.
using BlockOf = std::function<uint32_t(uint32_t logical)>;

// Version 1: the 4-byte code of a 512-byte sector. O is the XOR of the bit
// addresses (8 x byte + bit) of its 1 bits, E is O, complemented in its 12
// bits when the number of 1 bits is odd; bytes E low, E high, O low, O high.
void EccV1(const uint8_t* sector, uint8_t* ecc);
// Version 2: the 3-byte code of 256 bytes (11-bit addresses, both parities
// complemented, packed into 3 bytes), and the 2-byte code of 8 bytes.
void EccV2Of256(const uint8_t* half, uint8_t* ecc);
void EccV2Of8(const uint8_t* bytes, uint8_t* ecc);

// The spare area of a page that a scheme builds, right after its main area.
struct SpareLayout {
    bool version2 = false;
    // Four 512-byte sectors, else one (the first 512 main bytes).
    bool large = false;
    // The sectors of a header (pattern or mapping) page on a large page.
    unsigned headerSectors = 2;
    // Version 1 header pages carry their value.
    bool headerValue = true;

    // The spare bytes that the layout needs, and the main bytes it reads.
    uint32_t SpareBytesNeeded() const { return large ? 64 : 16; }
    uint32_t MainBytesNeeded() const { return large ? 2048 : 512; }
    // The codes of an ordinary page; version 1 adds the spare word sum.
    void Normal(uint8_t* page, uint32_t mainBytes, uint32_t spareBytes) const;
    // The codes of a header page; version 1 adds the value, version 2 the
    // code of the 8 spare bytes in front of each sector's code.
    void Header(uint8_t* page, uint32_t mainBytes, uint32_t value) const;
};

// The sum of the spare area's 16-bit little-endian words but the last, into
// the last word.
void SpareWordSum(uint8_t* spare, uint32_t spareBytes);

// Boot header page of boot block b0: in each of the 8 records of 64 bytes,
// bytes 50 + 2(j - 1) = LE16 phys(b0 + j) for j = 1 to 6 while b0 + j is
// below `limit`, else 0.
void BootHeader(uint8_t* page, uint32_t b0, uint32_t limit, const BlockOf& phys);

// One 16-byte entry of a list page: bytes 8 to 11 the block, bytes 12 to 15
// the tag (none: the image's bytes).
struct ListEntry {
    uint32_t block = 0;
    const char* tag = nullptr;
};
constexpr const char* kTagEnfb = "ENFB";
constexpr const char* kTagResb = "RESB";
constexpr uint32_t kListEntries = 10;
// Ten entries from byte 0 and the count after them (byte 160), 2 or 4 bytes.
void ListPage(uint8_t* page, const ListEntry* entries, uint32_t count, unsigned countBytes);

// "MTK_FOTA_SUPER_BLOCK_HEADER_V01" at main bytes 0 to 30.
void ListHeaderPage(uint8_t* page);

// One 12-byte entry of the space page: physical first and last block and
// the end of the budget; an unused entry is zeros.
struct SpaceEntry {
    bool used = false;
    uint32_t start = 0;
    uint32_t last = 0;
    uint32_t budgetEnd = 0;
};
constexpr uint32_t kSpaceEntries = 14;
// The count at bytes 4 to 7, 14 entries from byte 8 with the 16 bytes of
// `insert` in front of the eleventh, zeros to byte 267 and the sum of the
// 67 words at bytes 0 to 267 at 268.
void SpacePage(uint8_t* page, uint32_t count, const SpaceEntry* entries, const uint8_t* insert);

// Block table page `tablePage` of a partition of `size` blocks whose table
// lies in its first block s: `perPage` entries a page, entry e = LE32
// phys(s + 1 + e) up to e = size - 1. Answers false, with the page left
// alone, when the page holds no entry position (tablePage x perPage > size).
bool BlockTablePage(uint8_t* page, uint32_t perPage, uint32_t tablePage, uint32_t first, uint32_t size,
                    const BlockOf& phys);

// The pattern value at main bytes 64 and 320.
void PatternPage(uint8_t* page, uint32_t value);

// The file-system area: logical blocks F to F + L - 1, then the R pattern
// images, placed region by region on the device's regions of 256 blocks
// from P, each carrying at most 244 logical blocks.
struct Regions {
    static constexpr uint32_t kBlocks = 256;
    static constexpr uint32_t kCapacity = 244;

    uint32_t physStart = 0;     // P
    uint32_t count = 0;         // R
    uint32_t logicalStart = 0;  // F
    uint32_t logicalBlocks = 0; // L
};

// What the region placement takes from one socket.
struct RegionSocket {
    // Listed bad blocks from first to last, both included.
    std::function<uint32_t(uint32_t first, uint32_t last)> countListed;
    // The n-th good block from s (n = 0: the first good one at or after s).
    std::function<uint32_t(uint32_t s, uint32_t n)> goodFrom;
};

// Places the area on one socket: each region's bad blocks into bad[r], the
// logical blocks and each region's pattern block (its first good block,
// logical block F + L + r) into map. Logical block F + k goes into the
// region in which value(k) falls when the regions are filled in order, each
// with its room of 244 less its bad blocks, and takes the next good block
// after the region's pattern block. Answers the first logical block that has
// no place (a value past every region's room or back in an earlier region,
// a region without room for it, a region without a good block), kNoBlock
// when every block has one.
uint32_t PlaceRegions(const Regions& area, const std::function<uint32_t(uint32_t k)>& value, const RegionSocket& socket,
                      uint32_t* map, uint32_t* bad);

} // namespace MtkLayout
