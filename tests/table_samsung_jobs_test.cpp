// Whole jobs of the Samsung control-block schemes on four sockets with
// different factory bad blocks, by the register path and by the sequencer
// path, on 8-bit parts of 512 and 2048 bytes per page and on 16-bit parts
// of 512 and 1024 words per page with the host's swapped flag clear and
// set: every socket's part holds each image block on the block its layout
// gives and every PCB page byte for byte; read jobs read the PCB blocks
// back where the scheme says.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "include/ProgAPI.h"
#include "tests/support/OpsJob.h"
#include "tests/support/SamsungGolden.h"

namespace {

using namespace SamsungGolden;

struct Part {
    const char* name;
    uint32_t blocks, pagesPerBlock, mainBytes, spareBytes;
    bool bus16, swapped;

    NandRecords Records() const
    {
        return bus16 ? NandRecords::LargePage16(mainBytes / 2)
                     : NandRecords::Sized(blocks, pagesPerBlock, mainBytes, spareBytes);
    }
};

// 32 blocks each; 8 pages per block on the 8-bit part of 512-byte pages,
// where the map tables start at page 4.
const Part kParts[] = {
    {"512x8", 32, 8, 512, 16, false, false},      {"2048x8", 32, 4, 2048, 64, false, false},
    {"512x16", 32, 4, 1024, 32, true, false},      {"512x16Flag8", 32, 4, 1024, 32, true, true},
    {"1024x16", 32, 4, 2048, 64, true, false},     {"1024x16Flag8", 32, 4, 2048, 64, true, true},
};

struct SchemeCase {
    const char* name;
    uint32_t scheme;
    uint32_t lpcbLocation;
};

const SchemeCase kSchemes[] = {{"Gbbm22", kGbbm22, 0}, {"Corvell", kCorvell, 0}, {"Xsr", kXsr, 0},
                               {"Gbbm2", kGbbm2, 0},   {"Gbbm2Upcb", kGbbm2Upcb, 0},
                               {"Gbbm2UpcbLastBlock", kGbbm2Upcb, 1}, {"Pia", kPia, 0}};

struct JobCase {
    OpsPath path;
    SchemeCase scheme;
    Part part;
};

std::string Name(const JobCase& c)
{
    return PathName(c.path) + "_" + c.scheme.name + "_" + c.part.name;
}

void PrintTo(const JobCase& c, std::ostream* os) { *os << Name(c); }

// Bad blocks with U = 2, S = 10, R = 20 of 32 blocks: below U, at S - 1 and
// S, in both areas and inside the RBA (R, R + 2, D - 1).
const std::vector<uint32_t> kBad[4] = {{}, {1, 5, 9, 10, 22}, {15, 25, 31}, {3, 4, 12, 20}};

class SamsungJobs : public ::testing::TestWithParam<JobCase> {
protected:
    SamsungJobs() : job(GetParam().path, GetParam().part.Records())
    {
        const JobCase& c = GetParam();
        config.scheme = c.scheme.scheme;
        config.lpcbLocation = c.scheme.lpcbLocation;
        config.devBlocks = config.imageBlocks = c.part.blocks;
        config.pagesPerBlock = c.part.pagesPerBlock;
        config.geometry = {c.part.mainBytes, c.part.spareBytes, c.part.bus16, c.part.swapped};
        config.S = 10;
        config.R = 20;
        config.M = 12;
        config.partitions = {{1, 0x10, 0, 8}, {2, 0x20, 8, 4}};
        if (config.scheme == kGbbm22 || config.scheme == kCorvell) {
            config.epiaId = 0x31;
            config.epiaSize = 0x200;
            config.epia1 = "first EPIA text";
            config.epia2 = "second";
            job.rig.host.FeatureTextSet("EPIAInf1", config.epia1);
            job.rig.host.FeatureTextSet("EPIAInf2", config.epia2);
        }
        job.rig.host.HostFlagSet(FlashProgAPI::kHostFlagSwapped, c.part.swapped ? 1 : 0);
        for (unsigned dut = 1; dut <= 4; ++dut) {
            for (uint32_t b : kBad[dut - 1])
                job.rig.FactoryBad(dut, b);
            sockets.push_back(Place(config, kBad[dut - 1]));
        }
        // The spare bytes of 512-byte PCB pages start with a page address or
        // FE where the image's bad-block mark would be.
        std::map<std::string, uint32_t> features = config.Features();
        if (config.SmallPages())
            features["Check BB Marker In DataFile"] = 0;
        job.Start(config.scheme, features);
    }

    uint32_t Blocks() const { return config.UserBlocks() + config.PcbBlocks(); }

    PcbRef::Page Image(uint32_t block, uint32_t page) const { return job.ImagePage(block, page); }

    // Each socket's part holds the user blocks on their places and the PCB
    // pages.
    ::testing::AssertionResult PartsHoldTheLayout()
    {
        const ImagePages image = [&](uint32_t block, uint32_t page) { return Image(block, page); };
        for (unsigned dut = 1; dut <= 4; ++dut) {
            const Socket& socket = sockets[dut - 1];
            for (uint32_t logical = 0; logical < config.UserBlocks(); ++logical) {
                if (config.scheme == kXsr && logical >= config.B && logical < 8)
                    continue;
                const uint32_t block = UserBlock(config, socket, logical);
                for (uint32_t page = 0; page < config.pagesPerBlock; ++page)
                    if (job.PartPage(dut, block, page) != Image(logical, page))
                        return ::testing::AssertionFailure() << "DUT" << dut << " logical " << logical << " page "
                                                             << page << " not on block " << block;
            }
            for (uint32_t k = 0; k < config.PcbBlocks(); ++k)
                for (uint32_t page = 0; page < config.pagesPerBlock; ++page)
                    if (job.PartPage(dut, socket.pcbs[k], page) != PcbPage(config, socket, k, page, image))
                        return ::testing::AssertionFailure()
                               << "DUT" << dut << " PCB block " << k << " (block " << socket.pcbs[k] << ") page "
                               << page;
        }
        return ::testing::AssertionSuccess();
    }

    OpsJob job;
    Config config;
    std::vector<Socket> sockets;
};

using SamsungProgramJobs = SamsungJobs;

TEST_P(SamsungProgramJobs, ProgramAndVerifyLeaveTheLayoutOnEverySocket)
{
    const sim::OperationOutcome program = job.Program(0, Blocks());
    ASSERT_EQ(program.result, 0) << (program.error ? program.error->text : "");
    ASSERT_EQ(job.Verify(0, Blocks()).result, 0);
    EXPECT_TRUE(job.FailedSockets().empty());
    const std::vector<std::string> violations = job.Violations();
    EXPECT_TRUE(violations.empty()) << violations.front();
    EXPECT_TRUE(PartsHoldTheLayout());
}

// The schemes whose read jobs include the PCB blocks read them back to their
// image places (the locked PCB of GBBM2_UPCB at location 1 to the image's
// last block); the others read the user blocks only.
using SamsungReadJobs = SamsungJobs;

TEST_P(SamsungReadJobs, ReadJobsReadTheBlocksTheSchemeReads)
{
    ASSERT_EQ(job.Program(0, Blocks()).result, 0);
    const ImagePages image = [&](uint32_t block, uint32_t page) { return Image(block, page); };
    const bool pcbsRead = config.scheme != kGbbm22 && config.scheme != kCorvell && config.scheme != kGbbm2;
    const uint32_t firstPcb = config.UserBlocks();
    for (unsigned dut : {2u, 4u}) {
        std::vector<uint8_t> read(job.image.size(), 0x5A);
        ASSERT_EQ(job.Read(dut, read, 0, config.imageBlocks).result, 0);
        auto readPage = [&](uint32_t block, uint32_t page) {
            const size_t at = (size_t{block} * config.pagesPerBlock + page) * job.PageBytes();
            return PcbRef::Page(read.begin() + static_cast<long>(at),
                                read.begin() + static_cast<long>(at + job.PageBytes()));
        };
        EXPECT_EQ(readPage(firstPcb - 1, 1), Image(firstPcb - 1, 1));
        for (uint32_t k = 0; k < config.PcbBlocks(); ++k) {
            const bool toLastBlock = config.lpcbLocation == 1 && k == 2;
            const uint32_t place = toLastBlock ? config.devBlocks - 1 : firstPcb + k;
            const PcbRef::Page expected = pcbsRead ? PcbPage(config, sockets[dut - 1], k, 0, image)
                                                   : PcbRef::Page(job.PageBytes(), 0x5A);
            EXPECT_EQ(readPage(place, 0), expected) << "DUT" << dut << " PCB block " << k;
        }
    }
}

bool Served(const SchemeCase& s, const Part& p)
{
    return !(s.scheme == kGbbm2 && p.mainBytes == 2048 && !p.bus16);
}

// Every scheme on every part by the register path, and on two parts by the
// sequencer path, which covers each part with several schemes.
std::vector<JobCase> ProgramCases()
{
    std::vector<JobCase> cases;
    const size_t parts = std::size(kParts);
    for (size_t i = 0; i < std::size(kSchemes); ++i)
        for (size_t j = 0; j < parts; ++j) {
            const bool sequencer = j == i % parts || j == (i + 3) % parts;
            if (!Served(kSchemes[i], kParts[j]))
                continue;
            cases.push_back({OpsPath::Registers, kSchemes[i], kParts[j]});
            if (sequencer)
                cases.push_back({OpsPath::Sequencer, kSchemes[i], kParts[j]});
        }
    return cases;
}

// The schemes that read their PCB blocks, and one that does not, on a part
// of each bus width; one of them by the sequencer path.
std::vector<JobCase> ReadCases()
{
    std::vector<JobCase> cases;
    for (const SchemeCase& s : kSchemes)
        if (s.scheme != kCorvell && s.scheme != kGbbm2)
            for (const Part& p : {kParts[1], kParts[4]})
                cases.push_back({OpsPath::Registers, s, p});
    cases.push_back({OpsPath::Sequencer, kSchemes[5], kParts[3]});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(BothPaths, SamsungProgramJobs, ::testing::ValuesIn(ProgramCases()),
                         [](const auto& info) { return Name(info.param); });
INSTANTIATE_TEST_SUITE_P(BothPaths, SamsungReadJobs, ::testing::ValuesIn(ReadCases()),
                         [](const auto& info) { return Name(info.param); });

} // namespace
