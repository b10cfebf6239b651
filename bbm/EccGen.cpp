#include "bbm/EccGen.h"

#include <bit>

unsigned char ecc_gen[3];

namespace {

constexpr unsigned kSectorBytes = 512;

uint32_t LowBits(unsigned count)
{
    return count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
}

template <class Unit>
HammingParities ParitiesOf(const Unit* units, uint32_t n)
{
    HammingParities parities{0, 0, 8 * sizeof(Unit)};
    for (uint32_t i = 0; i < n; ++i) {
        parities.columns ^= units[i];
        if ((std::popcount(static_cast<unsigned>(units[i])) & 1) != 0)
            parities.lines ^= i;
    }
    return parities;
}

// The code of the sector in which byte k counts as byte k ^ index_xor: 18
// line parities LP0 to LP17 (LP(2m + 1) over the bytes whose index has bit m
// set, LP(2m) over the others) and the column parities CP0 to CP5.
void SectorCode(const unsigned char* sector, unsigned index_xor, unsigned char* code)
{
    HammingParities parities = ParitiesOfBytes(sector, kSectorBytes);
    // Each odd-parity byte moves by index_xor: the XOR of their indices moves
    // when their number is odd.
    if (parities.Total() != 0)
        parities.lines ^= index_xor;
    const uint32_t lines = parities.Pairs(3, 9);
    code[0] = static_cast<unsigned char>(lines);
    code[1] = static_cast<unsigned char>(lines >> 8);
    code[2] = static_cast<unsigned char>(parities.Pairs(0, 3) << 2 | lines >> 16);
}

// The YAFFS code of a 256-byte stream: the line parities of the index bits
// set and clear, interleaved from bit 7 down, and the column parities.
void StreamCode(const unsigned char* stream, unsigned char* code)
{
    const HammingParities parities = ParitiesOfBytes(stream, 256);
    const uint32_t lines = parities.SetBits(3, 8);
    const uint32_t lines_prime = parities.ClearBits(3, 8);
    unsigned high = 0;
    unsigned low = 0;
    for (int bit = 7; bit >= 4; --bit) {
        high = high << 2 | (lines >> bit & 1) << 1 | (lines_prime >> bit & 1);
        low = low << 2 | (lines >> (bit - 4) & 1) << 1 | (lines_prime >> (bit - 4) & 1);
    }
    code[0] = static_cast<unsigned char>(~low);
    code[1] = static_cast<unsigned char>(~high);
    code[2] = static_cast<unsigned char>(~(parities.Pairs(0, 3) << 2) | 0x03);
}

void Invert(unsigned char* code)
{
    for (unsigned i = 0; i < 3; ++i)
        code[i] = static_cast<unsigned char>(~code[i]);
}

} // namespace

uint32_t HammingParities::Total() const
{
    return static_cast<uint32_t>(std::popcount(columns) & 1);
}

uint32_t HammingParities::Addresses() const
{
    uint32_t positions = 0;
    for (unsigned j = 0; j < unit_bits; ++j)
        if ((columns >> j & 1) != 0)
            positions ^= j;
    const unsigned column_bits = unit_bits == 16 ? 4 : 3;
    return lines << column_bits | positions;
}

uint32_t HammingParities::SetBits(unsigned first, unsigned count) const
{
    return (first < 32 ? Addresses() >> first : 0) & LowBits(count);
}

uint32_t HammingParities::ClearBits(unsigned first, unsigned count) const
{
    return SetBits(first, count) ^ (Total() != 0 ? LowBits(count) : 0);
}

uint32_t HammingParities::Pairs(unsigned first, unsigned count) const
{
    uint32_t pairs = 0;
    for (unsigned i = 0; i < count; ++i)
        pairs |= Clear(first + i) << (2 * i) | Set(first + i) << (2 * i + 1);
    return pairs;
}

HammingParities ParitiesOfBytes(const unsigned char* bytes, uint32_t n)
{
    return ParitiesOf(bytes, n);
}

HammingParities ParitiesOfWords(const uint16_t* words, uint32_t n)
{
    return ParitiesOf(words, n);
}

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

void ECC_Monahans_6BYTE(const unsigned char* sector, unsigned char* ecc, uint32_t type)
{
    unsigned char streams[2][256]; // even bits, odd bits
    for (unsigned k = 0; k < 256; ++k) {
        const unsigned first = sector[2 * k];
        const unsigned second = sector[2 * k + 1];
        const unsigned word = type == 2 ? first << 8 | second : second << 8 | first;
        unsigned even = 0;
        unsigned odd = 0;
        for (unsigned m = 0; m < 8; ++m) {
            even |= (word >> (2 * m) & 1) << m;
            odd |= (word >> (2 * m + 1) & 1) << m;
        }
        streams[0][k] = static_cast<unsigned char>(even);
        streams[1][k] = static_cast<unsigned char>(odd);
    }
    uint64_t value = 0;
    for (unsigned s = 0; s < 2; ++s) {
        // Address bits 0 to 2 are the bit positions, 3 to 10 the word index.
        const HammingParities parities = ParitiesOfBytes(streams[s], 256);
        const uint32_t terms = parities.ClearBits(0, 11) | parities.SetBits(0, 11) << 11;
        for (unsigned t = 0; t < 22; ++t)
            value |= uint64_t{terms >> t & 1} << (2 * t + s);
    }
    for (unsigned i = 0; i < 6; ++i)
        ecc[i] = static_cast<unsigned char>(value >> (8 * i));
}

namespace {

// The inverted parities of n bytes whose indices have `index_bits` bits:
// LP2 up, then CP0 to CP5, then LP0 and LP1.
uint32_t ImxCode(const unsigned char* bytes, uint32_t n, unsigned index_bits)
{
    const HammingParities parities = ParitiesOfBytes(bytes, n);
    const uint32_t lines = ~parities.Pairs(3, index_bits) & LowBits(2 * index_bits);
    const uint32_t columns = ~parities.Pairs(0, 3) & 0x3F;
    const unsigned upper = 2 * index_bits - 2;
    return lines >> 2 | columns << upper | (lines & 3) << (upper + 6);
}

} // namespace

uint32_t make_ecc_512byte(const unsigned char* bytes)
{
    return ImxCode(bytes, kSectorBytes, 9);
}

uint32_t make_ecc_3byte(const unsigned char* bytes)
{
    return ImxCode(bytes, 3, 2);
}
