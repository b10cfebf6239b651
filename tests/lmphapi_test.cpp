#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/LM_Phapi.h"
#include "sim/RegisterFile.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/MockFlashProgAPI.h"

using ::testing::_;
using ::testing::AnyNumber;
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SetArgPointee;
using ::testing::StrEq;

namespace {

constexpr uint32_t kImmr = 0xFA200000;
constexpr uint32_t kBr0 = kImmr + 0x100, kOr0 = kImmr + 0x104, kBr3 = kImmr + 0x118, kOr3 = kImmr + 0x11C;
constexpr uint32_t kRegBase = 0xC0000000;
constexpr uint32_t Reg(uint32_t id) { return kRegBase + 4 * id; }
constexpr uint32_t kCtrl = Reg(5), kStatus = Reg(6), kOscCtrl = Reg(8), kVersion = Reg(12), kOscFreq = Reg(21),
                   kMode = Reg(26), kScope = kRegBase + 0xC;

// The platform services against a register file and a mock host on a
// board with the FPGA on chip select 3.
class Platform : public ::testing::Test {
protected:
    void SetUp() override
    {
        Bus::Install(&regs);
        regs.SprSet(638, kImmr | 0x1234);
        regs.Write32(kBr3, 0xFA400801);
        regs.Write32(kOr3, 0xFFFF8F50); // SCY 5
        ON_CALL(host, HwRegAddrGet(_)).WillByDefault([](uint32_t id) { return Reg(id); });
        ON_CALL(host, SingleSktBaseAddrGet()).WillByDefault(Return(0xD0000000));
        ON_CALL(host, GangSktBaseAddrGet()).WillByDefault(Return(0xD0000010));
        ON_CALL(host, EventLogPost(_)).WillByDefault([this](const char* text) { posts.push_back(text); });
        host.ThrowOnErrorReport();
        LM_Phapi::m_initialized = false;
        LM_Phapi::LMRegisterAPI(&host);
        sim::DebugOutput::Clear();
    }
    void TearDown() override
    {
        LM_Phapi::LMRegisterAPI(nullptr);
        LM_Phapi::m_initialized = false;
        Bus::Install(nullptr);
    }
    // Runs `action` and answers the error it reported, or code 0.
    static ReportedError Reported(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const ReportedError& e) {
            return e;
        }
        return {0, 0, "", ""};
    }

    sim::RegisterFile regs;
    NiceMock<MockFlashProgAPI> host;
    std::vector<std::string> posts;
};

// --- register bit operations ---------------------------------------------

struct BitCase {
    const char* name;
    uint16_t status, ctrl, mode;
    std::function<void()> action;
    uint16_t statusAfter, ctrlAfter, modeAfter;
};

TEST_F(Platform, RegisterBitOperations)
{
    const BitCase cases[] = {
        {"gang mode", 0x0F34, 0x0200, 0, [] { LM_Phapi::SetGangSktMode(0xA); }, 0xAF34, 0x0000, 0},
        {"single, no DUT", 0xF3FF, 0, 0, [] { LM_Phapi::SetSingleSktMode(0); }, 0x00FF, 0x0200, 0},
        {"single DUT 3", 0xF3FF, 0, 0, [] { LM_Phapi::SetSingleSktMode(3); }, 0x42FF, 0x0200, 0},
        {"single DUT 4", 0x0000, 0, 0, [] { LM_Phapi::SetSingleSktMode(4); }, 0x8300, 0x0200, 0},
        {"single DUT 1", 0x0300, 0, 0, [] { LM_Phapi::SetSingleSktMode(1); }, 0x1000, 0x0200, 0},
        {"GNG WS on", 0, 0, 0, [] { LM_Phapi::SetGNGWSBit(true); }, 0, 0x0080, 0},
        {"GNG WS off", 0, 0xFFFF, 0, [] { LM_Phapi::SetGNGWSBit(false); }, 0, 0xFF7F, 0},
        {"legacy on", 0, 0, 0, [] { LM_Phapi::SetNandLegacyMode(true); }, 0, 0, 0x0010},
        {"legacy off", 0, 0, 0xFFFF, [] { LM_Phapi::SetNandLegacyMode(false); }, 0, 0, 0xFFEF},
        {"byte swap on", 0, 0, 0, [] { LM_Phapi::EnableHWByteSwap(true); }, 0x0800, 0, 0},
        {"shift, swap, on", 0x0800, 0, 0x0400, [] { LM_Phapi::EnableAddressShift(true); }, 0x0800, 0, 0x0402},
        {"shift, swap, off", 0x0800, 0, 0x0402, [] { LM_Phapi::EnableAddressShift(false); }, 0x0800, 0, 0x0400},
        {"shift, no swap, on", 0, 0, 0x0402, [] { LM_Phapi::EnableAddressShift(true); }, 0, 0, 0x0400},
        {"shift, no swap, off", 0, 0, 0x0400, [] { LM_Phapi::EnableAddressShift(false); }, 0, 0, 0x0402},
        {"32-bit shift 1", 0, 0, 0x0012, [] { LM_Phapi::Set32BitAddressShift(1); }, 0, 0, 0x0410},
        {"32-bit shift 0", 0, 0, 0x0400, [] { LM_Phapi::Set32BitAddressShift(0); }, 0, 0, 0x0002},
        {"32-bit shift 2", 0, 0, 0x0402, [] { LM_Phapi::Set32BitAddressShift(2); }, 0, 0, 0x0000},
    };
    for (const BitCase& c : cases) {
        SCOPED_TRACE(c.name);
        regs.Write16(kStatus, c.status);
        regs.Write16(kCtrl, c.ctrl);
        regs.Write16(kMode, c.mode);
        c.action();
        EXPECT_EQ(regs.Read16(kStatus), c.statusAfter);
        EXPECT_EQ(regs.Read16(kCtrl), c.ctrlAfter);
        EXPECT_EQ(regs.Read16(kMode), c.modeAfter);
    }
}

TEST_F(Platform, SocketModesOutOfRangeAreRefusedAndChangeNothing)
{
    regs.Write16(kStatus, 0x1234);
    regs.Write16(kCtrl, 0x0200);
    const ReportedError gang = Reported([] { LM_Phapi::SetGangSktMode(16); });
    EXPECT_EQ(gang.code, 39u);
    EXPECT_EQ(gang.file, "platform/LM_Phapi");
    EXPECT_EQ(Reported([] { LM_Phapi::SetSingleSktMode(5); }).code, 39u);
    EXPECT_EQ(regs.Read16(kStatus), 0x1234);
    EXPECT_EQ(regs.Read16(kCtrl), 0x0200);
}

TEST_F(Platform, MasksAndSelectedSocketReadTheStatusRegister)
{
    regs.Write16(kStatus, 0x5200); // DUTs 1 and 3 active; DUT 3 selected
    regs.Write16(kCtrl, 0x0200);
    EXPECT_EQ(ActiveDUTMaskGet(), 0x5);
    EXPECT_EQ(ActiveSocketMaskGet(), 0xA); // sockets 4 and 2
    regs.Write16(kStatus, 0x1000);
    EXPECT_EQ(ActiveSocketMaskGet(), 0x8);
    regs.Write16(kStatus, 0x0200);
    uint16_t dut = 0, socket = 0;
    EXPECT_TRUE(LM_Phapi::ActiveReadDUTGet(&dut));
    EXPECT_EQ(dut, 3);
    EXPECT_TRUE(LM_Phapi::ActiveReadSocketGet(&socket));
    EXPECT_EQ(socket, 2);
    regs.Write16(kCtrl, 0);
    EXPECT_FALSE(LM_Phapi::ActiveReadDUTGet(&dut));
}

TEST_F(Platform, WordRegistersAndTheirSixteenBitViews)
{
    regs.Write32(kVersion, 0x1234F111);
    EXPECT_EQ(LM_Phapi::FPGAVerGet(), 0xF111);

    regs.Write32(kOscCtrl, 0xFFFFFFFF);
    regs.Write32(kOscFreq, 0x11223344);
    LM_Phapi::OSC_Control_A31(true, static_cast<AlgorithmTypes::OSC_FREQ_E>(0x5A));
    EXPECT_EQ(regs.Read32(kOscCtrl), 0x7FFFFFFFu);
    EXPECT_EQ(regs.Read32(kOscFreq), 0x115A3344u);
    EXPECT_EQ(regs.Read16(kOscFreq), 0x115A); // the 16-bit view is the upper half
    EXPECT_EQ(regs.Read16(kCtrl), 0x1000);
    LM_Phapi::OSC_Control_A31(false, static_cast<AlgorithmTypes::OSC_FREQ_E>(0));
    EXPECT_EQ(regs.Read32(kOscCtrl), 0xFFFFFFFFu);
    EXPECT_EQ(regs.Read16(kCtrl), 0x0000);

    ScopePinSet(true);
    EXPECT_EQ(regs.Read16(kScope), 0x0080);
    ScopePinSet(false);
    EXPECT_EQ(regs.Read16(kScope), 0x0000);
}

TEST_F(Platform, InitializeCachesTheHostAddresses)
{
    EXPECT_EQ(SingleSktBaseAddrGet(), 0xD0000000u);
    EXPECT_EQ(GangSktBaseAddrGet(), 0xD0000010u);
    EXPECT_TRUE(LM_Phapi::m_initialized);
}

// --- board type and FPGA access wait states --------------------------------

struct BoardCase {
    const char* name;
    uint32_t br3, br0;
    uint32_t changedOr; // 0: no board type
};

TEST_F(Platform, BoardTypeChoosesTheOptionRegisterOfTheFpgaChipSelect)
{
    const BoardCase cases[] = {
        {"chip select 3", 0xFA400801, 0x00000000, kOr3},
        {"chip select 3 first", 0xFA4FFFFF, 0xFA400001, kOr3},
        {"chip select 0", 0xFA500000, 0xFA4C0001, kOr0},
        {"neither", 0xFA500000, 0xFB400000, 0},
    };
    for (const BoardCase& c : cases) {
        SCOPED_TRACE(c.name);
        LM_Phapi::m_initialized = false;
        regs.Write32(kBr3, c.br3);
        regs.Write32(kBr0, c.br0);
        regs.Write32(kOr3, 0xFFFF8F50);
        regs.Write32(kOr0, 0x12345670);
        const ReportedError set = Reported([] { LM_Phapi::SetFPGAAccessWS(9); });
        if (c.changedOr == 0) {
            EXPECT_EQ(set.code, 37u);
            EXPECT_EQ(set.text, "unable to determine Controller Board type");
            EXPECT_FALSE(LM_Phapi::m_initialized);
            EXPECT_EQ(regs.Read32(kOr3), 0xFFFF8F50u);
            EXPECT_EQ(regs.Read32(kOr0), 0x12345670u);
            continue;
        }
        EXPECT_EQ(set.code, 0u);
        const uint32_t original = c.changedOr == kOr3 ? 0xFFFF8F50 : 0x12345670;
        const uint32_t other = c.changedOr == kOr3 ? kOr0 : kOr3;
        const uint32_t otherValue = regs.Read32(other);
        EXPECT_EQ(regs.Read32(c.changedOr), (original & ~0xF0u) | 0x90);
        LM_Phapi::SetFPGAAccessWS(-1); // back to the wait states found at start
        EXPECT_EQ(regs.Read32(c.changedOr), original);
        EXPECT_EQ(regs.Read32(other), otherValue);
    }
}

TEST_F(Platform, WaitStatesOutsideTheScyFieldAreRefused)
{
    for (int ws : {16, -2, 1000}) {
        SCOPED_TRACE(ws);
        EXPECT_EQ(Reported([ws] { LM_Phapi::SetFPGAAccessWS(ws); }).code, 39u);
        EXPECT_EQ(regs.Read32(kOr3), 0xFFFF8F50u);
    }
    LM_Phapi::SetFPGAAccessWS(15);
    EXPECT_EQ(regs.Read32(kOr3), 0xFFFF8FF0u);
    LM_Phapi::SetFPGAAccessWS(0);
    EXPECT_EQ(regs.Read32(kOr3), 0xFFFF8F00u);
}

TEST_F(Platform, AnUnknownBoardIsReportedByInitializeAndAgainOnEachUse)
{
    regs.Write32(kBr3, 0);
    ON_CALL(host, ErrorReport(_, _, _, _)).WillByDefault(Return()); // a host that returns
    InSequence order;
    EXPECT_CALL(host, ErrorReport(37, _, StrEq("platform/LM_Phapi"), StrEq("unable to determine Controller Board type")));
    EXPECT_CALL(host, ErrorReport(37, _, StrEq("platform/LM_Phapi"), StrEq("unknown Controller Board type")));
    EXPECT_CALL(host, ErrorReport(37, _, _, StrEq("unable to determine Controller Board type")));
    LM_Phapi::SetFPGAAccessWS(3);
    EXPECT_FALSE(LM_Phapi::m_initialized);
    LM_Phapi::Initialize();
}

TEST_F(Platform, TheDebugFeatureSendsFcPrintfToTheEventLog)
{
    EXPECT_EQ(fc_printf("value %d\n", 42), 9);
    EXPECT_EQ(sim::DebugOutput::Text(), "value 42\n");
    EXPECT_TRUE(posts.empty());

    LM_Phapi::m_initialized = false;
    EXPECT_CALL(host, SpecialFeatureGet(StrEq("Debug Messages in Eventlog"), _))
        .WillOnce(DoAll(SetArgPointee<1>(1), Return(1)));
    LM_Phapi::Initialize();
    sim::DebugOutput::Clear();
    EXPECT_EQ(fc_printf("a\nb%s", "c"), 4);
    EXPECT_EQ(posts, (std::vector<std::string>{"a", "bc"}));
    EXPECT_EQ(sim::DebugOutput::Text(), "");
}

// --- errors -----------------------------------------------------------------

TEST_F(Platform, ExceptionThrowReportsWithoutInitializing)
{
    EXPECT_CALL(host, HwRegAddrGet(_)).Times(0);
    const ReportedError e = Reported([] { LM_Phapi::ExceptionThrow(553, 77, "nand/x", "text"); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.line, 77);
    EXPECT_EQ(e.file, "nand/x");
    EXPECT_EQ(e.text, "text");
    EXPECT_FALSE(LM_Phapi::m_initialized);
}

TEST_F(Platform, WithoutAHostErrorsGoToTheDebugOutput)
{
    LM_Phapi::LMRegisterAPI(nullptr);
    LM_Phapi::ExceptionThrow(31, 12, "platform/LM_Phapi", "too many elements allocated");
    LM_Phapi::ExceptionThrow(39, 13, "platform/LM_Phapi", nullptr);
    ExcErrorMsg(553, 14, "bbm/x", "Missing parameter: y");
    EXPECT_EQ(sim::DebugOutput::Text(), "Error at platform/LM_Phapi line 12: too many elements allocated\n"
                                        "Error at platform/LM_Phapi line 13\n"
                                        "Error at bbm/x line 14: Missing parameter: y\n");
}

TEST_F(Platform, ExcErrorMsgInitializesThenReports)
{
    EXPECT_CALL(host, HwRegAddrGet(_)).Times(AnyNumber());
    const ReportedError e = Reported([] { ExcErrorMsg(552, 9, "nand/stdnand", "m_AleStyle invalid"); });
    EXPECT_TRUE(LM_Phapi::m_initialized);
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.text, "m_AleStyle invalid");
}

TEST_F(Platform, SysEvtChkAnswersTheAbortPoll)
{
    EXPECT_CALL(host, AbortPoll()).WillOnce(Return(0)).WillOnce(Return(1));
    EXPECT_EQ(SysEvtChk(), 0);
    EXPECT_EQ(SysEvtChk(), 1);
}

// --- event log ----------------------------------------------------------------

struct PostCase {
    const char* name;
    std::string text;
    std::vector<std::string> posted;
};

TEST_F(Platform, Post2EvtLogPostsEachLineInPiecesOf85)
{
    const std::string x200(200, 'x');
    const PostCase cases[] = {
        {"CR LF CR LF", "a\r\n\r\nb", {"a", "b"}},
        {"200 characters", x200, {x200.substr(0, 85), x200.substr(85, 85), x200.substr(170)}},
        {"86 characters", std::string(86, 'y'), {std::string(85, 'y'), "y"}},
        {"85 characters", std::string(85, 'z'), {std::string(85, 'z')}},
        {"empty", "", {}},
        {"no line end", "plain", {"plain"}},
        {"lone CR", "a\rb", {"a", "b"}},
        {"only line ends", "\r\n\n\r", {}},
        {"trailing LF", "line\n", {"line"}},
        {"leading line ends", "\n\nx\n", {"x"}},
        {"LF CR", "a\n\rb", {"a", "b"}},
    };
    for (const PostCase& c : cases) {
        SCOPED_TRACE(c.name);
        posts.clear();
        Post2EvtLog(c.text.c_str());
        EXPECT_EQ(posts, c.posted);
    }
}

// --- clock ------------------------------------------------------------------------

TEST_F(Platform, ClockMSCountsOnAcrossAWrapOfTheMicrosecondClock)
{
    regs.MicrosecondsSet(0xFFFFF000u);
    const uint32_t before = LM_Phapi::ClockMS();
    regs.MicrosecondsSet(0xFFFFFFFFu);
    EXPECT_EQ(LM_Phapi::ClockMS(), before + (0xFFFFFFFFu / 1000 - 0xFFFFF000u / 1000));
    regs.MicrosecondsSet(5000);
    const uint32_t after = LM_Phapi::ClockMS();
    EXPECT_EQ(after, before - 0xFFFFF000u / 1000 + 4294967 + 5);
    regs.MicrosecondsSet(6000);
    EXPECT_EQ(LM_Phapi::ClockMS(), after + 1);
}

// --- allocation register ---------------------------------------------------------

TEST_F(Platform, MallocInfoListsRegisteredAllocations)
{
    int a = 0, b = 0;
    AddMallocInfo(&a, 10, "nand/a");
    AddMallocInfo(&b, 20, "bbm/b");
    RemoveMallocInfo(&a);
    RemoveMallocInfo(&a);
    DumpMallocInfo();
    char line[128];
    std::snprintf(line, sizeof line, "MALLOC: p=0x%" PRIXPTR ", bbm/b line 20\n", reinterpret_cast<uintptr_t>(&b));
    EXPECT_EQ(sim::DebugOutput::Text(), std::string("DynPtrArray::Remove: element not in list\nDumpMallocInfo:\n") + line);
    RemoveMallocInfo(&b);
}

// --- the aligned-buffer pool ----------------------------------------------------

class Pool : public Platform {
protected:
    static constexpr uint32_t kAlign = LM_Phapi::kPoolAlign;
    static constexpr uint32_t kBytes = LM_Phapi::kPoolBytes;
};

TEST_F(Pool, ThirteenBlocksLiveAndTheFourteenthRefused)
{
    std::vector<uint8_t*> blocks;
    for (uint32_t i = 0; i < 13; ++i) {
        blocks.push_back(static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(10)));
        ASSERT_NE(blocks.back(), nullptr);
        if (i > 0) {
            EXPECT_EQ(blocks[i] - blocks[i - 1], static_cast<ptrdiff_t>((10 + kAlign - 1) / kAlign * kAlign));
        }
    }
    const ReportedError e = Reported([] { LM_Phapi::AlignedBufGet(1); });
    EXPECT_EQ(e.code, 31u);
    EXPECT_EQ(e.file, "platform/LM_Phapi");
    EXPECT_EQ(e.text, "too many elements allocated");
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        LM_Phapi::AlignedBufFree(*it);
    EXPECT_EQ(LM_Phapi::AlignedBufGet(1), blocks[0]);
    LM_Phapi::AlignedBufFree(blocks[0]);
}

TEST_F(Pool, ARequestMayEndExactlyAtThePoolEnd)
{
    uint8_t* first = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(kAlign));
    uint8_t* rest = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(kBytes - kAlign));
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest, first + kAlign);
    LM_Phapi::AlignedBufFree(rest);

    const ReportedError e = Reported([] { LM_Phapi::AlignedBufGet(kBytes - kAlign + 1); });
    EXPECT_EQ(e.code, 31u);
    EXPECT_EQ(e.text, "unable to alloc " + std::to_string(kBytes - kAlign + 1) + " bytes");
    LM_Phapi::AlignedBufFree(first);

    void* whole = LM_Phapi::AlignedBufGet(kBytes);
    EXPECT_EQ(whole, first);
    LM_Phapi::AlignedBufFree(whole);
    EXPECT_EQ(Reported([] { LM_Phapi::AlignedBufGet(0xFFFFFFFFu); }).code, 31u);
}

TEST_F(Pool, AnEmptyRequestTakesOneAlignmentUnit)
{
    uint8_t* empty = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(0));
    uint8_t* next = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(1));
    EXPECT_EQ(next - empty, static_cast<ptrdiff_t>(kAlign));
    if (sizeof(void*) == 4) {
        EXPECT_EQ(kAlign, 4u);
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(empty) % kAlign, 0u);
    LM_Phapi::AlignedBufFree(next);
    LM_Phapi::AlignedBufFree(empty);
}

TEST_F(Pool, AnUnmatchedFreeIsRefusedAndLeavesThePoolIntact)
{
    uint8_t* a = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(16));
    uint8_t* b = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(16));
    const ReportedError early = Reported([a] { LM_Phapi::AlignedBufFree(a); }); // b is still live
    EXPECT_EQ(early.code, 31u);
    LM_Phapi::AlignedBufFree(b);
    LM_Phapi::AlignedBufFree(a);

    EXPECT_EQ(Reported([a] { LM_Phapi::AlignedBufFree(a); }).code, 31u); // nothing live
    LM_Phapi::LMRegisterAPI(nullptr);
    LM_Phapi::AlignedBufFree(a);
    EXPECT_THAT(sim::DebugOutput::Text(), ::testing::HasSubstr("Error at platform/LM_Phapi line"));

    // The table is whole: blocks come from the start again.
    uint8_t* again = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(16));
    EXPECT_EQ(again, a);
    EXPECT_EQ(LM_Phapi::AlignedBufGet(16), b);
    LM_Phapi::AlignedBufFree(b);
    LM_Phapi::AlignedBufFree(again);
}

TEST_F(Pool, WithoutAHostARefusalAnswersNoBlock)
{
    LM_Phapi::LMRegisterAPI(nullptr);
    EXPECT_EQ(LM_Phapi::AlignedBufGet(kBytes + 1), nullptr);
    EXPECT_THAT(sim::DebugOutput::Text(),
                ::testing::MatchesRegex("Error at platform/LM_Phapi line [0-9]+: unable to alloc [0-9]+ bytes\n"));
}

} // namespace
