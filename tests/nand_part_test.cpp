// The simulated NAND part on its own: command set, busy times, status,
// program semantics, faults, OTP area, small-page reads, dump and load.
#include <gtest/gtest.h>

#include <sstream>

#include "sim/nand/NandPart.h"

namespace {

using sim::NandGeometry;
using sim::NandPart;
using sim::NandViolation;

// Sends one simulated part the command, address and data cycles a controller would send, on a
// clock that the tests advance. The fixture's helpers run whole operations, step the clock to the
// end of the busy time and return status or data; the tests compare these with the stored pages
// and the violation list. Rows number pages across blocks: with the four pages per block set here,
// row 5 is block 1, page 1. Later fixtures change a few geometry fields and pass the result to the
// base constructor.
NandGeometry Small()
{
    NandGeometry g;
    g.blocks = 8;
    g.pagesPerBlock = 4;
    g.mainBytes = 32;
    g.spareBytes = 8;
    return g;
}

class NandPartTest : public ::testing::Test {
protected:
    // Raises the write-protect pin, since with it low program and erase end in status 0x61 and
    // change nothing.
    explicit NandPartTest(NandGeometry g = Small()) : part(g, clock) { part.WriteProtectPin(true); }

    void Wait() { clock.AdvanceTo(part.BusyUntil()); }

    // Two column cycles, then three row cycles, low byte first: column 30, row 6 goes out as 1E 00
    // 06 00 00.
    void Address(uint32_t column, uint32_t row)
    {
        part.Address(static_cast<uint8_t>(column));
        part.Address(static_cast<uint8_t>(column >> 8));
        for (int i = 0; i < 3; ++i)
            part.Address(static_cast<uint8_t>(row >> (8 * i)));
    }

    uint8_t Status()
    {
        part.Command(0x70);
        return static_cast<uint8_t>(part.DataOut());
    }

    // Returns 0xE0 on success; bit 0 is set on failure. Columns that get no byte keep their
    // contents, because programming only clears bits.
    uint8_t Program(uint32_t row, const std::vector<uint8_t>& data, uint32_t column = 0)
    {
        part.Command(0x80);
        Address(column, row);
        for (uint8_t b : data)
            part.DataIn(b);
        part.Command(0x10);
        Wait();
        return Status();
    }

    // A read may run from the main into the spare area, as both share one column range. The cast
    // keeps the low byte, so tests for undriven lines call DataOut themselves.
    std::vector<uint8_t> Read(uint32_t row, uint32_t column, uint32_t n)
    {
        part.Command(0x00);
        Address(column, row);
        part.Command(0x30);
        Wait();
        std::vector<uint8_t> out;
        for (uint32_t i = 0; i < n; ++i)
            out.push_back(static_cast<uint8_t>(part.DataOut()));
        return out;
    }

    uint8_t Erase(uint32_t block)
    {
        // The 4 must match pagesPerBlock in Small(), which the derived geometries keep.
        const uint32_t row = block * 4;
        part.Command(0x60);
        for (int i = 0; i < 3; ++i)
            part.Address(static_cast<uint8_t>(row >> (8 * i)));
        part.Command(0xD0);
        Wait();
        return Status();
    }

    // Declared before part because members are built in declaration order and the part's
    // constructor takes the clock.
    sim::SimClock clock;
    NandPart part;
};

TEST_F(NandPartTest, ProgramOnlyClearsBitsAndRecordsSecondProgram)
{
    EXPECT_EQ(Program(5, {0xF0, 0x3C, 0xAA}), 0xE0);
    EXPECT_EQ(Read(5, 0, 4), (std::vector<uint8_t>{0xF0, 0x3C, 0xAA, 0xFF}));
    EXPECT_TRUE(part.Violations().empty());

    // New data is ANDed into the old: 0xF0 & 0x0F and 0xAA & 0x55 give 0x00, while 0x3C & 0xFF
    // stays 0x3C. Status still reports success; the missing erase shows only in the violation
    // list.
    EXPECT_EQ(Program(5, {0x0F, 0xFF, 0x55}), 0xE0);
    EXPECT_EQ(Read(5, 0, 3), (std::vector<uint8_t>{0x00, 0x3C, 0x00}));
    ASSERT_EQ(part.Violations().size(), 1u);
    EXPECT_EQ(part.Violations()[0].kind, NandViolation::DoubleProgram);
    EXPECT_EQ(part.Violations()[0].block, 1u);
    EXPECT_EQ(part.Violations()[0].page, 1u);
}

TEST_F(NandPartTest, ProgramAtColumnAndEraseFreesTheBlock)
{
    Program(6, {0x12, 0x34}, 30);
    EXPECT_EQ(Read(6, 29, 4), (std::vector<uint8_t>{0xFF, 0x12, 0x34, 0xFF}));
    // Two programmed bytes cost a whole stored page, 32 + 8 = 40, which the erase gives back.
    EXPECT_EQ(part.StoredBytes(), 40u);
    EXPECT_EQ(Erase(1), 0xE0);
    EXPECT_EQ(part.StoredBytes(), 0u);
    EXPECT_TRUE(part.PageErased(1, 2));
    EXPECT_EQ(Program(6, {0x00}), 0xE0);
    EXPECT_TRUE(part.Violations().empty());
}

TEST_F(NandPartTest, BusyTimesRunOnTheClock)
{
    struct Case {
        const char* what;
        uint64_t ns;
    } cases[] = {{"program", 200'000}, {"read", 25'000}, {"erase", 2'000'000}, {"reset", 5'000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t start = clock.Now();
        const std::string what = c.what;
        if (what == "program") {
            part.Command(0x80);
            Address(0, 0);
            part.Command(0x10);
        } else if (what == "read") {
            part.Command(0x00);
            Address(0, 0);
            part.Command(0x30);
        } else if (what == "erase") {
            part.Command(0x60);
            for (int i = 0; i < 3; ++i)
                part.Address(0);
            part.Command(0xD0);
        } else {
            part.Command(0xFF);
        }
        // Status may be asked for while busy, and one 0x70 serves the three reads below.
        part.Command(0x70);
        EXPECT_EQ(part.DataOut() & 0x40, 0u);
        // Checking one nanosecond before the end and then at the end pins the duration exactly.
        clock.Advance(c.ns - 1);
        EXPECT_EQ(part.DataOut() & 0x40, 0u);
        clock.Advance(1);
        EXPECT_EQ(part.DataOut() & 0x40, 0x40u);
        EXPECT_EQ(clock.Now() - start, c.ns);
    }
}

TEST_F(NandPartTest, StatusShowsProtectionAndFailure)
{
    part.WriteProtectPin(false);
    // 0x61 is 0xE0 with bit 0x80 cleared for protection and bit 0x01 set for failure.
    EXPECT_EQ(Program(0, {0x00}), 0x61);  // ready, protected, FAIL
    EXPECT_TRUE(part.PageErased(0, 0));
    EXPECT_EQ(Erase(0), 0x61);
    part.WriteProtectPin(true);
    part.Faults().writeProtected = true;
    EXPECT_EQ(Program(0, {0x00}), 0x61);
    part.Faults().writeProtected = false;
    EXPECT_EQ(Program(0, {0x00}), 0xE0);
}

TEST_F(NandPartTest, InjectedFailuresLeaveContentsAlone)
{
    part.Faults().programFailPages.insert({2, 1});
    part.Faults().programFailBlocks.insert(3);
    part.Faults().eraseFailBlocks.insert(4);
    EXPECT_EQ(Program(2 * 4 + 1, {0x00}), 0xE1);
    EXPECT_EQ(Program(2 * 4 + 0, {0x00}), 0xE0);
    EXPECT_EQ(Program(3 * 4 + 3, {0x00}), 0xE1);
    // Gives block 4 contents, so that the failed erase has something to leave behind.
    EXPECT_EQ(Program(4 * 4, {0x00}), 0xE0);
    EXPECT_EQ(Erase(4), 0xE1);
    EXPECT_FALSE(part.PageErased(4, 0));
    EXPECT_TRUE(part.PageErased(2, 1));
    EXPECT_EQ(part.EraseCount(4), 1u) << "a failed erase was received all the same";
    EXPECT_EQ(Erase(4), 0xE1);
    EXPECT_EQ(part.EraseCount(4), 2u);
    EXPECT_EQ(part.EraseCount(3), 0u);
}

TEST_F(NandPartTest, StuckBusyNeverBecomesReady)
{
    part.Faults().stuckBusy = true;
    part.Command(0x70);
    clock.Advance(1'000'000'000);
    EXPECT_EQ(part.DataOut() & 0x40, 0u);
    EXPECT_EQ(part.BusyUntil(), UINT64_MAX);
}

TEST_F(NandPartTest, ReadFlipsAffectEveryReadOfTheirPage)
{
    Program(9, {0x00, 0xFF});
    // Block, page, column and XOR mask: 0xFF ^ 0x81 reads as 0x7E. The flip acts on the way out,
    // so PageRead still finds the stored 0xFF.
    part.Faults().readFlips.push_back({2, 1, 1, 0x81});
    EXPECT_EQ(Read(9, 0, 2), (std::vector<uint8_t>{0x00, 0x7E}));
    EXPECT_EQ(Read(9, 0, 2), (std::vector<uint8_t>{0x00, 0x7E}));
    EXPECT_EQ(part.PageRead(2, 1)[1], 0xFF);
}

TEST_F(NandPartTest, ReadIdAndWrongId)
{
    auto id = [&] {
        part.Command(0x90);
        part.Address(0x00);
        std::vector<uint32_t> bytes;
        for (int i = 0; i < 3; ++i)
            bytes.push_back(part.DataOut());
        return bytes;
    };
    EXPECT_EQ(id(), (std::vector<uint32_t>{0x20, 0xDA, 0xFF}));
    part.Faults().id = std::vector<uint8_t>{0xEC, 0xDA};
    EXPECT_EQ(id(), (std::vector<uint32_t>{0xEC, 0xDA, 0xFF}));
}

TEST_F(NandPartTest, ReadCommandAloneResumesDataAfterStatus)
{
    Program(3, {1, 2, 3, 4});
    part.Command(0x00);
    Address(1, 3);
    part.Command(0x30);
    part.Command(0x70);
    EXPECT_EQ(part.DataOut() & 0x40, 0u);
    Wait();
    EXPECT_EQ(part.DataOut() & 0x40, 0x40u);
    // Without an address, 0x00 switches the output from status back to the loaded page. It resumes
    // at the column addressed earlier, so the first byte is the one at column 1.
    part.Command(0x00);
    EXPECT_EQ(part.DataOut(), 2u);
    EXPECT_EQ(part.DataOut(), 3u);
    EXPECT_TRUE(part.Violations().empty());
}

TEST_F(NandPartTest, ReadWithoutConfirmIsHarmless)
{
    Program(0, {0x5A});
    part.Command(0x00);
    Address(0, 0);
    part.Command(0x00);
    EXPECT_EQ(Status(), 0xE0);
    EXPECT_EQ(Read(0, 0, 1)[0], 0x5A);
    EXPECT_TRUE(part.Violations().empty());
}

TEST_F(NandPartTest, AccessWhileBusyIsAViolationAndReadsGarbage)
{
    Program(1, {0x11});
    part.Command(0x00);
    Address(0, 1);
    part.Command(0x30);
    // The stored byte is 0x11, so 0x00 shows that page data is withheld while busy. This read and
    // the 0x80 after it are one violation each.
    EXPECT_EQ(part.DataOut(), 0x00u);
    part.Command(0x80);
    ASSERT_EQ(part.Violations().size(), 2u);
    EXPECT_EQ(part.Violations()[0].kind, NandViolation::BusyAccess);
}

TEST_F(NandPartTest, UnaddressedReadsLeaveTheLinesFloating)
{
    EXPECT_EQ(part.DataOut(), NandPart::kNotDriven);
    part.Command(0x80);
    EXPECT_EQ(part.DataOut(), NandPart::kNotDriven);
}

TEST_F(NandPartTest, FactoryBadBlocksKeepTheirMarksThroughErase)
{
    part.MarkFactoryBad(5);
    // The marks sit in the first spare byte, column 32, of the block's first two pages.
    for (uint32_t page : {0u, 1u})
        EXPECT_EQ(Read(5 * 4 + page, 32, 1)[0], 0x00);
    EXPECT_EQ(Read(5 * 4 + 2, 32, 1)[0], 0xFF);
    EXPECT_EQ(Erase(5), 0xE0);
    EXPECT_EQ(Read(5 * 4, 32, 1)[0], 0x00);
    EXPECT_EQ(Program(5 * 4, {0x00}), 0xE0);
    EXPECT_TRUE(part.Violations().empty());
    EXPECT_EQ(part.FactoryBadBlocks(), std::vector<uint32_t>{5});
}

TEST_F(NandPartTest, AddressBeyondTheArrayFailsAndIsRecorded)
{
    // Row 32 is the first past the end, as the 8 * 4 pages are numbered 0 to 31.
    EXPECT_EQ(Program(8 * 4, {0x00}), 0xE1);
    ASSERT_EQ(part.Violations().size(), 1u);
    EXPECT_EQ(part.Violations()[0].kind, NandViolation::AddressRange);
}

TEST_F(NandPartTest, DumpInterleavesMainAndSpareAndLoadsBack)
{
    part.MarkFactoryBad(7);
    Program(1, std::vector<uint8_t>(40, 0x42));
    std::stringstream image;
    part.Dump(image);
    const std::string raw = image.str();
    // Byte c of row r lies at r * 40 + c, so the mark of block 7 is at 28 * 40 + 32 = 1152 of 1280
    // bytes.
    ASSERT_EQ(raw.size(), 8u * 4 * 40);
    EXPECT_EQ(raw.substr(40, 40), std::string(40, 0x42));
    EXPECT_EQ(raw.substr(0, 40), std::string(40, '\xFF'));
    EXPECT_EQ(static_cast<uint8_t>(raw[7 * 4 * 40 + 32]), 0x00);

    std::stringstream bad;
    part.DumpBadBlocks(bad);
    EXPECT_EQ(bad.str(), "7\n");

    sim::SimClock otherClock;
    NandPart copy(Small(), otherClock);
    std::stringstream in(raw);
    copy.Load(in);
    // Calling str() above did not move the read position, so the list is still read from its
    // start.
    copy.LoadBadBlocks(bad);
    EXPECT_EQ(copy.PageRead(0, 1), part.PageRead(0, 1));
    EXPECT_TRUE(copy.PageErased(0, 0));
    EXPECT_EQ(copy.ProgramCount(0, 1), 1u);
    EXPECT_EQ(copy.FactoryBadBlocks(), std::vector<uint32_t>{7});

    std::stringstream shortImage(raw.substr(0, 100));
    EXPECT_THROW(copy.Load(shortImage), std::runtime_error);
}

TEST(NandPartMemory, ErasedFullSizePartHoldsNoPages)
{
    sim::SimClock clock;
    NandPart part(NandGeometry::NAND02GW3B(), clock);
    // The full array would be 2048 * 64 * 2112 bytes, about 277 MB; erased pages must take no
    // storage.
    EXPECT_EQ(part.StoredBytes(), 0u);
    EXPECT_EQ(part.Geometry().Pages(), 2048u * 64);
    EXPECT_EQ(part.Geometry().PageBytes(), 2112u);
}

class OtpPartTest : public NandPartTest {
protected:
    // Static because it runs before the base class is constructed.
    static NandGeometry WithOtp()
    {
        NandGeometry g = Small();
        g.otpEntry = {0x29, 0x17};
        g.otpPages = 2;
        return g;
    }
    OtpPartTest() : NandPartTest(WithOtp()) {}
};

TEST_F(OtpPartTest, EntryCommandsReachTheOtpAreaUntilReset)
{
    part.Command(0x29);
    part.Command(0x17);
    // In OTP mode the row picks an OTP page, so row 1 of the array stays untouched.
    EXPECT_EQ(Program(1, {0x33}), 0xE0);
    EXPECT_EQ(Read(1, 0, 1)[0], 0x33);
    EXPECT_EQ(Program(3, {0x33}), 0xE1);  // beyond the OTP pages
    EXPECT_EQ(Erase(0), 0xE1);
    // Reset leads back to the array and has a busy time of its own, hence the wait before the next
    // command.
    part.Command(0xFF);
    Wait();
    EXPECT_EQ(Read(1, 0, 1)[0], 0xFF);
    EXPECT_TRUE(part.PageErased(0, 1));
    EXPECT_EQ(part.OtpPageRead(1)[0], 0x33);
}

class SmallPagePartTest : public NandPartTest {
protected:
    static NandGeometry SmallPage()
    {
        NandGeometry g = Small();
        g.smallPage = true;
        g.columnCycles = 1;
        return g;
    }
    SmallPagePartTest() : NandPartTest(SmallPage()) {}

    // The base helpers send two column cycles, so they do not fit this geometry.
    void ShortAddress(uint8_t column, uint32_t row)
    {
        part.Address(column);
        for (int i = 0; i < 3; ++i)
            part.Address(static_cast<uint8_t>(row >> (8 * i)));
    }
};

TEST_F(SmallPagePartTest, PointerCommandsSelectTheAreaAndLoadWithoutConfirm)
{
    std::vector<uint8_t> page(40);
    for (uint32_t i = 0; i < 40; ++i)
        page[i] = static_cast<uint8_t>(i);
    part.PageLoad(0, 2, page.data());
    // Each byte equals its offset in the page, so the value read tells where the read began: 0x00
    // counts from 0, 0x01 from the second half of the main area (16 + 2 = 18) and 0x50 from the
    // spare area (32 + 1 = 33).
    const struct {
        uint8_t command;
        uint8_t column;
        uint8_t first;
    } cases[] = {{0x00, 3, 3}, {0x01, 2, 18}, {0x50, 1, 33}};
    for (const auto& c : cases) {
        part.Command(c.command);
        ShortAddress(c.column, 2);
        // Busy begins with the last address cycle; no 0x30 is sent.
        EXPECT_FALSE(part.Ready());
        Wait();
        EXPECT_EQ(part.DataOut(), c.first);
    }
}

} // namespace
