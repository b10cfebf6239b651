/*
 * Works out the bytes and block maps that the tests compare a scheme's output with. Patched drives
 * a page: it undoes the bus swap, lets a callback set fields, lays out the spare area and swaps
 * back. The spare codes rest on PositionParities, and they come after the fields because they
 * cover them. The placement functions turn a socket's bad blocks into logical-to-device maps;
 * Fmd5RegionPlacement also appends replacement records, which MappingFields writes into the
 * mapping table. The PutLe helpers throw when a field falls outside the page, while direct
 * indexing elsewhere relies on the page being large enough.
 */
#include "tests/support/MtkReference.h"

#include <cstddef>
#include <utility>

namespace MtkReference {

// A lone 1 in bit 2 of byte 1 has address 10: with 7 bits, odd is 10 and even is 127 - 10 = 117.
// Flipping one bit changes odd by its address and even by the complement of that address. Data
// without 1 bits gives 0 for both.
Parities PositionParities(const uint8_t* bytes, uint32_t n, unsigned bits)
{
    uint32_t odd = 0;
    unsigned ones = 0;
    for (uint32_t i = 0; i < n; ++i)
        for (unsigned j = 0; j < 8; ++j)
            if (bytes[i] >> j & 1) {
                odd ^= 8 * i + j;
                ++ones;
            }
    const uint32_t all = (1u << bits) - 1;
    return {ones % 2 ? odd ^ all : odd, odd};
}

// The parities are stored uncomplemented, low byte first, so a sector of all 0xFF gives four zero
// bytes.
std::array<uint8_t, 4> EccV1(const uint8_t* sector)
{
    const Parities p = PositionParities(sector, 512, 12);
    return {static_cast<uint8_t>(p.even & 0xFF), static_cast<uint8_t>(p.even >> 8), static_cast<uint8_t>(p.odd & 0xFF),
            static_cast<uint8_t>(p.odd >> 8)};
}

// Packs two complemented 11-bit parities into 22 bits, even first; the top bit of the first byte
// and bit 3 of the second stay 0. A half of all 0xFF has both parities 0 and gives 7F F7 FF.
std::array<uint8_t, 3> EccV2Of256(const uint8_t* half)
{
    const Parities p = PositionParities(half, 256, 11);
    const uint32_t ne = p.even ^ 0x7FF;
    const uint32_t no = p.odd ^ 0x7FF;
    return {static_cast<uint8_t>(ne >> 4), static_cast<uint8_t>(((ne & 0xF) << 4) | (no >> 8)),
            static_cast<uint8_t>(no & 0xFF)};
}

std::array<uint8_t, 2> EccV2Of8(const uint8_t* bytes)
{
    // 64 positions need six bits, so bit 6 of odd is always 0 and bit 6 of even tells whether the
    // number of 1 bits is odd.
    const Parities p = PositionParities(bytes, 8, 7);
    return {static_cast<uint8_t>(p.even ^ 0x7F), static_cast<uint8_t>(p.odd ^ 0x7F)};
}

namespace {

template <std::size_t N>
void Put(std::vector<uint8_t>& page, std::size_t at, const std::array<uint8_t, N>& bytes)
{
    // at() throws std::out_of_range for a field past the end of the page.
    for (std::size_t i = 0; i < N; ++i)
        page.at(at + i) = bytes[i];
}

} // namespace

void PutLe16(Bytes& page, std::size_t at, uint32_t v)
{
    Put(page, at, std::array<uint8_t, 2>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
}

void PutLe32(Bytes& page, std::size_t at, uint32_t v)
{
    Put(page, at,
        std::array<uint8_t, 4>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                               static_cast<uint8_t>(v >> 24)});
}

Bytes Patched(const Bytes& source, uint32_t mainBytes, bool swapped, const std::function<void(Bytes&)>& fields,
              const std::optional<Spare>& spare)
{
    Bytes page = source;
    if (swapped)
        SwapPairs(page);
    // fields must hold a callable; an empty std::function throws here.
    fields(page);
    // Must follow the fields, which the codes cover, and precede the swap back, as the layout is
    // in plain order.
    if (spare)
        ApplySpare(page, mainBytes, *spare);
    if (swapped)
        SwapPairs(page);
    return page;
}

void BootFields(Bytes& page, uint32_t b0, uint32_t limit, const PhysOf& phys)
{
    // With b0 4 and limit 7, each 64-byte record gets blocks 5 and 6 at bytes 50 and 52 and zeros
    // in its other four slots. Block numbers are cut to 16 bits, so 0xFFFFFFFF is stored as FF FF.
    for (unsigned record = 0; record < 8; ++record)
        for (unsigned j = 1; j <= 6; ++j)
            PutLe16(page, 64 * record + 50 + 2 * (j - 1), b0 + j < limit ? phys(b0 + j) : 0);
}

void ListFields(Bytes& page, const std::vector<ListEntry>& entries, uint32_t count, unsigned countBytes)
{
    for (std::size_t k = 0; k < 10; ++k) {
        // Slots past the end of entries get block 0 but keep the page's tag bytes. A tag that is
        // given must have at least four readable characters.
        const ListEntry e = k < entries.size() ? entries[k] : ListEntry{};
        PutLe32(page, 16 * k + 8, e.block);
        for (unsigned i = 0; e.tag && i < 4; ++i)
            page[16 * k + 12 + i] = static_cast<uint8_t>(e.tag[i]);
    }
    if (countBytes == 2)
        PutLe16(page, 160, count);
    else
        PutLe32(page, 160, count);
}

void TableFields(Bytes& page, uint32_t perPage, uint32_t tablePage, uint32_t first, uint32_t size, const PhysOf& phys)
{
    // With 512 entries per page, table page 1 starts at e = 512 and holds phys(first + 513) in its
    // first word. Entries from size on keep the source's bytes.
    for (uint32_t e = tablePage * perPage; e < size && e < (tablePage + 1) * perPage; ++e)
        PutLe32(page, 4 * (e - tablePage * perPage), phys(first + 1 + e));
}

void PatternFields(Bytes& page, uint32_t value)
{
    PutLe32(page, 64, value);
    PutLe32(page, 320, value);
}

void ListHeaderFields(Bytes& page)
{
    const char* text = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";
    // Writes the 31 characters without the terminator; byte 31 keeps its value.
    for (unsigned i = 0; i < 31; ++i)
        page[i] = static_cast<uint8_t>(text[i]);
}

void SpaceFields(Bytes& page, uint32_t count, const std::vector<std::optional<SpaceEntry>>& entries,
                 const std::array<uint8_t, 16>& insert)
{
    PutLe32(page, 4, count);
    for (unsigned e = 0; e < 14; ++e) {
        // Ten 12-byte entries fill bytes 8 to 127, insert takes 128 to 143, and entries 10 to 13
        // go on from 144 to 191.
        const std::size_t at = 8 + 12 * e + (e >= 10 ? 16 : 0);
        const SpaceEntry entry = e < entries.size() && entries[e] ? *entries[e] : SpaceEntry{0, 0, 0};
        PutLe32(page, at, entry.start);
        PutLe32(page, at + 4, entry.last);
        PutLe32(page, at + 8, entry.budgetEnd);
    }
    Put(page, 128, insert);
    for (std::size_t at = 192; at < 268; ++at)
        page[at] = 0;
    // Comes last because it covers everything written above: the 67 words before byte 268, added
    // modulo 2^32.
    uint32_t sum = 0;
    for (std::size_t at = 0; at < 268; at += 4)
        sum += page[at] | page[at + 1] << 8 | page[at + 2] << 16 | uint32_t{page[at + 3]} << 24;
    PutLe32(page, 268, sum);
}

void ApplySpare(std::vector<uint8_t>& page, uint32_t mainBytes, const Spare& s)
{
    const std::size_t spare = mainBytes;
    // headerSectors counts only for large header pages; a small page has one sector.
    const unsigned sectors = !s.large ? 1 : s.header ? s.headerSectors : 4;
    for (unsigned i = 0; i < sectors; ++i) {
        const uint8_t* sector = page.data() + 512 * i;
        if (s.version2) {
            const std::size_t field = spare + (s.large ? 16 * i : 0);
            Put(page, field + 8, EccV2Of256(sector));
            Put(page, field + 11, EccV2Of256(sector + 256));
            // Covers the first 8 bytes of this spare field as the page holds them.
            if (s.header)
                Put(page, field + 14, EccV2Of8(page.data() + field));
        } else if (s.header) {
            Put(page, spare + (s.large ? 8 + 16 * i : 0), EccV1(sector));
        } else {
            Put(page, spare + (s.large ? 44 + 4 * i : 8), EccV1(sector));
        }
    }
    // Version 2 has neither a header value nor a sum.
    if (s.version2)
        return;
    if (s.header) {
        if (s.writeValue)
            PutLe32(page, spare + (s.large ? 4 : 12), s.value);
        return;
    }
    // Adds the 16-bit words of the spare area except the last, which receives the low 16 bits of
    // the sum. It runs after the codes because they are part of it.
    uint32_t sum = 0;
    for (std::size_t at = spare; at + 2 < page.size(); at += 2)
        sum += page[at] | page[at + 1] << 8;
    page[page.size() - 2] = static_cast<uint8_t>(sum);
    page[page.size() - 1] = static_cast<uint8_t>(sum >> 8);
}

std::vector<uint32_t> Iota(uint32_t first, uint32_t count)
{
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < count; ++i)
        v.push_back(first + i);
    return v;
}

// Applying it twice restores the input; an odd last byte stays in place.
void SwapPairs(std::vector<uint8_t>& bytes)
{
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2)
        std::swap(bytes[at], bytes[at + 1]);
}

std::vector<uint32_t> RegionBadBlocks(const std::set<uint32_t>& bad, uint32_t p, uint32_t regions)
{
    std::vector<uint32_t> counts(regions, 0);
    // Regions are 256 blocks long: with p = 1000, block 1255 counts for region 0 and block 1256
    // for region 1.
    for (uint32_t block : bad)
        if (block >= p && block < p + 256 * regions)
            ++counts[(block - p) / 256];
    return counts;
}

std::map<uint32_t, uint32_t> RegionPlacement(const std::set<uint32_t>& bad, uint32_t p, uint32_t regions, uint32_t f,
                                             const std::vector<uint32_t>& values)
{
    std::vector<std::vector<uint32_t>> good(regions);
    for (uint32_t r = 0; r < regions; ++r)
        for (uint32_t block = p + 256 * r; block < p + 256 * (r + 1); ++block)
            if (!bad.count(block))
                good[r].push_back(block);
    const std::vector<uint32_t> badCount = RegionBadBlocks(bad, p, regions);
    const auto logical = static_cast<uint32_t>(values.size());
    std::map<uint32_t, uint32_t> placement;
    std::vector<uint32_t> taken(regions, 0);
    for (uint32_t k = 0; k < logical; ++k) {
        uint32_t region = 0;
        uint32_t filled = 0;
        while (true) {
            // With 3 bad blocks region 0 holds 241 values, so value 240 stays there and 241 goes
            // to region 1. Every value must be below the sum over all regions, or the search runs
            // past the last one.
            filled += badCount[region] < 244 ? 244 - badCount[region] : 0;
            if (values[k] < filled)
                break;
            ++region;
        }
        // taken is raised before use, which leaves good[0] for the pattern block.
        placement[f + k] = good.at(region).at(++taken[region]);
    }
    for (uint32_t r = 0; r < regions; ++r)
        placement[f + logical + r] = good[r].at(0);
    return placement;
}

std::map<uint32_t, uint32_t> Fmd5RegionPlacement(const std::set<uint32_t>& bad, uint32_t first, const Fmd5Region& r,
                                                 std::vector<Fmd5Record>& records)
{
    std::map<uint32_t, uint32_t> map;
    std::map<uint32_t, uint32_t> next;
    auto block = [&](uint32_t i) { return r.entries[i] >> 8; };
    auto group = [&](uint32_t i) { return r.entries[i] & 0xFF; };
    // A group's search position starts at reserved on first use and then keeps moving on, so no
    // entry is taken twice.
    auto nextOf = [&](uint32_t g) -> uint32_t& { return next.try_emplace(g, r.reserved).first->second; };
    for (uint32_t u = 0; u < r.dataBlocks; ++u) {
        uint32_t place = block(u);
        const uint32_t g = group(u);
        // Each try adds a record, even when the replacement is bad too. If 71 and 80 are bad in
        // the first region of KrlFmd5Layout, block index 1 of group 1 records entries 6 and 8 and
        // ends on block 82. The group must have enough reserved entries.
        while (bad.count(place)) {
            uint32_t j = nextOf(g);
            while (group(j) != g)
                ++j;
            place = block(j);
            records.push_back({u, g, j});
            nextOf(g) = j + 1;
        }
        map[first + r.headerBlocks + 1 + u] = place;
    }
    // Runs after all replacements, because it needs group 0's final position. If no entry
    // qualifies, the map has no remap block.
    for (uint32_t i = static_cast<uint32_t>(r.entries.size()) - 1; i > nextOf(0); --i)
        if (group(i) == 0 && !bad.count(block(i))) {
            map[first + r.headerBlocks] = block(i);
            break;
        }
    return map;
}

void MappingFields(Bytes& page, uint32_t p, uint32_t mainBytes, const Fmd5Region& r, const std::vector<Fmd5Record>& records)
{
    const uint64_t lo = uint64_t{p} * mainBytes;
    for (const Fmd5Record& rec : records) {
        // Record {1, 1, 6} with 2 groups and a 4096-byte table puts 3 at byte 2 and 4 at byte
        // 4082, which is on page 1 when pages have 2048 main bytes. Records are written in order,
        // so the last one for a block or group stands.
        for (const auto& [at, value] : {std::pair<uint64_t, uint32_t>{2 * rec.u, rec.j / r.groups},
                                        {r.tableBytes - 16 + 2 * rec.group, rec.j / r.groups + 1}})
            if (at >= lo && at + 2 <= lo + mainBytes)
                PutLe16(page, at - lo, value);
    }
}

} // namespace MtkReference
