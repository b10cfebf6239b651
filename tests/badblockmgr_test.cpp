// The scheme base class through a recording test scheme: defaults, the
// per-socket lists and their limits, socket failures, event-log lines, the
// skip translation, the page supply and the byte-order services.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "platform/LM_Phapi.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/RecordingScheme.h"
#include "tests/support/SchemeTestHost.h"

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// The fixture owns at most one scheme, built inside a simulated host from params. A test edits
// params or host.features first, builds through Make() or MakeInitialized(), then compares lists,
// event log and miscompares exactly. The destructor deletes whatever scheme still points to, so a
// test that calls DeleteObj() itself must set the pointer to null or build another object straight
// away.
class SchemeBase : public testing::Test {
protected:
    ~SchemeBase() override
    {
        if (scheme != nullptr)
            scheme->DeleteObj();
    }

    RecordingScheme& Make()
    {
        scheme = static_cast<RecordingScheme*>(RecordingScheme::Construct(&params));
        // The record of calls is static and outlives each object, so it is emptied here. Otherwise
        // calls left by an earlier scheme or by construction would break the exact ElementsAre
        // checks.
        RecordingScheme::Calls().clear();
        return *scheme;
    }

    RecordingScheme& MakeInitialized()
    {
        Make().Initialize();
        // Initialize can post to the event log and calls recorded hooks. Both records are emptied
        // so that a test sees only what its own steps cause.
        host.event_log.clear();
        RecordingScheme::Calls().clear();
        return *scheme;
    }

    // Reports bad blocks as the power-up does: ascending, with DUT masks.
    void Report(std::initializer_list<std::pair<uint16_t, uint32_t>> blocks)
    {
        // Emptying the lists first makes each Report replace the previous one, and Report({})
        // leaves all four DUTs without bad blocks.
        scheme->NewDevicesNotify();
        for (auto [mask, block] : blocks)
            scheme->ReportBadBlock(mask, block);
    }

    // Takes a DUT index from 0 and reads only the stored entries. m_bad_blk_found can be larger
    // than m_bad_blk_listed, so looping up to it would read past the list.
    std::vector<uint32_t> Listed(uint32_t dut) const
    {
        std::vector<uint32_t> blocks;
        for (uint32_t i = 0; i < scheme->m_bad_blk_listed[dut]; ++i)
            blocks.push_back(scheme->m_bad_blk_list[dut][i].block);
        return blocks;
    }

    SchemeTestHost host;
    // Initialized from host, so it must stay declared after host: members are constructed in the
    // order of their declaration.
    BadBlockMgr::BB_SCHEME_PARAMS params = host.Params();
    RecordingScheme* scheme = nullptr;
};

// ---------------------------------------------------------------------------
// Geometry and defaults

TEST_F(SchemeBase, GeometryInBytesFollowsTheBusWidth)
{
    params.data_width = 16;
    RecordingScheme& s = Make();
    // Sizes without "bytes" in their name stay in bus words. A page is 16 main and 4 spare words,
    // 20 in all; at two bytes a word that gives 32 + 8 = 40 bytes.
    EXPECT_EQ(s.m_page_sz, 20u);
    EXPECT_EQ(s.m_mainarea_sz_bytes, 32u);
    EXPECT_EQ(s.m_spare_sz_bytes, 8u);
    EXPECT_EQ(s.m_page_bytes, 40u);
    EXPECT_EQ(s.m_page_sz_bytes, 40u);
    EXPECT_EQ(s.m_dev_word_size, 2u);
}

TEST_F(SchemeBase, ConstructionAllocatesNothingAndTouchesNoHost)
{
    // The expectations are set before Make() because gmock needs them in place before the calls
    // they judge, and here the constructor itself is under test.
    EXPECT_CALL(host.api, SpecialFeatureGet).Times(0);
    EXPECT_CALL(host.api, EventLogPost).Times(0);
    // A limit above zero gives the constructor a list size it could use, so the null pointers
    // below show that allocation waits for Initialize.
    params.blk_bad_max = 7;
    RecordingScheme& s = Make();
    EXPECT_EQ(s.m_prog_spare_area, 0u);
    EXPECT_EQ(s.m_initialized, 0u);
    for (uint32_t dut = 0; dut < 4; ++dut)
        EXPECT_EQ(s.m_bad_blk_list[dut], nullptr);
}

TEST_F(SchemeBase, HooksAnswerTheDefaults)
{
    RecordingScheme& s = Make();
    // The program count grows from 16 to 20 words across Initialize, the same call that takes
    // m_prog_spare_area from 0 to 1. The block and page arguments differ between the two calls but
    // do not matter to the default.
    EXPECT_EQ(s.NumWordsProgPerPageGet(0, 0), 16u) << "main area only before Initialize";
    s.Initialize();
    EXPECT_EQ(s.NumWordsProgPerPageGet(3, 1), 20u) << "main and spare after Initialize";

    RecordingScheme::Calls().clear();
    EXPECT_EQ(s.NumWordsReadPerPageGet(3, 1), 20u);
    // The outer hook is recorded first and the nested one second. A scheme that overrides only the
    // program count therefore changes its read count as well.
    EXPECT_THAT(RecordingScheme::Calls(),
                ElementsAre("NumWordsReadPerPageGet(3, 1)", "NumWordsProgPerPageGet(3, 1)"))
        << "the read count comes through the object's own program count";

    int counts[4] = {};
    uint32_t* lists[4] = {};
    int pages = 0;
    // The distinct start values here and in pi show that the default hooks leave their output
    // arguments alone; zeros could not be told from a hook that writes zero.
    uint32_t block[4] = {11, 12, 13, 14};
    uint32_t pi = 0x1234;
    EXPECT_EQ(s.GetBlocksToMarkBad(counts, lists, nullptr, &pages), 2);
    EXPECT_EQ(s.ReportBackBadBlock(nullptr), 0);
    EXPECT_EQ(s.FillBadBlocksWithZeros(), 0);
    EXPECT_EQ(s.EraseBadBlockBeforeFillWithZeros(), 0);
    EXPECT_FALSE(s.HasSpecialBBmark());
    EXPECT_EQ(s.GetSpecialBBmark(), nullptr);
    EXPECT_EQ(s.GetNumBlocksPreProg(), 0u);
    EXPECT_EQ(s.GetPreProgBlock(0, block), -1);
    EXPECT_THAT(block, ElementsAre(11u, 12u, 13u, 14u));
    EXPECT_EQ(s.BBMDisturbBlankCheck(), 0);
    EXPECT_EQ(s.BB_QueryStyle(), BadBlockMgr::BBMARK_DEFAULT);
    EXPECT_EQ(s.BB_InitialHandleBBMark(), 1);
    int page = 7;
    EXPECT_EQ(s.BB_MarkQueryPage(0, 0, page, nullptr, nullptr), 0);
    EXPECT_EQ(s.BB_MarkAnalyzePageResult(0, 0, nullptr), 0xFF00);
    EXPECT_EQ(s.BB_MarkGetNumPages(0), 0);
    int table_block = 0;
    EXPECT_EQ(s.BB_TableQueryPage(0, table_block, page), 0);
    EXPECT_EQ(s.BB_TableAnalyzeResult(0, nullptr), 0);
    EXPECT_EQ(s.BB_TableGetNumPages(), 0);
    EXPECT_FALSE(s.BB_GetBadBlockInfo(nullptr));
    EXPECT_EQ(s.GetPIValue(&pi, 0), 0);
    EXPECT_EQ(pi, 0x1234u);
    EXPECT_EQ(s.QueryExpOnChipECCState(5), 0);
    EXPECT_EQ(s.GetBadBlockMarkOffset(), 0u);
    // A value set by hand shows that the getter returns the field and not a constant 0.
    s.m_bbmark_offset = 0x30;
    EXPECT_EQ(s.GetBadBlockMarkOffset(), 0x30u);
}

TEST_F(SchemeBase, DestructionWritesTheDtorLinesAndGivesThePoolPieceBack)
{
    // Only the address is kept, for the comparison at the end; the object behind it is gone after
    // DeleteObj().
    void* first = &Make();
    sim::DebugOutput::Clear();
    scheme->DeleteObj();
    // Without this the fixture's destructor would delete the object a second time if the test
    // stopped before the next Make().
    scheme = nullptr;
    EXPECT_THAT(RecordingScheme::Calls(), ElementsAre("~RecordingScheme()"));
    EXPECT_EQ(sim::DebugOutput::Text(), "BadBlockMgr: dtor\n");
    EXPECT_EQ(&Make(), first) << "the next object takes the same piece of the pool";
}

// ---------------------------------------------------------------------------
// Initialize

TEST_F(SchemeBase, InitializeReadsTheRequiredGoodAreaAndMakesEmptyLists)
{
    // The features must be in place before Initialize, which is where the scheme reads them.
    host.features[BadBlockMgr::m_spec_func_needed_good_blk_start] = 10;
    host.features[BadBlockMgr::m_spec_func_needed_good_blk_size] = 54;
    params.blk_bad_max = 5;
    RecordingScheme& s = Make();
    s.Initialize();
    EXPECT_EQ(s.m_needed_good_blk_start, 10u);
    EXPECT_EQ(s.m_needed_good_blk_size, 54u);
    EXPECT_EQ(s.m_prog_spare_area, 1u);
    EXPECT_EQ(s.m_initialized, 1u);
    EXPECT_EQ(s.m_post_count, 0u);
    for (uint32_t dut = 0; dut < 4; ++dut) {
        ASSERT_NE(s.m_bad_blk_list[dut], nullptr);
        // A limit of 5 gives lists of 6 entries, one more than allowed, and the loop covers that
        // extra one too. ORing both words of an entry checks in one step that each is zero.
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(s.m_bad_blk_list[dut][i].block | s.m_bad_blk_list[dut][i].value, 0u);
        EXPECT_EQ(s.m_bad_blk_listed[dut], 0u);
    }
    EXPECT_THAT(sim::DebugOutput::Text(), HasSubstr("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n"));
    EXPECT_TRUE(host.event_log.empty()) << "no spare area setting, nothing posted";
}

TEST_F(SchemeBase, RequiredGoodAreaMustLieOnTheDevice)
{
    struct Case {
        uint32_t start, size;
        bool refused;
    };
    // The device has 64 blocks, so 63 + 1 = 64 just fits and 60 + 5 = 65 does not. In 32 bits
    // 0xFFFFFFF0 + 0x20 gives 0x10 and 1 + 0xFFFFFFFF gives 0, which a plain comparison of the sum
    // with 64 would accept.
    const Case cases[] = {
        {0, 64, false},
        {63, 1, false},
        {60, 5, true},
        {64, 1, true},
        {0xFFFFFFF0u, 0x20, true}, // start + size wraps past 32 bits
        {1, 0xFFFFFFFFu, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.size);
        host.features[BadBlockMgr::m_spec_func_needed_good_blk_start] = c.start;
        host.features[BadBlockMgr::m_spec_func_needed_good_blk_size] = c.size;
        RecordingScheme& s = Make();
        if (c.refused) {
            const ReportedError error = ErrorFrom([&] { s.Initialize(); });
            EXPECT_EQ(error.code, 553u);
            EXPECT_EQ(error.text, "NeededGoodBlock area exceeds device size.");
            EXPECT_EQ(error.file, "BadBlockMgr.cpp");
        } else {
            EXPECT_NO_THROW(s.Initialize());
        }
        // Each case needs a new object because Initialize reads the features. The refused cases
        // come here too, so a scheme whose Initialize threw must still be deletable.
        scheme->DeleteObj();
        scheme = nullptr;
    }
}

TEST_F(SchemeBase, SpareAreaSettingIsShownByName)
{
    // A setting of 0 is still posted, as "unused"; only a missing feature posts nothing. The last
    // two values, just past the named range and the largest possible, share one fallback text.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "unused"}, {1, "enabled"}, {2, "ecc"}, {3, "ecc linux"},
        {4, "update ecc field"}, {5, "ecc imx31"}, {6, "unkonw option"}, {0xFFFFFFFFu, "unkonw option"},
    };
    for (auto [value, name] : cases) {
        host.features["Spare area"] = value;
        host.event_log.clear();
        sim::DebugOutput::Clear();
        Make().Initialize();
        EXPECT_THAT(host.event_log, ElementsAre(std::string("Spare Area settings = ") + name));
        EXPECT_THAT(sim::DebugOutput::Text(),
                    HasSubstr("Please note spare area will normally programmed even set as DISABLED unless BBM has "
                              "other handling\n"));
        scheme->DeleteObj();
        scheme = nullptr;
    }
}

// ---------------------------------------------------------------------------
// The lists

TEST_F(SchemeBase, ListsRefuseUseBeforeInitialize)
{
    RecordingScheme& s = Make();
    // The unary plus turns each lambda into a plain function pointer. Without it the two lambdas
    // would have different types and the braced list could not be deduced.
    for (auto action : {+[](RecordingScheme& r) { r.ReportBadBlock(1, 5); },
                        +[](RecordingScheme& r) { r.NewDevicesNotify(); }}) {
        const ReportedError error = ErrorFrom([&] { action(s); });
        EXPECT_EQ(error.code, 32u);
        EXPECT_EQ(error.text, "not intialized");
    }
}

TEST_F(SchemeBase, ListsKeepOneBlockMoreThanAllowedAndCountTheRest)
{
    MakeInitialized(); // at most 2
    // Mask 0x3 enters block 7 on DUT1 and DUT2 at once. DUT1 gets four blocks: 3, 7 and 9 fill its
    // three entries, and 12 raises only the found count to 4.
    Report({{0x1, 3}, {0x3, 7}, {0x1, 9}, {0x1, 12}, {0x8, 40}});
    EXPECT_THAT(Listed(0), ElementsAre(3u, 7u, 9u));
    EXPECT_EQ(scheme->m_bad_blk_found[0], 4u);
    EXPECT_THAT(Listed(1), ElementsAre(7u));
    EXPECT_EQ(scheme->m_bad_blk_found[1], 1u);
    EXPECT_THAT(Listed(2), ElementsAre());
    EXPECT_THAT(Listed(3), ElementsAre(40u));
    EXPECT_EQ(scheme->m_bad_blk_list[0][0].value, 0u);
}

TEST_F(SchemeBase, RaisingTheLimitAfterInitializeCannotOverrunTheLists)
{
    MakeInitialized(); // lists of 3
    // The lists were allocated for the old limit of 2, so storing has to stop at three entries
    // whatever the limit says now. All six reports still count as found.
    scheme->m_blk_bad_max = 10;
    Report({{0xF, 1}, {0xF, 2}, {0xF, 3}, {0xF, 4}, {0xF, 5}, {0xF, 6}});
    for (uint32_t dut = 0; dut < 4; ++dut) {
        EXPECT_THAT(Listed(dut), ElementsAre(1u, 2u, 3u));
        EXPECT_EQ(scheme->m_bad_blk_found[dut], 6u);
    }
    // Emptying is repeated under the raised limit, since it too must keep to the allocated
    // entries.
    scheme->NewDevicesNotify();
    EXPECT_THAT(Listed(0), ElementsAre());
}

TEST_F(SchemeBase, NewDevicesEmptyTheListsWithTheirSecondWords)
{
    MakeInitialized();
    Report({{0xF, 5}, {0x2, 6}});
    // Reporting leaves the second word at 0, so a nonzero one is planted in DUT2's second entry;
    // otherwise the check below would pass even if only the block numbers were cleared.
    scheme->m_bad_blk_list[1][1].value = 99;
    scheme->NewDevicesNotify();
    for (uint32_t dut = 0; dut < 4; ++dut) {
        EXPECT_EQ(scheme->m_bad_blk_listed[dut], 0u);
        EXPECT_EQ(scheme->m_bad_blk_found[dut], 0u);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(scheme->m_bad_blk_list[dut][i].block | scheme->m_bad_blk_list[dut][i].value, 0u);
    }
}

// ---------------------------------------------------------------------------
// The socket checks after the scan

TEST_F(SchemeBase, TooManyBadBlocksFailTheSocketAndCutTheList)
{
    MakeInitialized();
    Report({{0x1, 3}, {0x1, 7}, {0x1, 9}, {0x1, 12}});
    EXPECT_FALSE(scheme->BadBlocksReadNotify());
    // The message gives the found count, 4, and not the three blocks that were stored. The list is
    // then cut from three entries to the allowed two, so the extra entry serves only to detect the
    // excess. Mask 0x1 is DUT1, which is socket 4.
    EXPECT_THAT(host.event_log, ElementsAre("To many bad blocks on Skt4, need:4 blocks"));
    EXPECT_THAT(host.miscompares, ElementsAre(Miscompare{AlgorithmTypes::READ, 0x1, 0, 1}));
    EXPECT_THAT(Listed(0), ElementsAre(3u, 7u));
}

TEST_F(SchemeBase, ForbiddenBadBlocksFailTheirSocketOnly)
{
    host.features[BadBlockMgr::m_spec_func_needed_good_blk_start] = 10;
    host.features[BadBlockMgr::m_spec_func_needed_good_blk_size] = 10;
    MakeInitialized();
    host.SetActiveDuts(0x3); // the checks cover inactive DUTs too
    // The required area covers blocks 10 to 19. DUT2's blocks 9 and 20 lie just outside it, and
    // two blocks are still within the limit, so DUT2 passes. DUT4's block 19 is the last one
    // inside. DUT3 fails for block 0, which must be good although it is outside the area.
    Report({{0x4, 0}, {0x2, 9}, {0x2, 20}, {0x8, 19}});
    EXPECT_FALSE(scheme->BadBlocksReadNotify());
    EXPECT_THAT(host.event_log,
                ElementsAre("Block 0 is bad on Skt2", "Bad block in Required good block area on Skt1"));
    EXPECT_THAT(host.miscompares, ElementsAre(Miscompare{AlgorithmTypes::READ, 0x4, 0, 1},
                                              Miscompare{AlgorithmTypes::READ, 0x8, 0, 1}));
}

TEST_F(SchemeBase, OnlyTheFirstFailureOfASocketIsReported)
{
    host.features[BadBlockMgr::m_spec_func_needed_good_blk_start] = 2;
    host.features[BadBlockMgr::m_spec_func_needed_good_blk_size] = 4;
    MakeInitialized();
    // With a required area of blocks 2 to 5, both blocks break a rule. The block 0 check comes
    // first and ends the checks for this socket, so the host gets one message and one miscompare.
    Report({{0x1, 0}, {0x1, 3}});
    scheme->BadBlocksReadNotify();
    EXPECT_THAT(host.event_log, ElementsAre("Block 0 is bad on Skt4"));
    EXPECT_EQ(host.miscompares.size(), 1u);
}

TEST_F(SchemeBase, HostAnswerDecidesWhetherThePowerUpStops)
{
    MakeInitialized();
    // Two sockets fail in each of the two calls below, which makes four miscompares. An answer of
    // 0, which asks for a stop, therefore does not keep the second socket from being reported.
    Report({{0x3, 0}});
    host.miscompare_answer = 1;
    EXPECT_FALSE(scheme->BadBlocksReadNotify());
    host.miscompare_answer = 0;
    EXPECT_TRUE(scheme->BadBlocksReadNotify());
    EXPECT_EQ(host.miscompares.size(), 4u);

    // The host's answer is still 0 here, so the false result shows that a stop needs a failed
    // socket as well as that answer.
    Report({});
    host.miscompares.clear();
    EXPECT_FALSE(scheme->BadBlocksReadNotify()) << "no failure, no stop";
    EXPECT_TRUE(host.miscompares.empty());
}

TEST_F(SchemeBase, FailSocketPostsTheMessageThenReportsTheDut)
{
    MakeInitialized();
    host.miscompare_answer = 0;
    // The first argument is a DUT index from 0, so 2 becomes mask 0x4. Without an address and
    // value the miscompare carries 0 and 1. The result is true when the host answers 0.
    EXPECT_TRUE(scheme->FailSocket(2, "Not enough blocks in partition 1 on DUT3 \n"));
    EXPECT_THAT(host.event_log, ElementsAre("Not enough blocks in partition 1 on DUT3 \n"));
    EXPECT_THAT(host.miscompares, ElementsAre(Miscompare{AlgorithmTypes::READ, 0x4, 0, 1}));
    host.miscompare_answer = 1;
    EXPECT_FALSE(scheme->FailSocket(0, "x"));
}

TEST_F(SchemeBase, FailSocketWithoutMessageReportsTheGivenAddressAndValue)
{
    MakeInitialized();
    host.miscompare_answer = 0;
    // With a null message nothing is posted, but the miscompare is still reported. The explicit
    // 0x5800 and 0 replace the defaults 0 and 1.
    EXPECT_TRUE(scheme->FailSocket(1, nullptr, 0x5800, 0));
    EXPECT_TRUE(host.event_log.empty());
    EXPECT_THAT(host.miscompares, ElementsAre(Miscompare{AlgorithmTypes::READ, 0x2, 0x5800, 0}));
}

// ---------------------------------------------------------------------------
// The event-log lists

TEST_F(SchemeBase, PostedListsShowEverySocket)
{
    params.blk_bad_max = 3;
    MakeInitialized();
    host.SetActiveDuts(0xB); // DUT3, socket 2, is off
    // A limit of 3 gives lists of four entries, so DUT4's fifth block, 6, is counted but not
    // shown. DUT3's block 5 is stored too, but as an inactive DUT its line shows only "disabled".
    Report({{0x1, 7}, {0x1, 300}, {0x4, 5}, {0x8, 1}, {0x8, 2}, {0x8, 3}, {0x8, 4}, {0x8, 6}});
    scheme->PostBadBlockInfo();
    EXPECT_THAT(host.event_log, ElementsAre("Skt4 bad blocks= < 2> 7, 300,", "Skt3 bad blocks= < 0>",
                                            "Skt2 bad blocks= <disabled> ",
                                            "Skt1 bad blocks= < 5> found(only  4 listed) 1, 2, 3, 4,"));
    // The counter rises by one for each call, not for each socket line.
    EXPECT_EQ(scheme->m_post_count, 1u);
    scheme->PostBadBlockInfo();
    EXPECT_EQ(scheme->m_post_count, 2u);
}

TEST_F(SchemeBase, LongListsAreCutAfterTheLastCommaWithin85Characters)
{
    // "Skt4 bad blocks= <11>" is 21 characters and every block " 1000," six:
    // with blocks 1000 to 1010 the line is 87 characters long.
    params.blk_bad_max = 20;
    // The device is enlarged so that blocks 1000 to 1010 lie on it; the other tests work with 64
    // blocks.
    params.dev_blocks = 2048;
    MakeInitialized();
    scheme->NewDevicesNotify();
    for (uint32_t block = 1000; block <= 1010; ++block)
        scheme->ReportBadBlock(0x1, block);
    scheme->PostBadBlockInfo();
    ASSERT_GE(host.event_log.size(), 2u);
    // Ten blocks make 21 + 10 * 6 = 81 characters and the eleventh would make 87, so the cut falls
    // after 1009. The rest keeps its leading space, and the next socket starts on a line of its
    // own.
    EXPECT_EQ(host.event_log[0],
              "Skt4 bad blocks= <11> 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009,");
    EXPECT_EQ(host.event_log[1], " 1010,");
    EXPECT_EQ(host.event_log[2], "Skt3 bad blocks= < 0>");
}

TEST_F(SchemeBase, LogMessagesAreSplitAtCommas)
{
    MakeInitialized();
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string a84(84, 'a');
    const std::string b10(10, 'b');
    // The limit is 85 characters. In the fifth case the text has 106, and the last comma among the
    // first 85 is the 22nd character, so 22 and 84 remain. Text without a usable comma is cut
    // hard: 200 gives 85, 85 and 30.
    const std::vector<Case> cases = {
        {a84 + ",", {a84 + ","}},                                         // 85: one line
        {a84 + ",b", {a84 + ",", "b"}},                                   // 86: cut after the comma
        {"x," + a84, {"x,", a84}},                                        // the comma ends the line
        {"," + a84 + "b", {"," + a84, "b"}},                              // a first-character comma is not a cut
        {b10 + "," + b10 + "," + a84, {b10 + "," + b10 + ",", a84}},      // the last comma is taken
        {std::string(200, 'c'), {std::string(85, 'c'), std::string(85, 'c'), std::string(30, 'c')}},
    };
    for (const Case& c : cases) {
        host.event_log.clear();
        std::vector<char> buffer(c.text.begin(), c.text.end());
        buffer.push_back('\0');
        // The length passed counts the terminating zero, which must not show up in the posted
        // lines.
        scheme->MgrLogMsg(buffer.data(), static_cast<int>(buffer.size()));
        EXPECT_EQ(host.event_log, c.lines) << c.text;
    }
    host.event_log.clear();
    scheme->MgrLogMsg("abc,def", 4);
    EXPECT_THAT(host.event_log, ElementsAre("abc,")) << "the text ends after buf_len characters";
}

// ---------------------------------------------------------------------------
// Shared services

TEST_F(SchemeBase, UserDataSizeIsCheckedAgainstTheSchemesMaximum)
{
    MakeInitialized();
    ON_CALL(host.api, HostStringGet(18)).WillByDefault(testing::Return("1000"));
    // A size equal to the maximum is accepted and returned; one byte less room is refused. The
    // host supplies the size as text, which the scheme converts.
    EXPECT_EQ(scheme->UserDataSizeCheck(1000), 1000u);
    const ReportedError error = ErrorFrom([&] { scheme->UserDataSizeCheck(999); });
    EXPECT_EQ(error.code, 41u);
    EXPECT_EQ(error.text, "User data image size exceeds maximum available size (1000 bytes provided, 999 bytes max)");
}

TEST_F(SchemeBase, MultiDieSizeChecksRunInOrder)
{
    params.whole_max_size = 5000;
    params.die_avail_start = 100;
    params.die_avail_end = 2100;
    params.die_image_start = 0;
    params.die_image_end = 1500;
    MakeInitialized();
    ON_CALL(host.api, HostStringGet(18)).WillByDefault(testing::Return("4000"));
    // The die has 2100 - 100 = 2000 bytes available, which just fits the scheme's maximum of 2000.
    // The value returned is the whole image size of 4000, not the die's share.
    EXPECT_EQ(scheme->UserDataSizeCheck(2000), 4000u);
    EXPECT_EQ(ErrorFrom([&] { scheme->UserDataSizeCheck(1999); }).text,
              "User data image size exceeds maximum available size on the Die for the requirement of the "
              "BadBlockScheme (2000 bytes provided, 1999 bytes max)");

    ON_CALL(host.api, HostStringGet(18)).WillByDefault(testing::Return("5001"));
    // A maximum of 1999 would fail here as well, as it did above. That the whole-size error
    // appears instead shows that this check runs first.
    EXPECT_EQ(ErrorFrom([&] { scheme->UserDataSizeCheck(1999); }).text,
              "Whole user data image size exceeds whole maximum available size on the devic (5001 bytes provided, "
              "5000 bytes max)");

    scheme->DeleteObj();
    // The die's image now has 2001 bytes against 2000 available, while the whole size of 10 passes
    // the first check. The error shows that the image check comes before the one against the
    // scheme's maximum. The scheme is rebuilt so that it takes the new parameter.
    params.die_image_end = 2001;
    Make();
    ON_CALL(host.api, HostStringGet(18)).WillByDefault(testing::Return("10"));
    EXPECT_EQ(ErrorFrom([&] { scheme->UserDataSizeCheck(1999); }).text,
              "User data image size for the Die exceeds maximum available size on the Die (2001 bytes provided, "
              "2000 bytes max)");
}

TEST_F(SchemeBase, MandatoryFeatureIsReadOrReportedAtTheCallersPlace)
{
    MakeInitialized();
    host.features["QMP Partition 1 Start"] = 12;
    uint32_t value = 0;
    EXPECT_TRUE(scheme->SFValueGetPrivate("QMP Partition 1 Start", &value, 10, "Caller.cpp"));
    EXPECT_EQ(value, 12u);
    // A missing feature raises the error with the line and file that the caller passed in, and
    // leaves value at the 12 read before.
    const ReportedError error = ErrorFrom([&] { scheme->SFValueGetPrivate("QMP Partition 2 Start", &value, 321, "Caller.cpp"); });
    EXPECT_EQ(error.code, 553u);
    EXPECT_EQ(error.text, "Missing parameter: QMP Partition 2 Start");
    EXPECT_EQ(error.line, 321);
    EXPECT_EQ(error.file, "Caller.cpp");
    EXPECT_EQ(value, 12u);
}

TEST_F(SchemeBase, SocketNumbersRunOppositeToDuts)
{
    // The number becomes 5 minus itself, so applying the change twice gives back the first number,
    // as 2 to 3 to 2.
    EXPECT_EQ(BadBlockMgr::SocketNumChange(1), 4u);
    EXPECT_EQ(BadBlockMgr::SocketNumChange(4), 1u);
    EXPECT_EQ(BadBlockMgr::SocketNumChange(BadBlockMgr::SocketNumChange(2)), 2u);
}

TEST_F(SchemeBase, MarkProgramStartsAllSkipped)
{
    MakeInitialized();
    uint16_t* program = scheme->MarkProgramAlloc(7);
    ASSERT_NE(program, nullptr);
    EXPECT_THAT(std::vector<uint16_t>(program, program + 7), testing::Each(BadBlockMgr::SPMARK_SKIP));
    host.api.BufFree(program);
    // Seven 16-bit entries take 14 bytes. The failing allocation is set up only now, so that the
    // first request could succeed; a null buffer is handed on to the caller, who has to check for
    // it.
    ON_CALL(host.api, BufAlloc(14)).WillByDefault(testing::Return(nullptr));
    EXPECT_EQ(scheme->MarkProgramAlloc(7), nullptr);
}

// ---------------------------------------------------------------------------
// The skip translation

struct SkipCase {
    // One translation. Bad blocks below start are ignored, logical is the block asked for, and
    // dut1 is the physical block expected on DUT1.
    const char* name;
    std::vector<uint32_t> bad; // on DUT1; DUT2 has none
    uint32_t start;
    uint32_t logical;
    uint32_t dut1;
};

TEST_F(SchemeBase, SkipTranslationMovesPastListedBadBlocksFromStart)
{
    params.blk_bad_max = 8;
    MakeInitialized();
    // Each listed bad block at or above start and not beyond the current position moves it on by
    // one, and the new position is tested again. With 2, 4, 6, 8 bad, logical 3 passes 2 to reach
    // 4, passes 4 to reach 5, and stops there because 6 lies beyond.
    const SkipCase cases[] = {
        {"bad 3, 4 from 0", {3, 4}, 0, 3, 5},
        {"bad 3, 4 from 4: 3 stays", {3, 4}, 4, 3, 3},
        {"bad 3, 4 from 4: 4 moves", {3, 4}, 4, 4, 5},
        {"bad 0, 5: first good", {0, 5}, 0, 0, 1},
        {"bad 0, 5: logical 4", {0, 5}, 0, 4, 6},
        {"bad 0, 5: logical 5", {0, 5}, 0, 5, 7},
        {"a run of bad blocks", {5, 6, 7}, 0, 5, 8},
        {"below start does not move", {3, 12}, 10, 11, 11},
        {"from start", {3, 12}, 10, 12, 13},
        {"list order does not matter", {9, 2, 5}, 0, 4, 6},
        {"no bad blocks", {}, 0, 63, 63},
        {"bad blocks after the block", {10, 11}, 0, 9, 9},
        {"bad blocks met one after another", {2, 4, 6, 8}, 0, 3, 5},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.name);
        scheme->NewDevicesNotify();
        for (uint32_t block : c.bad)
            scheme->ReportBadBlock(0x1, block);
        uint32_t phys[4] = {};
        scheme->BlockNumTranslate_Skip(c.logical, phys, c.start);
        // Each DUT is translated by its own list, so the three without bad blocks keep the logical
        // number.
        EXPECT_THAT(phys, ElementsAre(c.dut1, c.logical, c.logical, c.logical));
    }
}

TEST_F(SchemeBase, SkipTranslationPastTheDeviceEndIsAnErrorOnActiveDutsOnly)
{
    MakeInitialized();
    Report({{0x2, 10}});
    uint32_t phys[4] = {};
    host.SetActiveDuts(0x1);
    // The device ends at block 63. DUT2's bad block 10 pushes its result to 64, which is still
    // written to phys but raises no error while DUT2 is inactive.
    scheme->BlockNumTranslate_Skip(63, phys, 0);
    EXPECT_THAT(phys, ElementsAre(63u, 64u, 63u, 63u)) << "an inactive DUT may end past the device";

    host.SetActiveDuts(0x3);
    const ReportedError error = ErrorFrom([&] { scheme->BlockNumTranslate_Skip(63, phys, 0); });
    EXPECT_EQ(error.code, 40u);
    EXPECT_EQ(error.text, "");

    host.SetActiveDuts(0x1);
    EXPECT_EQ(ErrorFrom([&] { scheme->TranslateSkipping(63, phys, 0, true); }).code, 40u)
        << "the form for all DUTs checks inactive ones too";
}

// ---------------------------------------------------------------------------
// The default page supply

class PageSupply : public SchemeBase {
protected:
    // A window over image blocks 2 and 3 (4 pages of 20 bytes each).
    PageSupply()
    {
        MakeInitialized();
        info.bufferStart = window.data();
        // lastValid points at the last byte of the window, not one past it: 160 bytes end at
        // offset 159.
        info.lastValid = window.data() + window.size() - 1;
        // The image position of the window's first byte: 2 blocks of 4 pages of 20 bytes, 160.
        info.imageOffset = 2 * 4 * 20;
    }

    // Passes on what PageDataGet chose for DUT1, after checking that all four DUTs got the same
    // pointer, as gang mode requires.
    unsigned char* Page(uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode)
    {
        unsigned char* data[4] = {};
        scheme->PageDataGet(block, page, mode, data, info);
        EXPECT_THAT(data, testing::Each(data[0]));
        return data[0];
    }

    std::array<unsigned char, 160> window{};
    ImagePageInfo info{};
};

TEST_F(PageSupply, PagesLieAtTheirImagePositionInTheWindow)
{
    // Starts from a different mode so that the check below proves the call itself sets gang mode.
    auto mode = BadBlockMgr::DATA_MODE_SET;
    EXPECT_EQ(Page(2, 0, mode), window.data());
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(Page(2, 3, mode), window.data() + 60);
    EXPECT_EQ(Page(3, 3, mode), window.data() + 140) << "ends exactly at the last valid byte";
}

TEST_F(PageSupply, PagesOutsideTheImageTheCountsOrTheWindowAreErrors)
{
    auto mode = BadBlockMgr::DATA_MODE_GANG;
    // Page 3 of block 3 needs window bytes 140 to 159; with the end moved to 158 its last byte is
    // missing, so the page is refused whole.
    info.lastValid -= 1;
    EXPECT_EQ(ErrorFrom([&] { Page(3, 3, mode); }).code, 40u) << "one byte past the window";
    info.lastValid += 1;
    EXPECT_EQ(ErrorFrom([&] { Page(2, 4, mode); }).code, 40u) << "page equal to the pages per block";
    EXPECT_EQ(ErrorFrom([&] { Page(1, 0, mode); }).code, 40u) << "before the window";

    // Block 2 is not below the program count of 2 but is below the read count of 3. A block is
    // refused only when it reaches both counts.
    scheme->m_prog_blocks = 2;
    scheme->m_read_blocks = 3;
    EXPECT_EQ(Page(2, 0, mode), window.data()) << "below the read count is enough";
    scheme->m_read_blocks = 2;
    EXPECT_EQ(ErrorFrom([&] { Page(2, 0, mode); }).code, 40u) << "block equal to both counts";

    // Counts of 100 take that check out of play. The window now starts at block 31, so block 32
    // would still lie inside it at offset 80, and only the end of the image can cause the refusal.
    scheme->m_prog_blocks = scheme->m_read_blocks = 100;
    info.imageOffset = 31 * 4 * 20;
    EXPECT_NE(Page(31, 3, mode), nullptr);
    EXPECT_EQ(ErrorFrom([&] { Page(32, 0, mode); }).code, 40u) << "past the image";
}

TEST_F(PageSupply, ReadPageComesFromTheBasePageSupply)
{
    unsigned char* data = nullptr;
    scheme->PageDataGetRead(3, 1, data, info);
    EXPECT_EQ(data, window.data() + 100);
    EXPECT_THAT(RecordingScheme::Calls(), testing::Contains(testing::StartsWith("PageDataGetRead")));
    // The opening parenthesis in the pattern matters: without it the recorded PageDataGetRead call
    // would match too.
    EXPECT_THAT(RecordingScheme::Calls(), testing::Not(testing::Contains(testing::StartsWith("PageDataGet("))))
        << "not through the object's own PageDataGet";
}

// ---------------------------------------------------------------------------
// Byte-order services

TEST_F(SchemeBase, SwapEndianReordersEachUnit)
{
    MakeInitialized();
    const std::vector<unsigned char> source = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        unsigned char width;
        std::vector<unsigned char> expected;
    };
    // Width 0 stands for the scheme's bus width, which is 8 bits here, so the bytes are copied in
    // their order.
    const Case cases[] = {
        {8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {16, {2, 1, 4, 3, 6, 5, 8, 7}},
        {32, {4, 3, 2, 1, 8, 7, 6, 5}},
        {0, {1, 2, 3, 4, 5, 6, 7, 8}}, // the 8-bit bus
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(unsigned{c.width});
        std::vector<unsigned char> src = source, dst(8, 0xEE);
        scheme->BBMgr_SwapEndian(src.data(), 8, dst.data(), c.width);
        EXPECT_EQ(dst, c.expected);
        EXPECT_EQ(src, source);
        // A null destination makes the swap work in the source buffer; with a destination the
        // source stays unchanged, as checked just before.
        scheme->BBMgr_SwapEndian(src.data(), 8, nullptr, c.width);
        EXPECT_EQ(src, c.expected) << "in place";
    }
}

TEST_F(SchemeBase, SwapEndianDefaultsToTheBusWidthAndAFullPage)
{
    params.data_width = 16;
    MakeInitialized(); // 40-byte pages
    // Two bytes more than a page, so that a swap running past byte 39 would show.
    std::vector<unsigned char> page(42);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<unsigned char>(i);
    // A byte count of 0 means a full page of 40 bytes and a width of 0 the 16-bit bus, so
    // neighbouring bytes change places up to the pair 38 and 39.
    scheme->BBMgr_SwapEndian(page.data(), 0, nullptr, 0);
    EXPECT_EQ(page[0], 1);
    EXPECT_EQ(page[1], 0);
    EXPECT_EQ(page[38], 39);
    EXPECT_EQ(page[39], 38);
    EXPECT_EQ(page[40], 40) << "nothing past the page";
}

TEST_F(SchemeBase, SwapEndianRefusesBadArguments)
{
    MakeInitialized();
    std::vector<unsigned char> data = {1, 2, 3, 4, 5};
    const std::vector<unsigned char> before = data;
    struct Case {
        unsigned char* src;
        unsigned char* dst;
        uint32_t bytes;
        unsigned char width;
        const char* text;
    };
    // The length must be a whole number of units: 5 bytes do not divide into 16-bit units, nor 6
    // into 32-bit ones. Four bytes are no multiple of a 24-bit unit either, yet the error names
    // the unsupported width.
    const Case cases[] = {
        {data.data(), nullptr, 5, 16, "wrong parameters A\n"},
        {data.data(), nullptr, 6, 32, "wrong parameters A\n"},
        {data.data(), nullptr, 4, 24, "wrong parameters 2\n"},
        {nullptr, nullptr, 4, 16, "wrong parameters 1\n"},
        {nullptr, data.data(), 4, 16, "wrong parameters 1\n"},
    };
    for (const Case& c : cases) {
        const ReportedError error = ErrorFrom([&] { scheme->BBMgr_SwapEndian(c.src, c.bytes, c.dst, c.width); });
        EXPECT_EQ(error.code, 553u);
        EXPECT_EQ(error.text, c.text);
        EXPECT_EQ(data, before) << "nothing changed";
    }
}

// The table scan stores one native 16-bit unit per bus word: on an 8-bit
// bus the byte read in the low half and FFh in the high half.
TEST_F(SchemeBase, FlexmemcpyTakesTheBytesOfTheUnitsTheScanStores)
{
    MakeInitialized();
    const uint16_t narrow[3] = {0xFFA1, 0xFF00, 0xFFC3};
    unsigned char dst[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // The count is in units, not bytes: three units give three bytes on the 8-bit bus, each from
    // the low half. The fourth byte keeps its fill value and would show an overrun.
    scheme->BBTable_Flexmemcpy(dst, reinterpret_cast<unsigned char*>(const_cast<uint16_t*>(narrow)), 3, 8);
    EXPECT_THAT(dst, ElementsAre(0xA1, 0x00, 0xC3, 0xEE));

    // On a 16-bit bus each unit is a bus word: its high byte, then its low.
    const uint16_t wide[3] = {0x00A1, 0x1234, 0xFF00};
    unsigned char bytes[7] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    // Three units become six bytes, high byte first: 0x1234 gives 12h, 34h. A plain memory copy on
    // a little-endian machine would give them the other way round.
    scheme->BBTable_Flexmemcpy(bytes, reinterpret_cast<unsigned char*>(const_cast<uint16_t*>(wide)), 3, 16);
    EXPECT_THAT(bytes, ElementsAre(0x00, 0xA1, 0x12, 0x34, 0xFF, 0x00, 0xEE));

    std::vector<uint16_t> page(20, 0xFF11);
    page[19] = 0xFF77;
    std::vector<unsigned char> out(21, 0xEE);
    // Count 0 and width 0 take the scheme's page and bus width.
    scheme->BBTable_Flexmemcpy(out.data(), reinterpret_cast<unsigned char*>(page.data()), 0, 0);
    EXPECT_EQ(out[0], 0x11);
    EXPECT_EQ(out[19], 0x77) << "a full page of 20 words on the 8-bit bus";
    EXPECT_EQ(out[20], 0xEE);

    // Width 32, which the swap service accepts, is refused here.
    const ReportedError error = ErrorFrom([&] { scheme->BBTable_Flexmemcpy(dst, bytes, 3, 32); });
    EXPECT_EQ(error.code, 553u);
    EXPECT_EQ(error.text, "BBTable_Flexmemcpy Error\n");
}

} // namespace
