// The CRCs that schemes store in the tables they write, from the parameters
// by which CRC catalogues name them, computed bit by bit without a table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Crc {

struct Parameters {
    unsigned width;       // 8 to 32 bits
    uint32_t polynomial;  // most significant term first, without x^width
    uint32_t initial;     // the register before the first byte, unreflected
    uint32_t final_xor;   // XORed into the result
    bool reflected;       // bytes and result taken least significant bit first
};

// CRC-16/MCRF4XX: reflected 0x8408 from 0xFFFF, no final XOR.
inline constexpr Parameters kMcrf4xx{16, 0x1021, 0xFFFF, 0x0000, true};
// The zlib and IEEE 802.3 CRC-32: reflected 0xEDB88320, inverted at both ends.
inline constexpr Parameters kCrc32{32, 0x04C11DB7, 0xFFFFFFFF, 0xFFFFFFFF, true};
// The HCC EFFS CRC: the register shifted right with 0x84088000 (0x00011021
// reflected), starting at 1 (0x80000000 reflected), no final XOR.
inline constexpr Parameters kEffs{32, 0x00011021, 0x80000000, 0x00000000, true};
// CRC-32/MPEG-2: 0x04C11DB7 most significant bit first from all ones.
inline constexpr Parameters kMpeg2{32, 0x04C11DB7, 0xFFFFFFFF, 0x00000000, false};

uint32_t Compute(const Parameters& crc, const unsigned char* data, std::size_t length);

} // namespace Crc
