// The accelerated FPGA's page sequencer through the driver: parameters,
// program and compare runs on both banks, failures reaching the module,
// result registers, clears and self-tests.
#include <gtest/gtest.h>

#include <memory>

#include "include/ByteOrder.h"
#include "platform/Bus.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/DriverRig.h"

namespace {

using rig::DriverRig;
using rig::SmallConfig;
using sim::Programmer;

// Runs page programs and compares through the driver's sequencer calls, then checks the result
// bytes, the FPGA registers and the contents of the four simulated parts. The main suite shares
// one rig, so SetUp restores parts, faults, sockets and sequencer state before each test, and
// TearDown turns leftover programmer diagnostics into failures. Tests plant faults in a part or in
// the programmer, and RunOperation hands a driver error back as an outcome to inspect. In a result
// byte DUT n owns bit n - 1 of the low nibble, repeated in the high nibble when it timed out.
std::vector<uint8_t> Pattern(uint32_t bytes, uint32_t seed)
{
    std::vector<uint8_t> data(bytes);
    for (uint32_t i = 0; i < bytes; ++i)
        data[i] = static_cast<uint8_t>((i * 29 + seed * 53) ^ (seed << 4));
    return data;
}

// Reads over the bus, past the driver, so a test sees what the FPGA holds and not what the driver
// remembers.
uint32_t Fpga(uint32_t offset)
{
    return Bus::Get().Read32(Programmer::kFpgaBase + offset);
}

// One accelerated programmer for the suite: its initialisation runs the
// block-RAM self-test, so it is made once; every test starts from fresh parts.
class SequencerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_rig = std::make_unique<DriverRig>(SmallConfig(0xF110, 6));
        s_rig->StartSequencer();
    }
    static void TearDownTestSuite() { s_rig.reset(); }

    void SetUp() override
    {
        // Other tests in this file build rigs of their own, so the shared one is made active again
        // first.
        r.Activate();
        r.programmer.PartsReplace();
        // Must come before SM_Clear below, which raises an error while a register holds a faulted
        // reset value.
        r.programmer.Faults() = {};
        r.programmer.ClearDiagnostics();
        for (uint32_t socket = 1; socket <= 4; ++socket)
            r.host.SocketStateSet(1, socket);
        for (unsigned d = 1; d <= 4; ++d)
            r.programmer.SocketPresentSet(d, true);
        r.api.SM_Clear();
        // One test turns this on, and the setting would otherwise carry over in the shared rig.
        r.api.SM_SetInterleavedVerify(false);
        r.api.PinSet(PIN_DUT_CE, PIN_LOW);
    }

    void TearDown() override
    {
        for (const std::string& d : r.programmer.Diagnostics())
            ADD_FAILURE() << "programmer diagnostic: " << d;
    }

    // Pages for rows 0..n-1, each different.
    std::vector<std::vector<uint8_t>> Pages(uint32_t n, uint32_t seed = 0)
    {
        std::vector<std::vector<uint8_t>> pages;
        for (uint32_t i = 0; i < n; ++i)
            pages.push_back(Pattern(r.PageBytes(), seed + i));
        return pages;
    }
    // The pointers refer into pages, which must outlive them and keep its contents in place.
    static std::vector<const uint8_t*> Pointers(const std::vector<std::vector<uint8_t>>& pages)
    {
        std::vector<const uint8_t*> p;
        for (const auto& page : pages)
            p.push_back(page.data());
        return p;
    }
    static std::vector<uint32_t> Rows(uint32_t first, uint32_t n)
    {
        std::vector<uint32_t> rows;
        for (uint32_t i = 0; i < n; ++i)
            rows.push_back(first + i);
        return rows;
    }
    sim::NandPart& Part(unsigned dut) { return r.programmer.Part(dut); }

    static std::unique_ptr<DriverRig> s_rig;
    // Bound when the test object is made, which is after SetUpTestSuite has filled s_rig.
    DriverRig& r = *s_rig;
};

std::unique_ptr<DriverRig> SequencerTest::s_rig;

TEST_F(SequencerTest, ParametersReadBackAndBusyWaitIsSet)
{
    EXPECT_EQ(Fpga(NANDHardwareAPI::kSmCountOffset), 0x315u);
    EXPECT_EQ(Fpga(NANDHardwareAPI::kSmStartAddrOffset), 80u);

    NAND_API_PARMS parms{};
    parms.PageSize = 2112;
    parms.NumAddrBytes = 5;
    parms.DataWidth = 8;
    parms.WaitStates = 3;
    parms.TwoByteReadCmd = 1;
    parms.uSdelayBusyPoll = 5;
    sim::DebugOutput::Clear();
    r.api.SM_InitNandParameters(&parms);
    // Three wait states appear as 3 << 12, turning 0x315 into 0x3315. The 5 us delay becomes 5 *
    // 48 = 240 clocks.
    EXPECT_EQ(Fpga(NANDHardwareAPI::kSmCountOffset), 0x3315u);
    EXPECT_EQ(Fpga(NANDHardwareAPI::kSmBusyWaitOffset), 240u);
    EXPECT_EQ(sim::DebugOutput::Text(), "NandAPI params: PageSize=2112\tNumAddrBytes=5\tTwoByteReadCmd=1\tWaitStates=3\n"
                                        "*m_SM_BUSYWAIT_REG = #240(clks at 48Mhz)\n");

    parms.DataWidth = 12;
    auto outcome = r.host.RunOperation("init", [&] { r.api.SM_InitNandParameters(&parms); });
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->text, "unsupported data width");

    parms.DataWidth = 8;
    // Bit 0x10 is set in the value written, so 0x3315 reads back as 0x3305 and the check trips.
    r.programmer.Faults().DropBits32(Programmer::kSmCount, 0x10);
    outcome = r.host.RunOperation("init", [&] { r.api.SM_InitNandParameters(&parms); });
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->text, "SM_COUNT_REG verify fail");
    // Only one register is faulty at a time, so that the message belongs to the register under
    // test.
    r.programmer.Faults() = {};
    r.programmer.Faults().DropBits32(Programmer::kSmStart, 0x40);
    outcome = r.host.RunOperation("init", [&] { r.api.SM_InitNandParameters(&parms); });
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->text, "m_SM_START_ADDR_REG verify fail");

    // SetUp does not set these parameters again, so the shared rig must get its own page size back
    // here for the tests that follow.
    r.programmer.Faults() = {};
    parms.PageSize = r.PageBytes();
    parms.WaitStates = 0;
    parms.uSdelayBusyPoll = 0;
    r.api.SM_InitNandParameters(&parms);
}

TEST_F(SequencerTest, ProgramAndCompareRunsOnBothBanks)
{
    const auto pages = Pages(8);
    const auto pointers = Pointers(pages);
    // Rows 4 to 11 are blocks 1 and 2, so the run crosses a block boundary.
    EXPECT_EQ(r.SequencerProgram(Rows(4, 8), pointers.data()), 0);
    for (unsigned d = 1; d <= 4; ++d) {
        for (uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ(Part(d).PageRead((4 + i) / 4, (4 + i) % 4), pages[i]) << "DUT" << d << " page " << i;
        EXPECT_TRUE(Part(d).Violations().empty());
    }
    EXPECT_EQ(r.SequencerCompare(Rows(4, 8), pointers.data()), 0);
    EXPECT_EQ(r.api.SM_BitErrorsGet(), 0u);
}

TEST_F(SequencerTest, BothPathsWriteIdenticalContents)
{
    const auto pages = Pages(4, 7);
    const auto pointers = Pointers(pages);
    // Rows 20 to 23 are block 5 and rows 40 to 43 block 10. Both ranges start a block, so page i
    // of one matches page i of the other.
    for (uint32_t i = 0; i < 4; ++i)
        ASSERT_EQ(r.ProgramPage(20 + i, pages[i].data()), 0);
    ASSERT_EQ(r.SequencerProgram(Rows(40, 4), pointers.data()), 0);
    for (unsigned d = 1; d <= 4; ++d)
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(Part(d).PageRead((20 + i) / 4, i), Part(d).PageRead((40 + i) / 4, i));
    // And each path reads back what the other wrote.
    EXPECT_EQ(r.SequencerCompare(Rows(20, 4), pointers.data()), 0);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(r.ComparePage(40 + i, pages[i].data()), 0);
}

TEST_F(SequencerTest, ProgramFailuresReachTheModuleForTheirDutOnly)
{
    // The expected result has the failing DUT's bit in both nibbles: DUT3 is bit 2, hence 0x44.
    // All five kinds of failure come out of a program run as a timeout.
    struct Case {
        const char* what;
        unsigned dut;
        uint8_t result;
    } cases[] = {{"fail status", 3, 0x44}, {"stuck busy", 1, 0x11}, {"write protected", 2, 0x22},
                 {"interleaved mismatch", 4, 0x88}, {"empty socket", 2, 0x22}};
    const auto pages = Pages(2, 3);
    const auto pointers = Pointers(pages);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives the case fresh parts and no faults. It replaces the parts, so the reference below
        // may only be taken afterwards.
        SetUp();
        const std::string what = c.what;
        sim::NandFaults& faults = Part(c.dut).Faults();
        // Block 2, page 1 is row 9, the second of the two rows programmed.
        if (what == "fail status")
            faults.programFailPages.insert({2, 1});
        else if (what == "stuck busy")
            faults.stuckBusy = true;
        else if (what == "write protected")
            faults.writeProtected = true;
        else if (what == "interleaved mismatch")
            faults.readFlips.push_back({2, 1, 17, 0x01});
        else
            r.programmer.SocketPresentSet(c.dut, false);
        // The flip changes what is read, not what is stored, so a program run notices it only when
        // it verifies as it goes.
        r.api.SM_SetInterleavedVerify(what == "interleaved mismatch");
        sim::DebugOutput::Clear();
        EXPECT_EQ(r.SequencerProgram(Rows(8, 2), pointers.data()), c.result);
        char line[64];
        std::snprintf(line, sizeof line, "ProgData_GetResult: DUT timeout, mask 0x%X\n", c.result & 0xF);
        EXPECT_NE(sim::DebugOutput::Text().find(line), std::string::npos);
        for (unsigned d = 1; d <= 4; ++d)
            if (d != c.dut) {
                // One failing DUT must not stop the others: they still receive the second page.
                EXPECT_EQ(Part(d).PageRead(2, 1), pages[1]);
            }
        EXPECT_EQ(Fpga(NANDHardwareAPI::kSmCtrlOffset), 0u);
    }
}

TEST_F(SequencerTest, CompareResultsAndBitErrors)
{
    const auto pages = Pages(2, 9);
    const auto pointers = Pointers(pages);
    ASSERT_EQ(r.SequencerProgram(Rows(12, 2), pointers.data()), 0);

    // DUT4 gets two wrong bits on row 13. DUT1 gets 16 on row 12, one more than its four-bit error
    // count can hold.
    Part(4).Faults().readFlips.push_back({3, 1, 5, 0x11});
    Part(1).Faults().readFlips.push_back({3, 0, 0, 0xFF});
    Part(1).Faults().readFlips.push_back({3, 0, 1, 0xFF});
    r.api.SM_Clear();
    r.api.SM_SetSwitchMask();
    // The buffer flag of the load must match that of the run after it: false is the first buffer,
    // true the second.
    r.SequencerLoad(12, pages[0].data(), false);
    r.api.SM_DataCompareBuff8(r.PageBytes(), false, true);
    EXPECT_EQ(r.api.SM_VerData_GetResult(), 0x11);   // DUT1 saturated: not to be forgiven
    // Each DUT has four bits here, DUT1 lowest. Its 16 errors stop at 0xF, and DUT4's two errors
    // later show as 2 << 12 = 0x2000.
    EXPECT_EQ(r.api.SM_BitErrorsGet(), 0xFu);
    r.SequencerLoad(13, pages[1].data(), true);
    r.api.SM_DataCompareBuff8(r.PageBytes(), true, true);
    EXPECT_EQ(r.api.SM_VerData_GetResult(), 0x08);
    EXPECT_EQ(r.api.SM_BitErrorsGet(), 0x2000u);
    EXPECT_EQ(Fpga(NANDHardwareAPI::kSmCompQOffset), 0u);   // cleared by the read
    EXPECT_EQ(r.api.SM_BitErrorsGet(), 0x2000u);            // kept until the next run

    Part(2).Faults().stuckBusy = true;
    r.SequencerLoad(13, pages[1].data(), false);
    r.api.SM_DataCompareBuff8(r.PageBytes(), false, true);
    // The low nibble 0xA names both failing DUTs, and the high nibble 0x2 only DUT2. A plain
    // mismatch leaves the high nibble clear, as with 0x08 above.
    EXPECT_EQ(r.api.SM_VerData_GetResult(), 0x2A);   // DUT2 timed out, DUT4 mismatched
    r.api.SM_ResetSwitchMask();
}

TEST_F(SequencerTest, SecondBufferStartLandsInItsField)
{
    const auto pages = Pages(1, 11);
    r.api.SM_Clear();
    r.api.SM_SetSwitchMask();
    r.SequencerLoad(30, pages[0].data(), true);
    r.api.SM_DataWriteBuff8(r.PageBytes(), true);
    // The buffer choice shows in the upper bits, above the page length.
    EXPECT_EQ(Fpga(NANDHardwareAPI::kSmStartAddrOffset), 0x20000000u | r.PageBytes());
    EXPECT_EQ(r.api.SM_ProgData_GetResult(), 0);
    r.api.SM_ResetSwitchMask();
    // Row 30 is 7 * 4 + 2, so block 7, page 2.
    EXPECT_EQ(Part(3).PageRead(7, 2), pages[0]);
}

TEST_F(SequencerTest, ClearChecksEveryResultRegister)
{
    // Each case leaves one register wrong after the reset and the others zero, so the text proves
    // which check caught it.
    struct Case {
        uint32_t ctrl, compQ, bitErr;
        const char* text;
    } cases[] = {{0x1, 0, 0, "Clear: SM busy fail"},
                 {0x20, 0, 0, "Clear: SM reset failed"},
                 {0, 0x4, 0, "Clear: Compare result reset failed"},
                 {0, 0, 0x30, "Clear: BitError result reset failed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        r.programmer.Faults().ctrlAfterReset = c.ctrl;
        r.programmer.Faults().compQAfterReset = c.compQ;
        r.programmer.Faults().bitErrAfterReset = c.bitErr;
        const auto outcome = r.host.RunOperation("clear", [&] { r.api.SM_Clear(); });
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code, 32u);
        EXPECT_EQ(outcome.error->text, c.text);
    }
    r.programmer.Faults() = {};
    r.api.SM_Clear();
}

TEST_F(SequencerTest, StuckControlAndInvalidCompareResult)
{
    // In 0x30, bits 4 and 5 stand for DUT1 and DUT2, giving mask 0x3 and result 0x33. The other
    // two values name no DUT, so the result is 0xFF.
    struct Case {
        uint32_t ctrl;
        uint8_t result;
        const char* line;
    } cases[] = {{0x01, 0xFF, "ProgData_GetResult: SM timeout\n"},
                 {0x30, 0x33, "ProgData_GetResult: DUT timeout, mask 0x3\n"},
                 {0x08, 0xFF, "ProgData_GetResult: unexpected failure \n"}};
    for (const Case& c : cases) {
        r.programmer.Faults().ctrlAfterReset = c.ctrl;
        // Written straight to the register so that the faulted value appears without SM_Clear,
        // which would raise an error on a value such as 0x01.
        Bus::Get().Write32(Programmer::kFpgaBase + Programmer::kSmCtrl, 0x10000);
        sim::DebugOutput::Clear();
        EXPECT_EQ(r.api.SM_ProgData_GetResult(), c.result);
        EXPECT_EQ(sim::DebugOutput::Text(), c.line);
    }
    r.programmer.Faults() = {};
    r.api.SM_Clear();

    // Bit 8 lies outside the eight result bits, so the driver raises an error and returns no
    // result.
    r.programmer.Faults().compQExtra = 0x100;
    sim::DebugOutput::Clear();
    const auto outcome = r.host.RunOperation("verify", [&] { r.api.SM_VerData_GetResult(); });
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->text, "VerData_GetResult: invalid SM_COMP_Q_REG");
    EXPECT_EQ(sim::DebugOutput::Text(), "VerData_GetResult: SM_COMP_Q_REG return 0x100\n");
    r.programmer.Faults() = {};
}

TEST_F(SequencerTest, SelfTestsFindFaultyRegistersAndBlockRam)
{
    // Offsets count bytes, so 4 * 5 is word 5 of RAM1, counting from 0. A null text marks a fault
    // that the self-test is expected to pass over.
    struct Case {
        bool ram;
        uint32_t offset;
        uint32_t bits;
        const char* text;
    } cases[] = {
        {false, Programmer::kPerDutData + 2, 0x0001, "FPGARegisterTest failed - code 3\n"},
        {false, Programmer::kRegister9, 0x0100, nullptr},  // register 9 is compared on its low byte
        {true, Programmer::kRam1 + 4 * 5, 0x1, "FPGATest_BRAM failed - code 1"},
        {true, Programmer::kRam3 + 4 * 7, 0x8, "FPGATest_BRAM failed - code 2"},
        {true, Programmer::kRam2 + 4 * 3, 0x80000000, "FPGATest_BRAM failed - code 51"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        r.programmer.Faults() = {};
        if (c.ram)
            r.programmer.Faults().DropBits32(c.offset, c.bits);
        else
            r.programmer.Faults().DropBits16(c.offset, static_cast<uint16_t>(c.bits));
        const auto outcome = r.host.RunOperation("test", [&] {
            if (c.ram)
                r.api.FPGATest_BRAM();
            else
                r.api.FPGARegisterTest();
        });
        if (c.text == nullptr) {
            EXPECT_FALSE(outcome.error);
            continue;
        }
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code, 32u);
        EXPECT_EQ(outcome.error->text, c.text);
    }
    r.programmer.Faults() = {};
}

TEST_F(SequencerTest, RunsTakeSimulatedTime)
{
    const auto pages = Pages(4, 2);
    const auto pointers = Pointers(pages);
    const uint64_t start = r.programmer.Clock().Now();
    ASSERT_EQ(r.SequencerProgram(Rows(0, 4), pointers.data()), 0);
    const uint64_t elapsed = r.programmer.Clock().Now() - start;
    // Four pages need at least 4 * 200 us of program time. The upper bound leaves less than 100 us
    // a page, on average, for everything else.
    EXPECT_GE(elapsed, 4 * 200'000u);
    EXPECT_LT(elapsed, 4 * 300'000u);
}

// Below revision 4 the second page buffer is the upper half of RAM1 and
// there is no RAM3 nor busy-wait register.
TEST(SequencerRevision3, SecondBufferInRam1AndNoBusyWaitRegister)
{
    DriverRig r(SmallConfig(0xF110, 3));
    // The first RAM3 word loses every bit written to it, so a start-up that tested RAM3 would fail
    // here.
    r.programmer.Faults().DropBits32(Programmer::kRam3, 0xFFFFFFFF);
    r.StartSequencer();
    NAND_API_PARMS parms{};
    parms.PageSize = r.PageBytes();
    parms.NumAddrBytes = 5;
    parms.DataWidth = 8;
    parms.TwoByteReadCmd = 1;
    parms.uSdelayBusyPoll = 7;
    sim::DebugOutput::Clear();
    r.api.SM_InitNandParameters(&parms);
    // A delay is asked for that this revision cannot hold, so the driver warns and carries on.
    EXPECT_NE(sim::DebugOutput::Text().find(
                  "*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #7!!!!!\n"),
              std::string::npos);

    const auto page = Pattern(r.PageBytes(), 4);
    r.api.SM_Clear();
    r.api.SM_SetSwitchMask();
    r.SequencerLoad(9, page.data(), true);
    // The second buffer begins 0x1000 bytes into RAM1. Words are big-endian: the first page byte
    // is the top byte of the word.
    EXPECT_EQ(Fpga(Programmer::kRam1 + 0x1000), ByteOrder::LoadBe32(page.data()));
    r.api.SM_DataWriteBuff8(r.PageBytes(), true);
    // On the shared revision 6 rig the same run gives 0x20000000 in the upper bits, because the
    // second buffer lies elsewhere.
    EXPECT_EQ(Fpga(NANDHardwareAPI::kSmStartAddrOffset), 0x30000000u | r.PageBytes());
    EXPECT_EQ(r.api.SM_ProgData_GetResult(), 0);
    r.api.SM_ResetSwitchMask();
    // Row 9 is block 2, page 1.
    EXPECT_EQ(r.programmer.Part(2).PageRead(2, 1), page);
    EXPECT_TRUE(r.programmer.Diagnostics().empty());
}

TEST(SequencerSelfTest, BlockRamTestWithoutAHostBufferWritesNothingThroughIt)
{
    DriverRig r(SmallConfig(0xF110, 4));
    // Has to be set before Initialize, whose block-RAM test needs the buffer that this makes
    // unavailable.
    r.host.BufAllocFailAt(1);
    const auto outcome = r.host.RunOperation("Initialize", [&] { return r.api.Initialize(&r.host, true); });
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->text, "FPGATest_BRAM failed - no buffer");
    // A zero word in each RAM shows that the test gave up before writing its pattern there.
    EXPECT_EQ(Fpga(Programmer::kRam1 + 4 * 100), 0u);
    EXPECT_EQ(Fpga(Programmer::kRam3 + 4 * 100), 0u);
    EXPECT_EQ(r.host.LiveBuffers(), 0u);
}

TEST(SequencerCopy, PartialLastWordReadsNothingPastTheSource)
{
    DriverRig r(SmallConfig(0x0010, 0));
    r.api.Initialize(&r.host, true);
    const std::vector<uint8_t> odd = {1, 2, 3, 4, 5};   // heap block of exactly five bytes
    // Five bytes fill one word and the top byte of the next. The other three bytes become 0xFF,
    // which clears no bits if it is programmed.
    r.api.CopyData2BRAM(odd.data(), false, 5);
    EXPECT_EQ(Fpga(Programmer::kRam1), 0x01020304u);
    EXPECT_EQ(Fpga(Programmer::kRam1 + 4), 0x05FFFFFFu);
}

} // namespace
