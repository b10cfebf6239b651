// The job runner with a scheme that ends its open partition list at the
// first missing feature: the missing-parameter report that the module
// caught is listed among the job's errors, and no socket fails for it;
// an error that the module does not catch still refuses the job.
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/TempFolder.h"
#include "tools/runner/Cli.h"

namespace {

using nlohmann::json;

// XSR with ADI solution on the full part: B = 4, S = 10, R = 12 and the
// RBA to the part's end; the image holds the boot and user blocks and
// leaves the six control blocks from R on blank: the scheme writes its own
// pages there, and leaves some of them erased.
constexpr uint32_t kImageBlocks = 18;
constexpr size_t kControlBlocksStart = 12;

std::string Job(const std::string& partitionFeatures)
{
    return "image = \"image.bin\"\nimage_layout = \"main\"\nsockets = [1, 2]\noperations = [\"program\", "
           "\"verify\"]\n\n[features]\n\"Bad block handling type\" = 172\n\"BootCode SizeBlock\" = 4\n"
           "\"Unlocked area: Start block\" = 10\n\"RBA area: Start block\" = 12\n"
           "\"RBA area: Number of blocks\" = 2036\n\"Partition Table Format start size\" = 0\n" +
           partitionFeatures + "\n[socket.2]\nbad_blocks = [2, 11]\n";
}

json RunJob(const testsupport::TempFolder& folder, const std::string& job)
{
    std::string image(size_t{kImageBlocks} * 64 * 2048, '\0');
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = i < kControlBlocksStart * 64 * 2048 ? static_cast<char>(i * 7 % 251) : '\xFF';
    folder.Write("image.bin", image);
    const std::string file = folder.Write("job.toml", job).string();
    std::ostringstream out, err;
    runner::CliMain({file, "--quiet", "--output", (folder / "out").string()}, out, err);
    std::ifstream report(folder / "out" / "report.json");
    return json::parse(report);
}

TEST(RunnerCaughtReport, ListsTheCaughtReportAndFailsNoSocket)
{
    testsupport::TempFolder folder;
    const json report = RunJob(folder, Job("\"Partition 1 ID\" = 1\n\"Partition 1 Attribute\" = 2\n"
                                        "\"Partition 1 Start\" = 0\n\"Partition 1 Length\" = 10\n"));
    EXPECT_TRUE(report["refused"].is_null());
    ASSERT_EQ(report["errors"].size(), 1u) << report["errors"];
    EXPECT_EQ(report["errors"][0]["code"], 553);
    EXPECT_EQ(report["errors"][0]["text"], "Missing parameter: Partition 2 ID");
    EXPECT_EQ(report["errors"][0]["file"], "BBMgr_ADI_XSR.cpp");
    for (const json& socket : report["sockets"])
        EXPECT_TRUE(socket["passed"].get<bool>()) << socket;
    EXPECT_EQ(report["exit_status"], 0);
}

TEST(RunnerCaughtReport, AnUncaughtMissingFeatureStillRefusesTheJob)
{
    testsupport::TempFolder folder;
    std::string job = Job("");
    job.erase(job.find("\"BootCode SizeBlock\" = 4\n"), 25);
    const json report = RunJob(folder, job);
    EXPECT_NE(report["refused"].get<std::string>().find("Missing parameter: BootCode SizeBlock"), std::string::npos);
    EXPECT_EQ(report["exit_status"], 2);
}

} // namespace
