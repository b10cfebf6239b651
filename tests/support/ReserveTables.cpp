#include "tests/support/ReserveTables.h"

#include <algorithm>
#include <utility>

bool Listed(const std::vector<uint32_t>& bad, uint32_t block)
{
    return std::find(bad.begin(), bad.end(), block) != bad.end();
}

void SwapPairs(uint8_t* bytes, std::size_t n)
{
    for (std::size_t i = 0; i + 1 < n; i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

// One candidate down per entry, past the bad ones.
std::vector<Relocation> Relocations(const std::vector<uint32_t>& bad, uint32_t top, uint32_t reserved)
{
    std::vector<Relocation> out;
    uint32_t candidate = top;
    for (uint32_t b : bad) {
        do
            --candidate;
        while (Listed(bad, candidate));
        out.push_back({b, b >= top - reserved ? 0xFFFFu : candidate});
    }
    return out;
}

Bytes NrTableBytes(const std::vector<Relocation>& entries, uint32_t reserved)
{
    Bytes t(4 * reserved + 4, 0xFF);
    t[0] = 0x4E;
    t[1] = 0x52;
    t[2] = static_cast<uint8_t>(entries.size());
    t[3] = static_cast<uint8_t>(entries.size() >> 8);
    for (std::size_t j = 0; j < entries.size(); ++j) {
        t[4 + 4 * j] = static_cast<uint8_t>(entries[j].bad);
        t[5 + 4 * j] = static_cast<uint8_t>(entries[j].bad >> 8);
        t[6 + 4 * j] = static_cast<uint8_t>(entries[j].replacement);
        t[7 + 4 * j] = static_cast<uint8_t>(entries[j].replacement >> 8);
    }
    return t;
}
