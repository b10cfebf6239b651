// Whole jobs on four sockets, each run by the register path and by the
// sequencer path: where the image lands, and which socket a fault fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "sim/host/Host.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/OpsJob.h"
#include "tests/support/ScanScheme.h"

namespace {

using Policy = sim::Host::MiscomparePolicy;

// Scheme ids given to Start: 1 maps around bad blocks, 0 leaves each logical block at its own
// number.
constexpr uint32_t kSkip = 1;
constexpr uint32_t kNone = 0;

// Factory bad blocks of DUT1 to DUT4.
const std::set<uint32_t> kBad[4] = {{3}, {1, 5}, {}, {2, 3, 4}};

class Jobs : public ::testing::TestWithParam<OpsPath> {
protected:
    Jobs() : job(GetParam()) {}

    // Marks the bad blocks before the job starts, so that the scheme can map around them. Logical
    // block n goes to the n-th good block, counted from 0: on DUT2, with 1 and 5 bad, logical 2
    // lies on block 3 and logical 4 on block 6.
    void StartSkip(const std::map<std::string, uint32_t>& features = {})
    {
        for (unsigned dut = 1; dut <= 4; dut++)
            for (uint32_t b : kBad[dut - 1])
                job.rig.FactoryBad(dut, b);
        job.Start(kSkip, features);
    }

    // Whether logical blocks [first, first + count) are on DUT dut where
    // skipping its bad blocks puts them.
    ::testing::AssertionResult Placed(unsigned dut, uint32_t first, uint32_t count)
    {
        return job.SkipPlaced(dut, first, count, kBad[dut - 1]);
    }

    std::vector<sim::MiscompareRecord> Miscompares() const { return job.rig.host.Miscompares(); }

    OpsJob job;
};

::testing::AssertionResult Clean(OpsJob& job)
{
    const std::vector<std::string> v = job.Violations();
    if (v.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << v.front();
}

// For program and verify the address is the logical block shifted left by 12 plus the page, so
// page 3 of block 2 is 0x2003. The mask has bit n - 1 for DUT n.
MATCHER_P3(Miscompare, op, mask, address, "")
{
    return arg.op == op && arg.dutMask == mask && arg.address == address;
}

TEST_P(Jobs, SkipJobPlacesEveryImageBlockOnEachSocketsGoodBlocks)
{
    StartSkip();
    EXPECT_EQ(job.Program(0, 16).result, 0);
    EXPECT_EQ(job.Verify(0, 16).result, 0);
    EXPECT_TRUE(Miscompares().empty());
    EXPECT_TRUE(job.FailedSockets().empty());
    for (unsigned dut = 1; dut <= 4; dut++) {
        EXPECT_TRUE(Placed(dut, 0, 16));
        for (uint32_t b : kBad[dut - 1])
            EXPECT_EQ(job.rig.programmer.Part(dut).ProgramCount(b, 2), 0u) << "bad block " << b << " untouched";
    }
    EXPECT_TRUE(Clean(job));
}

// The fault sits on physical block 3 of DUT2, yet the record must name logical block 2. The
// operation still returns 0, because the other sockets carry on, and the failed one is listed as
// socket 3, which is 5 minus the DUT number.
TEST_P(Jobs, AProgramFailureFailsOnlyItsSocketAndNamesTheFailingPage)
{
    StartSkip();
    // The last page of logical block 2 on DUT2, which skips block 1.
    job.rig.programmer.Part(2).Faults().programFailPages.insert({OpsJob::SkipPlace(2, kBad[1]), 3});
    EXPECT_EQ(job.Program(0, 8).result, 0);
    EXPECT_THAT(Miscompares(), ::testing::ElementsAre(Miscompare(AlgorithmTypes::PROGRAM, 0x2, 2u << 12 | 3)));
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{3}));
    for (unsigned dut : {1u, 3u, 4u})
        EXPECT_TRUE(Placed(dut, 0, 8));
    EXPECT_EQ(job.Verify(0, 8).result, 0);
    EXPECT_EQ(Miscompares().size(), 1u) << "the failed socket is not verified";
}

// Block 0, page 0 is named like every other page.
TEST_P(Jobs, AProgramFailureOfTheFirstPageIsNamedInTheDebugOutput)
{
    StartSkip();
    sim::DebugOutput::Clear();
    job.rig.programmer.Part(3).Faults().programFailPages.insert({0, 0});
    EXPECT_EQ(job.Program(0, 2).result, 0);
    EXPECT_THAT(Miscompares(), ::testing::ElementsAre(Miscompare(AlgorithmTypes::PROGRAM, 0x4, 0u)));
    EXPECT_NE(sim::DebugOutput::Text().find("Program fail, log_blk 0, page 0\n"), std::string::npos);
}

// With this policy the first miscompare ends the run with result 6, while the same kind of fault
// gives 0 under the fixture's default policy. Logical block 1 of DUT4 is also its physical block
// 1, since its bad blocks start at 2.
TEST_P(Jobs, AProgramFailureWithStopEndsTheOperation)
{
    StartSkip();
    job.rig.host.MiscomparePolicySet(Policy::AlwaysStop);
    job.rig.programmer.Part(4).Faults().programFailPages.insert({OpsJob::SkipPlace(1, kBad[3]), 0});
    EXPECT_EQ(job.Program(0, 8).result, 6);
    EXPECT_THAT(Miscompares(), ::testing::ElementsAre(Miscompare(AlgorithmTypes::PROGRAM, 0x8, 1u << 12 | 0)));
}

// Block 7 is bad on DUT1 and fails to erase on DUT3, so neither gets a good erase, but only DUT3
// may be reported. The policy decides the result: 0 while sockets are left, 10 when it stops. A
// new job per policy keeps the failed socket of one case out of the next.
TEST_P(Jobs, AnEraseFailureOfAGoodSocketCountsWhileAnotherSitsTheBlockOut)
{
    const std::pair<Policy, int> cases[] = {{Policy::GoOnWhileSocketLeft, 0}, {Policy::AlwaysStop, 10}};
    for (const auto& [policy, result] : cases) {
        OpsJob local(GetParam());
        local.rig.FactoryBad(1, 7);
        local.rig.programmer.Part(3).Faults().eraseFailBlocks.insert(7);
        local.Start(kSkip);
        local.rig.host.MiscomparePolicySet(policy);
        EXPECT_EQ(local.Erase().result, result);
        EXPECT_THAT(local.rig.host.Miscompares(),
                    ::testing::ElementsAre(Miscompare(AlgorithmTypes::ERASE, 0x4, 7u << 12)));
        EXPECT_EQ(local.rig.programmer.Part(1).EraseCount(7), 0u) << "the bad block sits its erase out";
        EXPECT_EQ(local.rig.programmer.Part(3).EraseCount(7), 1u);
    }
}

// The flips are set after programming because they act on reads. Mask 0x03 is two wrong bits, as
// many as allowed, and 0x07 is three. Logical block 4 is block 5 on DUT1 and block 7 on DUT4, but
// the record names it by its logical address, 0x4001.
TEST_P(Jobs, BitFlipsWithinTheAllowanceAreForgivenAndAboveItFailTheSocket)
{
    StartSkip({{"Error bits allowed in one page", 2}});
    ASSERT_EQ(job.Program(0, 8).result, 0);
    const uint32_t block = 4;
    job.rig.programmer.Part(1).Faults().readFlips.push_back({OpsJob::SkipPlace(block, kBad[0]), 1, 100, 0x03});
    job.rig.programmer.Part(4).Faults().readFlips.push_back({OpsJob::SkipPlace(block, kBad[3]), 1, 100, 0x07});
    EXPECT_EQ(job.Verify(0, 8).result, 0);
    EXPECT_THAT(Miscompares(), ::testing::ElementsAre(Miscompare(AlgorithmTypes::VERIFY, 0x8, block << 12 | 1)));
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{1}));
}

// The sequencer's count stops at 15: with 15 or 16 allowed, a page with
// exactly the allowed flips passes and one more fails, on both FPGA kinds
// and both bus widths.
TEST_P(Jobs, FifteenOrSixteenAllowedBitErrorsAreJudgedAlikeOnBothPaths)
{
    const std::pair<NandRecords, uint32_t> cases[] = {
        {NandRecords::LargePage8(), 15}, {NandRecords::LargePage8(), 16}, {NandRecords::LargePage16(), 16}};
    for (const auto& [records, allowed] : cases) {
        SCOPED_TRACE(std::to_string(records.parms.DataWidthBits()) + " bits, " + std::to_string(allowed) + " allowed");
        OpsJob local(GetParam(), records);
        local.Start(kSkip, {{"Error bits allowed in one page", allowed}});
        ASSERT_EQ(local.Program(0, 2).result, 0);
        // Page 2 of block 1: DUT1 with the allowed flips, DUT4 with one more.
        auto flip = [&](unsigned dut, uint32_t bits) {
            // Spreads the flips from byte 300 on, at most 8 to a byte: 17 bits become 0xFF, 0xFF
            // and 0x01 in bytes 300 to 302. They all have to land in one page, since the allowance
            // is counted per page.
            for (uint32_t byte = 300; bits > 0; byte++) {
                const uint32_t n = bits < 8 ? bits : 8;
                local.rig.programmer.Part(dut).Faults().readFlips.push_back(
                    {1, 2, byte, static_cast<uint8_t>((1u << n) - 1)});
                bits -= n;
            }
        };
        flip(1, allowed);
        flip(4, allowed + 1);
        EXPECT_EQ(local.Verify(0, 2).result, 0);
        EXPECT_THAT(local.rig.host.Miscompares(),
                    ::testing::ElementsAre(Miscompare(AlgorithmTypes::VERIFY, 0x8, 1u << 12 | 2)));
        EXPECT_EQ(local.FailedSockets(), (std::set<uint32_t>{1}));
    }
}

// How many records a stuck part causes, and for which operation, is left open; each must name DUT2
// alone. The check for an empty list comes first, as the loop would pass on no records.
TEST_P(Jobs, AStuckBusyPartFailsOnlyItsSocket)
{
    StartSkip();
    job.rig.programmer.Part(2).Faults().stuckBusy = true;
    EXPECT_EQ(job.Program(0, 4).result, 0);
    ASSERT_FALSE(Miscompares().empty());
    for (const sim::MiscompareRecord& m : Miscompares())
        EXPECT_EQ(m.dutMask, 0x2);
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{3}));
    for (unsigned dut : {1u, 3u, 4u})
        EXPECT_TRUE(Placed(dut, 0, 4));
}

TEST_P(Jobs, AHostAbortStopsTheJob)
{
    StartSkip();
    // The abort comes at the third poll, early enough that block 5 is not reached. DUT3 has no bad
    // blocks, so its physical block 5 is logical block 5 as well.
    job.rig.host.AbortAtPoll(3);
    EXPECT_EQ(job.Program(0, 8).result, 1);
    EXPECT_TRUE(job.rig.programmer.Part(3).PageErased(5, 0)) << "nothing after the abort";
}

TEST_P(Jobs, AReadReturnsTheImageFromTheSelectedSocket)
{
    StartSkip();
    ASSERT_EQ(job.Program(0, 8).result, 0);
    // The 0x5A fill shows which bytes the read leaves alone: those of the 8 blocks must match the
    // image, and the one right after them must keep the fill.
    std::vector<uint8_t> read(job.image.size(), 0x5A);
    EXPECT_EQ(job.Read(4, read, 0, 8).result, 0);
    const size_t bytes = 8 * job.PagesPerBlock() * job.PageBytes();
    EXPECT_TRUE(std::equal(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(bytes), job.image.begin()));
    EXPECT_EQ(read[bytes], 0x5A) << "nothing beyond the window";
}

TEST_P(Jobs, BlankCheckFindsAProgrammedPage)
{
    StartSkip();
    std::vector<uint8_t> page(job.PageBytes(), 0xFF);
    page[10] = 0x00;
    const uint32_t block = OpsJob::SkipPlace(6, kBad[1]);
    job.rig.programmer.Part(2).PageLoad(block, 2, page.data());
    // The two paths name the place differently. The register path adds the offset of the wrong
    // byte, so page 2 of block 6 gives 0x6002 + 10 = 0x600C; the sequencer path stops at the page,
    // 0x6002.
    const uint32_t address = GetParam() == OpsPath::Registers ? (6u << 12 | 2) + 10 : 6u << 12 | 2;
    EXPECT_EQ(job.BlankCheck().result, 0);
    EXPECT_THAT(Miscompares(), ::testing::ElementsAre(Miscompare(AlgorithmTypes::BLANK_CHECK, 0x2, address)));
    job.rig.host.MiscomparePolicySet(Policy::AlwaysStop);
    EXPECT_EQ(job.BlankCheck().result, 0) << "the failed socket is not checked again";
}

// The erase goes over all 64 blocks, not just those that were programmed, and a count of exactly 1
// also shows that Program erased nothing itself. Bad blocks must keep the count 0, since an erase
// could wipe their factory mark.
TEST_P(Jobs, EraseErasesEveryGoodBlockOnceAndNoBadBlock)
{
    StartSkip();
    ASSERT_EQ(job.Program(0, 8).result, 0);
    EXPECT_EQ(job.Erase().result, 0);
    for (unsigned dut = 1; dut <= 4; dut++)
        for (uint32_t b = 0; b < 64; b++) {
            const bool bad = kBad[dut - 1].count(b) != 0;
            EXPECT_EQ(job.rig.programmer.Part(dut).EraseCount(b), bad ? 0u : 1u) << dut << " " << b;
            if (!bad) {
                EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(b, 0)) << dut << " " << b;
            }
        }
    EXPECT_EQ(job.BlankCheck().result, 0);
    EXPECT_TRUE(Miscompares().empty());
}

// Of the window 56 to 63 only logical blocks 56 to 59 are mapped; on DUT4 they lie on blocks 59 to
// 62. The second call has a window of count 0, which is empty wherever it starts.
TEST_P(Jobs, WindowsBeyondTheMappedBlocksWriteNothing)
{
    StartSkip();
    // Skip maps 64 - 4 blocks; the window's last blocks lie beyond.
    EXPECT_EQ(job.Program(56, 8).result, 0);
    EXPECT_EQ(job.Program(8, 0).result, 0);
    for (unsigned dut = 1; dut <= 4; dut++) {
        EXPECT_TRUE(Placed(dut, 56, 4));
        // Blocks below the first placed one must stay erased. That limit is 57, 58, 56 and 59 for
        // DUT1 to DUT4.
        for (uint32_t b = 0; b < 64; b++)
            if (b < OpsJob::SkipPlace(56, kBad[dut - 1])) {
                EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(b, 2)) << dut << " " << b;
            }
    }
    EXPECT_TRUE(Clean(job));
}

// Sixteen more sectors of 8448 bytes take the image past the 64 blocks of the device; sector 64
// runs from 540672 to 549119. Program and read must still return 0 and leave those blocks out, so
// the read buffer keeps its fill at byte 540672.
TEST_P(Jobs, AnImageLargerThanTheDeviceNeverAddressesPastItsEnd)
{
    NandRecords records = NandRecords::LargePage8();
    records.params.ImageBlocks = 80;
    for (uint32_t i = 64; i < 80; i++)
        records.sectors.push_back(DEVSECTORS::Make(i * 8448, i * 8448 + 8447));
    OpsJob big(GetParam(), records);
    big.Start(kNone);
    EXPECT_EQ(big.Program(0, 80).result, 0);
    std::vector<uint8_t> read(big.image.size(), 0x5A);
    EXPECT_EQ(big.Read(1, read, 0, 80).result, 0) << "the identity scheme reads all 80 image blocks";
    EXPECT_EQ(read[64 * 8448], 0x5A) << "blocks past the device are not read";
    EXPECT_TRUE(std::equal(read.begin(), read.begin() + 64 * 8448, big.image.begin()));
    EXPECT_TRUE(Clean(big));
}

// With the parts' datasheet busy times the record's poll counts still wait
// out every read, program and erase.
TEST_P(Jobs, AJobWithTheDatasheetBusyTimesPasses)
{
    OpsJob slow(GetParam(), NandRecords::LargePage8(), true);
    for (unsigned dut = 1; dut <= 4; dut++)
        for (uint32_t b : kBad[dut - 1])
            slow.rig.FactoryBad(dut, b);
    slow.Start(kSkip);
    EXPECT_EQ(slow.Program(0, 6).result, 0);
    EXPECT_EQ(slow.Verify(0, 6).result, 0);
    EXPECT_EQ(slow.Erase().result, 0);
    EXPECT_TRUE(slow.rig.host.Miscompares().empty());
    for (unsigned dut = 1; dut <= 4; dut++)
        EXPECT_TRUE(slow.rig.programmer.Part(dut).PageErased(OpsJob::SkipPlace(0, kBad[dut - 1]), 0)) << dut;
    EXPECT_TRUE(Clean(slow));
}

// With NAND_ERASE_USING_BBM the erase follows the scheme's map instead of covering the whole
// device. Logical block 59, the last one mapped, is block 60, 61, 59 and 62 on DUT1 to DUT4.
TEST_P(Jobs, EraseByTheSchemeTouchesOnlyTheMappedBlocks)
{
    DevParmsFields fields = NandRecords::Base8();
    fields.nandFlagsC = NandFlagsC::NAND_ERASE_USING_BBM;
    OpsJob mapped(GetParam(), NandRecords::LargePage8(fields));
    for (unsigned dut = 1; dut <= 4; dut++)
        for (uint32_t b : kBad[dut - 1])
            mapped.rig.FactoryBad(dut, b);
    mapped.Start(kSkip);
    // Skip maps 60 logical blocks: block 63 lies beyond on every socket.
    const std::vector<uint8_t> page = mapped.ImagePage(0, 0);
    for (unsigned dut = 1; dut <= 4; dut++)
        for (uint32_t b : {OpsJob::SkipPlace(59, kBad[dut - 1]), 63u})
            mapped.rig.programmer.Part(dut).PageLoad(b, 1, page.data());
    EXPECT_EQ(mapped.Erase().result, 0);
    for (unsigned dut = 1; dut <= 4; dut++) {
        const sim::NandPart& part = mapped.rig.programmer.Part(dut);
        EXPECT_TRUE(part.PageErased(OpsJob::SkipPlace(59, kBad[dut - 1]), 1)) << dut;
        EXPECT_FALSE(part.PageErased(63, 1)) << dut;
        for (uint32_t b = 0; b < 64; b++) {
            // A block counts as mapped if it is good and not above the last placed one, which
            // makes 60 erases on each socket.
            const bool mappedBlock = !kBad[dut - 1].count(b) && b <= OpsJob::SkipPlace(59, kBad[dut - 1]);
            EXPECT_EQ(part.EraseCount(b), mappedBlock ? 1u : 0u) << dut << " " << b;
        }
    }
}

// Skip Free Pages leaves out both blank pages of block 3, while Skip Last Free Space leaves out
// page 3 alone, because page 2, which follows blank page 1, still holds data. The identity scheme
// keeps logical block 3 on physical block 3.
TEST_P(Jobs, AllErasedPagesAreSkippedWhenAskedFor)
{
    struct Case {
        const char* feature;
        uint32_t programs[4];  // of pages 0 to 3 of logical block 3
    };
    const Case cases[] = {
        {nullptr, {1, 1, 1, 1}},
        {"Skip Free Pages", {1, 0, 1, 0}},
        {"Skip Last Free Space", {1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        OpsJob local(GetParam());
        // Pages 1 and 3 of block 3 are all 0xFF: only page 3 ends the block.
        for (uint32_t page : {1u, 3u})
            std::fill_n(local.image.begin() + static_cast<std::ptrdiff_t>((3 * 4 + page) * local.PageBytes()),
                        local.PageBytes(), 0xFF);
        local.rig.host.ImageSet(local.image);
        std::map<std::string, uint32_t> features;
        if (c.feature)
            features[c.feature] = 1;
        local.Start(kNone, features);
        EXPECT_EQ(local.Program(0, 8).result, 0);
        for (uint32_t page = 0; page < 4; page++)
            EXPECT_EQ(local.rig.programmer.Part(2).ProgramCount(3, page), c.programs[page])
                << (c.feature ? c.feature : "none") << " page " << page;
        // A skipped page still reads as 0xFF, just like its image, so the verify passes in all
        // three cases.
        EXPECT_EQ(local.Verify(0, 8).result, 0);
        EXPECT_TRUE(local.rig.host.Miscompares().empty());
    }
}

// With the record's block select offset the host is asked about logical
// block L as block L + offset, by program, verify and blank check alike on
// both paths.
TEST_P(Jobs, TheHostIsAskedAboutEachBlockWithTheBlockSelectOffset)
{
    constexpr uint32_t kOffset = 16;
    NandRecords records = NandRecords::LargePage8();
    records.params.BlockSelectOffset = kOffset;
    {
        OpsJob offset(GetParam(), records);
        offset.Start(kSkip);
        // Flag 19 stands for logical block 3, so clearing it leaves out exactly that block in
        // program and verify.
        offset.rig.host.BlockFlagSet(1, 3 + kOffset, 0);
        EXPECT_EQ(offset.Program(0, 24).result, 0);
        for (uint32_t logical = 0; logical < 24; logical++)
            EXPECT_EQ(offset.rig.programmer.Part(1).PageErased(logical, 0), logical == 3) << logical;
        EXPECT_EQ(offset.Verify(0, 24).result, 0);
        EXPECT_TRUE(offset.rig.host.Miscompares().empty()) << "logical block 3 is not verified";
    }
    OpsJob blank(GetParam(), records);
    blank.Start(kSkip);
    const std::vector<uint8_t> page = blank.ImagePage(0, 0);
    blank.rig.programmer.Part(2).PageLoad(3, 0, page.data());
    blank.rig.programmer.Part(2).PageLoad(5, 0, page.data());
    blank.rig.host.BlockFlagSet(1, 3 + kOffset, 0);
    // Flag 5 must have no effect here, as logical block 5 is asked about as 21. If the offset were
    // ignored, block 5 would be left out and block 3 reported; with it the single record names
    // block 5.
    blank.rig.host.BlockFlagSet(1, 5, 0);
    EXPECT_EQ(blank.BlankCheck().result, 0);
    ASSERT_EQ(blank.rig.host.Miscompares().size(), 1u);
    EXPECT_EQ(blank.rig.host.Miscompares()[0].address >> 12, 5u) << "block 5 is selected as block 21";
}

// A page that one socket gets no data for goes to the others alone; the
// pages after it reach every socket again (on the sequencer path too, whose
// runs pass by a socket without its chip enable).
TEST_P(Jobs, APageThatLeavesOutOneSocketLeavesTheNextPagesToAll)
{
    ScanScheme::Prepare();
    // Bit n - 1 stands for DUT n: 0xD is binary 1101, with the bit of DUT2 clear.
    ScanScheme::Setup().setPages[2] = 0xD;  // no page of block 2 for DUT2
    job.Start(ScanScheme::kId);
    job.rig.host.OperationSet(3);
    ASSERT_EQ(job.Program(0, 5).result, 0);
    EXPECT_EQ(job.FailedSockets(), std::set<uint32_t>{});
    const std::vector<uint8_t> erased(job.PageBytes(), 0xFF);
    // Left out is not failed: DUT2 keeps 0xFF in block 2 and has to hold the image again from
    // block 3 on.
    for (unsigned dut = 1; dut <= 4; dut++)
        for (uint32_t block = 0; block < 5; block++)
            for (uint32_t page = 0; page < job.PagesPerBlock(); page++) {
                const bool leftOut = dut == 2 && block == 2;
                EXPECT_EQ(job.PartPage(dut, block, page), leftOut ? erased : job.ImagePage(block, page))
                    << "DUT" << dut << " block " << block << " page " << page;
            }
    job.rig.host.OperationSet(5);
    // The verify must leave out the same pages, or the erased block 2 of DUT2 would be reported
    // against the image.
    EXPECT_EQ(job.Verify(0, 5).result, 0);
    EXPECT_EQ(job.FailedSockets(), std::set<uint32_t>{});
    EXPECT_EQ(job.Violations(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(BothPaths, Jobs, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

} // namespace
