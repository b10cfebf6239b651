#include "bbm/format/PageRsEcc.h"

#include "bbm/format/ReedSolomon.h"

namespace PageRsEcc {

namespace {

constexpr unsigned kSymbolBits = 10;
constexpr unsigned kRoots = 8;

const ReedSolomon& Code()
{
    static const ReedSolomon code(BinaryGaloisField(0x409, 2), kRoots);
    return code;
}

} // namespace

void Parity(const unsigned char* data, unsigned char* parity)
{
    uint16_t symbols[kDataBytes];
    for (unsigned i = 0; i < kDataBytes; ++i)
        symbols[i] = data[i];
    uint16_t remainder[kRoots];
    Code().Encode(symbols, kDataBytes, remainder);
    // P0 + P1 x 2^10 + ... + P7 x 2^70, least significant byte first.
    for (unsigned i = 0; i < kParityBytes; ++i)
        parity[i] = 0;
    for (unsigned n = 0; n < kRoots * kSymbolBits; ++n) {
        const unsigned bit = remainder[n / kSymbolBits] >> (n % kSymbolBits) & 1;
        parity[n / 8] = static_cast<unsigned char>(parity[n / 8] | bit << (n % 8));
    }
}

} // namespace PageRsEcc
