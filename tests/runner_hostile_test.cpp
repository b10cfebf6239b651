// Malformed and hostile job files and command lines: whatever they hold, the
// runner ends with status 0, 1 or 2 and a message, never by a signal or an
// exception that escapes; a job that cannot run writes nothing.
#include <optional>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "tools/runner/Cli.h"

namespace {

namespace fs = std::filesystem;

constexpr int kAny = -1;  // a status the case leaves open: 0, 1 or 2

// One case of the table. An empty job string and none at all differ: the first writes an empty
// job.toml and passes it, the second passes no job file.
struct Hostile {
    const char* name;
    std::optional<std::string> job;  // the job file; none: only the command line
    std::vector<std::string> args;   // after the job file
    int status;
    const char* message;             // part of standard error; empty: none asked
};

const std::string kImage = "image = \"image.bin\"\nimage_layout = \"main\"\nsockets = [1]\n";
// Opens the features table. What is added behind it belongs to that table until the next heading,
// so top-level keys such as operations must come before it.
const std::string kSkip = "[features]\n\"Bad block handling type\" = 1\n";

// Nested("[", "", "]", 3) gives "[[[]]]", and depth 0 gives the inner text alone. Great depths are
// meant for the parser: one that recursed without a limit could exhaust the stack and end the
// whole test program.
std::string Nested(const std::string& open, const std::string& inner, const std::string& close, int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

// The seed is fixed and the sequence of mt19937 is set by the C++ standard, so the bytes are the
// same on each run. The cast keeps the low 8 bits of each draw.
std::string Garbage()
{
    std::mt19937 random(7);
    std::string bytes(4096, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Must stay below kImage and kSkip: it is built from them at run time, and variables of one file
// are initialised in the order of their definition.
const Hostile kCases[] = {
    // Job files that are no job files.
    {"empty job file", "", {}, 2, "image: missing"},
    {"binary garbage", Garbage(), {}, 2, "job.toml line"},
    {"invalid UTF-8", "image = \"\xC3\x28\"\n", {}, 2, "job.toml line 1"},
    {"deeply nested arrays", "image = " + Nested("[", "", "]", 100000) + "\n", {}, 2, "job.toml line 1"},
    {"deeply nested tables", "image = " + Nested("{a=", "1", "}", 20000) + "\n", {}, 2, "job.toml line 1"},
    {"a huge key", kImage + std::string(100000, 'k') + " = 1\n", {}, 2, "unknown key"},
    {"an integer beyond 64 bits", kImage + "read_socket = 99999999999999999999\n", {}, 2, "job.toml line 4"},
    {"a table twice", kImage + "[socket.1]\n[socket.1]\n", {}, 2, "job.toml line"},
    {"an empty image name", "image = \"\"\n", {}, 2, "image: missing"},
    {"the image a device", "image = \"/dev/null\"\n" + kSkip, {}, 2, "image /dev/null: is not a regular file"},
    {"the output a device", kImage + kSkip, {"--output", "/dev/null"}, 2, "cannot be created"},
    {"a NUL in a feature's name", kImage + "[features]\n\"Bad block handling type\" = 1\n\"a\\u0000b\" = 1\n", {},
     kAny, ""},
    {"a feature's name of 10000 characters", kImage + kSkip + "\"" + std::string(10000, 'f') + "\" = 1\n", {}, 0,
     "never read: possibly misspelt"},
    // Jobs that run into what the parts or the module cannot do.
    {"the largest scheme ID", kImage + "[features]\n\"Bad block handling type\" = 0xFFFFFFFF\n", {}, 2,
     "the module refused the job"},
    {"every socket empty",
     "image = \"image.bin\"\nimage_layout = \"main\"\nsockets = [1, 2]\n" + kSkip +
         "[socket.1.faults]\nempty = true\n[socket.2.faults]\nempty = true\n",
     {}, 1, ""},
    {"every block bad", kImage + kSkip + "[socket.1]\nbad_block_count = 2047\n", {}, 1, ""},
    {"a scheme that programs one block of two",
     "image = \"two.bin\"\nimage_layout = \"main\"\nsockets = [1]\n" + kSkip + "\"BB: max allowed\" = 2047\n", {}, 1,
     ""},
    {"a read from an empty socket",
     "image = \"image.bin\"\nimage_layout = \"main\"\nsockets = [1, 2]\noperations = [\"read\"]\nread_socket = 2\n" +
         kSkip + "[socket.2.faults]\nempty = true\n",
     {}, 1, ""},
    {"every operation in a strange order",
     kImage + "operations = [\"verify\", \"read\", \"verify\", \"blank check\", \"protect\", \"id check\", "
              "\"program\", \"program\"]\n" + kSkip,
     {}, kAny, ""},
    // Command lines.
    {"an unknown option", std::nullopt, {"--colour"}, 2, "--colour"},
    {"two job files", kImage + kSkip, {"second.toml"}, 2, "nandjob: "},
    {"an output option without a folder", std::nullopt, {"-o"}, 2, "nandjob: "},
    {"an empty job file name", std::nullopt, {""}, 2, "cannot be read"},
    {"a job file name too long", std::nullopt, {std::string(5000, 'j')}, 2, "cannot be read"},
    {"a demo output folder that cannot be made", std::nullopt, {"--output", "/dev/null/x"}, 2, "cannot be created"},
};

// GoogleTest calls this to show a case in its messages, instead of printing the raw bytes of the
// struct. It is found through the type of its argument, so it belongs in the same namespace as
// Hostile.
void PrintTo(const Hostile& c, std::ostream* os)
{
    *os << c.name;
}

class HostileInput : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileInput, EndsWithAStatusAndAMessage)
{
    const Hostile& c = GetParam();
    testsupport::TempFolder folder;
    folder.Write("image.bin", std::string(4096, 'i'));
    // Main data for two blocks of 64 pages with 2048 bytes each, 262144 in all, for the case that
    // needs a second block.
    folder.Write("two.bin", std::string(2 * 64 * 2048, 't'));
    const fs::path output = folder / "out";
    std::vector<std::string> args;
    // The job file comes first and the case's arguments after it, so "second.toml" really is a
    // second job file.
    if (c.job)
        args.push_back(folder.Write("job.toml", *c.job).string());
    args.insert(args.end(), c.args.begin(), c.args.end());
    // A case with its own output option is left as it is: the one that ends in "-o" must stay
    // without a folder, and appended arguments would change what it tests.
    if (std::find(args.begin(), args.end(), "-o") == args.end() &&
        std::find(args.begin(), args.end(), "--output") == args.end())
        args.insert(args.end(), {"--quiet", "--output", output.string()});

    std::ostringstream out, err;
    // An exception that gets out of here fails the test, as GoogleTest catches it.
    const int status = runner::CliMain(args, out, err);
    if (c.status == kAny) {
        EXPECT_TRUE(status == 0 || status == 1 || status == 2) << status;
    } else {
        EXPECT_EQ(status, c.status) << err.str();
    }
    // An empty message is found at position 0 of any text, so cases without one pass here.
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    // Status 2 together with a report.json is accepted. Without a report, even an empty output
    // folder would be a trace of a job that did not run.
    if (status == runner::kExitCannotRun && !fs::exists(output / "report.json")) {
        EXPECT_FALSE(fs::exists(output)) << "an output folder for a job that cannot run";
    }
}

// Test names may hold only letters, digits and underscores, so "a table twice" becomes
// a_table_twice. The names must still differ after that. The cast matters because isalnum is
// undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

} // namespace
