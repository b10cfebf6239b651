// The job file and the command line: every kind of bad input is refused with
// a message that names the problem and exit status 2, before anything runs;
// good job files parse to the job they describe and write back unchanged.
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "tools/runner/Cli.h"
#include "tools/runner/Image.h"
#include "tools/runner/JobFile.h"
#include "tools/runner/OutputFolder.h"
#include "tools/runner/Runner.h"
#include "sim/host/PlainProgrammer.h"

namespace {

using runner::Job;
using runner::JobError;
using runner::Operation;

// One faulty job file and the text its refusal must contain. The header is left out where a case
// sets image or output itself, since TOML does not allow a key twice, or where their absence is
// the point.
struct BadJob {
    const char* name;
    std::string text;     // after the valid header below
    const char* message;  // part of the message
    bool header = true;
};

const std::string kHeader = "image = \"image.bin\"\noutput = \"out\"\n";

// The messages give the path to the fault, with list positions counted from 0: in sockets = [1, 5]
// the 5 is sockets[1]. Several cases lie one past the limit, such as block 2048, page 64, byte
// 2112 and a text of 252 characters.
const BadJob kBadJobs[] = {
    {"syntax", "image = \n", "job.toml line 1:", false},
    {"unknown top-level key", "colour = 1\n", "job.toml line 3: colour: unknown key"},
    {"unknown socket key", "[socket.1]\nbad_block = [1]\n", "socket.1.bad_block: unknown key"},
    {"unknown fault key", "[socket.2.faults]\nstuck = true\n", "socket.2.faults.stuck: unknown key"},
    {"no image", "output = \"out\"\n", "image: missing", false},
    {"image not a string", "image = 5\noutput = \"out\"\n", "image: expected a string", false},
    {"sockets not a list", "sockets = 1\n", "sockets: expected a list"},
    {"socket 0", "sockets = [0]\n", "sockets[0]: 0 is out of range 1 to 4"},
    {"socket 5", "sockets = [1, 5]\n", "sockets[1]: 5 is out of range 1 to 4"},
    {"socket twice", "sockets = [2, 2]\n", "sockets: socket 2 listed twice"},
    {"no sockets", "sockets = []\n", "sockets: expected at least one socket"},
    {"table of an unused socket", "sockets = [1]\n[socket.3]\n", "socket.3: not a socket of the job"},
    {"socket table not numbered", "[socket.one]\n", "socket.one: not a socket of the job"},
    {"bad block beyond the device", "[socket.1]\nbad_blocks = [7, 2048]\n",
     "socket.1.bad_blocks[1]: 2048 is out of range 0 to 2047"},
    {"bad block not a number", "[socket.1]\nbad_blocks = [\"7\"]\n", "socket.1.bad_blocks[0]: expected an integer"},
    {"bad block count too large", "[socket.4]\nbad_block_count = 2048\n",
     "socket.4.bad_block_count: 2048 is out of range 0 to 2047"},
    {"list and count", "[socket.1]\nbad_blocks = [3]\nbad_block_count = 2\n",
     "socket.1.bad_block_count: give either bad_blocks or bad_block_count"},
    {"seed without count", "[socket.1]\nbad_block_seed = 3\n", "socket.1.bad_block_seed: needs bad_block_count"},
    {"fail page not a pair", "[socket.1.faults]\nprogram_fail_pages = [[1]]\n",
     "socket.1.faults.program_fail_pages[0]: expected [block, page]"},
    {"fail page beyond the block", "[socket.1.faults]\nprogram_fail_pages = [[1, 64]]\n",
     "socket.1.faults.program_fail_pages[0][1]: 64 is out of range 0 to 63"},
    {"erase fail block beyond the device", "[socket.1.faults]\nerase_fail_blocks = [4096]\n",
     "socket.1.faults.erase_fail_blocks[0]: 4096 is out of range 0 to 2047"},
    {"bit flip beyond the page", "[socket.1.faults]\nbit_flips = [{block = 1, page = 0, byte = 2112, mask = 1}]\n",
     "socket.1.faults.bit_flips[0].byte: 2112 is out of range 0 to 2111"},
    {"bit flip without mask", "[socket.1.faults]\nbit_flips = [{block = 1, page = 0, byte = 3}]\n",
     "socket.1.faults.bit_flips[0].mask: missing"},
    {"bit flip unknown key", "[socket.1.faults]\nbit_flips = [{block = 1, page = 0, byte = 3, mask = 1, bit = 2}]\n",
     "socket.1.faults.bit_flips[0].bit: unknown key"},
    {"empty wrong id", "[socket.1.faults]\nwrong_id = []\n", "socket.1.faults.wrong_id: expected the ID bytes"},
    {"wrong id byte too large", "[socket.1.faults]\nwrong_id = [0x20, 0x100]\n",
     "socket.1.faults.wrong_id[1]: 256 is out of range 0 to 255"},
    {"flag not a boolean", "[socket.1.faults]\nstuck_busy = 1\n", "socket.1.faults.stuck_busy: expected true or false"},
    {"unknown fpga", "fpga = \"turbo\"\n", "fpga: unknown value \"turbo\": one of \"accelerated\", \"standard\""},
    {"unknown miscompare answer", "miscompare = \"maybe\"\n", "miscompare: unknown value \"maybe\""},
    {"unknown layout", "image_layout = \"spare\"\n", "image_layout: unknown value \"spare\""},
    {"unknown operation", "operations = [\"erase\", \"burn\"]\n", "operations[1]: unknown value \"burn\""},
    {"operation not a name", "operations = [3]\n", "operations[0]: expected an operation name"},
    {"no operations", "operations = []\n", "operations: expected at least one operation"},
    {"negative feature", "[features]\n\"Bad block handling type\" = -1\n",
     "features.\"Bad block handling type\": -1 is out of range 0 to 4294967295"},
    {"feature too large", "[features]\n\"Spare area\" = 0x100000000\n",
     "features.\"Spare area\": 4294967296 is out of range"},
    {"feature neither a number nor a text", "[features]\n\"Spare area\" = true\n",
     "features.\"Spare area\": expected an integer, or a string for a text"},
    {"features not a table", "features = 1\n", "features: expected a table"},
    {"unknown device", "device = \"K9F1G08\"\n", "device: unknown device \"K9F1G08\": known are NAND02GW3B"},
    {"read socket not in the job", "sockets = [1, 2]\nread_socket = 3\n", "read_socket: socket 3 is not in sockets"},
    {"overwrite not a boolean", "overwrite = \"yes\"\n", "overwrite: expected true or false"},
    {"text feature too long", "[features]\n\"EPIA Partition Table\" = \"" + std::string(252, 'x') + "\"\n",
     "features.\"EPIA Partition Table\": a text feature holds at most 251 characters, not 252"},
    {"text feature with a NUL", "[features]\n\"EPIA Partition Table\" = \"a\\u0000b\"\n",
     "features.\"EPIA Partition Table\": a text feature cannot hold a NUL character"},
    {"words_pre_swapped not a boolean", "words_pre_swapped = 1\n", "words_pre_swapped: expected true or false"},
    {"unknown dumps", "dumps = \"some\"\n", "dumps: unknown value \"some\": one of \"used\", \"full\", \"none\""},
    {"preload of an empty socket", "[socket.1]\npreload = \"p.dump\"\n[socket.1.faults]\nempty = true\n",
     "socket.1.preload: the socket holds no part (faults.empty) to preload"},
    {"preload missing", "[socket.1]\npreload = \"absent.dump\"\n", "absent.dump: cannot be read"},
    {"preload not whole pages", "[socket.2]\npreload = \"short.bin\"\n",
     "short.bin: 100 bytes is not a whole number of 2112-byte pages"},
    {"preload a folder", "[socket.2]\npreload = \"earlier\"\n", "earlier: is a folder, not a file"},
    {"preload a device", "[socket.2]\npreload = \"/dev/zero\"\n",
     "socket 2 preload /dev/zero: is not a regular file"},
    {"image missing", "image = \"absent.bin\"\noutput = \"out\"\n", "absent.bin: cannot be read", false},
    {"image empty", "image = \"empty.bin\"\noutput = \"out\"\n", "empty.bin: is empty", false},
    {"image not whole pages", "image = \"short.bin\"\noutput = \"out\"\n",
     "short.bin: 100 bytes is not a whole number of 2112-byte pages", false},
    {"no output folder", "image = \"image.bin\"\n", "output: no output folder", false},
    {"output folder is a file", "image = \"image.bin\"\noutput = \"image.bin/out\"\n", "cannot be created", false},
    {"earlier run's output", "image = \"image.bin\"\noutput = \"earlier\"\n",
     "holds report.json of an earlier run: choose another folder or set overwrite = true", false},
};

class BadJobFile : public ::testing::TestWithParam<BadJob> {};

// Goes through the command line and not just the parser, because some faults show up only later,
// when the image, a preload or the output folder is looked at.
TEST_P(BadJobFile, IsRefusedWithItsMessageAndStatus2)
{
    const BadJob& bad = GetParam();
    testsupport::TempFolder folder;
    // Exactly one page with its spare area, so this file is a valid image in the default layout
    // and the refusal comes from the fault of the case.
    folder.Write("image.bin", std::string(2112, '\xFF'));
    folder.Write("empty.bin", "");
    folder.Write("short.bin", std::string(100, '\0'));
    // This folder plays two parts: the output folder of an earlier run, and a folder given where a
    // preload file belongs.
    std::filesystem::create_directories(folder / "earlier");
    folder.Write("earlier/report.json", "{}");
    const auto job = folder.Write("job.toml", (bad.header ? kHeader : "") + bad.text);

    std::ostringstream out, err;
    // No output option is passed, so the job's own output key counts. The case without an output
    // folder depends on that.
    EXPECT_EQ(runner::CliMain({job.string(), "--quiet"}, out, err), runner::kExitCannotRun);
    EXPECT_NE(err.str().find(bad.message), std::string::npos) << err.str();
    // With --quiet the refusal must go to standard error alone.
    EXPECT_EQ(out.str(), "");
    // The 2 bytes are the "{}" written above. A refused job must not have replaced or emptied the
    // earlier report.
    EXPECT_EQ(std::filesystem::file_size(folder / "earlier/report.json"), 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadJobFile, ::testing::ValuesIn(kBadJobs),
                         [](const auto& info) {
                             // Turns a case name into one GoogleTest accepts: "socket 0" becomes
                             // socket_0. Two cases whose names differ only in punctuation would
                             // collide.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(CommandLine, RefusesUnknownOptionsAndMissingJobFiles)
{
    std::ostringstream out, err;
    EXPECT_EQ(runner::CliMain({"--colour"}, out, err), runner::kExitCannotRun);
    EXPECT_NE(err.str().find("--colour"), std::string::npos) << err.str();
    // Empties the stream between the two calls, so the second search and its failure message see
    // only the second call.
    err.str("");
    EXPECT_EQ(runner::CliMain({"/nonexistent/job.toml"}, out, err), runner::kExitCannotRun);
    EXPECT_NE(err.str().find("job file /nonexistent/job.toml: cannot be read"), std::string::npos) << err.str();
}

TEST(CommandLine, HelpDocumentsTheJobFile)
{
    std::ostringstream out, err;
    // Asking for help counts as success, and the text goes to standard output, not to the error
    // stream.
    EXPECT_EQ(runner::CliMain({"--help"}, out, err), runner::kExitPassed);
    // These strings are searched for literally, spaces and quotes included. A key that is renamed
    // or an example that is reworded in the help has to be changed here too.
    for (const char* key : {"image_layout", "sockets", "bad_block_count", "program_fail_pages", "wrong_id",
                            "\"Bad block handling type\"", "miscompare", "operations", "overwrite", "EXIT STATUS",
                            "\"EPIAInf1\" = \"...\"", "a string is a text feature",
                            "words_pre_swapped = false", "preload = \"part.dump\"", "dumps = \"used\"",
                            "never asks for", "--schemes", "the module refused the job"})
        EXPECT_NE(out.str().find(key), std::string::npos) << key;
}

// A job whose settings differ from the defaults, so that a key lost in writing or parsing shows as
// a difference. It must also stay a job the parser accepts, which limits how the settings can be
// combined.
Job FullJob()
{
    Job job;
    job.image = "images/boot.bin";
    job.imageLayout = runner::ImageLayout::MainOnly;
    // The list and the drawn count go to different sockets because the parser refuses both on one
    // socket.
    job.sockets[1].badBlocks = {4, 77};
    job.sockets[2].badBlockCount = 5;
    job.sockets[2].badBlockSeed = 99;
    auto& f = job.sockets[3].faults;
    f.programFailBlocks = {6};
    // Page 63 here, and block 2047 and byte 2111 below, are the last valid values, so the round
    // trip covers the upper ends of the ranges as well.
    f.programFailPages = {{9, 3}, {10, 63}};
    f.eraseFailBlocks = {12, 2047};
    f.readFlips = {{1, 2, 3, 0x10}, {4, 5, 2111, 0xFF}};
    f.stuckBusy = true;
    f.writeProtected = true;
    f.id = std::vector<uint8_t>{0x20, 0x75};
    // An empty socket may not have a preload, so the preload further down goes to socket 1.
    job.sockets[4].empty = true;
    job.fpga = runner::FpgaKind::Standard;
    // 0xFFFFFFFF is the largest number a feature may have. It would not survive a signed 32-bit
    // conversion on the way.
    job.features = {{"Bad block handling type", 1}, {"Spare area", 0xFFFFFFFF}};
    // The quotes inside the text must be escaped when written, and the empty text must come back
    // as a text feature and not vanish.
    job.textFeatures = {{"EPIA Partition Table", "boot,64;fs,\"128\""}, {"Empty text", ""}};
    job.wordsPreSwapped = true;
    job.sockets[1].preload = "dumps/socket1.dump";
    job.dumps = runner::DumpExtent::Full;
    job.miscompare = runner::MiscompareAnswer::Stop;
    // Verify stands in the list twice, so the order and the repeats both have to be kept.
    job.operations = {Operation::IdCheck, Operation::BlankCheck, Operation::Erase, Operation::Program,
                      Operation::Verify,  Operation::Read,       Operation::Verify, Operation::Protect};
    // The read socket has to be one of the job's sockets, or parsing would refuse the file.
    job.readSocket = 2;
    job.output = "results/one";
    job.overwrite = true;
    return job;
}

// Writes a job as text, parses the text and compares the two jobs as a whole. The folder passed is
// empty, so relative paths come back as they were.
TEST(JobFile, WritesAndParsesBackEveryKey)
{
    // The other extreme: one socket with no settings and no output folder. Parsing accepts the
    // missing output; it is the command line that refuses such a job.
    Job small;
    small.image = "a.bin";
    small.sockets[2] = {};
    for (const Job& job : {FullJob(), small}) {
        const std::string text = runner::JobFileWrite(job);
        EXPECT_EQ(runner::JobFileParse(text, "job.toml", ""), job) << text;
    }
}

TEST(JobFile, DefaultsAndPathsFromTheJobFilesFolder)
{
    // Only the image, the output and one preload are given, so the remaining values checked below
    // are defaults. The last argument is the folder that relative paths are joined to.
    const Job job = runner::JobFileParse("image = \"i.bin\"\noutput = \"../out/x\"\n[socket.3]\npreload = \"p.dump\"\n",
                                         "job.toml", "jobs");
    EXPECT_EQ(job.image, std::filesystem::path("jobs/i.bin"));
    // The path is joined but not shortened. Paths are compared element by element, so "out/x"
    // would not be equal to this one.
    EXPECT_EQ(job.output, std::filesystem::path("jobs/../out/x"));
    EXPECT_EQ(job.sockets.at(3).preload, std::filesystem::path("jobs/p.dump"));
    EXPECT_TRUE(job.sockets.at(1).preload.empty());
    EXPECT_FALSE(job.wordsPreSwapped);
    EXPECT_EQ(job.dumps, runner::DumpExtent::Used);
    EXPECT_TRUE(job.textFeatures.empty());
    EXPECT_EQ(job.device, "NAND02GW3B");
    // The table for socket 3 only adds settings. It does not narrow the default of four sockets.
    EXPECT_EQ(job.sockets.size(), 4u);
    EXPECT_EQ(job.imageLayout, runner::ImageLayout::MainAndSpare);
    EXPECT_EQ(job.fpga, runner::FpgaKind::Accelerated);
    EXPECT_EQ(job.miscompare, runner::MiscompareAnswer::GoOn);
    EXPECT_EQ(job.operations, (std::vector<Operation>{Operation::Erase, Operation::Program, Operation::Verify}));
    // The file names no read socket, and 1 is the answer then.
    EXPECT_EQ(job.ReadSocketGet(), 1u);
    EXPECT_FALSE(job.overwrite);
}

// The type of the value decides where a feature goes, not its name. Comparing the whole maps also
// shows that neither feature landed in both.
TEST(JobFile, StringsAreTextFeaturesAndNumbersNumbers)
{
    const Job job = runner::JobFileParse(
        "image = \"i.bin\"\n[features]\n\"EPIA Partition Table\" = \"boot,64\"\n\"Spare area\" = 2\n", "job.toml",
        "");
    EXPECT_EQ(job.textFeatures, (std::map<std::string, std::string>{{"EPIA Partition Table", "boot,64"}}));
    EXPECT_EQ(job.features, (std::map<std::string, uint32_t>{{"Spare area", 2}}));
}

// Follows a job's settings into the host that answers the module's questions, once for each value
// of wordsPreSwapped.
TEST(JobFile, TheHostAnswersTextFeaturesNumbersAndFlag8AsTheJobSays)
{
    for (bool swapped : {false, true}) {
        Job job;
        // Gives the job socket 2 and no other, which is what the two checks of active sockets at
        // the end rely on.
        job.sockets[2] = {};
        job.features = {{"Spare area", 3}};
        job.textFeatures = {{"EPIA Partition Table", "boot,64;fs,128"}};
        job.wordsPreSwapped = swapped;
        sim::PlainProgrammer hardware;
        sim::Host host(hardware);
        runner::HostJobSet(host, job);
        // Starts as null so that a call that returns 1 without setting the pointer is noticed.
        char* text = nullptr;
        EXPECT_EQ(host.SpecialFeatureIndexGet("EPIA Partition Table", &text), 1);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "boot,64;fs,128");
        // The two kinds do not answer for each other: asking for a number as a text gives 0, and
        // so does asking for a text as a number below.
        EXPECT_EQ(host.SpecialFeatureIndexGet("Spare area", &text), 0);
        uint32_t value = 0;
        EXPECT_EQ(host.SpecialFeatureGet("Spare area", &value), 1);
        EXPECT_EQ(value, 3u);
        EXPECT_EQ(host.SpecialFeatureGet("EPIA Partition Table", &value), 0);
        EXPECT_EQ(host.HostFlagGet(8), swapped ? 1 : 0);
        EXPECT_EQ(host.SocketActiveGet(2), 1);
        EXPECT_EQ(host.SocketActiveGet(1), 0);
    }
}

// Different spellings of one folder must be recognised, with a dot, a trailing slash or as an
// absolute path. A folder that merely ends in the same names under another root must not be.
TEST(JobFile, OnlyTheDemosOwnFolderIsTheDemosOutput)
{
    EXPECT_TRUE(runner::IsDemoOutput("out/demo"));
    EXPECT_TRUE(runner::IsDemoOutput("out/./demo/"));
    EXPECT_TRUE(runner::IsDemoOutput(std::filesystem::current_path() / "out/demo"));
    EXPECT_FALSE(runner::IsDemoOutput("out/demo2"));
    EXPECT_FALSE(runner::IsDemoOutput("out"));
    EXPECT_FALSE(runner::IsDemoOutput(std::filesystem::temp_directory_path() / "out/demo"));
}

// Checks the drawn list by its properties and not by fixed block numbers.
TEST(JobFile, DrawnBadBlocksAreDistinctSortedAndSpareBlockZero)
{
    const sim::NandGeometry g = sim::NandGeometry::NAND02GW3B();
    runner::SocketSetup socket;
    socket.badBlockCount = 30;
    socket.badBlockSeed = 7;
    const std::vector<uint32_t> blocks = runner::FactoryBadBlocks(socket, g);
    ASSERT_EQ(blocks.size(), 30u);
    EXPECT_TRUE(std::is_sorted(blocks.begin(), blocks.end()));
    // adjacent_find sees only equal neighbours. It proves that there are no duplicates because the
    // list was found to be sorted just before.
    EXPECT_EQ(std::adjacent_find(blocks.begin(), blocks.end()), blocks.end());
    // The list is sorted, so its first and last entries bound the rest: block 0 is never drawn,
    // and none lies beyond the part.
    EXPECT_GE(blocks.front(), 1u);
    EXPECT_LT(blocks.back(), g.blocks);
    // The same seed must draw the same blocks again, or a job could not be repeated. The other
    // seed below must lead to another list.
    EXPECT_EQ(runner::FactoryBadBlocks(socket, g), blocks);
    socket.badBlockSeed = 8;
    EXPECT_NE(runner::FactoryBadBlocks(socket, g), blocks);
}

// A part of 4 blocks of 2 pages of 4 + 2 bytes.
sim::NandGeometry TinyGeometry()
{
    sim::NandGeometry g;
    // A page has 6 bytes, a block 12 and the part 48, small enough to write the expected images
    // out by hand.
    g.blocks = 4;
    g.pagesPerBlock = 2;
    g.mainBytes = 4;
    g.spareBytes = 2;
    return g;
}

TEST(Image, MainOnlyGetsBlankSpareAndWholeBlocks)
{
    testsupport::TempFolder folder;
    Job job;
    job.image = folder.Write("main.bin", "ABCDEFGHIJ");
    job.imageLayout = runner::ImageLayout::MainOnly;
    const std::string ff2(2, '\xFF');
    // The 10 bytes fill two pages and half of a third. "IJ" gets 2 bytes to complete the main area
    // and 2 of spare, and a fourth page of 6 bytes completes the second block: 24 bytes in total.
    const std::string expected = "ABCD" + ff2 + "EFGH" + ff2 + "IJ" + std::string(4, '\xFF') + std::string(6, '\xFF');
    EXPECT_EQ(runner::ImageLoad(job, TinyGeometry()), std::vector<uint8_t>(expected.begin(), expected.end()));

    // In this layout the file brings its own spare bytes. These 12 bytes are one whole block, so
    // nothing is added or moved.
    job.imageLayout = runner::ImageLayout::MainAndSpare;
    job.image = folder.Write("raw.bin", "ABCDefGHIJgh");
    const std::vector<uint8_t> raw = runner::ImageLoad(job, TinyGeometry());
    EXPECT_EQ(std::string(raw.begin(), raw.end()), "ABCDefGHIJgh");
}

TEST(Image, LargerThanTheDeviceIsRefused)
{
    testsupport::TempFolder folder;
    Job job;
    // One page too many: 54 bytes for a part of 48. The job keeps the default layout, in which the
    // spare bytes are part of the file.
    job.image = folder.Write("big.bin", std::string(4 * 2 * 6 + 6, 'x'));
    // Caught by hand because the text of the message is checked too. FAIL covers the case that
    // nothing is thrown.
    try {
        runner::ImageLoad(job, TinyGeometry());
        FAIL() << "an image larger than the device was taken";
    } catch (const JobError& e) {
        EXPECT_NE(std::string(e.what()).find("is larger than the device: 54 bytes with spare areas, at most 48"),
                  std::string::npos)
            << e.what();
    }
    // The limit itself is allowed: an image of exactly 48 bytes fills the part.
    job.image = folder.Write("fits.bin", std::string(4 * 2 * 6, 'x'));
    EXPECT_EQ(runner::ImageLoad(job, TinyGeometry()).size(), 48u);
}

TEST(OutputFolder, OverwriteReplacesOnlyAnEarlierRunsFiles)
{
    testsupport::TempFolder folder;
    folder.Write("report.txt", "earlier");
    folder.Write("socket3.dump", "earlier");
    folder.Write("notes.txt", "the user's");
    // The refusal has to come before anything is deleted, which the next line checks with the old
    // report.
    EXPECT_THROW(runner::OutputFolder(folder.Path(), false), JobError);
    EXPECT_TRUE(std::filesystem::exists(folder / "report.txt"));
    // The constructor itself removes the old files, before a new one is written. It goes by the
    // names a run uses, so notes.txt stays.
    runner::OutputFolder output(folder.Path(), true);
    EXPECT_FALSE(std::filesystem::exists(folder / "report.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "socket3.dump"));
    EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
}

} // namespace
