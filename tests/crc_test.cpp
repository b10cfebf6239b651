// The parameterised CRC against catalogue check values and the HCC EFFS
// register written out from its definition.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/Crc.h"

namespace {

uint32_t Of(const Crc::Parameters& crc, const std::string& text)
{
    return Crc::Compute(crc, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

TEST(Crc, CatalogueCheckValuesOfTheNineDigits)
{
    struct Case {
        const char* name;
        Crc::Parameters crc;
        uint32_t check;
    };
    for (const Case& c : {Case{"CRC-16/MCRF4XX", Crc::kMcrf4xx, 0x6F91}, Case{"CRC-32", Crc::kCrc32, 0xCBF43926},
                          Case{"CRC-32/MPEG-2", Crc::kMpeg2, 0x0376E6E7},
                          Case{"CRC-16/IBM-3740", {16, 0x1021, 0xFFFF, 0, false}, 0x29B1},
                          Case{"CRC-32/BZIP2", {32, 0x04C11DB7, 0xFFFFFFFF, 0xFFFFFFFF, false}, 0xFC891918},
                          Case{"CRC-8/MAXIM-DOW", {8, 0x31, 0, 0, true}, 0xA1}}) {
        EXPECT_EQ(Of(c.crc, "123456789"), c.check) << c.name;
        EXPECT_EQ(Of(c.crc, ""), c.crc.final_xor ^ c.crc.initial) << c.name << ": no bytes leave the register";
    }
}

// The EFFS register as the target computes it: shifted right, 0x84088000 fed
// back when bit 0 and the data bit differ, data bits least significant first.
uint32_t EffsRegister(const std::vector<uint8_t>& data)
{
    uint32_t reg = 1;
    for (uint8_t byte : data)
        for (int bit = 0; bit < 8; ++bit)
            reg = ((reg ^ (byte >> bit)) & 1) != 0 ? (reg >> 1) ^ 0x84088000u : reg >> 1;
    return reg;
}

TEST(Crc, EffsIsTheReflectedRegisterFrom1)
{
    EXPECT_EQ(Of(Crc::kEffs, "abc"), 0x03794644u);
    std::vector<uint8_t> list(2040, 0xFF);
    list[0] = list[1] = 0x00;
    EXPECT_EQ(Crc::Compute(Crc::kEffs, list.data(), list.size()), EffsRegister(list));
    uint32_t x = 7;
    for (uint8_t& byte : list) {
        x = x * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(x >> 16);
    }
    EXPECT_EQ(Crc::Compute(Crc::kEffs, list.data(), list.size()), EffsRegister(list));
}

} // namespace
