// The Reed-Solomon ECC of the mixed-style partitions' table pages: 8 ten-bit
// parity symbols over GF(2^10) (x^10 + x^3 + 1) of a 512-byte sector, each
// byte one symbol (byte 0 the highest power), packed least significant bit
// first into 10 bytes; nothing is complemented.
#pragma once

#include <cstdint>

namespace PageRsEcc {

inline constexpr uint32_t kDataBytes = 512;
inline constexpr uint32_t kParityBytes = 10;

// The 10 parity bytes of the 512 bytes at `data`.
void Parity(const unsigned char* data, unsigned char* parity);

} // namespace PageRsEcc
