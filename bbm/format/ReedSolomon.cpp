#include "bbm/format/ReedSolomon.h"

BinaryGaloisField::BinaryGaloisField(uint32_t polynomial, uint32_t alpha)
    : m_polynomial(polynomial), m_alpha(alpha), m_elements(1u << Order(polynomial)),
      m_antilog(m_elements), m_log(m_elements)
{
    uint32_t x = 1;
    for (uint32_t i = 0; i + 1 < m_elements; ++i) {
        m_antilog[i] = static_cast<uint16_t>(x);
        m_log[x] = static_cast<uint16_t>(i);
        x = Multiply(x, m_alpha);
    }
    m_antilog[m_elements - 1] = 1;
}

uint32_t BinaryGaloisField::Multiply(uint32_t a, uint32_t b) const
{
    uint64_t product = 0;
    for (unsigned i = 0; i < 16; ++i)
        if (a >> i & 1)
            product ^= uint64_t{b} << i;
    const uint32_t m = Order(m_polynomial);
    for (int j = 63; j >= static_cast<int>(m); --j)
        if (product >> j & 1)
            product ^= uint64_t{m_polynomial} << (j - m);
    return static_cast<uint32_t>(product);
}

uint32_t BinaryGaloisField::AlphaFromIndex(int i) const
{
    const int order = static_cast<int>(m_elements) - 1;
    return m_antilog[static_cast<uint32_t>((i % order + order) % order)];
}

uint32_t BinaryGaloisField::Order(uint32_t v)
{
    uint32_t order = 0;
    while (v >>= 1)
        ++order;
    return order;
}

uint32_t BinaryGaloisField::Product(uint32_t a, uint32_t b) const
{
    if (a == 0 || b == 0)
        return 0;
    return m_antilog[(m_log[a] + m_log[b]) % (m_elements - 1)];
}

// g(x) times (x + alpha^i) in place, for i = 1 to roots.
ReedSolomon::ReedSolomon(const BinaryGaloisField& field, unsigned roots) : m_field(field), m_generator(roots + 1, 0)
{
    m_generator[0] = 1;
    for (unsigned i = 1; i <= roots; ++i) {
        const uint32_t root = m_field.AlphaFromIndex(static_cast<int>(i));
        m_generator[i] = 1;
        for (unsigned j = i - 1; j >= 1; --j)
            m_generator[j] = m_generator[j - 1] ^ m_field.Multiply(root, m_generator[j]);
        m_generator[0] = m_field.AlphaFromIndex(static_cast<int>(i * (i + 1) / 2));
    }
}

// The division register: each symbol's feedback, the symbol plus the
// highest register, times the generator shifts in from below.
void ReedSolomon::Encode(const uint16_t* symbols, size_t count, uint16_t* parity) const
{
    const unsigned roots = Roots();
    for (unsigned i = 0; i < roots; ++i)
        parity[i] = 0;
    for (size_t k = 0; k < count; ++k) {
        const uint32_t feedback = symbols[k] ^ parity[roots - 1];
        for (unsigned j = roots - 1; j >= 1; --j)
            parity[j] = static_cast<uint16_t>(parity[j - 1] ^ m_field.Product(feedback, m_generator[j]));
        parity[0] = static_cast<uint16_t>(m_field.Product(feedback, m_generator[0]));
    }
}
