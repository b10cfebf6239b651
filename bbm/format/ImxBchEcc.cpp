/*
 * Computes the two BCH parities by feeding a sector through a shift register halfword by halfword
 * and writing out its complemented remainder; both entry points differ just in generator and
 * lengths.
 */
#include "bbm/format/ImxBchEcc.h"

#include <cstdint>

#include "bbm/Bch.h"
#include "include/ByteOrder.h"

namespace ImxBchEcc {

namespace {

void Encode(const char* generator, const unsigned char* sector, unsigned bytes, unsigned char* parity,
            unsigned parity_bytes)
{
    Bch::Register reg(generator);
    // Steps by two bytes, so the sector length must be even, as 524 and 520 are.
    for (unsigned h = 0; h < bytes; h += 2)
        reg.FeedMsbFirst(~ByteOrder::LoadLe16(sector + h) & 0xFFFFu, 16);
    // The parity stream: ~R[r-1] ... ~R[0], then 1 bits.
    const unsigned r = reg.Degree();
    for (unsigned h = 0; h < parity_bytes; h += 2) {
        unsigned word = 0;
        for (unsigned i = 0; i < 16; ++i) {
            const unsigned n = 8 * h + i;
            // With degree 104 and 14 parity bytes, n from 104 to 111 gives padding.
            const unsigned bit = n < r ? reg.Coefficient(r - 1 - n) ^ 1 : 1;
            word |= bit << (15 - i);
        }
        ByteOrder::StoreLe16(parity + h, static_cast<uint16_t>(word));
    }
}

} // namespace

void ECC_Skip_MX51_14BYTE(const unsigned char* sector, unsigned char* parity)
{
    Encode(Bch::kGeneratorT8, sector, 524, parity, 14);
}

void ECC_Skip_iMX51_8BYTE(const unsigned char* sector, unsigned char* parity)
{
    Encode(Bch::kGeneratorT4, sector, 520, parity, 8);
}

} // namespace ImxBchEcc
