#include "bbm/EccGen.h"

#include <bit>

unsigned char ecc_gen[3];

namespace {

constexpr unsigned kSectorBytes = 512;

unsigned Parity(unsigned value)
{
    return static_cast<unsigned>(std::popcount(value) & 1);
}

unsigned ColumnParities(unsigned bytes)
{
    return Parity(bytes & 0x55) | Parity(bytes & 0xAA) << 1 | Parity(bytes & 0x33) << 2 |
           Parity(bytes & 0xCC) << 3 | Parity(bytes & 0x0F) << 4 | Parity(bytes & 0xF0) << 5;
}

// The code of the sector in which byte k counts as byte k ^ index_xor.
//
// Line parity LP(2m + 1) is the parity of the bytes whose index has bit m
// set, LP(2m) that of the others; so the odd members are the bits of the XOR
// of the indices of all odd-parity bytes, and each even member is its partner
// XOR the parity of the whole sector. The column parities come from the XOR
// of all bytes.
void SectorCode(const unsigned char* sector, unsigned index_xor, unsigned char* code)
{
    unsigned odd_lines = 0; // LP1, LP3, ..., LP17 in bits 0 to 8
    unsigned total = 0;     // parity of the whole sector
    unsigned columns = 0;   // XOR of all bytes
    for (unsigned k = 0; k < kSectorBytes; ++k) {
        const unsigned byte = sector[k];
        columns ^= byte;
        if (Parity(byte) != 0) {
            odd_lines ^= k ^ index_xor;
            total ^= 1;
        }
    }
    unsigned lines = 0; // LP0 to LP17 in bits 0 to 17
    for (unsigned m = 0; m < 9; ++m) {
        const unsigned odd = odd_lines >> m & 1;
        lines |= (odd ^ total) << (2 * m) | odd << (2 * m + 1);
    }
    const unsigned column_parities = ColumnParities(columns);
    code[0] = static_cast<unsigned char>(lines);
    code[1] = static_cast<unsigned char>(lines >> 8);
    code[2] = static_cast<unsigned char>(column_parities << 2 | lines >> 16);
}

// The YAFFS code of a 256-byte stream. The bytes of odd parity decide the
// line parities: their indices XORed give LP(2m + 1), their complements
// XORed give LP(2m).
void StreamCode(const unsigned char* stream, unsigned char* code)
{
    unsigned columns = 0;
    unsigned lines = 0;
    unsigned lines_prime = 0;
    for (unsigned i = 0; i < 256; ++i) {
        columns ^= stream[i];
        if (Parity(stream[i]) != 0) {
            lines ^= i;
            lines_prime ^= ~i & 0xFF;
        }
    }
    unsigned high = 0;
    unsigned low = 0;
    for (int bit = 7; bit >= 4; --bit) {
        high = high << 2 | (lines >> bit & 1) << 1 | (lines_prime >> bit & 1);
        low = low << 2 | (lines >> (bit - 4) & 1) << 1 | (lines_prime >> (bit - 4) & 1);
    }
    code[0] = static_cast<unsigned char>(~low);
    code[1] = static_cast<unsigned char>(~high);
    code[2] = static_cast<unsigned char>(~(ColumnParities(columns) << 2) | 0x03);
}

void Invert(unsigned char* code)
{
    for (unsigned i = 0; i < 3; ++i)
        code[i] = static_cast<unsigned char>(~code[i]);
}

} // namespace

void EccGen3(const unsigned char* sector, bool complement)
{
    SectorCode(sector, 0, ecc_gen);
    if (complement)
        Invert(ecc_gen);
}

void make_ecc_512(const unsigned char* sector)
{
    SectorCode(sector, 3, ecc_gen);
}

void EccGen_S(const unsigned char* sector, unsigned char* out)
{
    SectorCode(sector, 0, out);
    Invert(out);
}

void stream_split(const uint16_t* words, unsigned char* odd, unsigned char* even)
{
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned value = static_cast<uint16_t>(words[i] >> 8 | words[i] << 8);
        unsigned odd_bits = 0;
        unsigned even_bits = 0;
        for (unsigned n = 0; n < 8; ++n) {
            odd_bits |= (value >> (2 * n + 1) & 1) << n;
            even_bits |= (value >> (2 * n) & 1) << n;
        }
        odd[i] = static_cast<unsigned char>(odd_bits);
        even[i] = static_cast<unsigned char>(even_bits);
    }
}

void yaffs_ECCCalculate(const unsigned char* a, const unsigned char* b, unsigned char* spare)
{
    for (unsigned i = 0; i < 16; ++i)
        spare[i] = 0xFF;
    StreamCode(a, spare + 8);
    StreamCode(b, spare + 11);
}

void EccGen_IMI6B(const uint16_t* words, unsigned char* spare)
{
    unsigned char odd[256];
    unsigned char even[256];
    stream_split(words, odd, even);
    yaffs_ECCCalculate(odd, even, spare);
}
