// The Reed-Solomon ECC of the i.MX NAND flash controller: every 528-byte
// sector (512 main bytes and 16 spare bytes) carries, in its bytes 519 to
// 527, 8 nine-bit parity symbols over GF(2^9) (x^9 + x^4 + 1) of its bytes 0
// to 518. Data and parity are complemented, so an erased sector is a
// codeword; the bytes become symbols least significant bit first.
#pragma once

#include <cstdint>

namespace ImxRsEcc {

inline constexpr uint32_t kSectorBytes = 528;
inline constexpr uint32_t kCoveredBytes = 519;
inline constexpr uint32_t kParityBytes = 9;

// The 9 parity bytes of the 519 bytes at `covered`.
void Parity(const unsigned char* covered, unsigned char* parity);
// A 528-byte sector: bytes 0 to 518 read, the parity into bytes 519 to 527.
void EncodeSector(unsigned char* sector);
// The parity of the sector into bytes 7 to 15 of a 16-byte spare image,
// whose bytes 0 to 6 stay; answers 0.
int calc_ecc(const unsigned char* sector, unsigned char* spare);

} // namespace ImxRsEcc
