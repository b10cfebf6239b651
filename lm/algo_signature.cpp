// The algorithm signature block the host reads from the module: its title
// and five text lines naming the OS, the compiler, the build time, the
// encryption flag and the build's signature value.
//
// The signature value is made here at compile time: 58 hexadecimal digits
// drawn from a 64-bit FNV-1a digest of the block's other lines, spread by
// splitmix64. It changes with every build, as the build date is part of it.
#include <string_view>

#include "lm/LoadModule.h"

namespace {

constexpr uint32_t kTitleBytes = 40;
constexpr uint32_t kTextBytes = 1000;
constexpr uint32_t kSignatureDigits = 58;
static_assert(kTitleBytes + kTextBytes == kAlgoSignatureBytes);

constexpr std::string_view kTitle = "Velquor Corporation Algorithm";

#if defined(__clang__)
constexpr std::string_view kCompiler = "clang " __clang_version__;
#else
constexpr std::string_view kCompiler = "GCC " __VERSION__;
#endif

// Text being written into a fixed, zero-filled area.
struct Writer {
    uint8_t* out;
    size_t size;
    size_t used = 0;

    constexpr void Put(std::string_view text)
    {
        for (char c : text)
            if (used < size)
                out[used++] = static_cast<uint8_t>(c);
    }
};

// "Mmm dd yyyy" and "hh:mm:ss" as the compiler gives them, written as
// "Month d yyyy hh:mm:ss".
constexpr void PutBuildDate(Writer& w)
{
    constexpr std::string_view kDate = __DATE__;
    constexpr std::string_view kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
    for (std::string_view month : kMonths)
        if (month.substr(0, 3) == kDate.substr(0, 3))
            w.Put(month);
    w.Put(" ");
    w.Put(kDate.substr(kDate[4] == ' ' ? 5 : 4));
    w.Put(" ");
    w.Put(__TIME__);
}

constexpr uint64_t Fnv1a(const uint8_t* bytes, size_t size)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    return hash;
}

constexpr uint64_t SplitMix64(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr void PutSignatureValue(Writer& w, uint64_t digest)
{
    constexpr char kHex[] = "0123456789ABCDEF";
    uint64_t bits = 0;
    for (uint32_t digit = 0; digit < kSignatureDigits; ++digit) {
        if (digit % 16 == 0)
            bits = SplitMix64(digest);
        const char c[] = {kHex[(bits >> 60) & 0xF], '\0'};
        w.Put(c);
        bits <<= 4;
    }
}

constexpr std::array<uint8_t, kAlgoSignatureBytes> SignatureBlock()
{
    std::array<uint8_t, kAlgoSignatureBytes> block{};
    Writer title{block.data(), kTitleBytes};
    title.Put(kTitle);

    Writer text{block.data() + kTitleBytes, kTextBytes};
    text.Put("OS=OSE 4.3.1\nCompiler=");
    text.Put(kCompiler);
    text.Put("\nBuilddate=");
    PutBuildDate(text);
    text.Put("\nEncryption=1\n");
    const uint64_t digest = Fnv1a(text.out, text.used);
    text.Put("Signature=");
    PutSignatureValue(text, digest);
    return block;
}

} // namespace

__attribute__((section(".algo_signature"), used)) alignas(4)
constinit const std::array<uint8_t, kAlgoSignatureBytes> algo_signature = SignatureBlock();
