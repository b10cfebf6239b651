// The Tellurion2 layouts worked out from their description, one socket at a
// time, for the tests that check what the schemes place, serve and leave
// on the parts: the region tables of both layouts (group offsets 4 to 67
// counted from B + 2, a place past its region's last block none, a range
// kept on one block none where that block is bad), the
// management page with its slots and ECCs, the address fix-up of a table
// block, and the management ECC bit by bit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tellurion {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kNone = 0xFFFFFFFF;

// The 24-bit code of n bytes, from the parities of its description.
inline uint32_t Ecc(const uint8_t* d, size_t n)
{
    const unsigned kBits = n > 4 ? 7 : 2;
    unsigned line[2][7] = {};
    uint8_t x = 0;
    for (size_t i = 0; i < n; ++i) {
        x ^= d[i];
        unsigned parity = 0;
        for (unsigned b = 0; b < 8; ++b)
            parity ^= d[i] >> b & 1;
        for (unsigned k = 0; k < kBits; ++k)
            line[i >> k & 1][k] ^= parity;
    }
    unsigned column[2][3] = {};
    for (unsigned i = 0; i < 8; ++i)
        for (unsigned j = 0; j < 3; ++j)
            column[i >> j & 1][j] ^= x >> i & 1;
    uint32_t high = 0, middle = 0, low = 0;
    for (unsigned j = 0; j < 3; ++j)
        high |= column[0][j] << (2 * j) | column[1][j] << (2 * j + 1);
    for (unsigned k = 4; k < kBits; ++k)
        middle |= line[0][k] << (2 * (k - 4)) | line[1][k] << (2 * (k - 4) + 1);
    for (unsigned k = 0; k < std::min(kBits, 4u); ++k)
        low |= line[0][k] << (2 * k) | line[1][k] << (2 * k + 1);
    return high << 16 | middle << 8 | low;
}

// One socket's layout: `languages` 0 for the fixed-region layout, else the
// number of language groups of the later one.
class Socket {
public:
    Socket(uint32_t devBlocks, uint32_t languages, std::set<uint32_t> bad)
        : D(devBlocks), N(languages), m_bad(std::move(bad))
    {
        if (N == 0) {
            uint32_t next = 65;
            for (int k = 0; k < 7; ++k) {
                P.push_back(Run(next, 2));
                next = P.back() + 2;
            }
            T = Run(P[6] + 2, 3);
            for (uint32_t g = 0; g < 3; ++g)
                S.push_back(D - 1524 + 398 * g);
        } else {
            B0 = Good(65);
            uint32_t next = B0 + 1;
            for (int k = 0; k < 7; ++k) {
                P.push_back(Run(next, 2));
                next = P.back() + 2;
            }
            Q1 = Run(P[6] + 2, 4);
            Q2 = Run(Q1 + 4, 4);
            for (uint32_t g = 0; g < N; ++g)
                S.push_back(D - 398 * (N - g));
        }
        for (uint32_t s : S) {
            A.push_back(Run(s, 2));
            B.push_back(Run(A.back() + 2, 2));
        }
    }

    bool Bad(uint32_t b) const { return m_bad.count(b) != 0; }
    // The first good block at or after x, and the first run of n.
    uint32_t Good(uint32_t x) const { return Run(x, 1); }
    uint32_t Run(uint32_t x, uint32_t n) const
    {
        for (uint32_t b = x; b + n <= D; ++b) {
            bool good = true;
            for (uint32_t i = 0; i < n; ++i)
                good = good && !Bad(b + i);
            if (good)
                return b;
        }
        return kNone;
    }
    // The (L - from)-th good block counted from `from`; none past `last`.
    uint32_t Skip(uint32_t L, uint32_t from, uint32_t last) const
    {
        uint32_t good = 0;
        for (uint32_t b = from; b <= last; ++b) {
            if (Bad(b))
                continue;
            if (good++ == L - from)
                return b;
        }
        return kNone;
    }

    uint32_t Place(uint32_t L) const { return N == 0 ? PlaceFixed(L) : PlaceLanguages(L); }

    uint32_t GroupPlace(uint32_t g, uint32_t o) const
    {
        const uint32_t s = S[g];
        if (B[g] + 1 > s + 67)
            return kNone;
        if (o < 2)
            return A[g] + o;
        if (o < 4)
            return B[g] + o - 2;
        if (o < 68)
            return Skip(B[g] + 2 + (o - 4), B[g] + 2, s + 67);
        return Skip(s + o, s + 68, s + 397);
    }

    // The management page, in the part's byte order; its bad blocks in
    // ascending order.
    Bytes Management(uint32_t pageBytes, uint32_t blockMain) const
    {
        Bytes page(pageBytes, 0xFF);
        const std::string tag = "Tellurion2";
        std::copy(tag.begin(), tag.end(), page.begin());
        auto store = [&](uint32_t at, uint32_t block) {
            const uint32_t v = block == kNone ? 0xFFFFFFFF : block * blockMain;
            for (int i = 0; i < 4; ++i)
                page[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
        };
        auto slot = [&](uint32_t s, uint32_t block) { store(10 + 4 * s, block); };
        slot(0, Good(1));
        slot(1, 65);
        if (N == 0) {
            for (uint32_t k = 0; k < 7; ++k) {
                slot(2 + 2 * k, P[k]);
                slot(3 + 2 * k, P[k] + 2);
            }
            slot(16, T);
            slot(17, T + 3);
            slot(18, T + 3);
            slot(19, 193);
            slot(20, Good(193));
            slot(21, 449);
            slot(22, Good(449));
            slot(23, 513);
            slot(24, D - 330);
            slot(25, D);
        } else {
            slot(2, B0);
            for (uint32_t k = 0; k < 7; ++k) {
                slot(3 + 2 * k, P[k]);
                slot(4 + 2 * k, P[k] + 2);
            }
            slot(17, Q1);
            slot(18, Q1 + 4);
            slot(19, Q2);
            slot(20, Q2 + 4);
            slot(21, Q2 + 4);
            slot(22, 129);
            slot(23, Good(129));
            slot(24, 385);
            slot(25, Good(385));
            slot(26, 449);
        }
        StoreEcc(page, 0);
        for (uint32_t g = 0; g < S.size(); ++g) {
            const uint32_t first = Good(S[g] + 68);
            const uint32_t group[6] = {A[g], B[g], S[g] + 68, first, Good(first + 1), S[g] + 398};
            for (uint32_t k = 0; k < 6; ++k)
                store(128 + 4 * (6 * g + k), group[k]);
        }
        StoreEcc(page, 1);
        uint32_t k = 0;
        for (uint32_t b : m_bad)
            store(256 + 4 * k++, b);
        return page;
    }

    // A table block's copy for this socket: every word W that addresses a
    // block L of the device moves to `into`'s place (or to L's own, when
    // `into` is none) when that differs from L, and its ECC word into the
    // copy of the ECC block.
    void FixUp(Bytes& table, Bytes& ecc, uint32_t blockMain, uint32_t into, const Bytes& image) const
    {
        for (size_t at = 0; at + 4 <= image.size(); at += 4) {
            const uint32_t w = uint32_t{image[at]} << 24 | uint32_t{image[at + 1]} << 16 |
                               uint32_t{image[at + 2]} << 8 | image[at + 3];
            const uint32_t L = w / blockMain;
            if (w == 0xFFFFFFFF || L >= D)
                continue;
            const uint32_t to = Place(into != kNone ? into : L);
            if (to == kNone || to == L)
                continue;
            const uint32_t moved = w + blockMain * (to - L);
            for (int i = 0; i < 4; ++i)
                table[at + i] = static_cast<uint8_t>(moved >> (24 - 8 * i));
            const uint32_t code = Ecc(&table[at], 4);
            for (int i = 0; i < 4; ++i)
                ecc[at + i] = static_cast<uint8_t>(code >> (24 - 8 * i));
        }
    }

    const uint32_t D, N;
    std::vector<uint32_t> P, S, A, B;
    uint32_t T = kNone, B0 = kNone, Q1 = kNone, Q2 = kNone;

private:
    static void StoreEcc(Bytes& page, int sector)
    {
        const uint32_t code = Ecc(&page[128 * sector], 128);
        const uint32_t at = sector == 0 ? 124 : 252;
        page[at] = 0;
        page[at + 1] = static_cast<uint8_t>(code >> 16);
        page[at + 2] = static_cast<uint8_t>(code >> 8);
        page[at + 3] = static_cast<uint8_t>(code);
    }
    // A run that passes the last block of its dynamic area has no place.
    uint32_t InRuns(uint32_t start, uint32_t blocks, uint32_t offset, uint32_t last) const
    {
        return start != kNone && start + blocks - 1 <= last ? start + offset : kNone;
    }

    uint32_t PlaceFixed(uint32_t L) const
    {
        if (L == 0)
            return Skip(0, 0, D - 1);
        if (L <= 64)
            return Skip(L, 1, 64);
        if (L <= 78)
            return InRuns(P[(L - 65) / 2], 2, (L - 65) % 2, 191);
        if (L <= 81)
            return InRuns(T, 3, L - 79, 191);
        if (L <= 192)
            return Bad(192) ? kNone : 192;
        if (L <= 448)
            return Skip(L, 193, 448);
        if (L <= 512)
            return Skip(L, 449, 512);
        if (L <= D - 1525)
            return Skip(L, 513, D - 1525);
        if (L <= D - 331)
            return GroupPlace((L - (D - 1524)) / 398, (L - (D - 1524)) % 398);
        return Skip(L, D - 330, D - 1);
    }

    uint32_t PlaceLanguages(uint32_t L) const
    {
        if (L == 0)
            return Skip(0, 0, D - 1);
        if (L <= 64)
            return Skip(L, 1, 64);
        if (L == 65)
            return InRuns(B0, 1, 0, 127);
        if (L <= 79)
            return InRuns(P[(L - 66) / 2], 2, (L - 66) % 2, 127);
        if (L <= 83)
            return InRuns(Q1, 4, L - 80, 127);
        if (L <= 87)
            return InRuns(Q2, 4, L - 84, 127);
        if (L <= 128)
            return Bad(128) ? kNone : 128;
        if (L <= 384)
            return Skip(L, 129, 384);
        if (L <= 448)
            return Skip(L, 385, 448);
        if (L < S[0])
            return Skip(L, 449, S[0] - 1);
        return GroupPlace((L - S[0]) / 398, (L - S[0]) % 398);
    }

    std::set<uint32_t> m_bad;
};

} // namespace tellurion
