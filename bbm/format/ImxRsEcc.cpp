#include "bbm/format/ImxRsEcc.h"

#include "bbm/format/ReedSolomon.h"

namespace ImxRsEcc {

namespace {

constexpr unsigned kSymbolBits = 9;
constexpr unsigned kRoots = 8;
// 519 bytes give 4152 bits: 461 whole symbols and one of 3 bits.
constexpr unsigned kDataSymbols = (kCoveredBytes * 8 + kSymbolBits - 1) / kSymbolBits;

const ReedSolomon& Code()
{
    static const ReedSolomon code(BinaryGaloisField(0x211, 2), kRoots);
    return code;
}

// Bit `bit` of a string of bytes taken least significant bit first.
unsigned BitAt(const unsigned char* bytes, unsigned bit)
{
    return bytes[bit / 8] >> (bit % 8) & 1;
}

} // namespace

void Parity(const unsigned char* covered, unsigned char* parity)
{
    unsigned char data[kCoveredBytes];
    for (unsigned i = 0; i < kCoveredBytes; ++i)
        data[i] = static_cast<unsigned char>(~covered[i]);
    uint16_t symbols[kDataSymbols];
    for (unsigned k = 0; k < kDataSymbols; ++k) {
        uint16_t s = 0;
        for (unsigned b = 0; b < kSymbolBits && kSymbolBits * k + b < 8 * kCoveredBytes; ++b)
            s = static_cast<uint16_t>(s | BitAt(data, kSymbolBits * k + b) << b);
        symbols[k] = s;
    }
    uint16_t remainder[kRoots];
    Code().Encode(symbols, kDataSymbols, remainder);
    // R7 first, each symbol least significant bit first, 72 bits in 9 bytes.
    for (unsigned i = 0; i < kParityBytes; ++i)
        parity[i] = 0;
    for (unsigned n = 0; n < kRoots * kSymbolBits; ++n) {
        const unsigned bit = remainder[kRoots - 1 - n / kSymbolBits] >> (n % kSymbolBits) & 1;
        parity[n / 8] = static_cast<unsigned char>(parity[n / 8] | bit << (n % 8));
    }
    for (unsigned i = 0; i < kParityBytes; ++i)
        parity[i] = static_cast<unsigned char>(~parity[i]);
}

void EncodeSector(unsigned char* sector)
{
    Parity(sector, sector + kCoveredBytes);
}

int calc_ecc(const unsigned char* sector, unsigned char* spare)
{
    Parity(sector, spare + 7);
    return 0;
}

} // namespace ImxRsEcc
