/*
 * Divides a message by a generator polynomial over GF(2), holding the remainder in two 64-bit
 * words. Clear starts a new message, Feed then takes its bits in order, and Coefficient reads the
 * parity without changing it.
 */
#include "bbm/Bch.h"

#include <cstring>

namespace Bch {

const char kGeneratorT4[] = "11010101011000011101010111000010000011000100101000101";
const char kGeneratorT8[] =
    "110001001101111100100011101000111000001011100001110010000011000011011110000001110010100010011111101010001";
const char kGeneratorPocketMory[] = "101111111101000100111111001000110000101001101111001111";

Register::Register(const char* generator) : m_degree(static_cast<unsigned>(std::strlen(generator)) - 1)
{
    for (unsigned i = 0; i < m_degree; ++i)
        if (generator[i] == '1')
            m_generator[i / 64] |= uint64_t{1} << (i % 64);
}

void Register::Clear()
{
    for (uint64_t& word : m_remainder)
        word = 0;
}

void Register::Feed(unsigned bit)
{
    // Taken before the shift loses the top coefficient. Adding the message bit at the top
    // multiplies the message by x^degree, so no trailing zeros need feeding.
    const unsigned feedback = (bit ^ Coefficient(m_degree - 1)) & 1;
    // Shift up by one; the coefficient that reaches x^degree drops out.
    m_remainder[1] = m_remainder[1] << 1 | m_remainder[0] >> 63;
    m_remainder[0] <<= 1;
    // For degree 104 this is bit 40 of word 1.
    m_remainder[m_degree / 64] &= ~(uint64_t{1} << (m_degree % 64));
    if (feedback != 0)
        for (unsigned w = 0; w < kWords; ++w)
            m_remainder[w] ^= m_generator[w];
}

void Register::FeedMsbFirst(uint32_t bits, unsigned count)
{
    for (unsigned i = count; i-- > 0;)
        Feed(bits >> i & 1);
}

unsigned Register::Coefficient(unsigned power) const
{
    return static_cast<unsigned>(m_remainder[power / 64] >> (power % 64) & 1);
}

} // namespace Bch
