// The DPS sector code worked out from its definition, one bit at a time, for
// tests that check the code a scheme writes.
#pragma once

#include <array>
#include <cstdint>

// The code of a 512-byte sector: P0(j) and P1(j) over the bits whose address
// (8 x byte + bit) has bit j clear or set, at bits 2j and 2j + 1 of V; the
// spare bytes 6, 7, 8 hold bits 8-15, 16-23 and 0-7 of ~V.
inline std::array<uint8_t, 3> DpsSectorCode(const uint8_t* data)
{
    uint32_t v = 0;
    for (uint32_t j = 0; j < 12; ++j) {
        uint32_t p0 = 0, p1 = 0;
        for (uint32_t a = 0; a < 4096; ++a) {
            const uint32_t bit = (data[a / 8] >> (a % 8)) & 1;
            ((a >> j) & 1 ? p1 : p0) ^= bit;
        }
        v |= (p0 << (2 * j)) | (p1 << (2 * j + 1));
    }
    const uint32_t w = ~v;
    return {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w)};
}
