// The 3-byte Hamming ECC of a 512-byte sector (18 line and 6 column
// parities, in the byte layout of Samsung's 512-byte NAND ECC) that the table
// and file-system schemes write into spare areas, and the parity kernel from
// which each scheme packs its own Hamming code.
#pragma once

#include <cstdint>

// The parities behind every Hamming code that schemes write. Over n units
// (bytes, or 16-bit words), the bit j of unit i has the bit address
// i x unit bits + j; the parity of the set bits whose address has bit b set
// is bit b of the XOR of the addresses of all set bits, and the parity of
// those whose address has bit b clear is that XOR the parity of all bits.
// The low address bits (3 over bytes, 4 over words) give the column
// parities, the others the line parities over the unit indices.
struct HammingParities {
    uint32_t lines;     // XOR of the indices of the units with odd parity
    uint32_t columns;   // XOR of all units
    unsigned unit_bits; // 8 or 16

    // The parity of all bits.
    uint32_t Total() const;
    // The XOR of the bit addresses of all set bits.
    uint32_t Addresses() const;
    // The parity of the set bits whose address has bit b set, or clear.
    uint32_t Set(unsigned b) const { return b < 32 ? Addresses() >> b & 1 : 0; }
    uint32_t Clear(unsigned b) const { return Set(b) ^ Total(); }
    // Address bits first to first + count - 1 as a value (bit i for address
    // bit first + i): the "set" parities, and the "clear" ones.
    uint32_t SetBits(unsigned first, unsigned count) const;
    uint32_t ClearBits(unsigned first, unsigned count) const;
    // The same bits in pairs: bit 2i the clear, bit 2i + 1 the set parity.
    uint32_t Pairs(unsigned first, unsigned count) const;
};

// The parities of n bytes, and of n 16-bit words.
HammingParities ParitiesOfBytes(const unsigned char* bytes, uint32_t n);
HammingParities ParitiesOfWords(const uint16_t* words, uint32_t n);

// The result of EccGen3 and make_ecc_512, overwritten by every call.
extern unsigned char ecc_gen[3];

// The code of the 512 bytes at sector into ecc_gen, each byte inverted when
// complement is set.
void EccGen3(const unsigned char* sector, bool complement);

// The plain code of the sector read as 32-bit little-endian words: byte k
// counts as byte k ^ 3. Into ecc_gen.
void make_ecc_512(const unsigned char* sector);

// The inverted code into out[0..2]; ecc_gen is left alone.
void EccGen_S(const unsigned char* sector, unsigned char* out);

// Splits 256 16-bit words, each taken low byte first, into their odd bits
// (odd[i] bit n = bit 2n + 1) and even bits (even[i] bit n = bit 2n).
void stream_split(const uint16_t* words, unsigned char* odd, unsigned char* even);

// The YAFFS Hamming codes of two 256-byte streams into a 16-byte spare
// image: the code of a in bytes 8 to 10, that of b in bytes 11 to 13, the
// other bytes 0xFF. Each code holds the inverted line parities LP7..LP0 and
// LP15..LP8 (LP(2m + 1) over the bytes whose index has bit m set, LP(2m) over
// the others) and, in its last byte, the inverted column parities CP5..CP0 in
// bits 7 to 2 with bits 1 and 0 set.
void yaffs_ECCCalculate(const unsigned char* a, const unsigned char* b, unsigned char* spare);

// stream_split of 256 words, then the YAFFS codes of the odd and the even
// stream into spare.
void EccGen_IMI6B(const uint16_t* words, unsigned char* spare);

// The 6-byte code of a 512-byte sector seen as 256 16-bit words W[k], built
// low byte first (type 1, an 8-bit part) or high byte first (type 2, a
// 16-bit part): for the stream of the words' even bits and that of their odd
// bits, 22 terms each (the clear parities of bit positions 1, 2, 4 and of
// word index bits 0 to 7, then the set ones), term t of the even stream in
// bit 2t and of the odd stream in bit 2t + 1 of a 48-bit value stored least
// significant byte first; not inverted.
void ECC_Monahans_6BYTE(const unsigned char* sector, unsigned char* ecc, uint32_t type);

// The Hamming codes of the i.MX boot blocks and table pages, every parity
// started at 1 (so stored inverted): CP0 to CP5 over the bit columns, and
// LP(2k) and LP(2k + 1) over the bytes whose index has bit k clear or set.
// Over 512 bytes, a 24-bit value: LP2 to LP17 in bits 0 to 15, CP0 to CP5 in
// bits 16 to 21, LP0 and LP1 in bits 22 and 23.
uint32_t make_ecc_512byte(const unsigned char* bytes);
// Over 3 bytes, a 10-bit value: LP2 and LP3 in bits 0 and 1, CP0 to CP5 in
// bits 2 to 7, LP0 and LP1 in bits 8 and 9.
uint32_t make_ecc_3byte(const unsigned char* bytes);
