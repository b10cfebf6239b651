// The NAND hardware driver against the simulated programmer: FPGA kind and
// revision, pins, command, address and data cycles to the right sockets,
// per-DUT compares and bit-error compares, faults seen on the right socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <sstream>

#include "include/ose.h"
#include "platform/Bus.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/DriverRig.h"

namespace {

using rig::DriverRig;
using rig::SmallConfig;

bool Logged(const sim::Host& host, const std::string& line)
{
    const auto& log = host.EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

// Gives repeatable page data that differs by seed. Without the i >> 3 term the bytes would repeat
// after 256; with it each further 256 bytes add 32 before the XOR. For seed 0, byte 0 is 0x5A and
// byte 256 is 0x7A, so data shifted by 256 bytes is noticed.
std::vector<uint8_t> Pattern(uint32_t bytes, uint32_t seed)
{
    std::vector<uint8_t> data(bytes);
    for (uint32_t i = 0; i < bytes; ++i)
        data[i] = static_cast<uint8_t>((i * 37 + seed * 101 + (i >> 3)) ^ 0x5A);
    return data;
}

// Runs Initialize once per row on a fresh rig, since the FPGA version and revision are given when
// the rig is built. A row may expect a message as well as an error: 0xF110 at revision 2 is
// announced as accelerated and still ends in error 32, while 0x1234 logs just its version line and
// raises nothing.
TEST(NandApiInitialize, FpgaKindsAndRevisions)
{
    struct Case {
        uint16_t version;
        uint8_t revision;
        const char* message;   // posted after the version line, or null
        uint32_t error;        // 0: none
        bool speedUp;
        bool dutCe;
    } cases[] = {
        {0x0007, 0, "I expect to see a standard FPGA version 8 or higher, but this is version 0x7\n", 553, false, false},
        {0x0008, 0, "Using standard FPGA (0x8)\n", 0, false, false},
        {0xF019, 1, "Using Nandx16 TSOP FPGA (0xF019)\n", 0, false, false},
        {0xF110, 2, "Using Nand accelerated FPGA (0xF110; revision 2)\n", 32, false, false},
        {0xF110, 3, "Using Nand accelerated FPGA (0xF110; revision 3)\n", 0, true, false},
        {0xF111, 5, "Using Nand accelerated FPGA (0xF111; revision 5)\n", 0, true, true},
        {0x1234, 0, nullptr, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        DriverRig r(SmallConfig(c.version, c.revision));
        const sim::OperationOutcome outcome = r.host.RunOperation("Initialize", [&] { return r.api.Initialize(&r.host, true); });
        char line[64];
        std::snprintf(line, sizeof line, "FPGA version (0x%X; revision %d)\n", c.version, c.revision);
        EXPECT_EQ(r.host.EventLog().front(), line);
        EXPECT_EQ(r.host.EventLog().size(), c.message ? 2u : 1u);
        if (c.message) {
            EXPECT_TRUE(Logged(r.host, c.message));
        }
        EXPECT_EQ(outcome.error.has_value(), c.error != 0);
        if (outcome.error) {
            EXPECT_EQ(outcome.error->code, c.error);
        }
        EXPECT_EQ(r.api.SpeedUpInstalled(), c.speedUp);
        EXPECT_EQ(r.api.IsDUTSpecificCESupported(), c.dutCe);
        EXPECT_TRUE(r.programmer.Diagnostics().empty());
    }
}

TEST(NandApiInitialize, ErrorTextsOfRejectedFpgas)
{
    DriverRig old(SmallConfig(0xF110, 2));
    sim::DebugOutput::Clear();
    auto outcome = old.host.RunOperation("Initialize", [&] { return old.api.Initialize(&old.host, true); });
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->text, "obsolete FPGA revision 0x2");
    EXPECT_NE(sim::DebugOutput::Text().find("obsolete FPGA revision 0x2"), std::string::npos);

    DriverRig seven(SmallConfig(7, 0));
    outcome = seven.host.RunOperation("Initialize", [&] { return seven.api.Initialize(&seven.host, true); });
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->text, "wrong FPGA version");
    EXPECT_EQ(seven.api.Initialize(nullptr, true), 1);
}


// A standard FPGA: the register path only.
class NandApiTest : public ::testing::Test {
protected:
    NandApiTest() : r(SmallConfig(0x0010, 0)) { r.Start(); }

    sim::NandPart& Part(unsigned dut) { return r.programmer.Part(dut); }
    // Sockets are numbered against the DUTs: DUT1 sits in socket 4 and DUT4 in socket 1, so
    // SocketOff(2) acts on socket 3. Result masks go by DUT instead, with DUT n at bit n - 1.
    void SocketOff(unsigned dut) { r.host.SocketStateSet(4, 5 - dut); }
    uint32_t Register(uint32_t id) { return *r.programmer.RegisterAddress(id); }

    DriverRig r;
};

// Bits 0x10 and 0x20 of register 4 follow CLE and ALE. ALE goes up before CLE goes down, so the
// reading 0x20 shows that clearing one line leaves the other set.
TEST_F(NandApiTest, LegacyPinsSetTheFrontEndUp)
{
    Bus& bus = Bus::Get();
    EXPECT_EQ(bus.Read32(Register(8)) & 0xFF, 0x3Fu);
    EXPECT_EQ(bus.Read16(Register(26)) & 0x110, 0x110);
    EXPECT_EQ(bus.Read32(Register(4)) & 0x30, 0u);
    r.api.SetCLE(true);
    EXPECT_EQ(bus.Read32(Register(4)) & 0x30, 0x10u);
    r.api.SetALE(true);
    r.api.SetCLE(false);
    EXPECT_EQ(bus.Read32(Register(4)) & 0x30, 0x20u);
    r.api.SetALE(false);

    const auto outcome = r.host.RunOperation("InitPins", [&] { r.api.InitPins(PIN_DUT_CE, PIN_A5, PIN_A7, PIN_A5, PIN_A4); });
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, 32u);
}

// Chip enable is low active, with one bit per DUT in register 4. With DUT2 and DUT4 off, driving
// it low clears bits 0 and 2 only: 0xF becomes 0xA, and the inactive DUTs stay deselected. A
// strobe is refused with error 553.
TEST_F(NandApiTest, ChipEnableTouchesOnlyActiveDuts)
{
    Bus& bus = Bus::Get();
    r.api.PinSet(PIN_DUT_CE, PIN_HIGH);
    EXPECT_EQ(bus.Read32(Register(4)) & 0xF, 0xFu);
    SocketOff(2);
    SocketOff(4);
    r.api.PinSet(PIN_DUT_CE, PIN_LOW);
    EXPECT_EQ(bus.Read32(Register(4)) & 0xF, 0xAu);
    const auto outcome = r.host.RunOperation("PinSet", [&] { r.api.PinSet(PIN_DUT_CE, PIN_STROBE); });
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, 553u);
}

// AddrWriteSet must leave the caller's value in register 7 and zeros in registers 0 to 3.
// Otherwise the address bytes 1 to 4 could linger there and be taken for data by a later per-DUT
// operation.
TEST_F(NandApiTest, AddressCycleRestoresEnableAndClearsPerDutData)
{
    Bus& bus = Bus::Get();
    bus.Write16(Register(7), 0x1234);
    const uint16_t bytes[4] = {1, 2, 3, 4};
    r.api.AddrWriteSet(bytes);
    EXPECT_EQ(bus.Read16(Register(7)), 0x1234);
    for (uint32_t d = 0; d < 4; ++d)
        EXPECT_EQ(bus.Read16(Register(d)), 0);
}

TEST_F(NandApiTest, CyclesReachOnlyTheEnabledSocketsWithTheirOwnAddress)
{
    const std::vector<uint8_t> data = Pattern(r.PageBytes(), 1);
    SocketOff(2);
    r.api.PinSet(PIN_DUT_CE, PIN_LOW);
    // With four pages to a block, a row is block * 4 + page: 1 is block 0 page 1, 5 is block 1
    // page 1, 9 is block 2 page 1 and 62 is block 15 page 2. Different rows show that each part
    // got its own address.
    const uint32_t rows[4] = {1, 5, 9, 62};
    r.Command(0x80);
    r.AddressPerDut(rows);
    r.api.DataWriteBuff8(data.data(), r.PageBytes());
    r.Command(0x10);
    EXPECT_EQ(r.ProgramStatus(), 0);
    EXPECT_EQ(Part(1).PageRead(0, 1), data);
    EXPECT_TRUE(Part(2).PageErased(1, 1));
    EXPECT_EQ(Part(3).PageRead(2, 1), data);
    EXPECT_EQ(Part(4).PageRead(15, 2), data);
    for (unsigned d = 1; d <= 4; ++d)
        EXPECT_TRUE(Part(d).Violations().empty());
    EXPECT_TRUE(r.programmer.Diagnostics().empty());
}

// DataWriteBuff8 picks its loop by the buffer's alignment, so the same buffer is sent from offset
// 0 and from offset 1. Byte 6 of the second page must stay 0xFF, which shows that the byte loop
// stops after its 6 bytes.
TEST_F(NandApiTest, ByteLoopAndWordLoopSendTheSameBytes)
{
    alignas(4) uint8_t buffer[12] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC};
    r.Command(0x80);
    r.Address(0);
    r.api.DataWriteBuff8(buffer, 8);            // aligned: four bytes per pass
    r.Command(0x10);
    r.ProgramStatus();
    r.Command(0x80);
    r.Address(1);
    r.api.DataWriteBuff8(buffer + 1, 6);        // byte by byte
    r.Command(0x10);
    r.ProgramStatus();
    const std::vector<uint8_t> page0 = Part(1).PageRead(0, 0);
    const std::vector<uint8_t> page1 = Part(1).PageRead(0, 1);
    EXPECT_TRUE(std::equal(buffer, buffer + 8, page0.begin()));
    EXPECT_TRUE(std::equal(buffer + 1, buffer + 7, page1.begin()));
    EXPECT_EQ(page1[6], 0xFF);
}

TEST_F(NandApiTest, ComparesAnswerPerDutMismatchesUnderTheMask)
{
    const std::vector<uint8_t> data = Pattern(r.PageBytes(), 2);
    std::vector<uint8_t> high = data;
    high[7] ^= 0xF0;                            // only lines 4-7 differ
    std::vector<uint8_t> low = data;
    low[70] ^= 0x01;
    Part(1).PageLoad(0, 2, data.data());
    Part(2).PageLoad(0, 2, high.data());
    Part(3).PageLoad(0, 2, low.data());
    Part(4).PageLoad(0, 2, low.data());
    SocketOff(4);
    r.api.PinSet(PIN_DUT_CE, PIN_LOW);

    EXPECT_EQ(r.ComparePage(2, data.data()), 0x6);
    // The compare above has read through the page, so the read is set up again to start from byte
    // 0.
    r.ReadSetup(2);
    // A set mask bit takes its line out of the compare. 0xFFF0 hides the 0xF0 difference of DUT2,
    // and the 0x01 difference of DUT3 remains.
    r.CompareSet(0, 0xFFF0);                     // lines 4-7 left out
    EXPECT_EQ(r.api.DataCompareBuff8(data.data(), r.PageBytes()), 0x4);
}

// Each byte of DUT2 is wrong in two bits, so its count runs 2, 4, 6. The output word holds the
// index of the byte where the count first exceeds the limit, with the count itself in the top 8
// bits: limit 3 is passed at byte 1 with count 4, limit 5 at byte 2 with count 6.
TEST_F(NandApiTest, BitErrorCompareReportsWhereTheLimitWasPassed)
{
    const std::vector<uint8_t> data = Pattern(r.PageBytes(), 3);
    std::vector<uint8_t> twoBits = data;
    for (uint8_t& b : twoBits)
        b ^= 0x12;
    Part(1).PageLoad(1, 0, data.data());
    Part(2).PageLoad(1, 0, twoBits.data());
    Part(3).PageLoad(1, 0, data.data());
    Part(4).PageLoad(1, 0, data.data());
    const struct {
        int limit;
        uint32_t at;
    } cases[] = {{3, 1 | (4u << 24)}, {0, 0 | (2u << 24)}, {5, 2 | (6u << 24)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        r.ReadSetup(4);
        uint32_t out[4] = {7, 7, 7, 7};
        EXPECT_EQ(r.api.DataCompareBuff8(data.data(), r.PageBytes(), c.limit, out), 0x2);
        EXPECT_EQ(out[1], c.at);
        EXPECT_EQ(out[0], 7u);
    }
    r.ReadSetup(4);
    EXPECT_EQ(r.api.DataCompareBuff8(data.data(), r.PageBytes(), 2 * 80, nullptr), 0);
}

TEST_F(NandApiTest, PerDutCompareUsesEachDutsOwnExpectedWord)
{
    const uint8_t words[4] = {0x10, 0x20, 0x30, 0x40};
    for (unsigned d = 1; d <= 4; ++d) {
        std::vector<uint8_t> page(r.PageBytes(), 0xFF);
        page[0] = d == 3 ? 0x31 : words[d - 1];
        Part(d).PageLoad(0, 3, page.data());
    }
    // The read setup comes before the expected words, since an AddrWriteSet cycle leaves registers
    // 0 to 3 cleared.
    r.ReadSetup(3);
    for (uint32_t d = 0; d < 4; ++d)
        Bus::Get().Write16(Register(d), words[d]);
    EXPECT_EQ(r.api.CompareWithDutDataRead(), 0x4);
    // The compare control must read 0 again afterwards, so that later compares do not run with
    // this call's setting.
    EXPECT_EQ(Bus::Get().Read16(r.programmer.BaseAddress() - 0x38 + NANDHardwareAPI::kCompareControlOffset), 0);
}

// Each driver call returns a DUT mask of failures. Row 13 is block 3 page 1, the page set to fail
// on DUT2, and row 14 is page 2 of the same block. The stuck-busy fault comes last because the
// part stays busy for the rest of the test.
TEST_F(NandApiTest, InjectedFaultsShowOnTheirSocketOnly)
{
    const std::vector<uint8_t> data = Pattern(r.PageBytes(), 4);
    Part(2).Faults().programFailPages.insert({3, 1});
    EXPECT_EQ(r.ProgramPage(13, data.data()), 0x2);
    Part(4).Faults().eraseFailBlocks.insert(3);
    EXPECT_EQ(r.EraseBlock(3), 0x8);
    Part(3).Faults().writeProtected = true;
    EXPECT_EQ(r.ProgramPage(14, data.data()), 0x4);
    Part(3).Faults().writeProtected = false;

    EXPECT_EQ(r.ProgramPage(14, data.data()), 0);  // DUTs 1, 2 and 4 program the page again
    // Programming row 14 twice without an erase counts as one violation on DUT1. DUT3 was write
    // protected the first time, so the second try is its first real program and gives no
    // violation.
    EXPECT_EQ(Part(1).Violations().size(), 1u);
    EXPECT_TRUE(Part(3).Violations().empty());
    EXPECT_EQ(Part(3).PageRead(3, 2), data);

    Part(3).Faults().stuckBusy = true;
    EXPECT_EQ(r.ReadyWait(50), 0x4);
    EXPECT_EQ(r.ReadSetup(0), 0x4);
}

// One 0x90 command yields the ID bytes in turn, and each GangRead compares the next one on all
// sockets. DUT2 has the right first byte, 0x20, but 0x75 in place of 0xDA; the absent DUT3 fails
// both. The low byte is thus 0x04 and the high byte 0x06.
TEST_F(NandApiTest, IdChecksCatchWrongIdsAndEmptySockets)
{
    Part(2).Faults().id = std::vector<uint8_t>{0x20, 0x75};
    r.programmer.SocketPresentSet(3, false);
    auto idFlags = [&] {
        r.Command(0x90);
        const uint16_t zero[4] = {0, 0, 0, 0};
        r.api.AddrWriteSet(zero);
        r.CompareSet(0x20, DriverRig::kDataMask);
        uint16_t flags = r.GangRead();
        r.CompareSet(0xDA, DriverRig::kDataMask);
        flags |= static_cast<uint16_t>(r.GangRead() << 8);
        return flags;
    };
    EXPECT_EQ(idFlags(), 0x0604);
    // The safety ID check drives the data lines between reads: floating
    // lines then hold 0xFFFF or 0x0000, never an ID byte.
    for (uint16_t driven : {uint16_t{0xFFFF}, uint16_t{0x0000}}) {
        r.Command(0x90);
        const uint16_t zero[4] = {0, 0, 0, 0};
        r.api.AddrWriteSet(zero);
        r.api.SetDataPins(driven, true);
        r.CompareSet(0x20, DriverRig::kDataMask);
        EXPECT_EQ(r.GangRead(), 0x4);
    }
    EXPECT_TRUE(Part(1).Violations().empty());
}

// The dump is expected as pages in row order without gaps or headers, so row r starts at r *
// PageBytes and unprogrammed pages are 0xFF. The row is also the pattern seed, which makes swapped
// pages visible.
TEST_F(NandApiTest, DumpMatchesWhatWasProgrammed)
{
    std::vector<uint8_t> expected(r.Geometry().Pages() * r.PageBytes(), 0xFF);
    for (uint32_t row : {0u, 5u, 6u, 63u}) {
        const std::vector<uint8_t> data = Pattern(r.PageBytes(), row);
        ASSERT_EQ(r.ProgramPage(row, data.data()), 0);
        std::copy(data.begin(), data.end(), expected.begin() + row * r.PageBytes());
    }
    for (unsigned d = 1; d <= 4; ++d) {
        std::ostringstream dump;
        Part(d).Dump(dump);
        const std::string raw = dump.str();
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reinterpret_cast<const uint8_t*>(raw.data())));
        EXPECT_EQ(raw.size(), expected.size());
    }
}

// The clock counts nanoseconds, so one page program must take at least 200 and less than 400
// microseconds. The bus's microsecond counter has to advance with it, and a single 16-bit read
// costs exactly one FPGA access.
TEST_F(NandApiTest, BusAccessesAdvanceSimulatedTime)
{
    const uint64_t start = r.programmer.Clock().Now();
    const uint32_t micros = Bus::Get().MicrosecondsGet();
    const std::vector<uint8_t> data = Pattern(r.PageBytes(), 5);
    EXPECT_EQ(r.ProgramPage(7, data.data()), 0);
    const uint64_t elapsed = r.programmer.Clock().Now() - start;
    EXPECT_GE(elapsed, 200'000u);
    EXPECT_LT(elapsed, 400'000u);
    EXPECT_GE(Bus::Get().MicrosecondsGet() - micros, 200u);
    const uint64_t before = r.programmer.Clock().Now();
    Bus::Get().Read16(r.host.BaseAddr2Get());
    EXPECT_EQ(r.programmer.Clock().Now() - before, r.programmer.FpgaAccessNs());
}

TEST_F(NandApiTest, OseDelayRunsOnTheProgrammersClock)
{
    r.programmer.OseDelayAttach();
    const uint64_t start = r.programmer.Clock().Now();
    delay(10);
    EXPECT_EQ(r.programmer.Clock().Now() - start, 10'000'000u);
}

class NandApi16Test : public ::testing::Test {
protected:
    static sim::ProgrammerConfig Wide()
    {
        sim::ProgrammerConfig config = SmallConfig(0x0010, 0);
        config.geometry.busWidth = 16;
        return config;
    }
    NandApi16Test() : r(Wide()) { r.Start(); }
    DriverRig r;
};

// A word goes to the bus as its value, its high byte first on the part,
// whatever the byte order of the machine that holds the buffer.
TEST_F(NandApi16Test, WordsGoToTheBusAsTheirValues)
{
    alignas(4) uint16_t words[8];
    uint8_t bytes[16];
    for (uint8_t i = 0; i < 8; ++i) {
        // Word 3, for example, is 0x1011 + 3 * 0x0202 = 0x1617, and the part must hold it as 0x16,
        // 0x17. The two bytes of a word differ, so swapped bytes are caught.
        words[i] = static_cast<uint16_t>(0x1011 + 0x0202 * i);
        bytes[2 * i] = static_cast<uint8_t>(0x10 + 2 * i);
        bytes[2 * i + 1] = static_cast<uint8_t>(0x11 + 2 * i);
    }
    r.Command(0x80);
    r.Address(0);
    r.api.DataWriteBuff16(words, 8);  // aligned: four words per pass
    r.Command(0x10);
    r.ProgramStatus();
    r.Command(0x80);
    r.Address(1);
    r.api.DataWriteBuff16(words + 1, 7);  // word by word
    r.Command(0x10);
    r.ProgramStatus();
    const std::vector<uint8_t> page0 = r.programmer.Part(1).PageRead(0, 0);
    const std::vector<uint8_t> page1 = r.programmer.Part(1).PageRead(0, 1);
    EXPECT_TRUE(std::equal(bytes, bytes + 16, page0.begin()));
    EXPECT_TRUE(std::equal(bytes + 2, bytes + 16, page1.begin()));
    r.ReadSetup(0);
    r.CompareSet(0, 0);
    EXPECT_EQ(r.api.DataCompareBuff16(words, 8), 0);
    // DUT2 returns word 3 of page 1 with two bits flipped, one in each byte.
    r.programmer.Part(2).Faults().readFlips.push_back({0, 1, 6, 0x80});
    // Bytes 6 and 7 are word 3, which then carries two wrong bits. The count goes from 0 to 2
    // within that word and passes the limit of 1 there, so the output is 3 | 2 << 24: the index
    // counts words, not bytes.
    r.programmer.Part(2).Faults().readFlips.push_back({0, 1, 7, 0x01});
    r.ReadSetup(1);
    r.CompareSet(0, 0);
    uint32_t out[4] = {};
    EXPECT_EQ(r.api.DataCompareBuff16(words + 1, 7, 1, out), 0x2);
    EXPECT_EQ(out[1], 3u | (2u << 24));
}

// Each error row takes the first row's working pins and changes one, so the text must name just
// that pin.
TEST(NandApiPins, NonLegacyLinesAndTheirErrors)
{
    struct Case {
        uint16_t version;
        PIN_NAME_E we, oe, ale, cle;
        uint32_t pinControl;
        const char* error;
    } cases[] = {
        {0x0010, PIN_A26, PIN_A27, PIN_A18, PIN_A17, 0x00400000, nullptr},
        {0x0010, PIN_WR_STROBE_1, PIN_RD_STROBE_2, PIN_A28, PIN_A29, 0, nullptr},
        {0x0010, PIN_A5, PIN_A27, PIN_A18, PIN_A17, 0, "unsupported setting for WE pin"},
        {0x0010, PIN_A26, PIN_A6, PIN_A18, PIN_A17, 0, "unsupported setting for OE pin"},
        {0x0010, PIN_A26, PIN_A27, PIN_DUT_CE, PIN_A17, 0, "unsupported setting for ALE pin"},
        {0x0010, PIN_A26, PIN_A27, PIN_A18, PIN_WP, 0, "unsupported setting for CLE pin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error ? c.error : "ok");
        DriverRig r(SmallConfig(c.version, 0));
        r.api.Initialize(&r.host, false);
        const auto outcome = r.host.RunOperation("InitPins", [&] { r.api.InitPins(PIN_DUT_CE, c.we, c.oe, c.ale, c.cle); });
        if (c.error) {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->code, 33u);
            EXPECT_EQ(outcome.error->text, c.error);
            EXPECT_EQ(outcome.error->file, "platform/NANDAPI");
            continue;
        }
        EXPECT_FALSE(outcome.error);
        EXPECT_EQ(Bus::Get().Read32(sim::Programmer::kFpgaBase + NANDHardwareAPI::kPinControlOffset), c.pinControl);
    }
}

} // namespace
