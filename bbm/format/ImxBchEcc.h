// The BCH ECC of the i.MX51 NAND flash controller over GF(2^13): a sector
// read as 16-bit little-endian halfwords, each from bit 15 down, every bit
// complemented, divided by the generator of t-error correction; the
// complemented remainder, padded with 1 bits to whole halfwords, is stored
// the same way. An erased sector is a codeword.
#pragma once

namespace ImxBchEcc {

// t = 8: 524 sector bytes, 14 parity bytes (8 padding bits).
void ECC_Skip_MX51_14BYTE(const unsigned char* sector, unsigned char* parity);
// t = 4: 520 sector bytes, 8 parity bytes (12 padding bits).
void ECC_Skip_iMX51_8BYTE(const unsigned char* sector, unsigned char* parity);

} // namespace ImxBchEcc
