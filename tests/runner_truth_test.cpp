// A socket passes only when its part holds the image: whole jobs through the
// runner whose schemes leave image data out or put it into factory-bad
// blocks, a socket that fails beside one that passes, and the placement of
// blocks that a failed socket never programmed. Every job is judged by the
// parts' bytes as well as by the report.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/ShortImageJob.h"
#include "tests/support/TempFolder.h"
#include "tools/runner/Cli.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

using shortimage::kMainBytes;
using shortimage::kPageBytes;
using shortimage::kPages;
constexpr size_t kBlockBytes = size_t{kPages} * kPageBytes;
constexpr uint32_t kImageBlocks = 4;

std::string FileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Main areas of the image's blocks, each page's bytes its own.
std::string MainImage()
{
    return shortimage::MainImage(kImageBlocks);
}

struct Expected {
    uint32_t socket;
    const char* failure;    // null: the socket passes
    const char* placement;  // a part of the report's placement line
};

struct TruthCase {
    const char* name;
    const char* job;  // the job file without image and output
    std::vector<Expected> sockets;
};

void PrintTo(const TruthCase& c, std::ostream* os)
{
    *os << c.name;
}

const char* const kFpgas[] = {"accelerated", "standard"};

const TruthCase kCases[] = {
    {"read-back scheme gives image block 0 no data",
     "sockets = [1, 2]\noperations = [\"erase\", \"program\"]\n[features]\n\"Bad block handling type\" = 140\n"
     "\"BBM RB: Read Chip Blocks From\" = 1\n",
     {{1, "program: image block 0 holds data but device block 0 is erased: the scheme gave no data for it",
       "0 not programmed (the scheme gave it no data: its device block is erased), 1-3 -> 1-3"},
      {2, "program: image block 0 holds data but device block 0 is erased: the scheme gave no data for it",
       "0 not programmed (the scheme gave it no data: its device block is erased), 1-3 -> 1-3"}}},
    {"read-back scheme leaves out a block bad on another socket",
     "sockets = [1, 2]\noperations = [\"erase\", \"program\"]\n[features]\n\"Bad block handling type\" = 140\n"
     "[socket.2]\nbad_blocks = [2]\n",
     {{1, "program: image block 2 holds data but device block 2 is erased: the scheme gave no data for it",
       "0-1 -> 0-1, 2 not programmed (the scheme gave it no data: its device block is erased), 3 -> 3"},
      {2, "program: image block 2 holds data but device block 2 is erased: the scheme gave no data for it",
       "0-1 -> 0-1, 2 not programmed (the scheme gave it no data: its device block is erased), 3 -> 3"}}},
    {"a mark check that misses the part's mark",
     "sockets = [1, 2]\noperations = [\"erase\", \"program\"]\n[features]\n\"Bad block handling type\" = 146\n"
     "[socket.2]\nbad_blocks = [1]\n",
     {{1, nullptr, "0-3 -> 0-3\n"},
      {2, "program: image block 1 was programmed into factory-bad block 1: the scheme's mark check did not see its "
          "mark",
       "0 -> 0, 1 -> 1 (differs), 2-3 -> 2-3"}}},
};

class PassIsTrue : public ::testing::TestWithParam<std::tuple<TruthCase, const char*>> {
protected:
    struct Run {
        int status;
        json report;
        std::string text;
    };

    Run RunJob(const std::string& job, const std::string& image = MainImage()) const
    {
        m_folder.Write("image.bin", image);
        const fs::path file = m_folder.Write(
            "job.toml", "image = \"image.bin\"\nimage_layout = \"main\"\n" + job);
        std::ostringstream out, err;
        const int status = runner::CliMain({file.string(), "--quiet", "--output", m_output.string()}, out, err);
        std::ifstream report(m_output / "report.json");
        return {status, report ? json::parse(report) : json(), FileText(m_output / "report.txt") + err.str()};
    }

    // The main bytes of a device block's page as the socket's dump holds
    // them; past the dump's end the part is erased.
    std::string DumpMain(uint32_t socket, uint32_t block, uint32_t page) const
    {
        std::ifstream in(m_output / ("socket" + std::to_string(socket) + ".dump"), std::ios::binary);
        in.seekg(static_cast<std::streamoff>(block * kBlockBytes + page * kPageBytes));
        std::string bytes(kMainBytes, '\xFF');
        in.read(bytes.data(), kMainBytes);
        return bytes;
    }

    testsupport::TempFolder m_folder;
    const fs::path m_output = m_folder / "out";
};

TEST_P(PassIsTrue, EachSocketIsJudgedByWhereItsPartHoldsTheImage)
{
    const auto& [c, fpga] = GetParam();
    const Run run = RunJob(std::string("fpga = \"") + fpga + "\"\n" + c.job);
    ASSERT_FALSE(run.report.is_null()) << run.text;
    EXPECT_EQ(run.status, 1) << run.text;
    const std::string image = MainImage();
    for (const Expected& e : c.sockets) {
        SCOPED_TRACE("socket " + std::to_string(e.socket));
        const json& s = run.report["sockets"][e.socket - 1];
        ASSERT_EQ(s["socket"], e.socket);
        EXPECT_EQ(s["passed"], e.failure == nullptr) << run.text;
        if (e.failure) {
            const std::string failure = s["failure"]["operation"].get<std::string>() + ": " +
                                        s["failure"]["reason"].get<std::string>();
            EXPECT_EQ(failure, e.failure);
        }
        EXPECT_NE(run.text.find("image blocks -> device blocks: " + std::string(e.placement)), std::string::npos)
            << run.text;
    }
    // The parts' bytes say the same: the read-back scheme left the image
    // block's device block erased; the factory-bad block 1 holds image
    // block 1 under the scheme that missed its mark.
    const std::string page0 = image.substr(0, kMainBytes);
    const std::string block1page1 = image.substr((kPages + 1) * kMainBytes, kMainBytes);
    const std::string name = c.name;
    if (name.find("gives image block 0 no data") != std::string::npos)
        EXPECT_EQ(DumpMain(1, 0, 0), std::string(kMainBytes, '\xFF'));
    else if (name.find("bad on another socket") != std::string::npos)
        EXPECT_EQ(DumpMain(1, 2, 0), std::string(kMainBytes, '\xFF'));
    else
        EXPECT_EQ(DumpMain(2, 1, 1), block1page1);
}

INSTANTIATE_TEST_SUITE_P(Jobs, PassIsTrue, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(kFpgas)),
                         [](const auto& info) {
                             std::string name = std::string(std::get<0>(info.param).name) + "_" +
                                                std::get<1>(info.param);
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

class SocketFaults : public PassIsTrue {};

// A socket sitting out a bad block of its own is still in the job when
// another socket's erase fails at that block: the host goes on, and the
// clean socket is erased, programmed and verified.
TEST_F(SocketFaults, AnEraseFailureBesideASocketSittingOutItsBadBlockFailsThatSocketAlone)
{
    const Run run = RunJob("sockets = [1, 2]\n[features]\n\"Bad block handling type\" = 1\n[socket.1]\n"
                           "bad_blocks = [1]\n[socket.2.faults]\nerase_fail_blocks = [1]\n");
    ASSERT_EQ(run.status, 1) << run.text;
    EXPECT_EQ(run.report["sockets"][0]["passed"], true) << run.text;
    EXPECT_EQ(run.report["sockets"][1]["failure"]["reason"], "erase miscompare at device block 1, page 0");
    const std::string image = MainImage();
    for (uint32_t block = 0; block < kImageBlocks; ++block)
        EXPECT_EQ(DumpMain(1, block == 0 ? 0 : block + 1, 3), image.substr((block * kPages + 3) * kMainBytes, kMainBytes))
            << "image block " << block;
}

// Blocks that a socket never programmed after it failed are not programmed,
// not blocks that differ from the image.
TEST_F(SocketFaults, BlocksAFailedSocketNeverProgrammedAreNotProgrammed)
{
    const Run run = RunJob("sockets = [1, 2]\n[features]\n\"Bad block handling type\" = 1\n"
                           "[socket.2.faults]\nprogram_fail_pages = [[1, 5]]\n");
    ASSERT_EQ(run.status, 1) << run.text;
    EXPECT_NE(run.text.find("image blocks -> device blocks: 0 -> 0, 1 -> 1 (differs), 2-3 not programmed (the "
                            "socket failed at program)"),
              std::string::npos)
        << run.text;
    EXPECT_EQ(DumpMain(2, 2, 0), std::string(kMainBytes, '\xFF'));
    EXPECT_EQ(DumpMain(1, 2, 0), MainImage().substr(2 * kPages * kMainBytes, kMainBytes));
}

// The Windows CE scheme moves every image page one page down the part: page
// 0 of an image block lands on the last page of the block before. A file
// that ends early in a block leaves that block's device block programmed
// with erased pages only, and its data one block lower: the part holds the
// image, and no socket fails.
TEST_F(SocketFaults, AnImageBlockWhoseDataTheSchemeMovesToTheBlockBeforeIsNotLeftWithoutData)
{
    const std::string tail(100, '\x5A');
    for (const char* fpga : kFpgas) {
        SCOPED_TRACE(fpga);
        const Run run = RunJob(std::string("fpga = \"") + fpga + "\"\nsockets = [1, 2]\noverwrite = true\n" +
                                   "[features]\n\"Bad block handling type\" = 16\n",
                               MainImage() + tail);
        ASSERT_FALSE(run.report.is_null()) << run.text;
        EXPECT_EQ(run.status, 0) << run.text;
        EXPECT_NE(run.text.find("image blocks -> device blocks: 0-4 -> 0-4 (differs)\n"),
                  std::string::npos)
            << run.text;
        const std::string image = MainImage();
        for (uint32_t socket : {1u, 2u}) {
            EXPECT_EQ(run.report["sockets"][socket - 1]["passed"], true) << run.text;
            EXPECT_EQ(DumpMain(socket, 3, kPages - 1), tail + std::string(kMainBytes - tail.size(), '\xFF'));
            EXPECT_EQ(DumpMain(socket, 0, 0), image.substr(kMainBytes, kMainBytes));
            EXPECT_EQ(DumpMain(socket, 4, 0), std::string(kMainBytes, '\xFF'));
        }
    }
}

// Erased pages in place of image data that the part holds nowhere else are
// no data: the OMAP partition scheme fills its first partition with copies
// of an erased image block 0, and the image's blocks 1 and 2 are lost.
TEST_F(SocketFaults, ErasedPagesInPlaceOfDataThePartHoldsNowhereLeaveTheBlockWithoutData)
{
    std::string image = MainImage();
    std::fill_n(image.begin(), kPages * kMainBytes, '\xFF');
    const Run run = RunJob("sockets = [1]\n[features]\n\"Bad block handling type\" = 120\n"
                           "\"SMP Partition Number\" = 1\n\"SMP Partition 1 Start\" = 0\n"
                           "\"SMP Partition 1 End\" = 255\n\"SMP Partition 1 Length\" = 256\n",
                           image);
    ASSERT_FALSE(run.report.is_null()) << run.text;
    EXPECT_EQ(run.status, 1) << run.text;
    EXPECT_EQ(run.report["sockets"][0]["failure"]["reason"],
              "image blocks 1-2 hold data but device blocks 1-2 are erased: the scheme gave no data for them");
    EXPECT_EQ(DumpMain(1, 1, 0), std::string(kMainBytes, '\xFF'));
}

} // namespace
