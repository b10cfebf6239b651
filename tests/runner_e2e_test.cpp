// The job runner end to end: the built-in demo and the examples run on the
// simulated programmer as the command line runs them, and what the report
// says agrees with the part dumps, the bad-block lists and the read-back.
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/TempFolder.h"
#include "tools/runner/Cli.h"
#include "tools/runner/Image.h"
#include "tools/runner/JobFile.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The path hangs on a macro set at build time, so where the examples are looked up does not depend
// on the code that calls RunJob.
const fs::path kExamples = fs::path(NANDJOB_SOURCE_DIR) / "examples";
const sim::NandGeometry kGeometry = sim::NandGeometry::NAND02GW3B();
// Counts the spare areas too: 64 pages of 2112 bytes make 135168. The size_t factor comes first so
// that this product, and later ones with a 32-bit block number, are worked out in size_t.
const size_t kBlockBytes = size_t{kGeometry.pagesPerBlock} * kGeometry.PageBytes();

// What one call of the command line leaves behind. The report stays a JSON null when the folder
// holds no report.json, so a test asserts the status before it looks inside.
struct JobRunResult {
    int status;
    std::string out;
    std::string err;
    json report;
};

// Runs the command line in this process and collects its status, both streams and the report file.
// The folder is the caller's, so a second call with the same one meets the output of the first.
JobRunResult RunJob(const std::vector<std::string>& args, const testsupport::TempFolder& folder)
{
    std::vector<std::string> command = args;
    // The option goes after the caller's arguments and takes the place of the job's own output,
    // such as the "out" in the job files written below. The report is then found in the test's
    // folder.
    command.insert(command.end(), {"--output", folder.Path().string()});
    std::ostringstream out, err;
    // A braced list is evaluated from left to right, so CliMain has finished before the two
    // streams are read. With parentheses that order would not be guaranteed.
    JobRunResult run{runner::CliMain(command, out, err), out.str(), err.str(), {}};
    std::ifstream report(folder / "report.json");
    // This takes whatever report.json is in the folder. After a refused second run that is still
    // the report of the first, so the report alone does not tell that the latest run did anything.
    if (report)
        run.report = json::parse(report);
    return run;
}

// Returns the part of the range that the file really has, cut at its end: asking for 10 bytes at
// offset 95 of a 100-byte file gives 5. The defaults read the whole file.
std::vector<uint8_t> FileBytes(const fs::path& file, size_t offset = 0, size_t length = SIZE_MAX)
{
    std::ifstream in(file, std::ios::binary);
    const size_t size = fs::file_size(file);
    // The offset is compared first because size - offset is unsigned and would wrap to a huge
    // length for an offset past the end. Such an offset gives an empty vector instead.
    std::vector<uint8_t> bytes(offset < size ? std::min(length, size - offset) : 0);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// A dump's bytes: a dump covers the part up to its last block that is not
// erased, so what lies beyond its end reads as erased.
std::vector<uint8_t> DumpBytes(const fs::path& dump, size_t offset, size_t length)
{
    // The range may lie partly or wholly past the end of the file. FileBytes then returns fewer
    // bytes, and the resize fills up the rest, so callers get exactly the length they asked for.
    std::vector<uint8_t> bytes = FileBytes(dump, offset, length);
    bytes.resize(length, 0xFF);
    return bytes;
}

// Checks that a dump is whole blocks of the part from block 0 and ends with
// a block that is not erased.
void CheckDumpIsUsedPrefix(const fs::path& dump)
{
    const size_t size = fs::file_size(dump);
    // A failed ASSERT leaves only this helper, not the test that called it. Here it keeps the
    // subtraction below from working on a size that is no multiple of a block.
    ASSERT_EQ(size % kBlockBytes, 0u) << dump;
    ASSERT_LE(size, kBlockBytes * kGeometry.blocks) << dump;
    // A part with nothing programmed has an empty dump and no last block to look at. Without this
    // return, size - kBlockBytes would wrap below zero.
    if (size == 0)
        return;
    const std::vector<uint8_t> last = FileBytes(dump, size - kBlockBytes, kBlockBytes);
    // One byte other than 0xFF among the 135168 is enough. std::count returns a signed number,
    // hence the cast of the block size.
    EXPECT_NE(std::count(last.begin(), last.end(), 0xFF), static_cast<long>(kBlockBytes))
        << dump << ": its last block is erased";
}

// The device block of every image block as the report places it.
std::vector<uint32_t> Placement(const json& socket)
{
    std::vector<uint32_t> devices;
    // Each entry is a run of consecutive blocks: device_block 4 with count 3 adds 4, 5 and 6. The
    // entries are joined in the order of the report, so the index in the result serves as the
    // image block number.
    for (const json& run : socket["placement"]) {
        // An EXPECT does not stop the loop. If the block is null and the count is not 0, the
        // conversion to a number below throws, and GoogleTest reports the exception as a failure
        // of the test.
        EXPECT_FALSE(run["device_block"].is_null()) << run;
        EXPECT_EQ(run["match"], "same") << run;
        for (uint32_t i = 0; i < run["count"].get<uint32_t>(); ++i)
            devices.push_back(run["device_block"].get<uint32_t>() + i);
    }
    return devices;
}

// Where the Skip scheme puts image block L: the L-th good block.
std::vector<uint32_t> SkipPlacement(const std::vector<uint32_t>& bad, uint32_t imageBlocks)
{
    std::vector<uint32_t> devices;
    // The loop ends on the number of blocks placed and knows no end of the part, so the image has
    // to fit into the good blocks. With blocks 1 and 3 bad, three image blocks go to 0, 2 and 4.
    for (uint32_t device = 0; devices.size() < imageBlocks; ++device)
        if (std::find(bad.begin(), bad.end(), device) == bad.end())
            devices.push_back(device);
    return devices;
}

// Checks one passing socket: the report places the image blocks as the Skip
// scheme does, and the dump holds them there, with the factory marks of the
// bad blocks and nothing else programmed.
void CheckSocketAgainstDump(const json& socket, const std::vector<uint8_t>& image, const fs::path& folder)
{
    // Adds the socket number to failures reported below, including those from the helpers called
    // here. The tests call this in a loop over sockets, where the line of a failure would not tell
    // which one it was.
    SCOPED_TRACE("socket " + std::to_string(socket["socket"].get<int>()));
    const auto bad = socket["factory_bad_blocks"].get<std::vector<uint32_t>>();
    // The division expects an image of whole blocks, which ImageLoad delivers by padding. For
    // example, 405504 bytes divided by 135168 give 3.
    const uint32_t imageBlocks = static_cast<uint32_t>(image.size() / kBlockBytes);
    const std::vector<uint32_t> placement = Placement(socket);
    EXPECT_EQ(placement, SkipPlacement(bad, imageBlocks));

    const fs::path dump = folder / socket["dump"].get<std::string>();
    CheckDumpIsUsedPrefix(dump);
    EXPECT_EQ(fs::file_size(dump), socket["dump_blocks"].get<size_t>() * kBlockBytes);
    for (uint32_t block = 0; block < placement.size(); ++block) {
        // Compares main and spare bytes together, so a block with the right data and a disturbed
        // spare area fails too.
        const std::vector<uint8_t> expected(image.begin() + block * kBlockBytes,
                                            image.begin() + (block + 1) * kBlockBytes);
        EXPECT_EQ(DumpBytes(dump, placement[block] * kBlockBytes, kBlockBytes), expected) << "image block " << block;
    }
    // A dump ends at the last block that holds more than factory marks: the
    // marks of bad blocks past it are in the bad-block list only.
    const uint32_t dumpBlocks = socket["dump_blocks"].get<uint32_t>();
    // The mark is looked for in the first spare byte of the block's first page. For bad block 1
    // that is offset 135168 + 2048 = 137216 of the dump.
    for (uint32_t block : bad) {
        if (block < dumpBlocks) {
            EXPECT_NE(DumpBytes(dump, block * kBlockBytes + kGeometry.mainBytes, 1).at(0), 0xFF) << "mark of " << block;
        }
    }
    // Needs an image of at least one block, since back() on an empty vector is undefined.
    // Placement 0, 2, 4 means a dump of 5 blocks, because the skipped blocks 1 and 3 lie inside
    // it.
    EXPECT_EQ(dumpBlocks, placement.back() + 1) << "the dump ends with the last image block";
    const uint32_t after = placement.back() + 1;
    const std::vector<uint8_t> next = DumpBytes(dump, after * kBlockBytes, kBlockBytes);
    // A dump that ends with the image yields padding here, so this catches programming that ran on
    // past it. A bad block in this place is left out because its factory mark is not erased.
    if (std::find(bad.begin(), bad.end(), after) == bad.end()) {
        EXPECT_EQ(std::count(next.begin(), next.end(), 0xFF), static_cast<long>(kBlockBytes)) << "block " << after;
    }

    std::ifstream list(folder / socket["bad_blocks_file"].get<std::string>());
    // Reads numbers separated by white space and stops at the first thing that is not one, so a
    // heading in the file would cut the list short. The comparison also demands the report's
    // order.
    std::vector<uint32_t> listed{std::istream_iterator<uint32_t>(list), std::istream_iterator<uint32_t>()};
    EXPECT_EQ(listed, bad);
}

// Goes through the runner's own ImageLoad, so the expected bytes already hold the blank spare
// areas and the padding to whole blocks.
std::vector<uint8_t> ExampleImage()
{
    runner::Job job;
    job.image = kExamples / "image-3-blocks.bin";
    job.imageLayout = runner::ImageLayout::MainOnly;
    return runner::ImageLoad(job, kGeometry);
}

// GoogleTest builds a new fixture object for each test, so no two tests share a folder object.
// Only runs within one test can meet each other's files.
class EndToEnd : public ::testing::Test {
protected:
    testsupport::TempFolder m_folder;
};

TEST_F(EndToEnd, DemoPassesOnFourSocketsWithImageBlocksSkippingBadOnes)
{
    // Without a job file the command line runs the demo. RunJob still adds the output option, so
    // the demo writes to the test's folder.
    const JobRunResult run = RunJob({}, m_folder);
    ASSERT_EQ(run.status, runner::kExitPassed) << run.out << run.err;
    EXPECT_NE(run.out.find("RESULT: PASS, all 4 sockets passed"), std::string::npos) << run.out;
    ASSERT_EQ(run.report["sockets"].size(), 4u);
    const runner::Job demo = runner::DemoJob();
    // The image is generated a second time here, from the block count of the demo job, and must
    // come out byte for byte as it did in the run.
    const std::vector<uint8_t> image = runner::DemoImage(demo.generatedImageBlocks, kGeometry);
    for (const json& socket : run.report["sockets"]) {
        EXPECT_TRUE(socket["passed"].get<bool>());
        CheckSocketAgainstDump(socket, image, m_folder.Path());
    }
    for (const char* file : {"report.txt", "event-log.txt", "debug.txt"})
        EXPECT_GT(fs::file_size(m_folder / file), 0u) << file;
}

TEST_F(EndToEnd, SkipOnFourSocketsAgreesWithTheDumps)
{
    const JobRunResult run = RunJob({(kExamples / "skip-4-sockets.toml").string()}, m_folder);
    ASSERT_EQ(run.status, runner::kExitPassed) << run.out << run.err;
    const std::vector<uint8_t> image = ExampleImage();
    for (const json& socket : run.report["sockets"])
        CheckSocketAgainstDump(socket, image, m_folder.Path());
    // An earlier run's output stays unless the job allows replacing it.
    const JobRunResult again = RunJob({(kExamples / "skip-4-sockets.toml").string()}, m_folder);
    // Of this second run only the status and the message are used: its report field holds what the
    // first run left in the folder.
    EXPECT_EQ(again.status, runner::kExitCannotRun);
    EXPECT_NE(again.err.find("of an earlier run"), std::string::npos) << again.err;
}

TEST_F(EndToEnd, StandardFpgaPlacesAsTheAcceleratedOne)
{
    const testsupport::TempFolder jobFolder;
    // A relative image path is taken from the job file's folder, so the image has to lie beside
    // job.toml.
    fs::copy(kExamples / "image-3-blocks.bin", jobFolder / "image-3-blocks.bin");
    const fs::path job = jobFolder.Write("job.toml", R"(
image = "image-3-blocks.bin"
image_layout = "main"
fpga = "standard"
sockets = [2]
output = "out"
[features]
"Bad block handling type" = 1
[socket.2]
bad_blocks = [1, 3]
)");
    const JobRunResult run = RunJob({job.string()}, m_folder);
    ASSERT_EQ(run.status, runner::kExitPassed) << run.out << run.err;
    EXPECT_EQ(run.report["fpga"], "standard");
    // The job has one socket, so entry 0 is socket 2. Its bad blocks 1 and 3 fall among the image
    // blocks, which a Skip placement must therefore move to 0, 2, 4 and on.
    CheckSocketAgainstDump(run.report["sockets"][0], ExampleImage(), m_folder.Path());
}

TEST_F(EndToEnd, ReadBackGivesTheImageBack)
{
    const JobRunResult run = RunJob({(kExamples / "read-back.toml").string()}, m_folder);
    ASSERT_EQ(run.status, runner::kExitPassed) << run.out << run.err;
    // The read brings back the host's whole image range: the file's blocks,
    // and erased bytes up to the device's last block.
    const std::vector<uint8_t> image = ExampleImage();
    const std::vector<uint8_t> back = FileBytes(m_folder / "readback.bin");
    // The size is asserted, not just expected, because std::equal below reads as many bytes from
    // the read-back as the image has. The whole part is 2048 blocks of 135168 bytes, or 276824064.
    ASSERT_EQ(back.size(), kBlockBytes * kGeometry.blocks);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), back.begin()));
    EXPECT_EQ(static_cast<size_t>(std::count(back.begin() + static_cast<long>(image.size()), back.end(), 0xFF)),
              back.size() - image.size());
    EXPECT_EQ(run.report["readback"], "readback.bin");
}

TEST_F(EndToEnd, InjectedProgramFailureFailsThatSocketAlone)
{
    const JobRunResult run = RunJob({(kExamples / "injected-failure.toml").string()}, m_folder);
    ASSERT_EQ(run.status, runner::kExitSocketFailed) << run.out << run.err;
    EXPECT_NE(run.out.find("RESULT: FAIL, socket 3 failed"), std::string::npos) << run.out;
    const std::vector<uint8_t> image = ExampleImage();
    for (const json& socket : run.report["sockets"]) {
        // The failed socket is not held against the image. The other sockets must still carry it
        // complete, which shows that the failure did not disturb them.
        if (socket["socket"] == 3) {
            EXPECT_FALSE(socket["passed"].get<bool>());
            EXPECT_EQ(socket["failure"]["operation"], "program") << socket;
        } else {
            EXPECT_TRUE(socket["passed"].get<bool>()) << socket;
            CheckSocketAgainstDump(socket, image, m_folder.Path());
        }
    }
    bool reported = false;
    for (const json& m : run.report["miscompares"])
        reported = reported || (m["sockets"] == json::array({3}) && m["block"] == 1 && m["page"] == 5);
    EXPECT_TRUE(reported) << run.report["miscompares"];
}

TEST_F(EndToEnd, HostAnswerStopEndsTheOperationForEverySocket)
{
    std::ifstream example(kExamples / "injected-failure.toml");
    std::string text((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>());
    const std::string goOn = "miscompare = \"go on\"";
    // If the example no longer holds this exact text, find returns npos and replace throws
    // std::out_of_range. The test then fails instead of running with the old answer.
    text.replace(text.find(goOn), goOn.size(), "miscompare = \"stop\"");
    const testsupport::TempFolder jobFolder;
    fs::copy(kExamples / "image-3-blocks.bin", jobFolder / "image-3-blocks.bin");
    const JobRunResult run = RunJob({jobFolder.Write("job.toml", text).string()}, m_folder);
    ASSERT_EQ(run.status, runner::kExitSocketFailed) << run.out << run.err;
    for (const json& socket : run.report["sockets"]) {
        EXPECT_FALSE(socket["passed"].get<bool>()) << socket;
        EXPECT_EQ(socket["failure"]["operation"], "program") << socket;
        const bool failing = socket["socket"] == 3;
        // Both sides are booleans. Socket 3 must not give the host's stop as its reason, since it
        // failed by itself, while the others must give it.
        EXPECT_EQ(socket["failure"]["reason"].get<std::string>().find("stopped by the host") != std::string::npos,
                  !failing)
            << socket;
    }
    // The entry is picked by position, so the operations in the example and the way the report
    // lists them fix the index 4. Verify is listed although it did not run.
    EXPECT_EQ(run.report["operations"][4]["name"], "verify");
    EXPECT_EQ(run.report["operations"][4]["run"], false);
}

TEST_F(EndToEnd, PartWithWrongIdFailsAloneAtPowerUp)
{
    const testsupport::TempFolder jobFolder;
    // One page of main data, 2048 bytes. The job only checks IDs, so the image has to be loadable
    // but its content plays no part.
    jobFolder.Write("image.bin", std::string(2048, 'x'));
    const fs::path job = jobFolder.Write("job.toml", R"(
image = "image.bin"
image_layout = "main"
sockets = [1, 2, 4]
operations = ["id check"]
output = "out"
[features]
"Bad block handling type" = 1
[socket.2]
bad_blocks = [5]
[socket.4.faults]
wrong_id = [0x20, 0x75]
)");
    const JobRunResult run = RunJob({job.string()}, m_folder);
    ASSERT_EQ(run.status, runner::kExitSocketFailed) << run.out << run.err;
    ASSERT_EQ(run.report["sockets"].size(), 3u);
    for (const json& socket : run.report["sockets"]) {
        const bool wrongId = socket["socket"] == 4;
        // The ID differs only on socket 4, and the others must pass beside it. The failure is
        // expected under "power up" and not under the "id check" that the job lists.
        EXPECT_EQ(socket["passed"].get<bool>(), !wrongId) << socket;
        if (wrongId) {
            EXPECT_EQ(socket["failure"]["operation"], "power up") << socket;
        }
    }
    EXPECT_NE(run.out.find("RESULT: FAIL, socket 4 failed"), std::string::npos) << run.out;
    // Entries follow the job's sockets 1, 2 and 4, so index 1 is socket 2, the one given bad block
    // 5.
    EXPECT_EQ(run.report["sockets"][1]["factory_bad_blocks"], json::array({5}));
    // No leaked host buffer, no datasheet violation, nothing odd on the bus.
    EXPECT_EQ(run.report["notes"], json::array()) << run.report["notes"];
}

} // namespace
