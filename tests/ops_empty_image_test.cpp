// A job whose image holds no blocks, on the register path and on the
// sequencer path, with bad blocks skipped: the scheme walks no logical
// block, so program, verify and read succeed and touch no page.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/ose/DebugOutput.h"
#include "tests/support/OpsJob.h"

namespace {

constexpr uint32_t kSkip = 1;

class EmptyImage : public ::testing::TestWithParam<OpsPath> {
protected:
    // A started Skip job whose records and host image hold no image block.
    static std::unique_ptr<OpsJob> Started(const std::map<std::string, uint32_t>& features = {})
    {
        NandRecords records = NandRecords::LargePage8();
        records.params.ImageBlocks = 0;
        auto job = std::make_unique<OpsJob>(GetParam(), records);
        job->rig.host.ImageSet({});
        job->Start(kSkip, features);
        sim::DebugOutput::Clear();
        return job;
    }

    // Pages of any socket that a program or an erase has written.
    static std::vector<std::string> Touched(OpsJob& job)
    {
        std::vector<std::string> touched;
        for (unsigned dut = 1; dut <= 4; dut++)
            for (uint32_t block = 0; block < job.rig.records.params.DevBlocks; block++)
                for (uint32_t page = 0; page < job.PagesPerBlock(); page++)
                    if (job.rig.programmer.Part(dut).ProgramCount(block, page) != 0 ||
                        !job.rig.programmer.Part(dut).PageErased(block, page))
                        touched.push_back("DUT" + std::to_string(dut) + " block " + std::to_string(block) +
                                          " page " + std::to_string(page));
        return touched;
    }
};

TEST_P(EmptyImage, ProgramAndVerifyWalkNoBlockAndWriteNothing)
{
    // Also with the free-page tables, which then hold no entry.
    const std::map<std::string, uint32_t> featureSets[] = {{}, {{"Skip Free Pages", 1}, {"Skip Last Free Space", 1}}};
    for (const auto& features : featureSets) {
        std::unique_ptr<OpsJob> job = Started(features);
        // The host's window is empty, or as wide as the device's own blocks.
        for (uint32_t count : {0u, 8u}) {
            EXPECT_EQ(job->Program(0, count).result, 0) << count;
            EXPECT_EQ(job->Verify(0, count).result, 0) << count;
        }
        EXPECT_TRUE(job->rig.host.Miscompares().empty());
        EXPECT_TRUE(job->FailedSockets().empty());
        EXPECT_EQ(Touched(*job), std::vector<std::string>{});
        EXPECT_EQ(job->Violations(), std::vector<std::string>{});
        // The register path names the window, the sequencer path the blocks
        // it walks: none.
        const std::string text = sim::DebugOutput::Text();
        if (GetParam() == OpsPath::Registers)
            EXPECT_NE(text.find("StdNand::Program() blk 0 to 7\n"), std::string::npos) << text;
        else
            EXPECT_NE(text.find("StdNand::Program_SM() blk 0 to -1\n"), std::string::npos) << text;
    }
}

TEST_P(EmptyImage, ReadFillsNothingOfTheHostsBuffer)
{
    std::unique_ptr<OpsJob> job = Started();
    std::vector<uint8_t> read(job->image.size(), 0x5A);
    EXPECT_EQ(job->Read(1, read, 0, 8).result, 0);
    EXPECT_TRUE(std::all_of(read.begin(), read.end(), [](uint8_t b) { return b == 0x5A; }));
    EXPECT_TRUE(job->rig.host.Miscompares().empty());
}

INSTANTIATE_TEST_SUITE_P(BothPaths, EmptyImage, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

} // namespace
