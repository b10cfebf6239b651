// The report: placement runs, the text a user reads and the JSON a tool
// reads say the same, and the exit status follows the sockets.
#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tools/runner/Progress.h"
#include "tools/runner/Report.h"

namespace {

using runner::BlockPlace;
using runner::Placement;

constexpr uint32_t kNone = BlockPlace::kNone;

TEST(Report, PlacementRunsJoinBlocksAlikePlaced)
{
    const BlockPlace::Match same = BlockPlace::Same, differs = BlockPlace::Differs,
                            none = BlockPlace::NotProgrammed;
    const std::string limit = "the scheme programs 3 blocks";
    const std::string left = "left out";
    struct Case {
        std::vector<BlockPlace> places;
        std::vector<Placement> runs;
    };
    const Case cases[] = {
        {{}, {}},
        {{{0, same, ""}, {1, same, ""}, {2, same, ""}}, {{0, 0, 3, same, ""}}},
        {{{0, same, ""}, {2, same, ""}, {3, same, ""}, {5, same, ""}},
         {{0, 0, 1, same, ""}, {1, 2, 2, same, ""}, {3, 5, 1, same, ""}}},
        {{{4, same, ""}, {kNone, none, limit}, {kNone, none, limit}, {7, same, ""}},
         {{0, 4, 1, same, ""}, {1, kNone, 2, none, limit}, {3, 7, 1, same, ""}}},
        {{{3, same, ""}, {2, same, ""}}, {{0, 3, 1, same, ""}, {1, 2, 1, same, ""}}},
        // A block that differs from the image breaks a run; so does another reason.
        {{{0, same, ""}, {1, differs, ""}, {2, differs, ""}, {3, same, ""}},
         {{0, 0, 1, same, ""}, {1, 1, 2, differs, ""}, {3, 3, 1, same, ""}}},
        {{{kNone, none, left}, {kNone, none, limit}, {kNone, none, limit}},
         {{0, kNone, 1, none, left}, {1, kNone, 2, none, limit}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runner::PlacementRuns(c.places), c.runs) << ::testing::PrintToString(c.runs.size());
}

runner::Report TwoSocketReport()
{
    runner::Report r;
    r.job = "job.toml";
    r.device = "NAND02GW3B";
    r.fpga = "accelerated";
    r.imageBlocks = 3;
    r.imageBytes = 3 * 135168;
    r.features = {{"Bad block handling type", 1}};
    runner::OperationReport program{"program", true, 6, std::nullopt, 2'500'000, {}};
    program.sockets = {{1, runner::SocketState::Pass, ""},
                       {2, runner::SocketState::Fail, "program miscompare at block 1, page 5"}};
    r.operations = {program, {"verify", false, std::nullopt, std::nullopt, 0, {}}};
    runner::SocketReport one;
    one.socket = 1;
    one.factoryBadBlocks = {2};
    one.moduleBadBlocks = std::vector<uint32_t>{2, 7};
    one.placement = {{0, 0, 2, BlockPlace::Same, ""}, {2, 3, 1, BlockPlace::Same, ""}, {3, 5, 1, BlockPlace::Differs, ""},
                     {4, kNone, 2, BlockPlace::NotProgrammed, "the scheme programs 4 blocks"}};
    one.moduleTexts = {"Skt1 bad blocks= < 1> 2,"};
    one.dumpFile = "socket1.dump";
    one.dumpBlocks = 6;
    one.badBlockFile = "socket1.bad";
    runner::SocketReport two;
    two.socket = 2;
    two.passed = false;
    two.failure = runner::Failure{"program", "program miscompare at block 1, page 5"};
    two.moduleTexts = {"Skt2 bad blocks= < 0>", "Block 0 is bad on Skt2"};
    two.dumpFile = "socket2.dump";
    two.badBlockFile = "socket2.bad";
    r.sockets = {one, two};
    r.eventLogFile = "out/event-log.txt";
    r.miscompares.push_back({"program", "program", {2}, 1, 5, 0x1234, 1, "image block 1, device block 2, page 5"});
    r.simulatedNs = 3'000'000;
    return r;
}

TEST(Report, TextNamesTheFailingSocketItsReasonAndThePlacement)
{
    const std::string text = runner::ReportText(TwoSocketReport());
    for (const char* part : {"socket 2: FAIL (program: program miscompare at block 1, page 5)",
                             "image blocks -> device blocks: 0-1 -> 0-1, 2 -> 3, 3 -> 5 (differs), "
                             "4-5 not programmed (the scheme programs 4 blocks)\n",
                             "factory bad blocks: 2", "dump: socket1.dump (blocks 0-5)",
                             "dump: socket2.dump (empty: the part is erased)",
                             "the module about socket 2 (its whole event log: out/event-log.txt):\n"
                             "        Skt2 bad blocks= < 0>\n        Block 0 is bad on Skt2\n",
                             "program (program): socket 2, image block 1, device block 2, page 5, value 0x1234, "
                             "host answered go on",
                             "factory bad blocks: 2\n      bad blocks the module found: 2, 7\n",
                             "verify       not run", "RESULT: FAIL, socket 2 failed", "2.500 ms"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    // A passing socket's texts stay in the event log and the JSON.
    EXPECT_EQ(text.find("Skt1 bad blocks"), std::string::npos) << text;
    // No scan, no list; no cause of the job's own, no section.
    EXPECT_EQ(text.find("socket 2: FAIL (program: program miscompare at block 1, page 5)\n      factory bad blocks: "
                        "none\n      bad blocks"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("The job:"), std::string::npos) << text;
}

TEST(Report, TheJobsOwnCausesAndTheLinesNoSocketClaimsHaveTheirSection)
{
    runner::Report report = TwoSocketReport();
    report.jobCauses = {"the image, not the parts, is at fault: it is"};
    report.unclaimedTexts = {"Too many bad blocks in DUT1 (Zone 0: 3 blks)"};
    const std::string text = runner::ReportText(report);
    EXPECT_NE(text.find("\nThe job:\n  the image, not the parts, is at fault: it is\n  the module's lines that name a "
                        "DUT no socket's failure ties to (its whole event log: out/event-log.txt):\n    Too many bad "
                        "blocks in DUT1 (Zone 0: 3 blks)\n\nSockets:\n"),
              std::string::npos)
        << text;
    const nlohmann::json j = runner::ReportJson(report);
    EXPECT_EQ(j["job_causes"], nlohmann::json::array({"the image, not the parts, is at fault: it is"}));
    EXPECT_EQ(j["unclaimed_texts"], nlohmann::json::array({"Too many bad blocks in DUT1 (Zone 0: 3 blks)"}));
}

TEST(Report, TheBadBlockListHoldsFactoryBadBlocksAndThoseTheModuleFound)
{
    runner::SocketReport s;
    s.factoryBadBlocks = {5, 9};
    using Found = std::optional<std::vector<uint32_t>>;
    const std::pair<Found, std::string> cases[] = {
        {std::nullopt, "5\n9\n"}, {std::vector<uint32_t>{}, "5\n9\n"}, {std::vector<uint32_t>{3, 5}, "3\n5\n9\n"}};
    for (const auto& [found, list] : cases) {
        s.moduleBadBlocks = found;
        std::ostringstream out;
        runner::BadBlockList(s, out);
        EXPECT_EQ(out.str(), list);
    }
}

TEST(Report, SaysWhereTheLogIsWhenTheModuleNamedAFailedSocketNowhere)
{
    runner::Report report = TwoSocketReport();
    report.sockets[1].moduleTexts.clear();
    const std::string text = runner::ReportText(report);
    EXPECT_NE(text.find("      the module names socket 2 in none of its texts (its whole event log: "
                        "out/event-log.txt)\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("socket 1 in none"), std::string::npos) << text;
}

// The NAND02GW3B has an 8-bit bus: the image has no 16-bit words to swap.
TEST(Report, HostFlag8HasNoEffectOnAnEightBitPart)
{
    runner::Report report = TwoSocketReport();
    EXPECT_EQ(runner::ReportText(report).find("host flag 8"), std::string::npos);
    report.wordsPreSwapped = true;
    const std::string text = runner::ReportText(report);
    EXPECT_NE(text.find("\n  host flag 8 set (16-bit words pre-swapped): no effect on an 8-bit part\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("words of the image are pre-swapped"), std::string::npos) << text;
    EXPECT_EQ(runner::ReportJson(report)["words_pre_swapped"], true);
}

TEST(Report, RefusedJobEndsWithStatus2AndTheModulesMessage)
{
    runner::Report report = TwoSocketReport();
    report.sockets[1].passed = true;
    report.refused = "error 553 at BadBlockMgr.cpp line 9: Missing parameter: Bad block handling type";
    report.features.push_back({"Error bits alowed in one page", 2});
    report.unreadFeatures["Error bits alowed in one page"] = "never read: possibly misspelt";
    EXPECT_EQ(report.ExitStatus(), 2);
    const std::string text = runner::ReportText(report);
    for (const char* part : {"RESULT: CANNOT RUN, the module refused the job: error 553 at BadBlockMgr.cpp line 9: "
                             "Missing parameter: Bad block handling type\n",
                             "\"Error bits alowed in one page\" = 2   <- never read: possibly misspelt\n"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    const nlohmann::json j = runner::ReportJson(report);
    EXPECT_EQ(j["exit_status"], 2);
    EXPECT_EQ(j["refused"], *report.refused);
    EXPECT_EQ(j["unread_features"]["Error bits alowed in one page"], "never read: possibly misspelt");
}

TEST(Report, JsonCarriesWhatTheTextSays)
{
    const runner::Report report = TwoSocketReport();
    const nlohmann::json j = runner::ReportJson(report);
    EXPECT_EQ(j["exit_status"], 1);
    EXPECT_EQ(j["passed"], false);
    EXPECT_EQ(j["operations"][0]["result"], 6);
    EXPECT_EQ(j["operations"][0]["sockets"][1]["state"], "fail");
    EXPECT_EQ(j["operations"][1]["run"], false);
    EXPECT_EQ(j["sockets"][0]["placement"][1], (nlohmann::json{{"image_block", 2},
                                                               {"device_block", 3},
                                                               {"count", 1},
                                                               {"match", "same"},
                                                               {"reason", nullptr}}));
    EXPECT_EQ(j["sockets"][0]["placement"][2]["match"], "differs");
    EXPECT_EQ(j["sockets"][0]["placement"][3],
              (nlohmann::json{{"image_block", 4},
                              {"device_block", nullptr},
                              {"count", 2},
                              {"match", "not programmed"},
                              {"reason", "the scheme programs 4 blocks"}}));
    EXPECT_EQ(j["sockets"][1]["module_texts"], (nlohmann::json{"Skt2 bad blocks= < 0>", "Block 0 is bad on Skt2"}));
    EXPECT_EQ(j["sockets"][0]["dump_blocks"], 6);
    EXPECT_EQ(j["sockets"][1]["failure"]["reason"], "program miscompare at block 1, page 5");
    EXPECT_EQ(j["miscompares"][0]["sockets"], nlohmann::json::array({2}));
    EXPECT_EQ(j["miscompares"][0]["where"], "image block 1, device block 2, page 5");
    EXPECT_EQ(j["sockets"][0]["module_bad_blocks"], nlohmann::json::array({2, 7}));
    EXPECT_EQ(j["sockets"][1]["module_bad_blocks"], nullptr);
    EXPECT_EQ(j["features"]["Bad block handling type"], 1);
    EXPECT_EQ(report.ExitStatus(), 1);
}

TEST(Report, PassesOnlyWhenEverySocketPassed)
{
    runner::Report report = TwoSocketReport();
    report.sockets[1].passed = true;
    EXPECT_EQ(report.ExitStatus(), 0);
    EXPECT_NE(runner::ReportText(report).find("RESULT: PASS, all 2 sockets passed"), std::string::npos);
    report.sockets.clear();
    EXPECT_EQ(report.ExitStatus(), 1);
}

TEST(Progress, DrawsOnlyWhenEnabled)
{
    for (bool enabled : {false, true}) {
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        runner::Progress progress(out, enabled);
        progress.Begin("program", 4);
        progress.Step(2);
        progress.End();
        progress.Begin("erase", 0);
        progress.End();
        std::rewind(out);
        std::string drawn;
        for (int c; (c = std::fgetc(out)) != EOF;)
            drawn += static_cast<char>(c);
        std::fclose(out);
        if (enabled) {
            EXPECT_NE(drawn.find("program      [" + std::string(20, '#') + std::string(20, ' ') + "] 2/4"),
                      std::string::npos)
                << drawn;
            EXPECT_NE(drawn.find("erase        ..."), std::string::npos) << drawn;
        } else {
            EXPECT_EQ(drawn, "");
        }
    }
}

} // namespace
