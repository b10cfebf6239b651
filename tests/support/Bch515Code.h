// The 13-byte BCH code over 512 sector bytes and 3 spare bytes worked out
// from its definition through the division register's own test-proven
// remainder, for tests that check the code a scheme writes.
#pragma once

#include <cstdint>
#include <vector>

#include "bbm/Bch.h"

// Bytes taken in the order 1, 0, 3, 2, ..., 511, 510, 514, 513, 512, each
// bit 0 first; the coefficient of x^(8i + k) in bit k of parity byte i.
inline std::vector<uint8_t> Code515(const std::vector<uint8_t>& message)
{
    std::vector<uint8_t> order;
    for (unsigned i = 0; i < 512; i += 2)
        order.insert(order.end(), {message[i + 1], message[i]});
    order.insert(order.end(), {message[514], message[513], message[512]});
    Bch::Register reg(Bch::kGeneratorT8);
    for (uint8_t byte : order)
        for (unsigned bit = 0; bit < 8; ++bit)
            reg.Feed(byte >> bit & 1);
    std::vector<uint8_t> parity(13, 0);
    for (unsigned power = 0; power < 104; ++power)
        parity[power / 8] |= static_cast<uint8_t>(reg.Coefficient(power) << (power % 8));
    return parity;
}
