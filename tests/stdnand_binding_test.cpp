// The device binding of this build: the records the host reads, byte for
// byte, and the algorithm that AlgoCreate builds from them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devices/Adapters.h"
#include "devices/STM_NAND02GW3B_TSOP.h"
#include "include/FlashAlg64.h"
#include "nand/StdNand.h"
#include "sim/ose/DebugOutput.h"

namespace {

std::vector<uint8_t> Bytes(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(p, p + size);
}

std::vector<uint8_t> Be32(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(w >> shift));
    return bytes;
}

TEST(DeviceBinding, ParameterRecordBytes)
{
    const uint32_t adapter = Adapters::kTsop48Adapter;
    const std::vector<uint8_t> expected = {
        0, 0, 0, 1,                                  // host field
        static_cast<uint8_t>(adapter >> 24), static_cast<uint8_t>(adapter >> 16),
        static_cast<uint8_t>(adapter >> 8), static_cast<uint8_t>(adapter),
        100, 0, 0x00, 0x20, 0x00, 0xDA, 8, 0,        // host fields, maker, device, width
        0x10, 0x80, 0, 0,                            // host fields
        0, 0, 0x08, 0x00,                            // 2048 sectors
        0, 48, 0x01, 0x4A, 0x03, 0x20, 0x01, 0x2C,   // 48 pins, supplies 330, 800, 300
        0, 0, 0, 0,                                  // host field
        0, 0, 0x0B, 0xB8, 0, 0, 0x02, 0xEE,          // erase polls 3000, program polls 750
        0, 0, 0, 3,                                  // host field
        0, 0, 0x80, 0x00,                            // mark position given, spare byte 0
        0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0,          // option words a, b, c
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    EXPECT_EQ(Bytes(&_parms, sizeof _parms), expected);
    EXPECT_TRUE(Adapters::IsLegacy(adapter)) << "this build's strobe lines work only in legacy mode";
}

TEST(DeviceBinding, PinTableBytes)
{
    ASSERT_EQ(sizeof _pins, 48u * 8);
    struct Entry {
        uint32_t pin, signal, kind;
    };
    const Entry connected[] = {
        {7, 0x0F, 1},   {8, 0xA7, 4},   {9, 0x100A0, 1}, {12, 0x01, 10}, {13, 0x03, 11}, {16, 0xA4, 1},
        {17, 0xA5, 1},  {18, 0xA6, 4},  {19, 0x0C, 1},   {29, 0x20, 4},  {30, 0x21, 4},  {31, 0x22, 4},
        {32, 0x23, 4},  {36, 0x03, 11}, {37, 0x01, 10},  {41, 0x24, 4},  {42, 0x25, 4},  {43, 0x26, 4},
        {44, 0x27, 4},
    };
    std::vector<uint8_t> expected;
    for (uint32_t pin = 1; pin <= 48; pin++) {
        std::vector<uint8_t> entry = Be32({0x1F, 0});
        for (const Entry& e : connected)
            if (e.pin == pin)
                entry = Be32({e.signal, e.kind});
        expected.insert(expected.end(), entry.begin(), entry.end());
    }
    EXPECT_EQ(Bytes(_pins.data(), sizeof _pins), expected);
}

TEST(DeviceBinding, SectorTableCoversTheImage)
{
    ASSERT_EQ(_sects.size(), 2048u);
    EXPECT_EQ(Bytes(&_sects[0], 8), Be32({0, 135167}));
    EXPECT_EQ(Bytes(&_sects[1], 8), Be32({135168, 270335}));
    EXPECT_EQ(Bytes(&_sects[2047], 8), Be32({276688896, 276824063}));
    for (size_t i = 1; i < _sects.size(); i++)
        ASSERT_EQ(_sects[i].First(), _sects[i - 1].Last() + 1) << "sector " << i;
}

TEST(DeviceBinding, ConstructionRecord)
{
    EXPECT_EQ(alg_params.DevBlocks, 2048u);
    EXPECT_EQ(alg_params.ImageBlocks, 2048u);
    EXPECT_EQ(alg_params.PagesPerBlock, 64u);
    EXPECT_EQ(alg_params.BlkBadMax, 40u);
    EXPECT_EQ(alg_params.MainBytesPerPage, 2048u);
    EXPECT_EQ(alg_params.SpareBytesPerPage, 64u);
    EXPECT_EQ(alg_params.AleStyle, 3u);
    EXPECT_EQ(alg_params.ReadTimeout, 30u);
    EXPECT_EQ(alg_params.ResetTimeout, 500u);
    EXPECT_EQ(alg_params.PinWE, PIN_A6);
    EXPECT_EQ(alg_params.PinOE, PIN_A7);
    EXPECT_EQ(alg_params.PinALE, PIN_A5);
    EXPECT_EQ(alg_params.PinCLE, PIN_A4);
    EXPECT_EQ(alg_params.PinCE, PIN_DUT_CE);
    EXPECT_EQ(alg_params.PinSE, PIN_A9);
    EXPECT_EQ(alg_params.BBSchemeFeature, nullptr);
    EXPECT_EQ(alg_params.BlockSelectOffset, 0u);
    EXPECT_EQ(alg_params.WaitStates, 0);
}

TEST(DeviceBinding, AlgoCreateBuildsTheAlgorithmFromTheRecords)
{
    sim::DebugOutput::Clear();
    TWAlgorithm* algorithm = AlgoCreate();
    ASSERT_NE(algorithm, nullptr);
    auto* nand = static_cast<StdNand*>(static_cast<FlashAlg*>(algorithm));

    EXPECT_EQ(algorithm->AlgoTypeGet(), 5u);
    EXPECT_EQ(algorithm->GetDevParms(), &_parms);
    EXPECT_EQ(algorithm->GetDevPins(), _pins.data());
    EXPECT_EQ(nand->GetDevSectors(), _sects.data());
    EXPECT_EQ(nand->GetNumSectors(), 2048u);
    EXPECT_EQ(nand->GetDevSectorGroups(), nullptr);
    EXPECT_EQ(nand->GetDevParms64(), nullptr);

    EXPECT_EQ(nand->m_BadBlkmarkOffset, 0);
    EXPECT_EQ(nand->m_DataCompMask, 0xFF00);
    EXPECT_EQ(nand->m_PageWords, 2112u);
    EXPECT_EQ(nand->m_PageBytes, 2112u);
    EXPECT_TRUE(nand->m_bLegacyAdapter);
    EXPECT_TRUE(nand->m_bResetBeforeProgram);
    EXPECT_FALSE(nand->m_bResetBeforeRead);
    EXPECT_EQ(nand->m_pinCE, PIN_DUT_CE);
    EXPECT_EQ(nand->m_pinSE, PIN_A9);
    EXPECT_EQ(nand->m_DieAvailStart, 0u);
    EXPECT_EQ(nand->m_WholeMaxSize, 0u);
    EXPECT_FALSE(nand->m_bUse8BitBadBlockMarking);

    TWAlgorithm::AlgorithmDestruct(algorithm);
    EXPECT_EQ(sim::DebugOutput::Text(),
              "TWAlgorithm Constructed\nStdNand CtorInit\n"
              "TWAlg Destruct: manual delete from LM_Phapi buffer\nStdNand dtor\n");
}

} // namespace
