/*
 * Writes the generated pages and spare-area codes into caller-supplied buffers, and chooses the
 * physical blocks of the file-system regions. The page writers touch only their own fields and
 * leave the other bytes as they were, taking physical addresses through a callback. SpareLayout
 * computes its codes from the page, so it must run after the main area is final. PlaceRegions
 * fills the map and bad-block counts for one socket and reports the first logical block it could
 * not place.
 */
#include "bbm/format/MtkLayout.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bbm/EccGen.h"
#include "include/ByteOrder.h"

namespace MtkLayout {

namespace {

constexpr uint32_t kSector = 512;
constexpr uint32_t kLargeSectors = 4;
// Version 2 puts sector i's codes at spare bytes 16i + 8 on a large page.
constexpr uint32_t kV2Stride = 16;
constexpr uint32_t kV2CodeAt = 8;

// Version 2's 6 bytes of a sector: the codes of its two halves.
void EccV2OfSector(const uint8_t* sector, uint8_t* ecc)
{
    EccV2Of256(sector, ecc);
    EccV2Of256(sector + kSector / 2, ecc + 3);
}

} // namespace

// Twelve parities per half cover the 4096 bits of a sector. The even half is stored first, and
// neither is inverted, unlike version 2.
void EccV1(const uint8_t* sector, uint8_t* ecc)
{
    const HammingParities p = ParitiesOfBytes(sector, kSector);
    const uint32_t odd = p.SetBits(0, 12);
    const uint32_t even = p.ClearBits(0, 12);
    ByteOrder::StoreLe16(ecc, static_cast<uint16_t>(even));
    ByteOrder::StoreLe16(ecc + 2, static_cast<uint16_t>(odd));
}

void EccV2Of256(const uint8_t* half, uint8_t* ecc)
{
    const HammingParities p = ParitiesOfBytes(half, kSector / 2);
    const uint32_t even = p.ClearBits(0, 11) ^ 0x7FF;
    const uint32_t odd = p.SetBits(0, 11) ^ 0x7FF;
    // Packs two 11-bit values into three bytes: even 0x5A3 and odd 0x2C4 become 5A 32 C4. Bit 7 of
    // the first byte and bit 3 of the second stay 0.
    ecc[0] = static_cast<uint8_t>(even >> 4);
    ecc[1] = static_cast<uint8_t>((even & 0xF) << 4 | odd >> 8);
    ecc[2] = static_cast<uint8_t>(odd);
}

void EccV2Of8(const uint8_t* bytes, uint8_t* ecc)
{
    const HammingParities p = ParitiesOfBytes(bytes, 8);
    ecc[0] = static_cast<uint8_t>(p.ClearBits(0, 7) ^ 0x7F);
    ecc[1] = static_cast<uint8_t>(p.SetBits(0, 7) ^ 0x7F);
}

void SpareWordSum(uint8_t* spare, uint32_t spareBytes)
{
    uint16_t sum = 0;
    // The bound keeps the sum's own word out: with 64 spare bytes the last word added is at 60 and
    // the sum goes to 62. It wraps at 16 bits.
    for (uint32_t at = 0; at + 2 < spareBytes; at += 2)
        sum = static_cast<uint16_t>(sum + ByteOrder::LoadLe16(spare + at));
    ByteOrder::StoreLe16(spare + spareBytes - 2, sum);
}

// The codes first, then the sum over them.
void SpareLayout::Normal(uint8_t* page, uint32_t mainBytes, uint32_t spareBytes) const
{
    uint8_t* spare = page + mainBytes;
    const uint32_t sectors = large ? kLargeSectors : 1;
    for (uint32_t i = 0; i < sectors; ++i) {
        const uint8_t* sector = page + kSector * i;
        if (version2)
            EccV2OfSector(sector, spare + (large ? kV2Stride * i : 0) + kV2CodeAt);
        else
            EccV1(sector, spare + (large ? 44 + 4 * i : 8));
    }
    if (!version2)
        SpareWordSum(spare, spareBytes);
}

// In version 2 the first eight bytes of each field get their own code at bytes 14 and 15, so they
// must be final before this runs. Version 1 gets no word sum here, and its value goes in only when
// headerValue is set.
void SpareLayout::Header(uint8_t* page, uint32_t mainBytes, uint32_t value) const
{
    uint8_t* spare = page + mainBytes;
    const uint32_t sectors = large ? headerSectors : 1;
    for (uint32_t i = 0; i < sectors; ++i) {
        const uint8_t* sector = page + kSector * i;
        uint8_t* field = spare + (large ? kV2Stride * i : 0);
        if (version2) {
            EccV2OfSector(sector, field + kV2CodeAt);
            EccV2Of8(field, field + kV2CodeAt + 6);
        } else {
            EccV1(sector, large ? field + 8 : field);
        }
    }
    if (!version2 && headerValue)
        ByteOrder::StoreLe32(spare + (large ? 4 : 12), value);
}

void BootHeader(uint8_t* page, uint32_t b0, uint32_t limit, const BlockOf& phys)
{
    for (uint32_t record = 0; record < 8; ++record)
        for (uint32_t j = 1; j <= 6; ++j) {
            // Each 64-byte record repeats the same six values at its bytes 50 to 61. With b0 0 and
            // limit 4, blocks 1 to 3 are mapped and the other three values are 0.
            const uint64_t block = uint64_t{b0} + j;
            const uint32_t value = block < limit ? phys(static_cast<uint32_t>(block)) : 0;
            ByteOrder::StoreLe16(page + 64 * record + 50 + 2 * (j - 1), static_cast<uint16_t>(value));
        }
}

void ListPage(uint8_t* page, const ListEntry* entries, uint32_t count, unsigned countBytes)
{
    for (uint32_t k = 0; k < kListEntries; ++k) {
        uint8_t* entry = page + 16 * k;
        ByteOrder::StoreLe32(entry + 8, entries[k].block);
        // Without a tag the four bytes keep what the page held; they are not cleared.
        if (entries[k].tag)
            std::memcpy(entry + 12, entries[k].tag, 4);
    }
    uint8_t* at = page + 16 * kListEntries;
    if (countBytes == 2)
        ByteOrder::StoreLe16(at, static_cast<uint16_t>(count));
    else
        ByteOrder::StoreLe32(at, count);
}

void ListHeaderPage(uint8_t* page)
{
    static constexpr char kHeader[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";
    // The terminating zero is not copied, so the byte after the text keeps its value.
    std::memcpy(page, kHeader, sizeof kHeader - 1);
}

void SpacePage(uint8_t* page, uint32_t count, const SpaceEntry* entries, const uint8_t* insert)
{
    constexpr uint32_t kEntriesEnd = 192;
    constexpr uint32_t kSumAt = 268;
    ByteOrder::StoreLe32(page + 4, count);
    uint32_t at = 8;
    for (uint32_t e = 0; e < kSpaceEntries; ++e) {
        // Ten entries end at 8 + 120 = 128, so the insert fills 128 to 143 and entry 10 starts at
        // 144. An unused entry is written as zeros, which keeps later ones in position.
        if (e == 10) {
            std::memcpy(page + at, insert, 16);
            at += 16;
        }
        const SpaceEntry& entry = entries[e];
        ByteOrder::StoreLe32(page + at, entry.used ? entry.start : 0);
        ByteOrder::StoreLe32(page + at + 4, entry.used ? entry.last : 0);
        ByteOrder::StoreLe32(page + at + 8, entry.used ? entry.budgetEnd : 0);
        at += 12;
    }
    std::memset(page + kEntriesEnd, 0, kSumAt - kEntriesEnd);
    // The sum must come last: it covers bytes 0 to 267, including the first word, which this
    // function does not set.
    uint32_t sum = 0;
    for (uint32_t word = 0; word < kSumAt; word += 4)
        sum += ByteOrder::LoadLe32(page + word);
    ByteOrder::StoreLe32(page + kSumAt, sum);
}

bool BlockTablePage(uint8_t* page, uint32_t perPage, uint32_t tablePage, uint32_t first, uint32_t size,
                    const BlockOf& phys)
{
    const uint64_t begin = uint64_t{tablePage} * perPage;
    // A page starting exactly at size returns true without writing. With 512 entries per page and
    // size 600, page 1 writes 88 entries, the first for block first + 513.
    if (begin > size)
        return false;
    const uint64_t end = std::min<uint64_t>(begin + perPage, size);
    for (uint64_t e = begin; e < end; ++e)
        ByteOrder::StoreLe32(page + 4 * (e - begin), phys(static_cast<uint32_t>(first + 1 + e)));
    return true;
}

void PatternPage(uint8_t* page, uint32_t value)
{
    ByteOrder::StoreLe32(page + 64, value);
    ByteOrder::StoreLe32(page + 320, value);
}

// Capacities count up in region order; a region with more bad blocks than
// the 244 it may carry adds no room (its count would wrap). A block takes
// the next good block of its region after those taken since the area
// moved into it, so regions are filled in order: a value in an earlier
// region, or a region's good blocks running out, leaves the block no place.
// Every region gets its pattern block, region 0 too when no logical block
// goes there.
uint32_t PlaceRegions(const Regions& area, const std::function<uint32_t(uint32_t k)>& value, const RegionSocket& socket,
                      uint32_t* map, uint32_t* bad)
{
    const uint32_t patterns = area.logicalStart + area.logicalBlocks;
    // Running totals: 4, 250 and 0 bad blocks give 240, 240 and 484.
    std::vector<uint32_t> capacity(area.count);
    uint32_t total = 0;
    for (uint32_t r = 0; r < area.count; ++r) {
        const uint32_t start = area.physStart + Regions::kBlocks * r;
        bad[r] = socket.countListed(start, start + Regions::kBlocks - 1);
        total += bad[r] < Regions::kCapacity ? Regions::kCapacity - bad[r] : 0;
        capacity[r] = total;
    }
    auto regionStart = [&](uint32_t r) { return area.physStart + Regions::kBlocks * r; };
    // Unsigned subtraction lets one comparison reject blocks on either side of the region.
    auto inRegion = [&](uint32_t r, uint32_t block) { return block - regionStart(r) < Regions::kBlocks; };
    uint32_t patterned = 0;
    auto patternUpTo = [&](uint32_t last) {
        for (; patterned <= last && patterned < area.count; ++patterned) {
            // Index 0 takes the region's first good block for the pattern. Data blocks count from
            // 1, so they cannot collide with it.
            const uint32_t block = socket.goodFrom(regionStart(patterned), 0);
            if (!inRegion(patterned, block))
                return false;
            map[patterns + patterned] = block;
        }
        return true;
    };
    uint32_t current = 0;
    uint32_t count = 0;
    for (uint32_t k = 0; k < area.logicalBlocks; ++k) {
        const uint32_t v = value(k);
        // Finds the first region whose total exceeds v. With totals 240, 240 and 484, value 239
        // goes to region 0, 240 skips full region 1 for region 2, and 484 has no region. The value
        // picks only the region; the position in it follows the order of k.
        const auto n = static_cast<uint32_t>(std::upper_bound(capacity.begin(), capacity.end(), v) - capacity.begin());
        if (n >= area.count || n < current)
            return area.logicalStart + k;
        if (n > current)
            count = 0;
        // Also gives patterns to regions the walk skipped. On failure patterned still points at
        // the region without a good block, so the sum names its pattern image.
        if (!patternUpTo(n))
            return patterns + patterned;
        const uint32_t block = socket.goodFrom(regionStart(n), ++count);
        if (!inRegion(n, block))
            return area.logicalStart + k;
        map[area.logicalStart + k] = block;
        current = n;
    }
    // Regions after the last one used still need patterns. The count test keeps area.count - 1
    // from wrapping when there are no regions.
    if (area.count > 0 && !patternUpTo(area.count - 1))
        return patterns + patterned;
    return kNoBlock;
}

} // namespace MtkLayout
