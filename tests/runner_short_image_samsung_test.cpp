// Whole jobs of the Samsung control-block schemes with an image of four
// blocks on the 2048 blocks of the NAND02GW3B: the control blocks lie at
// the start of the replacement area near the top and in the top good
// blocks, far beyond the file, and every socket's part holds them page for
// page as the schemes' published layouts give them, the image blocks on
// the blocks the layout gives, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/support/SamsungGolden.h"
#include "tests/support/ShortImageJob.h"

namespace {

using namespace SamsungGolden;
using shortimage::kDeviceBlocks;
using shortimage::kPages;

constexpr uint32_t kFileBlocks = 4;

struct SchemeCase {
    const char* name;
    uint32_t scheme;
    const char* fpga;
};

void PrintTo(const SchemeCase& c, std::ostream* os)
{
    *os << c.name;
}

// GBBM v2.2 on both FPGA kinds, the others alternating.
const SchemeCase kCases[] = {
    {"Gbbm22Accelerated", kGbbm22, "accelerated"}, {"Gbbm22Standard", kGbbm22, "standard"},
    {"CorvellStandard", kCorvell, "standard"},     {"PiaAccelerated", kPia, "accelerated"},
    {"XsrStandard", kXsr, "standard"},             {"Gbbm2UpcbAccelerated", kGbbm2Upcb, "accelerated"},
};

// Socket 2: a bad block below the unlocked area (replaced from the top),
// one in the RBA's first blocks and the part's last block.
const std::vector<uint32_t> kBad[2] = {{}, {3, 2001, 2047}};

// U = 2, S = 20, the RBA of 48 blocks from R = 2000 to the part's end.
Config LayoutOf(uint32_t scheme)
{
    Config c;
    c.scheme = scheme;
    c.devBlocks = c.imageBlocks = kDeviceBlocks;
    c.pagesPerBlock = kPages;
    c.geometry = {shortimage::kMainBytes, shortimage::kPageBytes - shortimage::kMainBytes, false, false};
    c.U = 2;
    c.S = 20;
    c.R = 2000;
    c.M = 48;
    c.B = 4;
    c.partitions = {{1, 0x10, 0, 8}, {2, 0x20, 8, 4}};
    if (scheme == kGbbm22 || scheme == kCorvell) {
        c.epiaId = 0x31;
        c.epiaSize = 0x200;
        c.epia1 = "first EPIA text";
        c.epia2 = "second";
    }
    return c;
}

std::string Features(const Config& c)
{
    std::string lines;
    for (const auto& [name, value] : c.Features())
        lines += shortimage::Feature(name, value);
    if (!c.epia1.empty())
        lines += "\"EPIAInf1\" = \"" + c.epia1 + "\"\n\"EPIAInf2\" = \"" + c.epia2 + "\"\n";
    return lines;
}

class ShortImageSamsung : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(ShortImageSamsung, EverySocketHoldsItsControlBlocksAboveTheImage)
{
    const Config config = LayoutOf(GetParam().scheme);
    const std::string image = shortimage::MainImage(kFileBlocks);
    testsupport::TempFolder folder;
    const shortimage::JobRun run =
        shortimage::RunJob(folder, image, GetParam().fpga, config.scheme, Features(config), {kBad[0], kBad[1]});
    ASSERT_EQ(run.status, 0) << run.err << run.report;
    const ImagePages imagePages = [&](uint32_t block, uint32_t page) {
        return shortimage::ImagePage(image, block, page);
    };
    for (unsigned socket = 1; socket <= 2; ++socket) {
        SCOPED_TRACE("socket " + std::to_string(socket));
        const Socket place = Place(config, kBad[socket - 1]);
        std::vector<uint32_t> devices;
        for (uint32_t logical = 0; logical < kFileBlocks; ++logical)
            devices.push_back(UserBlock(config, place, logical));
        shortimage::ExpectImageBlocks(run, socket, image, devices);

        std::set<uint32_t> written;
        for (uint32_t k = 0; k < config.PcbBlocks(); ++k) {
            for (uint32_t page = 0; page < kPages; ++page) {
                const PcbRef::Page expected = PcbPage(config, place, k, page, imagePages);
                ASSERT_EQ(run.DevicePage(socket, place.pcbs[k], page), expected)
                    << "PCB block " << k << " (device block " << place.pcbs[k] << ") page " << page;
                if (std::any_of(expected.begin(), expected.end(), [](uint8_t b) { return b != 0xFF; }))
                    written.insert(place.pcbs[k]);
            }
        }
        ASSERT_FALSE(written.empty());
        EXPECT_GE(*written.begin(), config.R) << "control blocks above the image";
        shortimage::ExpectPassedWithBlocksBeyondImage(run, socket, {written.begin(), written.end()});
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, ShortImageSamsung, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
