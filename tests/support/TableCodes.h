// References for the codes that the reserved-area table schemes write,
// written from each code's definition one parity at a time, for tests to
// compare the schemes' spare bytes with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;
using Code3 = std::array<uint8_t, 3>;
using Code6 = std::array<uint8_t, 6>;

// Byte i is bits 16-23 of the (i+1)-th state of the 31-bit LCG from seed.
Bytes Lcg(uint32_t seed, std::size_t n);

// The Monahans 6-byte code of 512 bytes read as 256 words, low byte first
// (type 1) or high byte first (type 2).
Code6 Monahans6Reference(const Bytes& sector, unsigned type);

// The complemented 3-byte code of 256 bytes: index parities a and b, column
// parities e and f, interleaved from bit 7 down.
Code3 Compute256Reference(const uint8_t* data);

// The two Compute256 codes of a 512-byte sector, each of a half whose pairs
// are exchanged.
Code6 AtmelCodesReference(const Bytes& sector);

// The 16 spare bytes that protect a 512-byte sector in the Straven tables:
// 00, three times the low byte of the CRC-16/MCRF4XX and three times the
// 32-bit ECC word (little-endian), both over the sector with the bytes of
// every 32-bit word reversed.
Bytes StravenProtectionReference(const uint8_t* sector);

// The 14-bit ICERA code of n bytes: bits 0 to 3 four parities of the bytes'
// XOR, from bit 4 the XOR of the indices of the bytes with odd parity.
uint16_t IceraCodeReference(const uint8_t* data, std::size_t n);
// The ICERA header checksum of n bytes.
uint32_t IceraChecksumReference(const uint8_t* data, std::size_t n);

// The Pentacor 3-byte code of 512 bytes read as 256 words, low byte first
// (type 1) or high byte first (type 2).
Code3 Hamming3Reference(const uint8_t* sector, unsigned type);

// The plain 3-byte Samsung code of 512 bytes read as 32-bit little-endian
// words (byte k counts as byte k ^ 3), bit by bit: LP(2m) and LP(2m + 1)
// over the bytes whose index has bit m clear or set, LP0 to LP15 in bytes 0
// and 1, LP16 and LP17 in bits 0 and 1 of byte 2, CP0 to CP5 in its bits 2
// to 7.
Code3 SamsungWordsReference(const uint8_t* sector);
