// Initialisation, power-up with its bad-block scan and hand-off to the
// scheme, and power-down with its comparison, on the simulated programmer
// with parts that carry factory bad blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/ose/DebugOutput.h"
#include "tests/support/InOrder.h"
#include "tests/support/ScanScheme.h"
#include "tests/support/StdNandRig.h"

namespace {

using Calls = std::vector<std::string>;

// The scheme calls that are not the per-block translation of the scan.
Calls SchemeCallsWithoutCounts()
{
    // A filtered copy in the original order, which the InOrder checks depend on. It also outlives
    // a later clearing of the recorded calls.
    Calls calls;
    for (const std::string& call : RecordingScheme::Calls())
        if (call != "NumBlocksProgGet()" && call != "NumBlocksReadGet()")
            calls.push_back(call);
    return calls;
}

std::vector<std::string> DebugLines()
{
    // The lines keep their newline, so expected texts compared with them have to end in one.
    return Lines(sim::DebugOutput::Text());
}

// Gives each test a rig with the scan scheme selected but no algorithm object yet. Features and
// bad blocks are set first, then one of the helpers below carries the rig through Initialize or
// through PowerUp. Tests that need several runs, or expect a power-up to fail, mostly build a
// local rig and take just the scheme's reset from here.
class PowerUpTest : public ::testing::Test {
protected:
    explicit PowerUpTest(sim::ProgrammerConfig config = StdNandRig::StandardFpga())
        : rig(NandRecords::LargePage8(), config)
    {
        ScanScheme::Prepare();
        sim::DebugOutput::Clear();
        rig.host.FeatureSet("Bad block handling type", ScanScheme::kId);
    }

    // A failed ASSERT leaves this helper and not the test that called it, so the checks after the
    // call still run and may fail as a consequence.
    void CreateAndInitialize()
    {
        rig.Create();
        const sim::OperationOutcome init = rig.Initialize();
        ASSERT_FALSE(init.error) << init.error->text;
    }

    // Creates the object itself, so it is called once per rig and without a Create before it.
    // Marks, faults and features for the scan have to be in place by then.
    void PowerUpCleanly()
    {
        CreateAndInitialize();
        const sim::OperationOutcome up = rig.PowerUp();
        ASSERT_FALSE(up.error) << up.error->code << " " << up.error->text;
    }

    StdNandRig rig;
};

// The accelerated FPGA: its timing is set at every initialisation and power-up.
class AcceleratedPowerUpTest : public PowerUpTest {
protected:
    // Passes a default programmer configuration in place of the standard FPGA that the base
    // fixture uses.
    AcceleratedPowerUpTest() : PowerUpTest(sim::ProgrammerConfig{}) {}
};

TEST_F(AcceleratedPowerUpTest, ScanFindsFactoryBadBlocksPerSocketAndHandsThemOverInOrder)
{
    // A mark that is not 0x00 is named in the debug output.
    std::vector<uint8_t> marked(2112, 0xFF);
    marked[2048] = 0x12;
    // This mark sits in page 1 while page 0 stays erased, so the scan has to look at both pages of
    // a block to find it.
    rig.programmer.Part(2).PageLoad(9, 1, marked.data());
    rig.FactoryBad(1, 7);
    rig.FactoryBad(3, 7);
    rig.FactoryBad(3, 20);
    rig.FactoryBad(4, 63);
    PowerUpCleanly();

    std::vector<uint8_t> expected(64, 0);
    // Each table byte is a mask with bit n - 1 for DUT n: block 7 is bad on DUT1 and DUT3, 0x01 +
    // 0x04 = 0x05; block 9 on DUT2 gives 0x02 and block 63 on DUT4 gives 0x08.
    expected[7] = 0x05;
    expected[9] = 0x02;
    expected[20] = 0x04;
    expected[63] = 0x08;
    EXPECT_EQ(rig.PrimaryTable(), expected);

    // The scheme is built and told of the new image first. After the scan it gets one report for
    // each bad block, in rising block order and with the mask of the table, and the closing calls
    // follow the last report.
    EXPECT_TRUE(InOrder(SchemeCallsWithoutCounts(),
                        {"GetBadBlockMarkOffset()", "Initialize()", "NewImageDataNotify()", "BBMDisturbBlankCheck()",
                         "GetNumBlocksPreProg()", "BB_InitialHandleBBMark()", "HasSpecialBBmark()",
                         "GetBlocksToMarkBad()", "NewDevicesNotify()", "ReportBadBlock(0x5, 7)",
                         "ReportBadBlock(0x2, 9)", "ReportBadBlock(0x4, 20)", "ReportBadBlock(0x8, 63)",
                         "ReportBackBadBlock()", "PostBadBlockInfo()", "BadBlocksReadNotify()",
                         "GetNumBlocksPreProg()"}));
    // The log names sockets, which count against the DUTs: Skt4 is DUT1 and Skt2 is DUT3. The
    // number in brackets is the count of bad blocks, 2 for DUT3 with blocks 7 and 20.
    EXPECT_TRUE(InOrder(rig.host.EventLog(),
                        {"Bad blocking scheme = Scan test scheme", "StdNand::IDCheckLoop: count = 256",
                         "Skt4 bad blocks= < 1> 7,", "Skt3 bad blocks= < 1> 9,", "Skt2 bad blocks= < 2> 7, 20,",
                         "Skt1 bad blocks= < 1> 63,"}));
    EXPECT_TRUE(InOrder(DebugLines(), {"StdNand::PowerUp\n", "StdNand::SetUpPrePowerUp\n",
                                       "StdNand::SetUpPostPowerUp\n",
                                       "StdNand::BadBlockMemUpdate(): read 0x12 on blk 9, page 1 on DUT2\n"}));
    // The supplies are given in hundredths of a volt, 330 being 3.3 V. Write protect is held low
    // while they come up and is raised afterwards, before the device is reported as powered. The
    // scan then runs between bad-block memory modes 0 and 1.
    const std::vector<sim::HostCall> expectedCalls = {
        {"PinDrive", {PIN_A9, 0, 0, 0}},  {"PinDrive", {PIN_WP, 0, 0, 0}}, {"PinDrive", {PIN_A19, 0, 0, 0}},
        {"Supply1Set", {330, 0}},         {"Supply3Set", {300, 0}},        {"Supply2Set", {800, 1}},
        {"PinDrive", {PIN_WP, 1, 0, 0}},  {"PinDrive", {PIN_A19, 0, 0, 0}}, {"DevicePoweredSet", {1}},
        {"BBMemModeSet", {0}},            {"BBMemModeSet", {1}},
    };
    std::vector<sim::HostCall> calls = rig.host.Calls();
    // Cuts off what was recorded before the first pin drive, so that the exact comparison starts
    // with the power-up. Without a pin drive the list would become empty and the comparison would
    // fail.
    calls.erase(calls.begin(), std::find_if(calls.begin(), calls.end(),
                                            [](const sim::HostCall& c) { return c.op == "PinDrive"; }));
    EXPECT_EQ(calls, expectedCalls);
    EXPECT_TRUE(rig.host.Miscompares().empty());
}

TEST_F(PowerUpTest, PowerDownReportsExactlyTheBlockThatWentBad)
{
    rig.FactoryBad(1, 7);
    PowerUpCleanly();
    // Marked after the scan of the power-up, so the stored table has 0 for block 33 and the
    // comparison at power-down finds 0x2, the bit of DUT2. Block 7 was known before and must not
    // be reported.
    rig.FactoryBad(2, 33);
    // BB_InitialHandleBBMark is also called during power-up; clearing the record makes sure that
    // the order check below sees the call from the power-down.
    RecordingScheme::Calls().clear();

    const sim::OperationOutcome down = rig.PowerDown();
    ASSERT_FALSE(down.error);
    EXPECT_EQ(rig.EventLogWith("Inconsistent"),
              std::vector<std::string>{"Inconsistent Bad Block Info: Block 33 was 0x0, now it's 0x2\n"});
    ASSERT_EQ(rig.host.Miscompares().size(), 1u);
    const sim::MiscompareRecord& report = rig.host.Miscompares()[0];
    EXPECT_EQ(report.op, AlgorithmTypes::READ);
    EXPECT_EQ(report.dutMask, 0x2);
    EXPECT_EQ(report.address, 0u);
    EXPECT_TRUE(InOrder(SchemeCallsWithoutCounts(), {"BB_InitialHandleBBMark()", "CleanUpGetBlocksToMarkBad()"}));
    const std::vector<sim::HostCall>& calls = rig.host.Calls();
    // The power-down ends with these five calls: write protect goes low while the supplies are
    // still on, then the device is reported as unpowered, then supplies 1, 2 and 3 are set to
    // zero.
    const std::vector<sim::HostCall> last(calls.end() - 5, calls.end());
    EXPECT_EQ(last, (std::vector<sim::HostCall>{{"PinDrive", {PIN_WP, 0, 0, 0}},
                                                 {"DevicePoweredSet", {0}},
                                                 {"Supply1Set", {0, 0}},
                                                 {"Supply2Set", {0, 0}},
                                                 {"Supply3Set", {0, 1}}}));
    EXPECT_FALSE(rig.programmer.Powered());
    // All 64 entries are cleared, block 7 included, so the next power-up starts from an empty
    // table.
    EXPECT_EQ(std::count(rig.nand->m_PrimaryBadBlockInfo_p, rig.nand->m_PrimaryBadBlockInfo_p + 64, 0), 64);
}

TEST_F(PowerUpTest, PowerDownWithoutImageMarkCheckOrAfterAnAbortComparesNothing)
{
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "host abort" : "no image mark check");
        StdNandRig local(NandRecords::LargePage8());
        local.host.FeatureSet("Bad block handling type", ScanScheme::kId);
        if (!abort)
            local.host.FeatureSet("Check BB Marker In DataFile", 0);
        local.Create();
        ASSERT_FALSE(local.Initialize().error);
        ASSERT_FALSE(local.PowerUp().error);
        // Gives the comparison something it would report, so an empty log shows that the
        // comparison was skipped and not that it found no difference.
        local.FactoryBad(3, 5);
        // Set after the power-up, whose scan would otherwise be the one to end.
        if (abort)
            local.host.AbortAtPoll(1);
        ASSERT_FALSE(local.PowerDown().error);
        EXPECT_TRUE(local.EventLogWith("Inconsistent").empty());
        EXPECT_TRUE(local.host.Miscompares().empty());
        // Leaving out the comparison must not leave out the power-off.
        EXPECT_FALSE(local.programmer.Powered());
    }
}

TEST_F(PowerUpTest, SchemeProgramJudgesTheWordsItNames)
{
    // The scheme's program starts at the first spare byte: skip it, OR the
    // second.
    rig.records.geometry.markOffset = 1;
    StdNandRig local(rig.records);
    local.host.FeatureSet("Bad block handling type", ScanScheme::kId);
    ScanScheme::Setup().markProgram = {BadBlockMgr::SPMARK_SKIP, BadBlockMgr::SPMARK_OR_LOW,
                                       BadBlockMgr::SPMARK_END};
    local.FactoryBad(2, 11);
    std::vector<uint8_t> firstSpareByteOnly(2112, 0xFF);
    // Block 12 of DUT3 has a zero in byte 2048, which the program skips, so the block must count
    // as good and have no entry in the table.
    firstSpareByteOnly[2048] = 0x00;
    local.programmer.Part(3).PageLoad(12, 0, firstSpareByteOnly.data());
    local.Create();
    ASSERT_FALSE(local.Initialize().error);
    ASSERT_FALSE(local.PowerUp().error);
    std::vector<uint8_t> expected(64, 0);
    expected[11] = 0x02;
    EXPECT_EQ(local.PrimaryTable(), expected);
}

// With "Bad Block Flag Type" a DUT is bad where its mark equals the value of
// "Special BB flag" (here 0x00) and good where it is erased.
TEST_F(PowerUpTest, InvertedMarksNeedTheirFlagValue)
{
    for (const bool flagGiven : {false, true}) {
        SCOPED_TRACE(flagGiven ? "flag given" : "flag missing");
        // A single OR word over the first spare byte; the factory mark there is the value that the
        // flag feature names.
        ScanScheme::Setup().markProgram = {BadBlockMgr::SPMARK_OR_LOW, BadBlockMgr::SPMARK_END};
        StdNandRig local(NandRecords::LargePage8());
        local.host.FeatureSet("Bad block handling type", ScanScheme::kId);
        local.host.FeatureSet("Bad Block Flag Type", 1);
        if (flagGiven)
            local.host.FeatureSet("Special BB flag", 0x00);
        local.FactoryBad(4, 13);
        local.Create();
        ASSERT_FALSE(local.Initialize().error);
        const sim::OperationOutcome up = local.PowerUp();
        // The flag is looked for during the power-up and not by Initialize, which succeeds in both
        // runs. This error has code 552, unlike the 553 of the other failures in these tests.
        if (!flagGiven) {
            ASSERT_TRUE(up.error);
            EXPECT_EQ(up.error->code, 552u);
            EXPECT_EQ(up.error->text, "Cannot find Special BB mark");
            continue;
        }
        ASSERT_FALSE(up.error);
        std::vector<uint8_t> expected(64, 0);
        expected[13] = 0x08;
        EXPECT_EQ(local.PrimaryTable(), expected);
    }
}

TEST_F(PowerUpTest, PageChecksOfTheSchemeGiveTheTable)
{
    // The style alone changes nothing; the detection feature on the next line makes the algorithm
    // ask the scheme for it.
    ScanScheme::Setup().style = BadBlockMgr::BBMARK_PAGECHECK;
    rig.host.FeatureSet("bad block detection", 1);
    rig.FactoryBad(1, 3);
    rig.FactoryBad(2, 3);
    rig.FactoryBad(4, 40);
    PowerUpCleanly();
    std::vector<uint8_t> expected(64, 0);
    // DUT1 and DUT2 share block 3, so 0x01 + 0x02 = 0x03, and the scheme gets one report for both.
    expected[3] = 0x03;
    expected[40] = 0x08;
    EXPECT_EQ(rig.PrimaryTable(), expected);
    EXPECT_TRUE(InOrder(rig.host.EventLog(),
                        {"WARNNING! Use BBM specified BB mark style, this should normally only be for "
                         "RE-PROGRAMMING!\n",
                         "Please NOT put on programmed chips and blank chips together!\n",
                         "BBM Use BBMARK_PAGECHECK BB mark style\n"}));
    // The page questions start at block 0 and reach block 63, the last one; just then is the
    // scheme asked for its finished table.
    EXPECT_TRUE(InOrder(SchemeCallsWithoutCounts(),
                        {"BB_QueryStyle()", "BB_InitialHandleBBMark()", "BB_MarkGetNumPages(0)",
                         "BB_MarkQueryPage(0, 0)", "BB_MarkAnalyzePageResult(0, 0)", "BB_MarkGetNumPages(63)",
                         "BB_GetBadBlockInfo()", "GetBlocksToMarkBad()", "ReportBadBlock(0x3, 3)",
                         "ReportBadBlock(0x8, 40)"}));
    EXPECT_TRUE(InOrder(DebugLines(), {"m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n"}));
}

TEST_F(PowerUpTest, OnFlashTableOfTheSchemeGivesTheTable)
{
    ScanScheme::Setup().style = BadBlockMgr::BBMARK_TABLE;
    // The scheme names block 62, page 1 as the place of the table, so the pages loaded below have
    // to go exactly there.
    ScanScheme::Setup().tableBlock = 62;
    ScanScheme::Setup().tablePage = 1;
    rig.host.FeatureSet("bad block detection", 2);
    // Byte k of the table page is 0x00 when block k is bad on that part.
    for (unsigned dut = 1; dut <= 4; dut++) {
        std::vector<uint8_t> table(2112, 0xFF);
        // No factory marks are set on these parts, so entries in the result can come only from the
        // table pages. Block 17 is listed on DUT3 and DUT4: 0x04 + 0x08 = 0x0C.
        table[5] = dut == 2 ? 0x00 : 0xFF;
        table[17] = dut >= 3 ? 0x00 : 0xFF;
        rig.programmer.Part(dut).PageLoad(62, 1, table.data());
    }
    PowerUpCleanly();
    std::vector<uint8_t> expected(64, 0);
    expected[5] = 0x02;
    expected[17] = 0x0C;
    EXPECT_EQ(rig.PrimaryTable(), expected);
    EXPECT_TRUE(InOrder(rig.host.EventLog(), {"BBM Use BBMARK_TABLE BB mark style\n"}));
    EXPECT_TRUE(InOrder(SchemeCallsWithoutCounts(),
                        {"BB_TableGetNumPages()", "BB_TableQueryPage(0)", "BB_TableAnalyzeResult(0)",
                         "BB_GetBadBlockInfo()", "ReportBadBlock(0x2, 5)", "ReportBadBlock(0xC, 17)"}));
}

// A table page on a 16-bit part lists blocks by the page's bytes, the high
// byte of each bus word first; none of the listed blocks carries a mark.
TEST(TablePage16Bit, OnFlashTableOfA16BitPartGivesTheTable)
{
    // There is no fixture here, so the scheme has to be reset before its set-up is filled in
    // further down.
    ScanScheme::Prepare();
    StdNandRig rig(NandRecords::LargePage16());
    rig.host.FeatureSet("Bad block handling type", ScanScheme::kId);
    rig.host.FeatureSet("bad block detection", 2);
    ScanScheme::Setup().style = BadBlockMgr::BBMARK_TABLE;
    ScanScheme::Setup().tableBlock = 30;
    ScanScheme::Setup().tablePage = 1;
    for (unsigned dut = 1; dut <= 4; dut++) {
        std::vector<uint8_t> table(2112, 0xFF);
        // Bytes 4 and 7 are one high and one low half: 2 x 2 = 4 and 2 x 3 + 1 = 7. With the
        // halves exchanged, blocks 5 and 6 would turn up instead.
        table[4] = dut == 1 ? 0x00 : 0xFF;  // high byte of bus word 2
        table[7] = dut >= 3 ? 0x00 : 0xFF;  // low byte of bus word 3
        rig.programmer.Part(dut).PageLoad(30, 1, table.data());
    }
    rig.Create();
    ASSERT_FALSE(rig.Initialize().error);
    const sim::OperationOutcome up = rig.PowerUp();
    ASSERT_FALSE(up.error) << up.error->text;
    // This 16-bit part has 32 blocks, so its table is half as long as in the tests above.
    std::vector<uint8_t> expected(32, 0);
    expected[4] = 0x01;
    expected[7] = 0x0C;
    EXPECT_EQ(rig.PrimaryTable(), expected);
    EXPECT_TRUE(InOrder(rig.host.EventLog(), {"Skt4 bad blocks= < 1> 4,", "Skt2 bad blocks= < 1> 7,"}));
}

// A scheme style that yields no table: detection 1 fails every active
// socket, detection 2 falls back to the manufacturer's marks.
TEST_F(PowerUpTest, StyleWithoutTableFailsOrFallsBack)
{
    for (const uint32_t detection : {1u, 2u}) {
        SCOPED_TRACE(detection);
        // The set-up is shared by both rounds, so it goes back to its defaults before the style is
        // chosen.
        ScanScheme::Setup() = ScanSchemeSetup{};
        ScanScheme::Setup().style = BadBlockMgr::BBMARK_PAGECHECK;
        ScanScheme::Setup().giveTable = false;
        StdNandRig local(NandRecords::LargePage8());
        local.host.FeatureSet("Bad block handling type", ScanScheme::kId);
        local.host.FeatureSet("bad block detection", detection);
        // The fallback needs a manufacturer's mark to find; with detection 2 this block is
        // expected in the table as 0x02.
        local.FactoryBad(2, 9);
        local.Create();
        ASSERT_FALSE(local.Initialize().error);
        const sim::OperationOutcome up = local.PowerUp();
        if (detection == 1) {
            ASSERT_TRUE(up.error);
            EXPECT_EQ(up.error->code, 553u);
            EXPECT_EQ(up.error->text, "Unknown error calling BadBlockMemUpdate");
            EXPECT_EQ(local.EventLogWith("As error met"), std::vector<std::string>{"BB mark style As error met\n"});
            ASSERT_FALSE(local.host.Miscompares().empty());
            EXPECT_EQ(local.host.Miscompares()[0].op, AlgorithmTypes::BB_MARK);
            // The failure belongs to the style and not to a single part, so the mask names all
            // four DUTs although just DUT2 has a bad block.
            EXPECT_EQ(local.host.Miscompares()[0].dutMask, 0xF);
        } else {
            ASSERT_FALSE(up.error) << up.error->text;
            EXPECT_EQ(local.EventLogWith("As error met"),
                      std::vector<std::string>{"Use BBMARK_DEFAULT BB mark style As error met\n"});
            // Here the power-up succeeds, and the entry for block 9 shows that the marks on the
            // parts were really read after the scheme gave no table.
            EXPECT_EQ(local.PrimaryTable()[9], 0x02);
        }
    }
}

TEST_F(PowerUpTest, IdCheckFailuresFailOnlyTheirSocket)
{
    rig.programmer.Part(1).Faults().id = std::vector<uint8_t>{0x2C, 0xDA};  // wrong maker
    rig.programmer.Part(2).Faults().id = std::vector<uint8_t>{0x20, 0xF1};  // wrong device
    // The 3 counts as the parts do: this is DUT3, which the host knows as socket 2.
    rig.programmer.SocketPresentSet(3, false);                             // empty socket
    rig.FactoryBad(4, 21);
    PowerUpCleanly();

    EXPECT_TRUE(rig.host.SocketFailed(4));
    EXPECT_TRUE(rig.host.SocketFailed(3));
    EXPECT_TRUE(rig.host.SocketFailed(2));
    EXPECT_FALSE(rig.host.SocketFailed(1));
    // One report for each ID byte. The maker byte fails on DUT1 and DUT3, mask 0x01 + 0x04 = 0x05.
    // The device byte adds DUT2 alone, since DUT3 has already failed and is not named again.
    ASSERT_EQ(rig.host.Miscompares().size(), 2u);
    EXPECT_EQ(rig.host.Miscompares()[0].op, AlgorithmTypes::ID_CHECK);
    EXPECT_EQ(rig.host.Miscompares()[0].dutMask, 0x5);
    EXPECT_EQ(rig.host.Miscompares()[0].value, 0x20);
    EXPECT_EQ(rig.host.Miscompares()[1].dutMask, 0x2);
    // The value reported is the one expected from the record, 0xDA, and not the 0xF1 that the part
    // answered.
    EXPECT_EQ(rig.host.Miscompares()[1].value, 0xDA);
    EXPECT_EQ(rig.EventLogWith("IDCheckLoop():"),
              (std::vector<std::string>{"StdNand::IDCheckLoop(): failed on socket(s): 2, 4, ",
                                        "StdNand::IDCheckLoop(): failed on socket(s): 3, "}));
    std::vector<uint8_t> expected(64, 0);
    // DUT4 passed the check, and its scan goes on although the other three sockets have failed.
    expected[21] = 0x08;
    EXPECT_EQ(rig.PrimaryTable(), expected);
}

// A host that runs an action when the scan begins (bad-block memory mode 0).
class HostWithScanHook : public sim::Host {
public:
    HostWithScanHook(sim::HostHardware& hardware, std::function<void()> onScan)
        : sim::Host(hardware), m_onScan(std::move(onScan))
    {
    }
    void BBMemModeSet(uint32_t mode) override
    {
        // The base class goes first, so the call is recorded before the action runs. The action is
        // tied to mode 0, as mode 1 comes when the scan is over.
        sim::Host::BBMemModeSet(mode);
        if (mode == 0 && m_onScan)
            m_onScan();
    }

private:
    std::function<void()> m_onScan;
};

// A part that stops answering its ID during the scan is caught by the
// per-block ID check; when the host says stop, the scan ends at once and
// gives the host its bad-block memory mode back.
TEST_F(PowerUpTest, PartLostDuringTheScanIsCaughtBeforeItsBlockIsRead)
{
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "host stops" : "host goes on");
        // The host is made while the rig is being built, before the rig's programmer can be named.
        // The action therefore goes through this pointer, which is set right after the rig exists
        // and used no earlier than the power-up.
        sim::Programmer* programmer = nullptr;
        StdNandRig local(NandRecords::LargePage8(), StdNandRig::StandardFpga(), [&](sim::HostHardware& hw) {
            return std::make_shared<HostWithScanHook>(
                hw, [&] { programmer->Part(2).Faults().id = std::vector<uint8_t>{0x20, 0x00}; });
        });
        programmer = &local.programmer;
        local.host.FeatureSet("Bad block handling type", ScanScheme::kId);
        if (stop)
            local.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
        local.Create();
        ASSERT_FALSE(local.Initialize().error);
        const sim::OperationOutcome up = local.PowerUp();
        EXPECT_EQ(local.EventLogWith("ID read failed"),
                  std::vector<std::string>{"StdNand::BadBlockMemUpdate(): ID read failed at blk=0 on socket(s): 3, "});
        ASSERT_EQ(local.host.Miscompares().size(), 1u);
        EXPECT_EQ(local.host.Miscompares()[0].op, AlgorithmTypes::ID_CHECK);
        EXPECT_EQ(local.host.Miscompares()[0].dutMask, 0x2);
        EXPECT_EQ(local.host.Miscompares()[0].value, 0xDA);
        // Mode 1 has to be the last call in both rounds, so the early end after a stop must pass
        // through the same clean-up as a full scan.
        EXPECT_EQ(local.host.Calls().back(), (sim::HostCall{"BBMemModeSet", {1}}));
        if (stop) {
            ASSERT_TRUE(up.error);
            EXPECT_EQ(up.error->text, "Unknown error calling BadBlockMemUpdate");
        } else {
            EXPECT_FALSE(up.error);
        }
    }
}

TEST_F(PowerUpTest, HostIdCheckReportsTheFailingByte)
{
    rig.programmer.Part(3).Faults().id = std::vector<uint8_t>{0x20, 0xD3};
    // With this feature the power-up leaves out its own ID check, so the wrong device byte of DUT3
    // is still unreported when the host asks for the check itself.
    rig.host.FeatureSet("forcely close safety ID check", 1);
    PowerUpCleanly();
    EXPECT_TRUE(rig.host.Miscompares().empty()) << "safety ID check switched off";
    const sim::OperationOutcome check = rig.IDCheck();
    ASSERT_FALSE(check.error);
    // A wrong ID is an answer of 1 and a miscompare, not an error that ends the operation.
    EXPECT_EQ(check.result, 1);
    ASSERT_EQ(rig.host.Miscompares().size(), 1u);
    EXPECT_EQ(rig.host.Miscompares()[0].dutMask, 0x4);
    EXPECT_EQ(rig.host.Miscompares()[0].value, 0xDA);
    EXPECT_TRUE(InOrder(DebugLines(), {"StdNand::IDCheck()\n"}));
}

// Blocks to mark bad on DUT2, and the event log line expected for them; DUT2 sits in socket 3,
// which is why the messages name Skt3.
struct SocketCheckCase {
    const char* name;
    std::vector<uint32_t> badOnDut2;
    const char* message;
};

// The scheme's checks after the scan fail one socket; when the host says
// stop, the power-up ends with error 553.
TEST_F(PowerUpTest, SchemeChecksFailTheSocketOrEndThePowerUp)
{
    const SocketCheckCase cases[] = {
        {"too many", {3, 4, 5, 6, 7, 8}, "To many bad blocks on Skt3, need:6 blocks"},
        {"block 0", {0}, "Block 0 is bad on Skt3"},
    };
    for (const SocketCheckCase& c : cases) {
        for (const bool stop : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (stop ? ", host stops" : ", host goes on"));
            StdNandRig local(NandRecords::LargePage8());
            local.host.FeatureSet("Bad block handling type", ScanScheme::kId);
            // The policy decides how the host answers the miscompare. The socket counts as failed
            // either way; just the stop turns it into an error of the whole power-up.
            if (stop)
                local.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
            for (uint32_t block : c.badOnDut2)
                local.FactoryBad(2, block);
            local.Create();
            ASSERT_FALSE(local.Initialize().error);
            const sim::OperationOutcome up = local.PowerUp();
            EXPECT_EQ(local.EventLogWith(c.message).size(), 1u);
            EXPECT_TRUE(local.host.SocketFailed(3));
            EXPECT_FALSE(local.host.SocketFailed(1));
            if (stop) {
                ASSERT_TRUE(up.error);
                EXPECT_EQ(up.error->code, 553u);
                EXPECT_EQ(up.error->text, "unexpected number or position of bad blocks see eventlog");
            } else {
                EXPECT_FALSE(up.error);
            }
        }
    }
}

TEST_F(PowerUpTest, BlocksTheSchemeMarksBadJoinTheTableOnActiveSockets)
{
    ScanSchemeSetup& setup = ScanScheme::Setup();
    setup.markBadAnswer = 0;
    setup.markPages = 1;
    // Entry 0 of the set-up is for DUT1 and entry 2 for DUT3. 64 is the first number behind the
    // last block, 63, and 0xFFFFFFFF the largest a block number can take.
    setup.markBad[0] = {30, 64, 0xFFFFFFFF};  // blocks past the device end are left out
    setup.markBad[2] = {31};
    // DUT3 is out of the job, so block 31, which the scheme names for it, must not reach the
    // table; block 30 on DUT1 is the one entry left.
    rig.host.SocketsPopulatedSet({1, 3, 4});   // socket 2, DUT3, not active
    PowerUpCleanly();
    std::vector<uint8_t> expected(64, 0);
    expected[30] = 0x01;
    EXPECT_EQ(rig.PrimaryTable(), expected);
    // A block that the scheme itself asked to mark is reported back to it like one found by the
    // scan.
    EXPECT_TRUE(InOrder(SchemeCallsWithoutCounts(), {"GetBlocksToMarkBad()", "ReportBadBlock(0x1, 30)"}));

    // A second power-up without power-down would lose the copy of the table.
    const sim::OperationOutcome again = rig.PowerUp();
    ASSERT_TRUE(again.error);
    EXPECT_EQ(again.error->text, "Memory Leak Detected");
}

} // namespace
