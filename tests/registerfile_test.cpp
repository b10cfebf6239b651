/*
 * Tests the simulated registers: accesses of 8, 16 and 32 bits must see the same bytes, special
 * registers and the microsecond clock must return what was set, and the interrupt mask must count
 * nested guards.
 */
#include <gtest/gtest.h>

#include "sim/RegisterFile.h"

namespace {

TEST(RegisterFile, AccessesOfEveryWidthShareBigEndianBytes)
{
    sim::RegisterFile regs;
    EXPECT_EQ(regs.Read32(0xFA200118), 0u); // unwritten memory reads 0
    regs.Write32(0xFA200118, 0x11223344);
    EXPECT_EQ(regs.Read8(0xFA200118), 0x11);
    EXPECT_EQ(regs.Read8(0xFA20011B), 0x44);
    EXPECT_EQ(regs.Read16(0xFA200118), 0x1122); // the upper half of the word
    EXPECT_EQ(regs.Read16(0xFA20011A), 0x3344);
    regs.Write16(0xFA20011A, 0xABCD);
    EXPECT_EQ(regs.Read32(0xFA200118), 0x1122ABCDu);
    regs.Write8(0xFA200119, 0x00);
    EXPECT_EQ(regs.Read32(0xFA200118), 0x1100ABCDu);
    // Bytes A1 and B2 go to the last two addresses, C3 and D4 to addresses 0 and 1.
    regs.Write32(0xFFFFFFFE, 0xA1B2C3D4); // wraps round the 32-bit bus
    EXPECT_EQ(regs.Read16(0x00000000), 0xC3D4);
}

TEST(RegisterFile, SprsClockAndInterruptMaskDepth)
{
    sim::RegisterFile regs;
    EXPECT_EQ(regs.ReadSpr(638), 0u);
    regs.SprSet(638, 0xFA200000);
    EXPECT_EQ(regs.ReadSpr(638), 0xFA200000u);
    regs.MicrosecondsSet(0xFFFFFFFF);
    EXPECT_EQ(regs.MicrosecondsGet(), 0xFFFFFFFFu);
    Bus::Install(&regs);
    {
        ExtIrqGuard outer(true);
        ExtIrqGuard inner(true);
        ExtIrqGuard off(false);
        // The guard built with false adds nothing.
        EXPECT_EQ(regs.IrqMaskDepth(), 2);
    }
    EXPECT_EQ(regs.IrqMaskDepth(), 0);
    regs.ExtIrqRestore();
    EXPECT_EQ(regs.IrqMaskDepth(), -1); // an unmatched restore shows
    // regs is local, so the bus must not keep its address.
    Bus::Install(nullptr);
}

} // namespace
