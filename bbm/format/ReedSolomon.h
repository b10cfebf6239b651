// Reed-Solomon codes over GF(2^m) as NAND controllers and the formats they
// read use them: the field arithmetic, and one systematic encoder whose
// generator has the roots alpha^1 to alpha^n. Each code's wrapper cuts its
// data into symbols and packs the parity in its own order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Arithmetic in GF(2^m) built on a primitive polynomial with a primitive
// element alpha; addition is XOR.
class BinaryGaloisField {
public:
    // The polynomial's degree is m; the field has 2^m elements.
    BinaryGaloisField(uint32_t polynomial, uint32_t alpha);

    // The carry-less product of the low 16 bits of a with b, reduced modulo
    // the polynomial.
    uint32_t Multiply(uint32_t a, uint32_t b) const;
    // alpha^i: antilog entry i mod (elements - 1).
    uint32_t AlphaFromIndex(int i) const;
    // The index of the highest set bit; 0 for 0 and for 1.
    static uint32_t Order(uint32_t v);

    uint32_t Elements() const { return m_elements; }
    // log_alpha of a nonzero element.
    uint32_t Log(uint32_t v) const { return m_log[v]; }
    // The product through the tables.
    uint32_t Product(uint32_t a, uint32_t b) const;

private:
    uint32_t m_polynomial;
    uint32_t m_alpha;
    uint32_t m_elements;
    // Entry i is alpha^i for i below elements - 1; the last entry is 1.
    std::vector<uint16_t> m_antilog;
    std::vector<uint16_t> m_log;
};

class ReedSolomon {
public:
    // The code with `roots` parity symbols: generator
    // g(x) = (x + alpha^1)(x + alpha^2) ... (x + alpha^roots).
    ReedSolomon(const BinaryGaloisField& field, unsigned roots);

    const BinaryGaloisField& Field() const { return m_field; }
    unsigned Roots() const { return static_cast<unsigned>(m_generator.size()) - 1; }
    // The coefficient of x^i of the generator (that of x^roots is 1).
    uint32_t Generator(unsigned i) const { return m_generator[i]; }

    // parity[i] = the coefficient of x^i of m(x) x^roots mod g(x), where
    // symbols[0] is the coefficient of the highest power of m(x).
    void Encode(const uint16_t* symbols, size_t count, uint16_t* parity) const;

private:
    BinaryGaloisField m_field;
    std::vector<uint32_t> m_generator;
};
