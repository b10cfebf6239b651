// Pseudo-random test bytes that tools/ecc_vectors.py makes alike
// (lcg_sector): byte i is bits 16-23 of the (i+1)-th state of the 31-bit
// LCG from `seed`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<unsigned char> LcgBytes(uint32_t seed, size_t n)
{
    std::vector<unsigned char> d;
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu;
        d.push_back(static_cast<unsigned char>(x >> 16));
    }
    return d;
}
