// Binary BCH parity over GF(2^13), field polynomial x^13 + x^4 + x^3 + x + 1
// (0x201B): a division register fed one message bit at a time, highest power
// first, whose remainder is the parity. Each code feeds the bits and reads
// the remainder in its own order.
#pragma once

#include <cstdint>

namespace Bch {

// Generators as strings of '0' and '1', character i the coefficient of x^i.
// t = 4, degree 52: the least common multiple of the minimal polynomials of
// alpha^1 to alpha^8.
extern const char kGeneratorT4[];
// t = 8, degree 104: the same of alpha^1 to alpha^16; also the generator of
// the 13-byte code over 515 bytes.
extern const char kGeneratorT8[];
// (x + 1) m1 m3 m5 m7, degree 53: the t = 4 generator times x + 1, as the
// PocketMory flash layout uses it.
extern const char kGeneratorPocketMory[];

class Register {
public:
    // A generator of degree 1 to 127; the register starts at zero.
    explicit Register(const char* generator);

    unsigned Degree() const { return m_degree; }
    void Clear();
    // Shifts the next message bit in.
    void Feed(unsigned bit);
    // Shifts in the low `count` bits of `bits`, the highest of them first.
    void FeedMsbFirst(uint32_t bits, unsigned count);
    // The coefficient of x^power (below the degree) of the remainder of the
    // message times x^degree divided by the generator.
    unsigned Coefficient(unsigned power) const;

private:
    static constexpr unsigned kWords = 2;
    uint64_t m_generator[kWords] = {}; // coefficients below x^degree
    uint64_t m_remainder[kWords] = {};
    unsigned m_degree = 0;
};

} // namespace Bch
