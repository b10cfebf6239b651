// The report: placement runs, the text a user reads and the JSON a tool
// reads say the same, and the exit status follows the sockets.
#include <cstdio>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tools/runner/Progress.h"
#include "tools/runner/Report.h"

namespace {

using runner::Placement;

constexpr uint32_t kMissing = Placement::kNotFound;

TEST(Report, PlacementRunsJoinConsecutiveBlocks)
{
    struct Case {
        std::vector<uint32_t> devices;
        std::vector<Placement> runs;
    };
    const Case cases[] = {
        {{}, {}},
        {{0, 1, 2}, {{0, 0, 3}}},
        {{0, 2, 3, 5}, {{0, 0, 1}, {1, 2, 2}, {3, 5, 1}}},
        {{4, kMissing, kMissing, 7}, {{0, 4, 1}, {1, kMissing, 2}, {3, 7, 1}}},
        {{3, 2}, {{0, 3, 1}, {1, 2, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runner::PlacementRuns(c.devices), c.runs) << ::testing::PrintToString(c.devices);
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
    r.sockets.push_back({1, true, true, std::nullopt, {2}, {{0, 0, 2}, {2, 3, 1}}, "socket1.dump", "socket1.bad"});
    r.sockets.push_back({2, true, false, runner::Failure{"program", "program miscompare at block 1, page 5"}, {}, {},
                         "socket2.dump", "socket2.bad"});
    r.miscompares.push_back({"program", "program", {2}, 1, 5, 0x1234, 1});
    r.simulatedNs = 3'000'000;
    return r;
}

TEST(Report, TextNamesTheFailingSocketItsReasonAndThePlacement)
{
    const std::string text = runner::ReportText(TwoSocketReport());
    for (const char* part : {"socket 2: FAIL (program: program miscompare at block 1, page 5)",
                             "image blocks -> device blocks: 0-1 -> 0-1, 2 -> 3", "factory bad blocks: 2",
                             "program (program): socket 2, block 1 page 5, value 0x1234, host answered go on",
                             "verify       not run", "RESULT: FAIL, socket 2 failed", "2.500 ms"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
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
    EXPECT_EQ(j["sockets"][0]["placement"][1], (nlohmann::json{{"image_block", 2}, {"device_block", 3}, {"count", 1}}));
    EXPECT_EQ(j["sockets"][1]["failure"]["reason"], "program miscompare at block 1, page 5");
    EXPECT_EQ(j["miscompares"][0]["sockets"], nlohmann::json::array({2}));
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
