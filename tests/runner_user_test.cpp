// The main job as a new user meets it: jobs the module refuses, inputs that
// are no files or never end, images larger than what the scheme programs,
// failure reasons in the module's own words with image and device blocks
// told apart, placements from the scheme's own translation, what job files
// can set, features the module never read, the scheme listing and the dumps.
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/TempFolder.h"
#include "tools/runner/Cli.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr uint32_t kPages = 64;
constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kPageBytes = 2112;
constexpr size_t kBlockBytes = size_t{kPages} * kPageBytes;
constexpr size_t kPartBytes = kBlockBytes * 2048;

// Skip with at most 2045 bad blocks programs, verifies and reads 2048 - 2045
// = 3 blocks: quick jobs for images of up to 3 blocks.
const std::string kSkipThreeBlocks = "\"Bad block handling type\" = 1\n\"BB: max allowed\" = 2045\n";
// Jobs whose sockets fail at power-up need no image operation.
const char* const kPowerUpOnly = "operations = [\"id check\"]\n";

struct JobRun {
    int status;
    std::string out;
    std::string err;
    json report;
    std::string text;  // report.txt
};

std::string FileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> FileBytes(const fs::path& file, size_t offset, size_t length)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes(length, 0xFF);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

size_t Lines(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A folder with the job's files and an output folder of its own.
class UserJob : public ::testing::Test {
protected:
    // Main areas of `blocks` blocks, each page's bytes its own.
    static std::string MainImage(uint32_t blocks)
    {
        std::string image;
        for (uint32_t b = 0; b < blocks; ++b)
            for (uint32_t p = 0; p < kPages; ++p)
                for (uint32_t i = 0; i < kMainBytes; ++i)
                    image += static_cast<char>((b * 37 + p * 11 + i * 3 + 1) % 251);
        return image;
    }
    // The image block as the part holds it: main bytes and blank spare bytes.
    static std::vector<uint8_t> RawBlock(const std::string& mainImage, uint32_t block)
    {
        std::vector<uint8_t> raw;
        for (uint32_t p = 0; p < kPages; ++p) {
            const size_t at = (size_t{block} * kPages + p) * kMainBytes;
            raw.insert(raw.end(), mainImage.begin() + static_cast<long>(at),
                       mainImage.begin() + static_cast<long>(at + kMainBytes));
            raw.insert(raw.end(), kPageBytes - kMainBytes, 0xFF);
        }
        return raw;
    }

    fs::path Job(const std::string& text) const { return m_folder.Write("job.toml", text); }

    JobRun RunArgs(std::vector<std::string> args) const
    {
        std::ostringstream out, err;
        JobRun run{runner::CliMain(args, out, err), out.str(), err.str(), {}, FileText(m_output / "report.txt")};
        std::ifstream report(m_output / "report.json");
        if (report)
            run.report = json::parse(report);
        return run;
    }
    JobRun RunJob(const std::string& text) const
    {
        return RunArgs({Job(text).string(), "--quiet", "--output", m_output.string()});
    }

    testsupport::TempFolder m_folder;
    const fs::path m_output = m_folder / "out";
};

// --- Jobs the module refuses --------------------------------------------------

struct Refusal {
    const char* name;
    const char* features;  // the job file's features table, if any
    const char* message;   // the module's own message
};

const Refusal kRefusals[] = {
    {"no features table", "", "Missing parameter: Bad block handling type"},
    {"unknown scheme ID", "[features]\n\"Bad block handling type\" = 2\n",
     "Unsupported Bad block handling type ID=0x 2"},
    {"misspelt scheme feature", "[features]\n\"Bad block handling typ\" = 1\n",
     "Missing parameter: Bad block handling type"},
    {"refused verify level", "[features]\n\"Bad block handling type\" = 1\n\"Verify Level\" = 75\n",
     "Unexpected setting for Verify Level"},
    {"too many error bits",
     "[features]\n\"Bad block handling type\" = 1\n\"Error bits allowed in one page\" = 17\n",
     "Error bits allowed in one page exceeds maximum of 16"},
};

void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << r.name;
}

class RefusedJob : public UserJob, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedJob, RunsNothingAfterTheInitialiseAndEndsWith2AndTheModulesMessage)
{
    const Refusal& refusal = GetParam();
    m_folder.Write("image.bin", MainImage(1));
    const JobRun run = RunJob(std::string("image = \"image.bin\"\nimage_layout = \"main\"\nsockets = [1, 3]\n") +
                           refusal.features);
    ASSERT_EQ(run.status, runner::kExitCannotRun) << run.err << run.text;
    EXPECT_NE(run.err.find("nandjob: the module refused the job: error 553 at "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(refusal.message), std::string::npos) << run.err;
    EXPECT_NE(run.report["refused"].get<std::string>().find(refusal.message), std::string::npos) << run.report;
    EXPECT_NE(run.text.find(std::string("RESULT: CANNOT RUN, the module refused the job: ")), std::string::npos)
        << run.text;
    const json& operations = run.report["operations"];
    ASSERT_EQ(operations.size(), 6u) << operations;  // initialize, power up, 3 operations, power down
    EXPECT_EQ(operations[0]["name"], "initialize");
    EXPECT_TRUE(operations[0]["run"].get<bool>());
    EXPECT_NE(operations[0]["error"].get<std::string>().find(refusal.message), std::string::npos);
    for (size_t i = 1; i < operations.size(); ++i)
        EXPECT_FALSE(operations[i]["run"].get<bool>()) << operations[i];
    EXPECT_EQ(operations[1]["name"], "power up");
    EXPECT_EQ(operations[5]["name"], "power down");
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedJob, ::testing::ValuesIn(kRefusals), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

// --- Inputs that are no files, or files too large ------------------------------

TEST_F(UserJob, InputsThatAreNoFilesOrTooLargeAreRefusedUnreadOnOneLine)
{
    fs::create_directories(m_folder / "folder");
    ASSERT_EQ(::mkfifo((m_folder / "fifo").c_str(), 0600), 0);
    fs::resize_file(m_folder.Write("huge.bin", ""), uintmax_t{kPageBytes} << 29);  // sparse: never read
    fs::resize_file(m_folder.Write("huge.toml", ""), uintmax_t{2} << 20);
    m_folder.Write("image.bin", MainImage(1));
    struct Case {
        std::string image;  // the job file's image, or
        std::string job;    // a job file that is no file
        std::string message;
    };
    const Case cases[] = {
        {"folder", "", "image " + (m_folder / "folder").string() + ": is a folder, not a file"},
        {"fifo", "", "image " + (m_folder / "fifo").string() + ": is not a regular file"},
        {"/dev/zero", "", "image /dev/zero: is not a regular file"},
        {"huge.bin", "", "huge.bin: is larger than the device: 1133871366144 bytes with spare areas, at most 276824064"},
        {"", (m_folder / "folder").string(), "job file " + (m_folder / "folder").string() + ": is a folder"},
        {"", (m_folder / "fifo").string(), "job file " + (m_folder / "fifo").string() + ": is not a regular file"},
        {"", "/dev/zero", "job file /dev/zero: is not a regular file"},
        {"", (m_folder / "huge.toml").string(), "huge.toml: is larger than a job file can be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string job = c.job.empty() ? Job("image = \"" + c.image +
                                                    "\"\n[features]\n\"Bad block handling type\" = 1\n")
                                                    .string()
                                              : c.job;
        const JobRun run = RunArgs({job, "--quiet", "--output", m_output.string()});
        EXPECT_EQ(run.status, runner::kExitCannotRun);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.rfind("nandjob: ", 0), 0u) << run.err;
        EXPECT_EQ(Lines(run.err), 1u) << run.err;
        EXPECT_FALSE(fs::exists(m_output)) << "an output folder for a job that cannot run";
    }
}

// --- Image blocks that the scheme does not program -----------------------------

TEST_F(UserJob, ImageDataBeyondWhatTheSchemeProgramsFailsTheSocket)
{
    // With at most 2045 bad blocks allowed, Skip programs 2048 - 2045 = 3 blocks.
    const std::string header = "image = \"image.bin\"\nimage_layout = \"main\"\nsockets = [1]\n"
                               "[features]\n\"Bad block handling type\" = 1\n\"BB: max allowed\" = 2045\n";
    const json notProgrammed = {{"image_block", 3},
                                {"device_block", nullptr},
                                {"count", 2},
                                {"match", "not programmed"},
                                {"reason", "the scheme programs 3 blocks"}};

    m_folder.Write("image.bin", MainImage(5));
    const JobRun lost = RunJob(header);
    ASSERT_EQ(lost.status, runner::kExitSocketFailed) << lost.err << lost.text;
    const json& socket = lost.report["sockets"][0];
    EXPECT_FALSE(socket["passed"].get<bool>());
    EXPECT_EQ(socket["failure"]["operation"], "program");
    EXPECT_EQ(socket["failure"]["reason"],
              "image blocks 3-4 hold data but were not programmed: the scheme programs 3 blocks");
    EXPECT_EQ(socket["placement"][1], notProgrammed) << socket["placement"];
    EXPECT_NE(lost.text.find("socket 1: FAIL (program: image blocks 3-4 hold data but were not programmed: "
                             "the scheme programs 3 blocks)"),
              std::string::npos)
        << lost.text;

    // Blank blocks beyond them are listed, and the socket passes.
    m_folder.Write("image.bin", MainImage(3) + std::string(2 * kPages * kMainBytes, '\xFF'));
    fs::remove_all(m_output);
    const JobRun blank = RunJob(header);
    ASSERT_EQ(blank.status, runner::kExitPassed) << blank.err << blank.text;
    EXPECT_EQ(blank.report["sockets"][0]["placement"],
              (json{{{"image_block", 0}, {"device_block", 0}, {"count", 3}, {"match", "same"}, {"reason", nullptr}},
                    notProgrammed}));
    EXPECT_NE(blank.text.find("image blocks -> device blocks: 0-2 -> 0-2, 3-4 not programmed (the scheme "
                              "programs 3 blocks)"),
              std::string::npos)
        << blank.text;
}

TEST_F(UserJob, BlocksTheSchemeTakesOutOfTheSelectionAreListedWithoutFailing)
{
    // Block 0 Only keeps block 0 and takes blocks 1 to 2046 out of the blocks
    // to program: their data are left out by design.
    m_folder.Write("image.bin", MainImage(3));
    const JobRun run = RunJob("image = \"image.bin\"\nimage_layout = \"main\"\nsockets = [1]\n"
                              "[features]\n\"Bad block handling type\" = 209\n");
    ASSERT_EQ(run.status, runner::kExitPassed) << run.err << run.text;
    EXPECT_EQ(run.report["sockets"][0]["placement"],
              (json{{{"image_block", 0}, {"device_block", 0}, {"count", 1}, {"match", "same"}, {"reason", nullptr}},
                    {{"image_block", 1},
                     {"device_block", nullptr},
                     {"count", 2},
                     {"match", "not programmed"},
                     {"reason", "the scheme left it out of the blocks to program"}}}));
}

// --- The demo's permission to replace its output -------------------------------

TEST_F(UserJob, DemoIntoAnotherFolderNeverReplacesAnEarlierRun)
{
    const std::vector<std::string> demo = {"--quiet", "--output", m_output.string()};
    ASSERT_EQ(RunArgs(demo).status, runner::kExitPassed);
    const std::string first = FileText(m_output / "report.json");
    const JobRun again = RunArgs(demo);
    EXPECT_EQ(again.status, runner::kExitCannotRun);
    EXPECT_NE(again.err.find("of an earlier run"), std::string::npos) << again.err;
    EXPECT_EQ(FileText(m_output / "report.json"), first);
}

// --- Inputs inside the output folder, and a refused run's folder -------------

TEST_F(UserJob, InputsInsideTheOutputFolderAreReadBeforeItIsReplacedAndKept)
{
    // The first run leaves a dump of socket 2, and the image lies in the
    // folder as a read-back; the second verifies the part that dump
    // describes against it, into the same folder with overwrite.
    const std::string image = MainImage(3);
    m_folder.Write("image.bin", image);
    const std::string features = "[features]\n" + kSkipThreeBlocks;
    const JobRun first = RunJob("image = \"image.bin\"\nimage_layout = \"main\"\nsockets = [2]\n"
                                "operations = [\"erase\", \"program\"]\n" + features);
    ASSERT_EQ(first.status, runner::kExitPassed) << first.err << first.text;
    const std::string dump = FileText(m_output / "socket2.dump");
    ASSERT_FALSE(dump.empty());
    m_folder.Write("out/readback.bin", image);

    const JobRun again = RunJob("image = \"out/readback.bin\"\nimage_layout = \"main\"\nsockets = [2]\n"
                                "overwrite = true\noperations = [\"verify\"]\ndumps = \"none\"\n" + features +
                                "[socket.2]\npreload = \"out/socket2.dump\"\n");
    ASSERT_EQ(again.status, runner::kExitPassed) << again.err << again.text;
    EXPECT_EQ(again.report["operations"][2]["name"], "verify");
    EXPECT_EQ(again.report["operations"][2]["result"], 0);
    // The inputs are kept; the earlier run's report is replaced.
    EXPECT_EQ(FileText(m_output / "socket2.dump"), dump);
    EXPECT_EQ(FileText(m_output / "readback.bin"), image);
    EXPECT_EQ(again.report["operations"].size(), 4u);
}

TEST_F(UserJob, AFolderHoldingOnlyARefusedRunIsReplaced)
{
    m_folder.Write("image.bin", MainImage(1));
    const std::string head = "image = \"image.bin\"\nimage_layout = \"main\"\nsockets = [1]\n";
    const JobRun refused = RunJob(head + "[features]\n\"Bad block handling typ\" = 1\n");
    ASSERT_EQ(refused.status, runner::kExitCannotRun) << refused.err;
    ASSERT_TRUE(fs::exists(m_output / "report.json"));

    // The job mended, into the same folder, without overwrite.
    const JobRun mended = RunJob(head + "[features]\n" + kSkipThreeBlocks);
    ASSERT_EQ(mended.status, runner::kExitPassed) << mended.err << mended.text;
    EXPECT_EQ(mended.report["refused"], nullptr);

    // A passed run's folder is kept as before.
    const JobRun third = RunJob(head + "[features]\n" + kSkipThreeBlocks);
    EXPECT_EQ(third.status, runner::kExitCannotRun);
    EXPECT_NE(third.err.find("of an earlier run"), std::string::npos) << third.err;
    EXPECT_EQ(FileText(m_output / "report.json"), mended.report.dump(2) + "\n");
}

// --- Failure reasons ------------------------------------------------------------

TEST_F(UserJob, FailureReasonsQuoteTheModulesTextsAboutEachSocket)
{
    m_folder.Write("image.bin", MainImage(1));
    const JobRun run = RunJob(R"(image = "image.bin"
image_layout = "main"
operations = ["id check"]
[features]
"Bad block handling type" = 1
"BB: max allowed" = 3
[socket.2]
bad_blocks = [0]
[socket.3]
bad_blocks = [4, 5, 6, 7, 8]
[socket.4.faults]
stuck_busy = true
)");
    ASSERT_EQ(run.status, runner::kExitSocketFailed) << run.err << run.text;
    const json& sockets = run.report["sockets"];
    auto texts = [&](int socket) { return sockets[socket - 1]["module_texts"].get<std::vector<std::string>>(); };
    auto has = [](const std::vector<std::string>& all, const std::string& text) {
        return std::find(all.begin(), all.end(), text) != all.end();
    };
    EXPECT_TRUE(has(texts(2), "Block 0 is bad on Skt2")) << sockets[1];
    EXPECT_TRUE(has(texts(3), "To many bad blocks on Skt3, need:5 blocks")) << sockets[2];
    EXPECT_FALSE(has(texts(3), "Block 0 is bad on Skt2")) << sockets[2];
    EXPECT_TRUE(has(texts(4), "Skt4 bad blocks= <disabled> ")) << sockets[3];
    EXPECT_TRUE(sockets[0]["passed"].get<bool>());
    const std::string eventLog = (m_output / "event-log.txt").string();
    EXPECT_EQ(run.report["event_log"], eventLog);
    EXPECT_NE(run.text.find("the module about socket 2 (its whole event log: " + eventLog +
                            "):\n        Skt2 bad blocks= < 1> 0,\n        Block 0 is bad on Skt2\n"),
              std::string::npos)
        << run.text;
    EXPECT_NE(run.text.find("        To many bad blocks on Skt3, need:5 blocks\n"), std::string::npos) << run.text;
}

// "Generic Multiple Partition" features: partition 1 is blocks 0-3 with
// two blocks of data, the other 15 are unused.
std::string GenericPartitionFeatures()
{
    std::string features = "\"Bad block handling type\" = 116\n\"QMP Partition 1 Start\" = 0\n"
                           "\"QMP Partition 1 End\" = 3\n\"QMP Partition 1 Length\" = 2\n";
    for (int i = 2; i <= 16; ++i) {
        const std::string name = "\"QMP Partition " + std::to_string(i);
        features += name + " Start\" = 0xFFFFFFFF\n" + name + " End\" = 0\n" + name + " Length\" = 0\n";
    }
    return features;
}

TEST_F(UserJob, ModuleTextsGoUnderTheSocketTheyAreAbout)
{
    // "DUTn" is the socket number in the partition scheme's line and the DUT
    // number (socket 5 - n) in the File System scheme's; StdNand numbers its
    // "Dut#i" lines from 0 (socket 4 - i).
    struct Case {
        const char* name;
        std::string features;
        const char* operations;
        std::string sockets;                        // the job's socket tables
        std::map<int, std::string> expected;        // a failing socket's line
        const char* fpga = "accelerated";
    };
    const Case cases[] = {
        {"partition scheme, two sockets failing", GenericPartitionFeatures(), kPowerUpOnly,
         "[socket.1]\nbad_blocks = [1, 2, 3]\n[socket.2]\nbad_blocks = [1, 2, 3]\n",
         {{1, "Not enough blocks in partition 0 on DUT1 "}, {2, "Not enough blocks in partition 0 on DUT2 "}}},
        {"File System scheme, two sockets failing", "\"Bad block handling type\" = 11\n\"BB: max allowed\" = 526\n",
         kPowerUpOnly,
         "[socket.2]\nbad_blocks = [0]\n[socket.3]\nbad_blocks = [0]\n",
         {{2, "Block 0 for map table is bad on DUT3."}, {3, "Block 0 for map table is bad on DUT2."}}},
        {"StdNand's verify by the register path",
         kSkipThreeBlocks + "\"Error bits allowed in one page\" = 1\n", "operations = [\"program\", \"verify\"]\n",
         "[socket.3.faults]\nbit_flips = [{ block = 0, page = 0, byte = 10, mask = 0xFF }]\n",
         {{3, "Dut#1 found ErrorBits#8 till byte#10 (in one page), block=#0, page=#0"}},
         "standard"},
    };
    m_folder.Write("image.bin", MainImage(2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_output);
        const JobRun run = RunJob("image = \"image.bin\"\nimage_layout = \"main\"\nfpga = \"" + std::string(c.fpga) +
                                  "\"\n" + c.operations + "[features]\n" + c.features + c.sockets);
        ASSERT_EQ(run.status, runner::kExitSocketFailed) << run.err << run.text;
        for (const json& socket : run.report["sockets"]) {
            const int number = socket["socket"];
            const auto texts = socket["module_texts"].get<std::vector<std::string>>();
            const auto expected = c.expected.find(number);
            EXPECT_EQ(socket["passed"].get<bool>(), expected == c.expected.end()) << socket;
            for (const auto& [other, line] : c.expected)
                EXPECT_EQ(std::count(texts.begin(), texts.end(), line), other == number ? 1 : 0)
                    << "socket " << number << ": " << line;
        }
        EXPECT_EQ(run.report.at("unclaimed_texts"), json::array()) << c.name;
    }
}

TEST_F(UserJob, APartThatNeverGetsReadyOrIsWriteProtectedIsNamed)
{
    m_folder.Write("image.bin", MainImage(2));
    for (const char* fpga : {"accelerated", "standard"}) {
        SCOPED_TRACE(fpga);
        fs::remove_all(m_output);
        const JobRun run = RunJob("image = \"image.bin\"\nimage_layout = \"main\"\nsockets = [1, 2, 3]\nfpga = \"" +
                                  std::string(fpga) + "\"\n[features]\n" + kSkipThreeBlocks +
                                  "[socket.2.faults]\nstuck_busy = true\n"
                                  "[socket.3.faults]\nwrite_protected = true\n");
        ASSERT_EQ(run.status, runner::kExitSocketFailed) << run.err << run.text;
        const json& sockets = run.report["sockets"];
        EXPECT_TRUE(sockets[0]["passed"].get<bool>());
        EXPECT_EQ(sockets[1]["failure"], (json{{"operation", "power up"},
                                               {"reason", "the part never became ready: read miscompare"}}));
        EXPECT_EQ(sockets[2]["failure"], (json{{"operation", "erase"},
                                               {"reason", "the part is write protected (status): erase miscompare"}}));
    }
}

TEST_F(UserJob, ABadBlockMarkInTheDataToProgramIsTheImagesFaultNotThePartsOne)
{
    const std::string line = "(\"Datafile has invalid bad block mark: blk=0, page=0\")";
    const std::string generated = "the image's own page carries no mark there: the mark is in a page the scheme "
                                  "generated; \"Check BB Marker In DataFile\" = 0 turns the check off";
    // Skip with an image whose first page carries a mark in spare byte 0;
    // Straven's reserved-area scheme, whose table page in block 0 carries
    // one by its layout, with an image of main areas only.
    std::string marked(2 * kBlockBytes, '\x5A');
    for (uint32_t p = 0; p < 2 * kPages; ++p)
        std::fill_n(marked.begin() + static_cast<long>(p * kPageBytes + kMainBytes), kPageBytes - kMainBytes, '\xFF');
    marked[kMainBytes] = '\0';
    m_folder.Write("marked.bin", marked);
    m_folder.Write("main.bin", MainImage(2));
    const std::string straven = "\"Bad block handling type\" = 222\n\"Svk: Manufactory ID\" = 0x12\n"
                                "\"Svk: Device ID\" = 0x34\n\"Svk: Number of Reserved blocks\" = 20\n";
    struct Case {
        const char* name;
        std::string job;
        bool schemePage;
    };
    const Case cases[] = {
        {"the image's page", "image = \"marked.bin\"\n[features]\n" + kSkipThreeBlocks, false},
        {"the scheme's page", "image = \"main.bin\"\nimage_layout = \"main\"\n[features]\n" + straven, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_output);
        const JobRun run = RunJob("sockets = [1, 2]\n" + c.job);
        ASSERT_EQ(run.status, runner::kExitSocketFailed) << run.err << run.text;
        ASSERT_EQ(run.report.at("job_causes").size(), 1u) << run.report.at("job_causes");
        const std::string cause = run.report.at("job_causes")[0];
        EXPECT_EQ(cause.rfind("the image, not the parts, is at fault: ", 0), 0u) << cause;
        EXPECT_NE(cause.find(line), std::string::npos) << cause;
        EXPECT_NE(cause.find("error 553 at nand/StdNandScan.cpp"), std::string::npos) << cause;
        EXPECT_EQ(cause.find(generated) != std::string::npos, c.schemePage) << cause;
        EXPECT_NE(run.text.find("\nThe job:\n  " + cause + "\n"), std::string::npos) << run.text;
        for (const json& socket : run.report["sockets"])
            EXPECT_EQ(socket["failure"]["reason"].get<std::string>().rfind(
                          "the data to program carry a bad-block mark, the part is not at fault: error 553 at ", 0),
                      0u)
                << socket;
    }
    // The feature named turns the check off, and the scheme's job passes.
    fs::remove_all(m_output);
    const JobRun off = RunJob("sockets = [1]\nimage = \"main.bin\"\nimage_layout = \"main\"\noperations = [\"program\"]\n"
                              "[features]\n" + straven + "\"Check BB Marker In DataFile\" = 0\n");
    EXPECT_EQ(off.status, runner::kExitPassed) << off.err << off.text;
}

TEST_F(UserJob, ModuleTextsAreQuotedWithoutTheirLineEnd)
{
    // A main and spare image whose first page carries a bad-block mark: the
    // program pass ends with the module's error, whose text ends in a line end.
    std::string image(kBlockBytes, '\x5A');
    for (uint32_t p = 0; p < kPages; ++p)
        std::fill_n(image.begin() + static_cast<long>(p * kPageBytes + kMainBytes), kPageBytes - kMainBytes, '\xFF');
    image[kMainBytes] = '\0';
    m_folder.Write("image.bin", image);
    const JobRun run = RunJob("image = \"image.bin\"\nsockets = [1]\n[features]\n\"Bad block handling type\" = 1\n");
    ASSERT_EQ(run.status, runner::kExitSocketFailed) << run.err << run.text;
    const std::string reason = run.report["sockets"][0]["failure"]["reason"];
    EXPECT_NE(reason.find("m_DataWidth = 8"), std::string::npos) << reason;
    EXPECT_NE(reason.back(), '\n') << reason;
    for (const json& e : run.report["errors"])
        EXPECT_NE(e["text"].get<std::string>().back(), '\n') << e;
    EXPECT_EQ(run.text.find("\n)"), std::string::npos) << run.text;
    EXPECT_NE(run.text.find("m_BadBlkmarkOffset = 0)\n"), std::string::npos) << run.text;
}

TEST_F(UserJob, MiscompareSaysWhichBlockIsTheImagesAndWhichTheDevices)
{
    m_folder.Write("image.bin", MainImage(3));
    const std::string job = R"(image = "image.bin"
image_layout = "main"
operations = ["program"]
[features]
"Bad block handling type" = 1
[socket.2]
bad_blocks = [1]
[socket.2.faults]
program_fail_pages = [[2, 5]]
)";
    const JobRun run = RunJob("sockets = [2]\n" + job);
    ASSERT_EQ(run.status, runner::kExitSocketFailed) << run.err << run.text;
    EXPECT_EQ(run.report["sockets"][0]["failure"]["reason"], "program miscompare at image block 1, device block 2, page 5");
    // The block whose program failed does not hold the image block.
    EXPECT_EQ(run.report["sockets"][0]["placement"][1]["match"], "differs") << run.report["sockets"][0];
    // The list of miscompares says the same.
    EXPECT_EQ(run.report["miscompares"][0].at("where"), "image block 1, device block 2, page 5");
    EXPECT_NE(run.text.find("\nMiscompares:\n  program (program): socket 2, image block 1, device block 2, page 5, "
                            "value "),
              std::string::npos)
        << run.text;

    // One miscompare of two sockets whose parts hold image block 1 in
    // different device blocks names each socket's.
    fs::remove_all(m_output);
    const JobRun two = RunJob("sockets = [1, 2]\n" + job + "[socket.1.faults]\nprogram_fail_pages = [[1, 5]]\n");
    ASSERT_EQ(two.status, runner::kExitSocketFailed) << two.err << two.text;
    ASSERT_EQ(two.report["miscompares"].size(), 1u) << two.report["miscompares"];
    EXPECT_EQ(two.report["miscompares"][0].at("where"),
              "on socket 1 image block 1, device block 1, page 5; on socket 2 image block 1, device block 2, page 5");
    EXPECT_NE(two.text.find("program (program): socket 1,2, on socket 1 image block 1, device block 1, page 5; "
                            "on socket 2 image block 1, device block 2, page 5, value "),
              std::string::npos)
        << two.text;
}

// --- Placement from the scheme's own translation -------------------------------

TEST_F(UserJob, PlacementComesFromTheSchemesTranslationForJumpsAndPatchedBlocks)
{
    // File System style: image blocks keep their numbers; a bad block in the
    // image is replaced from the replacement area at the top, which starts at
    // 2048 - 526 = 1522; page 0 of block 0 carries each socket's map table.
    const std::string image = MainImage(4);
    m_folder.Write("image.bin", image);
    const JobRun run = RunJob(R"(image = "image.bin"
image_layout = "main"
sockets = [1, 2]
[features]
"Bad block handling type" = 11
"BB: max allowed" = 526
[socket.2]
bad_blocks = [2]
)");
    ASSERT_EQ(run.status, runner::kExitPassed) << run.err << run.text;
    auto run_ = [](uint32_t image, uint32_t device, uint32_t count, const char* match) {
        return json{{"image_block", image}, {"device_block", device}, {"count", count}, {"match", match},
                    {"reason", nullptr}};
    };
    const json& sockets = run.report["sockets"];
    EXPECT_EQ(sockets[0]["placement"], (json{run_(0, 0, 1, "differs"), run_(1, 1, 3, "same")}));
    EXPECT_EQ(sockets[1]["placement"],
              (json{run_(0, 0, 1, "differs"), run_(1, 1, 1, "same"), run_(2, 1522, 1, "same"), run_(3, 3, 1, "same")}));
    EXPECT_NE(run.text.find("image blocks -> device blocks: 0 -> 0 (differs), 1 -> 1, 2 -> 1522, 3 -> 3\n"),
              std::string::npos)
        << run.text;

    // The dumps are the proof: the replacement holds image block 2, and block
    // 0's first page holds the image's first 8 bytes, then the map entry
    // (bad block 2, replacement 1522 = 05F2h, 16 bits each, low byte
    // first), then 0xFF.
    const fs::path dump = m_output / "socket2.dump";
    EXPECT_EQ(FileBytes(dump, 1522 * kBlockBytes, kBlockBytes), RawBlock(image, 2));
    std::vector<uint8_t> expected(kPageBytes, 0xFF);
    std::copy_n(image.begin(), 8, expected.begin());
    expected[8] = 0x02, expected[9] = 0x00, expected[10] = 0xF2, expected[11] = 0x05;
    EXPECT_EQ(FileBytes(dump, 0, kPageBytes), expected);
    const std::vector<uint8_t> block0 = RawBlock(image, 0);
    EXPECT_EQ(FileBytes(dump, kPageBytes, kBlockBytes - kPageBytes),
              std::vector<uint8_t>(block0.begin() + kPageBytes, block0.end()));
    // Socket 1 has no bad block: its map holds no entry.
    std::vector<uint8_t> empty(kPageBytes, 0xFF);
    std::copy_n(image.begin(), 8, empty.begin());
    EXPECT_EQ(FileBytes(m_output / "socket1.dump", 0, kPageBytes), empty);
}

// --- What job files can say ------------------------------------------------------

TEST_F(UserJob, PreloadedPartContentsAreThereBeforeTheJob)
{
    // What a target left on socket 2's part: block 3 marked bad in its first
    // page's spare area, and data in block 6.
    std::string preload(7 * kBlockBytes, '\xFF');
    preload[3 * kBlockBytes + kMainBytes] = '\0';
    std::fill_n(preload.begin() + static_cast<long>(3 * kBlockBytes), 16, 'T');
    std::fill_n(preload.begin() + static_cast<long>(6 * kBlockBytes), 16, 'D');
    m_folder.Write("target.dump", preload);
    const std::string image = MainImage(5);
    m_folder.Write("image.bin", image);
    const JobRun run = RunJob(R"(image = "image.bin"
image_layout = "main"
sockets = [1, 2]
[features]
"Bad block handling type" = 1
[socket.2]
preload = "target.dump"
)");
    ASSERT_EQ(run.status, runner::kExitPassed) << run.err << run.text;
    // Block 3, marked by the target, is no factory bad block; the module's
    // scan found it, and the report and the bad-block list say so.
    const json& two = run.report["sockets"][1];
    EXPECT_EQ(two["factory_bad_blocks"], json::array());
    EXPECT_EQ(two.at("module_bad_blocks"), json::array({3}));
    EXPECT_EQ(run.report["sockets"][0].at("module_bad_blocks"), json::array());
    EXPECT_NE(run.text.find("socket 2: PASS\n      factory bad blocks: none\n      bad blocks the module found: 3\n"
                            "      image blocks -> device blocks: 0-2 -> 0-2, 3-4 -> 4-5\n"),
              std::string::npos)
        << run.text;
    EXPECT_EQ(FileText(m_output / "socket2.bad"), "3\n");
    EXPECT_EQ(FileText(m_output / "socket1.bad"), "");
    // The erase left the block the scan found bad alone and erased block 6.
    const fs::path dump = m_output / "socket2.dump";
    EXPECT_EQ(FileBytes(dump, 3 * kBlockBytes, kBlockBytes),
              std::vector<uint8_t>(preload.begin() + 3 * kBlockBytes, preload.begin() + 4 * kBlockBytes));
    EXPECT_EQ(FileBytes(dump, 4 * kBlockBytes, kBlockBytes), RawBlock(image, 3));
    EXPECT_EQ(two["dump_blocks"], 6);
    EXPECT_EQ(run.report["sockets"][0]["dump_blocks"], 5);
}

TEST_F(UserJob, FeaturesTheModuleNeverReadAreNamed)
{
    m_folder.Write("image.bin", MainImage(1));
    const JobRun run = RunJob(R"(image = "image.bin"
image_layout = "main"
sockets = [1]
operations = ["id check"]
[features]
"Bad block handling type" = 1
"Error bits alowed in one page" = 2
"Spare area" = "1"
)");
    ASSERT_EQ(run.status, runner::kExitPassed) << run.err << run.text;
    EXPECT_EQ(run.report["unread_features"],
              (json{{"Error bits alowed in one page", "never read: possibly misspelt"},
                    {"Spare area", "never read as a text: the module reads it as a number"}}));
    EXPECT_NE(run.err.find("nandjob: feature \"Error bits alowed in one page\": never read: possibly misspelt\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.text.find("\"Error bits alowed in one page\" = 2   <- never read: possibly misspelt\n"),
              std::string::npos)
        << run.text;
    EXPECT_EQ(Lines(run.err), 2u) << run.err;
}

// --- The scheme listing -----------------------------------------------------------

TEST_F(UserJob, SchemesListsTheModulesRegistry)
{
    const JobRun run = RunArgs({"--schemes"});
    ASSERT_EQ(run.status, runner::kExitPassed) << run.err;
    EXPECT_EQ(run.out.rfind("Registered Bad Blocking schemes are:\n", 0), 0u) << run.out;
    for (const char* line : {"\n    None                          \tID=0x 0  FileName=",
                             "\n    Skip Bad Blocks               \tID=0x 1  FileName=",
                             "\n    File System style             \tID=0x B  FileName="})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    std::istringstream lines(run.out);
    std::string line;
    std::getline(lines, line);
    size_t entries = 0;
    for (; std::getline(lines, line); ++entries) {
        // Four blanks, the name in at least 30 columns, a tab, the ID in at
        // least two hexadecimal columns, two blanks and the file name.
        const size_t id = line.find("\tID=0x");
        const size_t file = line.find("  FileName=");
        EXPECT_EQ(line.rfind("    ", 0), 0u) << line;
        EXPECT_TRUE(id != std::string::npos && id >= 34 && file != std::string::npos && file >= id + 8) << line;
    }
    EXPECT_GE(entries, 25u);
}

// --- Dumps ----------------------------------------------------------------------

TEST_F(UserJob, DumpsCoverWhatTheJobAsks)
{
    m_folder.Write("image.bin", MainImage(2));
    auto job = [](const std::string& dumps) {
        return "image = \"image.bin\"\nimage_layout = \"main\"\nsockets = [3]\n" + dumps +
               "[features]\n\"Bad block handling type\" = 1\n[socket.3]\nbad_blocks = [1, 2000]\n";
    };
    // A factory-bad block near the top holds nothing but its mark: the used
    // dump still ends with the image.
    const JobRun used = RunJob(job(""));
    ASSERT_EQ(used.status, runner::kExitPassed) << used.err << used.text;
    EXPECT_EQ(fs::file_size(m_output / "socket3.dump"), 3 * kBlockBytes);
    EXPECT_NE(used.report["dumps"].get<std::string>().find(
                  "up to its last block that holds anything but erased bytes and factory marks"),
              std::string::npos);
    EXPECT_NE(used.report["dumps"].get<std::string>().find("factory-bad blocks past a dump's end are listed in "
                                                           "socket<N>.bad"),
              std::string::npos);
    EXPECT_NE(used.text.find("dump: socket3.dump (blocks 0-2)"), std::string::npos) << used.text;

    fs::remove_all(m_output);
    const JobRun full = RunJob(job("dumps = \"full\"\n"));
    ASSERT_EQ(full.status, runner::kExitPassed) << full.err;
    EXPECT_EQ(fs::file_size(m_output / "socket3.dump"), kPartBytes);
    EXPECT_EQ(full.report["sockets"][0]["dump_blocks"], 2048);

    fs::remove_all(m_output);
    const JobRun none = RunJob(job("dumps = \"none\"\n"));
    ASSERT_EQ(none.status, runner::kExitPassed) << none.err;
    EXPECT_FALSE(fs::exists(m_output / "socket3.dump"));
    EXPECT_TRUE(none.report["sockets"][0]["dump"].is_null());
    EXPECT_EQ(none.report["dumps"], "none (dumps = \"none\")");
    EXPECT_EQ(FileText(m_output / "socket3.bad"), "1\n2000\n");
}

} // namespace
