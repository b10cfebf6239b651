// The rules of the device operations that whole jobs rarely reach, each on
// both paths: per-socket page data, the checks of "Verify After
// Programming", the first program's extras, the OTP pages and read-back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "bbm/BBMgr_None.h"
#include "sim/host/Host.h"
#include "tests/support/OpsJob.h"
#include "tests/support/ScanScheme.h"

namespace {

using Policy = sim::Host::MiscomparePolicy;

// Bit 0 of the mask is DUT1, so 0x2 is DUT2 and 0x4 is DUT3. The address is block << 12 | page,
// plus the word offset for a verify.
MATCHER_P3(Miscompare, op, mask, address, "")
{
    return arg.op == op && arg.dutMask == mask && arg.address == address;
}

// Identity placement with a page of its own per socket on block 2: page p
// of DUT d is the image page with every main byte XORed with d + 1, and
// page 1 has data for DUT1 and DUT3 only.
class PerSocketScheme : public BBMgr_None {
public:
    static constexpr uint32_t kId = 0xF1;
    static constexpr uint32_t kBlock = 2;
    // Borrowed from the running test's job. It is static because Construct takes just the scheme
    // parameters, which leaves a test no other way to hand the image over.
    static inline const std::vector<uint8_t>* image = nullptr;
    static inline uint32_t pageBytes = 0;
    static inline uint32_t mainBytes = 0;

    using BBMgr_None::BBMgr_None;

    static void Register()
    {
        // A function-local static is initialised once per process, so the scheme is added once
        // although each test builds a new fixture.
        static const bool registered = [] {
            return BadBlockMgr::AddBBScheme(&Query) > 0;
        }();
        (void)registered;
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override
    {
        if (block != kBlock) {
            BadBlockMgr::PageDataGet(block, page, mode, data, info);
            return;
        }
        // In this mode data[] holds one pointer per socket, and a null entry marks a socket
        // without data for the page.
        mode = DATA_MODE_SET;
        for (int d = 0; d < 4; d++) {
            // The bytes are kept in a member because data[] points into them after this call
            // returns. They hold until the next call for this block replaces them.
            m_pages[d] = Expected(d, block, page);
            // d counts from 0, so the null entries are those of DUT2 and DUT4.
            data[d] = page == 1 && (d == 1 || d == 3) ? nullptr : m_pages[d].data();
        }
    }

    // Also gives the tests their expected bytes; d is the DUT number less one. For DUT3, block 2,
    // page 1, it copies image page 2 * 4 + 1 = 9 and XORs the main bytes with 3. The spare bytes
    // stay as in the image.
    static std::vector<uint8_t> Expected(int d, uint32_t block, uint32_t page)
    {
        const auto at = image->begin() + static_cast<std::ptrdiff_t>((block * 4 + page) * pageBytes);
        std::vector<uint8_t> bytes(at, at + pageBytes);
        for (uint32_t i = 0; i < mainBytes; i++)
            bytes[i] ^= static_cast<uint8_t>(d + 1);
        return bytes;
    }

private:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<PerSocketScheme>(params, 0); }
    static bool Query(BB_SUPPORT_QUERY_E question, void** answer)
    {
        static constexpr BB_SCHEME_IDENTITY kScheme{"Per-socket test scheme", kId, "..\\test", &Construct};
        return AnswerQuery(kScheme, question, answer);
    }

    std::vector<uint8_t> m_pages[4];
};

// Identity placement with one pre-program block: image block kImageBlock
// to device blocks 20 to 23 of DUT1 to DUT4.
class PreProgramScheme : public BBMgr_None {
public:
    static constexpr uint32_t kId = 0xF2;
    // Shared by all tests, so the fixture sets it back to 5 before each one; otherwise the 40 that
    // one test uses would carry over.
    static inline uint32_t imageBlock = 5;

    using BBMgr_None::BBMgr_None;

    static void Register()
    {
        static const bool registered = [] {
            return BadBlockMgr::AddBBScheme(&Query) > 0;
        }();
        (void)registered;
    }

    uint32_t GetNumBlocksPreProg() override { return 1; }
    int GetPreProgBlock(uint32_t, uint32_t* phys) override
    {
        // Each socket gets a different device block, so a write that used one address for all four
        // would show up.
        for (uint32_t d = 0; d < 4; d++)
            phys[d] = 20 + d;
        return static_cast<int>(imageBlock);
    }
    // Pages of a block beyond the image are the erased pattern.
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override
    {
        if (block < m_image_blocks) {
            BadBlockMgr::PageDataGet(block, page, mode, data, info);
            return;
        }
        // All four entries share one pointer here, in contrast to the per-socket pages of the
        // scheme above.
        mode = DATA_MODE_GANG;
        std::fill_n(data, 4, info.bufferStart + page * m_page_sz_bytes);
    }

private:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<PreProgramScheme>(params, 0); }
    static bool Query(BB_SUPPORT_QUERY_E question, void** answer)
    {
        static constexpr BB_SCHEME_IDENTITY kScheme{"Pre-program test scheme", kId, "..\\test", &Construct};
        return AnswerQuery(kScheme, question, answer);
    }
};

class Rules : public ::testing::TestWithParam<OpsPath> {
protected:
    // The job is built before this body runs, so its image can be lent to the scheme. The schemes
    // must be registered before a test passes their ids to Start.
    Rules() : job(GetParam())
    {
        PerSocketScheme::Register();
        PreProgramScheme::Register();
        ScanScheme::Prepare();
        PerSocketScheme::image = &job.image;
        PerSocketScheme::pageBytes = job.PageBytes();
        PerSocketScheme::mainBytes = 2048;
        PreProgramScheme::imageBlock = 5;
    }

    std::vector<sim::MiscompareRecord> Miscompares() const { return job.rig.host.Miscompares(); }
    sim::NandPart& Part(unsigned dut) { return job.rig.programmer.Part(dut); }

    OpsJob job;
};

TEST_P(Rules, PerSocketPagesReachOnlyTheSocketsWithData)
{
    job.Start(PerSocketScheme::kId);
    EXPECT_EQ(job.Program(0, 4).result, 0);
    EXPECT_TRUE(Miscompares().empty());
    for (unsigned dut = 1; dut <= 4; dut++) {
        EXPECT_EQ(job.PartPage(dut, 2, 0), PerSocketScheme::Expected(static_cast<int>(dut - 1), 2, 0)) << dut;
        if (dut == 2 || dut == 4) {
            EXPECT_TRUE(Part(dut).PageErased(2, 1)) << dut;
        } else {
            EXPECT_EQ(job.PartPage(dut, 2, 1), PerSocketScheme::Expected(static_cast<int>(dut - 1), 2, 1)) << dut;
        }
        // Block 3 has ordinary data for all sockets. It shows that the narrower selection for page
        // 1 of block 2 does not stick.
        EXPECT_EQ(job.PartPage(dut, 3, 0), job.ImagePage(3, 0)) << "all sockets again after the page";
    }
    EXPECT_EQ(job.Verify(0, 4).result, 0);
    EXPECT_TRUE(Miscompares().empty());
}

// The failure of a socket that has no data for the next page is still
// collected, and named by the page that failed.
TEST_P(Rules, APageFailureIsCollectedBeforeTheSocketsChange)
{
    job.Start(PerSocketScheme::kId);
    // DUT2 fails on page 0 and has no data for page 1, so its status has to be read before the
    // selection narrows to DUT1 and DUT3.
    Part(2).Faults().programFailPages.insert({2, 0});
    EXPECT_EQ(job.Program(0, 4).result, 0);
    EXPECT_THAT(Miscompares(), ::testing::ElementsAre(Miscompare(AlgorithmTypes::PROGRAM, 0x2, 2u << 12 | 0)));
    // Socket numbers here run against the DUT numbers: DUT2 is reported as 3, and DUT1 as 4 in a
    // later test.
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{3}));
}

TEST_P(Rules, VerifyAfterProgrammingStillComparesPerSocketPages)
{
    job.rig.host.OperationSet(10);
    job.Start(PerSocketScheme::kId, {{"Verify After Programming", 1}});
    // The flip affects reads of block 2, page 0, byte 5, so programming itself succeeds and just a
    // real comparison finds it. The expected address is 8192 + 5 = 8197.
    Part(3).Faults().readFlips.push_back({2, 0, 5, 0x01});
    EXPECT_EQ(job.Program(0, 4).result, 0);
    EXPECT_EQ(job.Verify(0, 4).result, 0);
    EXPECT_THAT(Miscompares(), ::testing::ElementsAre(Miscompare(AlgorithmTypes::VERIFY, 0x4, (2u << 12 | 0) + 5)));
}

TEST_P(Rules, TheFirstProgramWritesTheSchemesBlocksToMarkBadOnce)
{
    job.rig.FactoryBad(3, 12);
    // The setup is shared static state, so it is cleared before this test fills in its own values.
    ScanScheme::Setup() = ScanSchemeSetup{};
    ScanScheme::Setup().markBadAnswer = 0;
    ScanScheme::Setup().markPages = 2;
    // The index counts from 0: block 9 is to be marked on DUT2, and block 12 on DUT3, where it is
    // already factory bad.
    ScanScheme::Setup().markBad[1] = {9};
    ScanScheme::Setup().markBad[2] = {12};
    job.Start(ScanScheme::kId);
    EXPECT_EQ(job.Program(0, 1).result, 0);
    // The second program is what proves "once": a repeat of the marking would raise the counts
    // below to 2.
    EXPECT_EQ(job.Program(1, 1).result, 0);
    for (unsigned dut = 1; dut <= 4; dut++) {
        EXPECT_EQ(Part(dut).ProgramCount(9, 0), dut == 2 ? 1u : 0u) << dut;
        EXPECT_EQ(Part(dut).ProgramCount(9, 1), dut == 2 ? 1u : 0u) << dut;
    }
    EXPECT_EQ(Part(3).ProgramCount(12, 0), 0u) << "a block already bad is not written again";
    EXPECT_TRUE(job.Violations().empty());
}

TEST_P(Rules, PreProgramBlocksAreWrittenFirstAndLeaveTheSelection)
{
    job.Start(PreProgramScheme::kId);
    // The window covers image block 5, so the main pass would write it to device block 5 if it
    // were still selected.
    EXPECT_EQ(job.Program(0, 8).result, 0);
    for (unsigned dut = 1; dut <= 4; dut++) {
        // Device block 19 + dut gives 20 for DUT1 up to 23 for DUT4, as GetPreProgBlock placed
        // them.
        for (uint32_t page = 0; page < 4; page++)
            EXPECT_EQ(job.PartPage(dut, 19 + dut, page), job.ImagePage(5, page)) << dut;
        EXPECT_TRUE(Part(dut).PageErased(5, 0)) << "the main pass leaves the pre-program block out";
    }
    EXPECT_EQ(job.rig.host.BlockSelectedGet(1, 5), 0);
    EXPECT_TRUE(job.Violations().empty());
    ASSERT_FALSE(job.rig.PowerDown().error);
    ASSERT_FALSE(job.rig.PowerUp().error);
    EXPECT_EQ(job.rig.host.BlockSelectedGet(1, 5), 1) << "the next power-up puts it back";
}

TEST_P(Rules, AFailedPreProgramBlockStaysSelectedSoTheRetryWritesIt)
{
    job.Start(PreProgramScheme::kId);
    job.rig.host.MiscomparePolicySet(Policy::AlwaysStop);
    // Block 20 is DUT1's own target, so the other three sockets do not fail. Under the AlwaysStop
    // policy this one failure still ends the job with 6.
    Part(1).Faults().programFailPages.insert({20, 1});
    EXPECT_EQ(job.Program(0, 8).result, 6);
    EXPECT_EQ(job.rig.host.BlockSelectedGet(1, 5), 1);
    Part(1).Faults().programFailPages.clear();
    // The stopped run may have left pages written, and NAND pages must be erased before they are
    // programmed again.
    ASSERT_EQ(job.Erase().result, 0);
    EXPECT_EQ(job.Program(0, 8).result, 0);
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{4}));
    // DUT1 stays failed although its fault is cleared, so the check starts with DUT2.
    for (unsigned dut = 2; dut <= 4; dut++)
        for (uint32_t page = 0; page < 4; page++)
            EXPECT_EQ(job.PartPage(dut, 19 + dut, page), job.ImagePage(5, page)) << dut;
    EXPECT_EQ(job.rig.host.BlockSelectedGet(1, 5), 0);
}

// A pre-program block beyond the image is written with the erased pattern
// under the last device block's number, which the free-page tables (sized
// by the image's blocks) do not cover.
TEST_P(Rules, APreProgramBlockBeyondTheImageIsErasedPatternAndOutsideTheTables)
{
    NandRecords records = NandRecords::LargePage8();
    records.params.ImageBlocks = 32;
    // The sector list is cut to match the 32 image blocks set above.
    records.sectors.resize(32);
    OpsJob small(GetParam(), records);
    // Block 40 is past the 32 image blocks, which sends PageDataGet down its erased-pattern
    // branch.
    PreProgramScheme::imageBlock = 40;
    small.Start(PreProgramScheme::kId, {{"Skip Free Pages", 1}, {"Skip Last Free Space", 1}});
    EXPECT_EQ(small.Program(0, 4).result, 0);
    for (unsigned dut = 1; dut <= 4; dut++) {
        // The count is needed because a page written with 0xFF reads the same as one never
        // written.
        EXPECT_EQ(small.rig.programmer.Part(dut).ProgramCount(19 + dut, 0), 1u) << dut;
        EXPECT_EQ(small.rig.programmer.Part(dut).PageRead(19 + dut, 3), std::vector<uint8_t>(small.PageBytes(), 0xFF));
    }
    EXPECT_TRUE(small.rig.host.Miscompares().empty());
}

// The last page of a block on die 0 is collected before the die changes,
// from the sockets that programmed it, and named by its own address.
TEST_P(Rules, TheLastPageOfADieIsCollectedBeforeTheDieChanges)
{
    OpsJob dies(GetParam(), NandRecords::TwoDies());
    dies.Start(0);
    // Block 31 is the last of die 0 and block 32 the first of die 1, so the window of blocks 30 to
    // 33 crosses the change right after the failing page.
    dies.rig.programmer.Part(3).Faults().programFailPages.insert({31, 3});
    EXPECT_EQ(dies.Program(30, 4).result, 0);
    EXPECT_THAT(dies.rig.host.Miscompares(),
                ::testing::ElementsAre(Miscompare(AlgorithmTypes::PROGRAM, 0x4, 31u << 12 | 3)));
    // DUT3 is left out because it failed. The others must carry on into the second die.
    for (unsigned dut : {1u, 2u, 4u})
        EXPECT_EQ(dies.PartPage(dut, 32, 0), dies.ImagePage(32, 0)) << dut;
}

INSTANTIATE_TEST_SUITE_P(BothPaths, Rules, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

} // namespace
