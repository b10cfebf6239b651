// Initialisation before every job: the scheme built once, the settings read
// from the job's special features, and the settings refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/ose/DebugOutput.h"
#include "tests/support/ScanScheme.h"
#include "tests/support/StdNandRig.h"

namespace {

// Checks what Initialize leaves behind in the algorithm object, the host's event log, the debug
// output and the recorded scheme calls. InitTest builds a rig with the scan scheme selected and
// stops short of Initialize, so a test can still change features before the run that reads them.
// The scheme set-up and the debug text are reached through static calls and not through the rig,
// which is why the fixture resets them before it creates the object. Later tests expect error 553
// for refused settings and then check that a failed Initialize blocks the other operations until a
// good one follows.
size_t Count(const std::string& text, const std::string& piece)
{
    size_t n = 0;
    // The search goes on one character after the last hit, not behind it, so overlapping hits
    // count too: "aa" is found twice in "aaa".
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        n++;
    return n;
}

class InitTest : public ::testing::Test {
protected:
    // The records are a parameter so that a derived fixture can pass a changed device record, as
    // TimingInitTest does; they move into the rig before the body runs.
    explicit InitTest(NandRecords records = NandRecords::LargePage8()) : rig(std::move(records))
    {
        ScanScheme::Prepare();
        sim::DebugOutput::Clear();
        // Initialize looks the scheme up by this ID. Tests below overwrite the feature after
        // Create and still see the new value take effect, so setting it here fixes nothing for
        // them.
        rig.host.FeatureSet("Bad block handling type", ScanScheme::kId);
        rig.Create();
    }

    StdNandRig rig;
};

TEST_F(InitTest, SecondInitializeKeepsTheSchemeAndTheTables)
{
    ASSERT_FALSE(rig.Initialize().error);
    // The addresses are kept from the first run; finding the same ones after the second shows that
    // neither the table nor the scheme was replaced.
    uint8_t* const primary = rig.nand->m_PrimaryBadBlockInfo_p;
    BadBlockMgr* const scheme = rig.nand->m_bb_mgr_p;
    ASSERT_FALSE(rig.Initialize().error);
    EXPECT_EQ(rig.nand->m_PrimaryBadBlockInfo_p, primary);
    EXPECT_EQ(rig.nand->m_bb_mgr_p, scheme);
    const std::vector<std::string>& calls = RecordingScheme::Calls();
    // Over two runs the calls that belong to building the scheme appear once, while the question
    // for the blocks before programming is put again on each run and so counts 2.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Initialize()"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "NewImageDataNotify()"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetNumBlocksPreProg()"), 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "BB_QueryStyle()"), 0) << "no \"bad block detection\"";
    const std::string debug = sim::DebugOutput::Text();
    // The list of schemes and the error report line come out on both runs, the name of the chosen
    // scheme just on the run that builds it.
    EXPECT_EQ(Count(debug, "Registered Bad Blocking schemes are:\n"), 2u);
    EXPECT_EQ(rig.EventLogWith("Bad blocking scheme = ").size(), 1u);
    EXPECT_EQ(rig.EventLogWith("While an addressed error report").size(), 2u);
}

TEST_F(InitTest, FeaturesSetTheJobsSettings)
{
    sim::Host& host = rig.host;
    host.FeatureSet("BB: max allowed", 10);
    host.FeatureSet("BB: mark position", 5);
    host.FeatureSet("Error bits allowed in one page", 16);
    host.FeatureSet("Verify After Programming", 1);
    host.FeatureSet("Verify Level", 25);
    host.FeatureSet("Check BB Marker In DataFile", 0);
    host.FeatureSet("Force OTP Blank Check", 1);
    host.FeatureSet("Skip Free Pages", 1);
    host.FeatureSet("forcely close safety ID check", 1);
    ASSERT_FALSE(rig.Initialize().error);
    // A reference to the one algorithm object, so the expectations after the second Initialize
    // further down look at the same fields and show which of them were read again.
    const StdNand& nand = *rig.nand;
    EXPECT_EQ(nand.m_BlkBadMax, 10u);
    EXPECT_EQ(nand.m_BadBlkmarkOffset, 5);
    EXPECT_EQ(nand.m_ErrBitsAllowed, 16u);
    EXPECT_TRUE(nand.m_bVerifyAfterProg);
    // The stride is 100 divided by the level: 25 gives 4, and the level of 100 set below gives 1.
    EXPECT_EQ(nand.m_VerifyStride, 4);
    EXPECT_FALSE(nand.m_bCheckBBMarkInImage);
    EXPECT_TRUE(nand.m_bForceOtpBlankCheck);
    EXPECT_TRUE(nand.m_bSkipFreePages);
    EXPECT_NE(nand.m_pPageFreeStatus, nullptr);
    // Index 63 is the last of the 64 blocks, so this also shows that the array was filled up to
    // its end.
    EXPECT_EQ(nand.m_pBlockLastFreeSpaceBgnPage[63], 0xFFFF);
    EXPECT_TRUE(nand.m_bSafetyIdCheckOff);
    EXPECT_NE(sim::DebugOutput::Text().find("m_BlkBadMax = #10, m_BadBlkmarkOffset = #5, m_BBMarkCompMask = 0xFF00\n"),
              std::string::npos);
    for (const char* line : {"Error bits allowed in one page=16", "Verify After Programming=1", "Verify Level=25"})
        EXPECT_EQ(rig.EventLogWith(line).size(), 1u) << line;

    // Limits at the device's and the spare area's size are ignored.
    host.FeatureSet("BB: max allowed", 64);
    // The device has 64 blocks and the page 2112 - 2048 = 64 spare bytes, so 64 lies just outside
    // both ranges. Ignored means that the 10 and 5 of the first run stay in place, without an
    // error.
    host.FeatureSet("BB: mark position", 64);
    host.FeatureSet("Verify Level", 100);
    for (const char* name : {"Error bits allowed in one page", "Check BB Marker In DataFile", "Force OTP Blank Check",
                             "forcely close safety ID check"})
        host.FeatureSet(name, 0);
    ASSERT_FALSE(rig.Initialize().error);
    EXPECT_EQ(nand.m_BlkBadMax, 10u);
    EXPECT_EQ(nand.m_BadBlkmarkOffset, 5);
    EXPECT_EQ(nand.m_ErrBitsAllowed, 0u);
    EXPECT_EQ(nand.m_VerifyStride, 1);
    EXPECT_FALSE(nand.m_bCheckBBMarkInImage);
    EXPECT_FALSE(nand.m_bForceOtpBlankCheck);
    EXPECT_FALSE(nand.m_bSafetyIdCheckOff);
}

// One setting that Initialize must turn down. The text is compared in full, so a reworded message
// has to be changed here as well.
struct Refused {
    const char* feature;
    uint32_t value;
    const char* text;
};

TEST_F(InitTest, SettingsOutOfRangeAreRefused)
{
    // The 17 is one above the 16 that FeaturesSetTheJobsSettings sees accepted, which pins the
    // limit from both sides.
    const Refused cases[] = {
        {"Verify Level", 75, "Unexpected setting for Verify Level"},
        {"Verify After Programming", 2, "Unexpected setting for Verify After Programming"},
        {"Error bits allowed in one page", 17, "Error bits allowed in one page exceeds maximum of 16"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.feature);
        // Each case gets its own rig, because a refused value would stay among the host's features
        // and make the next case fail for the wrong reason.
        StdNandRig local(NandRecords::LargePage8());
        local.host.FeatureSet("Bad block handling type", ScanScheme::kId);
        local.host.FeatureSet(c.feature, c.value);
        local.Create();
        const sim::OperationOutcome init = local.Initialize();
        ASSERT_TRUE(init.error);
        EXPECT_EQ(init.error->code, 553u);
        EXPECT_EQ(init.error->text, c.text);
        // The error carries the source file that raised it, so moving these checks to another file
        // changes this expectation.
        EXPECT_EQ(init.error->file, "nand/StdNandInit.cpp");
    }
}

TEST_F(InitTest, UnknownMarkStyleIsRefused)
{
    // The cast makes a style that initialisation does not know. The detection feature on the next
    // line is needed too: without it BB_QueryStyle is not called, as the first test counts, and
    // the style would go unnoticed.
    ScanScheme::Setup().style = static_cast<BadBlockMgr::BB_MARK_STYLE_E>(3);
    rig.host.FeatureSet("bad block detection", 1);
    const sim::OperationOutcome init = rig.Initialize();
    ASSERT_TRUE(init.error);
    EXPECT_EQ(init.error->text, "Error: Unknown BB MARK STYLE");
}

TEST_F(InitTest, NoSchemeNoInitialisation)
{
    rig.host.FeatureSet("Bad block handling type", 2);
    const sim::OperationOutcome init = rig.Initialize();
    ASSERT_TRUE(init.error);
    EXPECT_EQ(init.error->code, 553u);
    // The ID is printed with a blank in front of its single digit, hence "0x 2".
    EXPECT_EQ(init.error->text, "Unsupported Bad block handling type ID=0x 2");
    EXPECT_EQ(rig.nand->m_bb_mgr_p, nullptr);
}

TEST_F(InitTest, IdentitySchemeAllowsErasingBadBlocks)
{
    rig.host.FeatureSet("Bad block handling type", 0);
    ASSERT_FALSE(rig.Initialize().error);
    EXPECT_EQ(rig.nand->m_BBHandlingType, 0u);
    EXPECT_NE(sim::DebugOutput::Text().find(
                  "Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n"),
              std::string::npos);
    EXPECT_EQ(rig.EventLogWith("Bad blocking scheme = None").size(), 1u);
}

// After an Initialize that failed, or none at all, every operation reports
// error 553 and touches neither the programmer nor the host; a good
// Initialize brings the algorithm back unless a scheme was built and failed
// its own initialisation (the scheme is built once).
TEST(NotInitialized, EveryOperationIsRefusedAndTouchesNothing)
{
    ScanScheme::Prepare();
    struct Case {
        const char* name;
        std::map<std::string, uint32_t> features;
        // Whether Initialize runs with the features of the row; where it does, it has to fail.
        bool initialize;
        // Runs a good Initialize and PowerUp before the features of the row are set, so the later
        // failure has to withdraw a state that already worked.
        bool goodFirst;
        bool recovers = true;
    };
    const Case cases[] = {
        {"no Initialize", {{"Bad block handling type", ScanScheme::kId}}, false, false},
        {"no scheme feature", {}, true, false},
        {"unregistered scheme", {{"Bad block handling type", 2}}, true, false},
        {"error bits 17", {{"Bad block handling type", ScanScheme::kId}, {"Error bits allowed in one page", 17}},
         true, false},
        {"verify level 75", {{"Bad block handling type", ScanScheme::kId}, {"Verify Level", 75}}, true, false},
        {"a later Initialize fails", {{"Bad block handling type", ScanScheme::kId}, {"Verify Level", 75}}, true,
         true},
        {"a scheme's mandatory feature missing", {{"Bad block handling type", 0x3C}}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StdNandRig rig(NandRecords::LargePage8());
        rig.Create();
        if (c.goodFirst) {
            rig.host.FeatureSet("Bad block handling type", ScanScheme::kId);
            ASSERT_FALSE(rig.Initialize().error);
            ASSERT_FALSE(rig.PowerUp().error);
        }
        for (const auto& [name, value] : c.features)
            rig.host.FeatureSet(name, value);
        if (c.initialize) {
            ASSERT_TRUE(rig.Initialize().error);
        }
        StdNand& nand = *rig.nand;
        // A fill of 0x5A makes a stray write by Read visible. The second pointer of the page info
        // is the last byte of the buffer, not one past it.
        std::vector<uint8_t> buffer(64, 0x5A);
        ImagePageInfo info{buffer.data(), buffer.data() + buffer.size() - 1, 0, 0, 1, {}};
        // The map runs the operations sorted by name, so PowerDown comes before PowerUp; as each
        // of them must be refused, the order has no effect. The void calls return 0 to fit the
        // common signature.
        const std::map<std::string, std::function<int()>> operations = {
            {"PowerUp", [&] { nand.PowerUp(); return 0; }},
            {"IDCheck", [&] { return static_cast<int>(nand.IDCheck()); }},
            {"BlankCheck", [&] { return static_cast<int>(nand.BlankCheck()); }},
            {"Erase", [&] { return static_cast<int>(nand.Erase()); }},
            {"Protect", [&] { return static_cast<int>(nand.Protect()); }},
            {"Program", [&] { return static_cast<int>(nand.Program(info)); }},
            {"Verify", [&] { return static_cast<int>(nand.Verify(info)); }},
            {"Read", [&] { return static_cast<int>(nand.Read(info)); }},
            {"VerifySecProt", [&] { return static_cast<int>(nand.VerifySecProt()); }},
            {"ReadSecProt", [&] { return static_cast<int>(nand.ReadSecProt()); }},
            {"PowerDown", [&] { nand.PowerDown(); return 0; }},
        };
        // The counters are taken after Initialize, whose own log lines and calls must not count
        // against the operations.
        const uint64_t accesses = rig.programmer.BusAccesses();
        const size_t calls = rig.host.Calls().size();
        const size_t events = rig.host.EventLog().size();
        for (const auto& [name, operation] : operations) {
            const sim::OperationOutcome outcome = rig.host.RunOperation(name, operation);
            ASSERT_TRUE(outcome.error) << name;
            EXPECT_EQ(outcome.error->code, 553u) << name;
            EXPECT_EQ(outcome.error->text, "Algorithm not initialized") << name;
        }
        EXPECT_EQ(rig.programmer.BusAccesses(), accesses);
        EXPECT_EQ(rig.host.Calls().size(), calls);
        EXPECT_EQ(rig.host.EventLog().size(), events);
        EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0x5A; }));

        if (!c.recovers)
            continue;
        // These three values replace whatever refused setting the row left with the host, so one
        // recovery serves each row that can recover.
        rig.host.FeatureSet("Bad block handling type", ScanScheme::kId);
        rig.host.FeatureSet("Error bits allowed in one page", 0);
        rig.host.FeatureSet("Verify Level", 100);
        ASSERT_FALSE(rig.Initialize().error);
        // In the goodFirst row the parts were powered up before and PowerDown was refused, so this
        // also expects a repeated PowerUp to succeed once Initialize has run again.
        EXPECT_FALSE(rig.PowerUp().error);
    }
}

class TimingInitTest : public InitTest {
protected:
    // Static, because it is called for the base class's argument, before the fixture object
    // exists.
    static NandRecords Timing()
    {
        DevParmsFields f = NandRecords::Base8();
        // Bit number 5 has to come out as the mask 1 << 5 = 0x20.
        f.nandFlagsA |= NandFlagsA::NAND_READY_BIT_GIVEN | (5u << NandFlagsA::NAND_READY_BIT_SHIFT);
        // The field holds a code and not a time: 3 is expected to turn into 350 microseconds.
        f.nandFlagsB |= 3u << NandFlagsB::NAND_BUSY_POLL_DELAY_SHIFT;
        return NandRecords::LargePage8(f);
    }
    TimingInitTest() : InitTest(Timing()) {}
};

TEST_F(TimingInitTest, ReadyBitAndBusyPollDelayComeFromTheRecord)
{
    ASSERT_FALSE(rig.Initialize().error);
    EXPECT_EQ(rig.nand->m_ReadyBitMask, 0x20);
    EXPECT_EQ(rig.nand->m_uSdelayBusyPoll, 350u);
    const std::string debug = sim::DebugOutput::Text();
    EXPECT_NE(debug.find("Ready Bit status is 0x20\n"), std::string::npos);
    EXPECT_NE(debug.find("m_uSdelayBusyPoll = #350(uS)\n"), std::string::npos);
    NAND_API_PARMS parms;
    rig.nand->InitAPIParams(&parms);
    // The page size handed on includes the spare area: 2048 + 64 = 2112.
    EXPECT_EQ(parms.PageSize, 2112u);
    EXPECT_EQ(parms.NumAddrBytes, 5u);
    EXPECT_EQ(parms.DataWidth, 8u);
    EXPECT_EQ(parms.TwoByteReadCmd, 1);
    EXPECT_EQ(parms.uSdelayBusyPoll, 350u);
}

} // namespace
