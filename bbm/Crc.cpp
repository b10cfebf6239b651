/*
 * Computes a CRC bit by bit, in a right-shifting register for reflected parameters and a
 * left-shifting one otherwise.
 */
#include "bbm/Crc.h"

namespace {

uint32_t Reflect(uint32_t value, unsigned width)
{
    uint32_t reflected = 0;
    for (unsigned bit = 0; bit < width; ++bit)
        reflected |= (value >> bit & 1) << (width - 1 - bit);
    return reflected;
}

} // namespace

uint32_t Crc::Compute(const Parameters& crc, const unsigned char* data, std::size_t length)
{
    if (crc.reflected) {
        const uint32_t polynomial = Reflect(crc.polynomial, crc.width);
        uint32_t reg = Reflect(crc.initial, crc.width);
        for (std::size_t i = 0; i < length; ++i) {
            // Bit 0 of the byte meets the highest power first, so the data itself needs no
            // reflecting.
            reg ^= data[i];
            for (int bit = 0; bit < 8; ++bit)
                reg = (reg >> 1) ^ ((reg & 1) != 0 ? polynomial : 0);
        }
        return reg ^ crc.final_xor;
    }
    // The register runs in the top `width` bits of 32.
    const unsigned shift = 32 - crc.width;
    // At width 16, 0x1021 becomes 0x10210000, which lets every width test bit 31 and take its
    // bytes at bit 24.
    const uint32_t polynomial = crc.polynomial << shift;
    uint32_t reg = crc.initial << shift;
    for (std::size_t i = 0; i < length; ++i) {
        reg ^= uint32_t{data[i]} << 24;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg << 1) ^ ((reg & 0x80000000u) != 0 ? polynomial : 0);
    }
    return (reg >> shift) ^ crc.final_xor;
}
