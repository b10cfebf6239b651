#include <gtest/gtest.h>

#include "include/ByteOrder.h"

using namespace ByteOrder;

TEST(ByteOrder, BigEndianPutsMostSignificantByteFirst)
{
    uint8_t b[4] = {};
    StoreBe32(b, 0x2BAD4ADA);
    EXPECT_EQ(b[0], 0x2B);
    EXPECT_EQ(b[1], 0xAD);
    EXPECT_EQ(b[2], 0x4A);
    EXPECT_EQ(b[3], 0xDA);
    EXPECT_EQ(LoadBe32(b), 0x2BAD4ADAu);
    StoreBe16(b, 0x1234);
    EXPECT_EQ(b[0], 0x12);
    EXPECT_EQ(b[1], 0x34);
    EXPECT_EQ(LoadBe16(b), 0x1234);
}

TEST(ByteOrder, LittleEndianPutsLeastSignificantByteFirst)
{
    uint8_t b[4] = {};
    StoreLe32(b, 0x01020304);
    EXPECT_EQ(b[0], 0x04);
    EXPECT_EQ(b[3], 0x01);
    EXPECT_EQ(LoadLe32(b), 0x01020304u);
    StoreLe16(b, 0xA1B2);
    EXPECT_EQ(b[0], 0xB2);
    EXPECT_EQ(LoadLe16(b), 0xA1B2);
    EXPECT_EQ(Swap16(0xA1B2), 0xB2A1);
}
