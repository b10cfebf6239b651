// The table pages of the skip-in-partitions scheme with a block-pair table
// worked out from their description, for the tests that check what the
// scheme serves and what the parts hold: the pair walk and counts of one
// socket, the table-page index, and a table page built from an image page.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "tests/support/Bch515Code.h"

namespace pair_table {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kNone = 0xFFFFFFFF;

struct PairLayout {
    uint32_t devBlocks, tableStart, tableLength, dataStart, freeBlocks;
    uint32_t pagesPerBlock, imageBlocks;
};

// The pair walk as its description gives it, and the counts.
struct ExpectedSocket {
    std::vector<uint32_t> map;
    uint32_t good = 0, lost = 0, spare = 0;
    bool fails = false;
};

inline ExpectedSocket Walk(const PairLayout& l, const std::set<uint32_t>& bad)
{
    ExpectedSocket s;
    s.map.assign(l.devBlocks, kNone);
    const auto skipBadPairs = [&](uint32_t p) {
        while (bad.count(p) || bad.count(p + 1))
            p += 2;
        return p;
    };
    uint32_t L = 0, P = 0;
    for (; L < l.tableStart; L += 2, P += 2) {
        P = skipBadPairs(P);
        s.map[L] = P;
        s.map[L + 1] = P + 1;
    }
    const uint32_t limit = l.devBlocks - l.freeBlocks;
    for (L = l.tableStart, P = l.tableStart; L < limit; L += 2, P += 2) {
        P = skipBadPairs(P);
        s.map[L] = P;
        s.map[L + 1] = P + 1;
    }
    const uint32_t programmed = std::min(l.imageBlocks, limit);
    const uint32_t last = std::max(l.tableStart + l.tableLength - 1, programmed - 1);
    s.fails = s.map[last] >= l.devBlocks;
    for (; !s.fails && L + 1 < l.devBlocks; L += 2, P += 2) {
        P = skipBadPairs(P);
        if (P + 1 >= l.devBlocks)
            break;
        s.map[L] = P;
        s.map[L + 1] = P + 1;
        ++s.spare;
    }
    std::set<uint32_t> lostPairs;
    for (uint32_t b : bad)
        if (b >= l.tableStart)
            lostPairs.insert(b / 2);
    s.lost = 2 * static_cast<uint32_t>(lostPairs.size());
    s.good = l.devBlocks - l.tableStart - s.lost;
    return s;
}

inline void Field(Bytes& page, uint32_t at, uint32_t value)
{
    page[at] = static_cast<uint8_t>(value);
    page[at + 1] = static_cast<uint8_t>(value >> 8);
    page[at + 2] = 0;
    page[at + 3] = 0;
}

// The table page index of page `page` of block `block`, or -1.
inline int TableIndex(const PairLayout& l, uint32_t block, uint32_t page)
{
    const int half = static_cast<int>(l.pagesPerBlock / 2);
    const int offset = static_cast<int>(block) - static_cast<int>(l.tableStart);
    if (offset < 0 || offset > 7)
        return -1;
    if (offset >= 6 && static_cast<int>(page / 2) >= 236 - 3 * half)
        return -1;
    return offset / 2 * half + static_cast<int>(page / 2);
}

// The image page with the socket's fields and codes, in plain byte order.
inline Bytes TablePage(const PairLayout& l, const ExpectedSocket& s, Bytes page, uint32_t block, uint32_t pageIndex, int k,
                uint32_t mainBytes)
{
    std::set<uint32_t> sectors;
    if (pageIndex % 2 == 0) {
        for (uint32_t n = 0; n < 24; ++n)
            Field(page, 12 + 4 * n, s.map[64 + 2 * n]);
        for (uint32_t n = 0; n < 8; ++n)
            Field(page, 1208 + 4 * n, s.map[l.dataStart + 16 * k + 2 * n]);
        Field(page, 1804, s.map[block & ~1u]);
        Field(page, 3284, s.good);
        Field(page, 3288, s.lost);
        sectors = {0, 2, 3, 6};
        if (k == 235) {
            Field(page, 2256, s.spare);
            for (uint32_t j = 0; j < s.spare; ++j)
                Field(page, 2260 + 4 * j, s.map[l.devBlocks - l.freeBlocks + 2 * j]);
            for (uint32_t sector = 0; sector < mainBytes / 512; ++sector)
                sectors.insert(sector);
        }
    } else {
        for (uint32_t n = 0; n < 8; ++n)
            Field(page, 16 + 4 * n, s.map[l.dataStart + 16 * k + 2 * n]);
        sectors = {0};
    }
    for (uint32_t sector : sectors) {
        if (sector >= mainBytes / 512)
            continue;
        Bytes message(page.begin() + 512 * sector, page.begin() + 512 * (sector + 1));
        const uint32_t spare = mainBytes + 16 * sector;
        message.insert(message.end(), page.begin() + spare, page.begin() + spare + 3);
        const Bytes code = Code515(message);
        std::copy(code.begin(), code.end(), page.begin() + spare + 3);
    }
    return page;
}

inline void SwapWords(Bytes& page)
{
    for (size_t i = 0; i + 1 < page.size(); i += 2)
        std::swap(page[i], page[i + 1]);
}

} // namespace pair_table
