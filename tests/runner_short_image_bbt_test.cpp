// Whole jobs of the i.MX schemes with flash bad-block tables in the part's
// last blocks (Multiple Partition Uboot, Skip_iMX51_2Kpage, the generic
// multiple-partition schemes with i.MX controller ECC) with an image of
// four blocks on the 2048 blocks of the NAND02GW3B: every socket's main
// table "Bbt0" and mirror "1tbB" lie in the top blocks, far beyond the
// file, and a Linux-style reader finds the socket's own bad blocks in
// them; the image blocks skip the bad blocks of their partition.
#include <gtest/gtest.h>

#include <set>

#include "tests/support/ImxChecks.h"
#include "tests/support/ShortImageJob.h"

namespace {

using shortimage::Feature;

constexpr uint32_t kFileBlocks = 4;
constexpr uint32_t kBlockBytes = shortimage::kPages * shortimage::kMainBytes;

// The generic partitions: the image's four blocks in blocks 0 to 1999,
// then (i.MX ECC schemes) a last partition to the part's end that keeps
// its blocks one to one and holds the tables; the rest not in use.
std::string QmpPartitions(bool tablePartition, uint32_t unusedEnd)
{
    std::string lines;
    for (uint32_t n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        const bool first = n == 1, last = n == 2 && tablePartition;
        lines += Feature(p + " Start", first ? 0 : last ? 2000 : 0xFFFFFFFF);
        lines += Feature(p + " End", first ? 1999 : last ? 2047 : unusedEnd);
        lines += Feature(p + " Length", first ? kFileBlocks : 0);
    }
    return lines;
}

// One partition in bytes: blocks 0 to 1999, the file's four blocks of data.
std::string SmpPartition()
{
    return Feature("SMP Partition Number", 1) + Feature("SMP Partition 1 Start", 0) +
           Feature("SMP Partition 1 End", 2000 * kBlockBytes - 1) +
           Feature("SMP Partition 1 Length", kFileBlocks * kBlockBytes);
}

struct SocketCase {
    std::vector<uint32_t> bad;
    std::vector<uint32_t> imageBlocks;  // device block of each file block
    uint32_t mainTable, mirrorTable;    // no mirror: 0
};

struct SchemeCase {
    const char* name;
    uint32_t id;
    const char* fpga;
    std::string features;
    imxcheck::TableLayout layout;
    std::vector<uint32_t> codedSectors;  // sectors with a Reed-Solomon codeword
    SocketCase sockets[2];
};

void PrintTo(const SchemeCase& c, std::ostream* os)
{
    *os << c.name;
}

// The table pages: signature at byte 512 and version at 516, the fields
// of blocks 0 to 2047 from byte 0 (Uboot, i.MX51, 173) or from 528 (220).
const imxcheck::TableLayout kFromByte0{512, 516, {{0, 0, 2048}}};
const imxcheck::TableLayout kFromByte528{512, 516, {{528, 0, 2048}}};

// Uboot and i.MX51 put the tables on the part's last two blocks; socket 2's
// bad blocks 2 and 5 are skipped by image blocks 2 and 3.
const SocketCase kLastTwoClean{{}, {0, 1, 2, 3}, 2047, 2046};
const SocketCase kLastTwoBad{{2, 5}, {0, 1, 3, 4}, 2047, 2046};
// The i.MX ECC schemes put the main table on the top good block, 220 its
// mirror on the next one down.
const SocketCase kTopGoodClean{{}, {0, 1, 2, 3}, 2047, 2046};
const SocketCase kTopGoodBad{{2, 2047}, {0, 1, 3, 4}, 2046, 2045};

const SchemeCase kCases[] = {
    {"UbootAccelerated", 184, "accelerated", QmpPartitions(false, 0), kFromByte0, {0, 1, 2, 3},
     {kLastTwoClean, kLastTwoBad}},
    {"UbootStandard", 184, "standard", QmpPartitions(false, 0), kFromByte0, {0, 1, 2, 3},
     {kLastTwoClean, kLastTwoBad}},
    {"Imx51Standard", 197, "standard", SmpPartition(), kFromByte0, {}, {kLastTwoClean, kLastTwoBad}},
    {"Imx35Accelerated", 220, "accelerated", QmpPartitions(true, 0xFFFFFFFF), kFromByte528, {0, 1, 2},
     {kTopGoodClean, kTopGoodBad}},
    {"Imx35Standard", 220, "standard", QmpPartitions(true, 0xFFFFFFFF), kFromByte528, {0, 1, 2},
     {kTopGoodClean, kTopGoodBad}},
};

class ShortImageBbt : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(ShortImageBbt, EverySocketsTablesInTheTopBlocks)
{
    const SchemeCase& c = GetParam();
    const std::string image = shortimage::MainImage(kFileBlocks);
    testsupport::TempFolder folder;
    const shortimage::JobRun run =
        shortimage::RunJob(folder, image, c.fpga, c.id, c.features, {c.sockets[0].bad, c.sockets[1].bad});
    ASSERT_EQ(run.status, 0) << run.err << run.report;
    for (unsigned socket = 1; socket <= 2; ++socket) {
        SCOPED_TRACE("socket " + std::to_string(socket));
        const SocketCase& s = c.sockets[socket - 1];
        shortimage::ExpectImageBlocks(run, socket, image, s.imageBlocks);
        std::vector<uint32_t> tables = {s.mainTable};
        if (s.mirrorTable)
            tables.insert(tables.begin(), s.mirrorTable);
        for (uint32_t block : tables) {
            const char* pattern = block == s.mainTable ? "Bbt0" : "1tbB";
            SCOPED_TRACE(std::string(pattern) + " on device block " + std::to_string(block));
            const imxcheck::Bytes page = run.DevicePage(socket, block, 0);
            const imxcheck::BbtRead read = imxcheck::ReadBbt(page, c.layout, pattern);
            EXPECT_TRUE(read.found);
            EXPECT_EQ(read.bad, std::set<uint32_t>(s.bad.begin(), s.bad.end()));
            for (uint32_t sector : c.codedSectors)
                EXPECT_TRUE(imxcheck::ImxRsSectorValid(&page[528 * sector])) << "sector " << sector;
            shortimage::ExpectErasedFrom(run, socket, block, 1);
        }
        shortimage::ExpectPassedWithBlocksBeyondImage(run, socket, tables);
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, ShortImageBbt, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 173 takes its table page from the image: the image's page 0 of the table
// block must start with the table's signature. A file shorter than the part
// leaves that page erased, so the program ends with the scheme's own error
// on every socket and nothing of the image is lost without a word.
TEST(ShortImageBbtTemplate, AFileWithoutTheTablePageEndsTheProgramWithTheSchemesError)
{
    const std::string image = shortimage::MainImage(kFileBlocks);
    testsupport::TempFolder folder;
    const shortimage::JobRun run =
        shortimage::RunJob(folder, image, "standard", 173, QmpPartitions(true, 0xFFFFFFFF),
                           {std::vector<uint32_t>{}, std::vector<uint32_t>{2}});
    EXPECT_EQ(run.status, 1) << run.err << run.report;
    const nlohmann::json& program = run.report["operations"][3];
    ASSERT_EQ(program["name"], "program");
    EXPECT_NE(program["error"].get<std::string>().find("error 552 at "), std::string::npos) << program;
    EXPECT_NE(program["error"].get<std::string>().find("Bbt0 Signature not found in image.bin"), std::string::npos)
        << program;
    for (unsigned socket = 1; socket <= 2; ++socket) {
        SCOPED_TRACE("socket " + std::to_string(socket));
        EXPECT_EQ(run.Socket(socket)["passed"], false);
        EXPECT_EQ(run.Socket(socket)["failure"]["operation"], "program");
    }
}

} // namespace
