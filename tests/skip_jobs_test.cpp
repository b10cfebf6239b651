// Whole jobs of the skip schemes that write structures or leave pages out,
// on four sockets with different factory bad blocks, by the register path
// and by the sequencer path: what each socket's part holds afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bbm/skip/BBMgr_Skip_DPS.h"
#include "include/ByteOrder.h"
#include "tests/support/OpsJob.h"

namespace {

// Factory bad blocks of DUT1 to DUT4 (the part has 64 blocks, at most 4 bad).
const std::set<uint32_t> kBad[4] = {{3}, {1, 5}, {}, {2, 3, 4, 60}};

std::vector<uint32_t> Sorted(const std::set<uint32_t>& s) { return {s.begin(), s.end()}; }

// The k-th good block counted down from the last block, k = 1 for the highest.
uint32_t GoodFromTop(const std::set<uint32_t>& bad, uint32_t k, uint32_t blocks = 64)
{
    for (uint32_t block = blocks - 1;; --block)
        if (!bad.count(block) && --k == 0)
            return block;
}

class SkipJobs : public ::testing::TestWithParam<OpsPath> {
protected:
    SkipJobs() : job(GetParam())
    {
        for (unsigned dut = 1; dut <= 4; dut++)
            for (uint32_t b : kBad[dut - 1])
                job.rig.FactoryBad(dut, b);
    }

    ::testing::AssertionResult Clean()
    {
        const std::vector<std::string> v = job.Violations();
        if (!v.empty())
            return ::testing::AssertionFailure() << v.front();
        if (!job.rig.host.Miscompares().empty())
            return ::testing::AssertionFailure() << "a socket was failed";
        return ::testing::AssertionSuccess();
    }

    // Whether image blocks [first, first + count) lie on DUT dut where
    // skipping its bad blocks puts them.
    ::testing::AssertionResult Placed(unsigned dut, uint32_t first, uint32_t count)
    {
        for (uint32_t logical = first; logical < first + count; logical++) {
            const uint32_t block = OpsJob::SkipPlace(logical, kBad[dut - 1]);
            for (uint32_t page = 0; page < job.PagesPerBlock(); page++)
                if (job.PartPage(dut, block, page) != job.ImagePage(logical, page))
                    return ::testing::AssertionFailure()
                           << "DUT" << dut << " logical " << logical << " page " << page << " not on block " << block;
        }
        return ::testing::AssertionSuccess();
    }

    // A Brondel job with offset 0: the table page, whose count fills the
    // bytes from 16 up to the first entry, on every page of each socket's
    // first good block, and image block L on its (L + 1)-th good block.
    void BrondelJob(uint32_t id, const char* tag, uint32_t entriesAt)
    {
        job.Start(id);
        ASSERT_EQ(job.rig.nand->m_bb_mgr_p->NumBlocksProgGet(), 60u);
        EXPECT_EQ(job.Program(0, 60).result, 0);
        EXPECT_EQ(job.Verify(0, 60).result, 0);
        EXPECT_TRUE(Clean());
        for (unsigned dut = 1; dut <= 4; dut++) {
            SCOPED_TRACE("DUT" + std::to_string(dut));
            const std::vector<uint32_t> bad = Sorted(kBad[dut - 1]);
            std::vector<uint8_t> table(job.PageBytes(), 0xFF);
            std::memcpy(table.data(), tag, 13);
            table[13] = 0;
            std::fill(table.begin() + 16, table.begin() + entriesAt, 0);
            table[16] = static_cast<uint8_t>(bad.size() + 1);
            for (size_t i = 0; i < bad.size(); ++i) {
                table[entriesAt + 2 * i] = static_cast<uint8_t>(bad[i]);
                table[entriesAt + 1 + 2 * i] = static_cast<uint8_t>(bad[i] >> 8);
            }
            const uint32_t first = OpsJob::SkipPlace(0, kBad[dut - 1]);
            for (uint32_t page = 0; page < job.PagesPerBlock(); page++)
                EXPECT_EQ(job.PartPage(dut, first, page), table) << "page " << page;
            for (uint32_t logical = 0; logical < 59; logical++)
                ASSERT_EQ(job.PartPage(dut, OpsJob::SkipPlace(logical + 1, kBad[dut - 1]), 2),
                          job.ImagePage(logical, 2))
                    << "logical " << logical;
        }
    }

    OpsJob job;
};

TEST_P(SkipJobs, Mode4WritesEachSocketsTablePageIntoItsFirstGoodBlock)
{
    BrondelJob(53, "NAND128MMODE4", 19);
}

TEST_P(SkipJobs, Mode5WritesEachSocketsTablePageIntoItsFirstGoodBlock)
{
    BrondelJob(72, "NAND002GMODE5", 20);
}

TEST_P(SkipJobs, DpsBlocksLandOnTheLastGoodBlocksWithTheirPageZeroPatched)
{
    // Image blocks 56 to 59 are the DPS blocks; each page 0 holds a DPS.
    const uint32_t dpsValue = 10;
    for (uint32_t block = 56; block < 60; ++block) {
        uint8_t* page = job.image.data() + size_t{block} * job.PagesPerBlock() * job.PageBytes();
        ByteOrder::StoreLe32(page + 52, dpsValue);
        ByteOrder::StoreLe32(page + 68, 0xFFFFFFFF);
        for (uint32_t i = 0; i < 16; ++i)
            ByteOrder::StoreLe32(page + 104 + 48 * i + (i >= 9 ? 16 : 0), i == 15 ? 62 : 8 + 4 * i);
    }
    job.rig.host.ImageSet(job.image);
    // The scheme's scan takes a block as bad when spare bytes 0 and 53 are
    // both marked.
    std::vector<uint8_t> marked(job.PageBytes(), 0xFF);
    marked[2048] = marked[2048 + 53] = 0x00;
    for (unsigned dut = 1; dut <= 4; dut++)
        for (uint32_t b : kBad[dut - 1])
            job.rig.programmer.Part(dut).PageLoad(b, 0, marked.data());
    job.Start(84);
    EXPECT_EQ(job.Program(0, 60).result, 0);
    EXPECT_EQ(job.Verify(0, 60).result, 0);
    EXPECT_TRUE(Clean());
    for (unsigned dut = 1; dut <= 4; dut++) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::set<uint32_t>& bad = kBad[dut - 1];
        EXPECT_TRUE(Placed(dut, 0, 56));
        for (uint32_t k = 1; k <= 4; ++k) {
            const uint32_t logical = 60 - k;
            const uint32_t block = GoodFromTop(bad, k);
            const std::vector<uint8_t> page = job.PartPage(dut, block, 0);
            EXPECT_EQ(ByteOrder::LoadLe32(&page[52]), OpsJob::SkipPlace(dpsValue, bad));
            EXPECT_EQ(ByteOrder::LoadLe32(&page[68]), bad.size());
            EXPECT_EQ(ByteOrder::LoadLe32(&page[104 + 48]), OpsJob::SkipPlace(12, bad));
            for (uint32_t s = 0; s < 4; ++s) {
                uint16_t words[256];
                for (int i = 0; i < 256; ++i)
                    words[i] = ByteOrder::LoadLe16(&page[528 * s + 2 * i]);
                const uint32_t ecc = BBMgr_Skip_DPS::make_ecc_256word(words);
                EXPECT_EQ(page[528 * s + 518] | (page[528 * s + 519] << 8) | (page[528 * s + 520] << 16),
                          static_cast<int>(ecc))
                    << "sector " << s;
            }
            for (uint32_t p = 1; p < job.PagesPerBlock(); ++p)
                EXPECT_EQ(job.PartPage(dut, block, p), job.ImagePage(logical, p));
        }
    }
}

TEST_P(SkipJobs, MlcLeavesItsPagesOfImageBlock0Erased)
{
    job.Start(98);
    EXPECT_EQ(job.Program(0, 8).result, 0);
    EXPECT_EQ(job.Verify(0, 8).result, 0);
    EXPECT_TRUE(Clean());
    for (unsigned dut = 1; dut <= 4; dut++) {
        const uint32_t block0 = OpsJob::SkipPlace(0, kBad[dut - 1]);
        EXPECT_EQ(job.PartPage(dut, block0, 1), job.ImagePage(0, 1));
        for (uint32_t page : {2u, 3u})
            EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(block0, page)) << "DUT" << dut << " page " << page;
        EXPECT_TRUE(Placed(dut, 1, 7));
    }
}

TEST_P(SkipJobs, Mlc3LeavesErasedImagePagesUnprogrammedAndVerifiesThem)
{
    uint8_t* page = job.image.data() + (size_t{5} * job.PagesPerBlock() + 2) * job.PageBytes();
    std::memset(page, 0xFF, job.PageBytes());
    job.rig.host.ImageSet(job.image);
    job.Start(139);
    job.rig.host.OperationSet(3);
    EXPECT_EQ(job.Program(0, 8).result, 0);
    job.rig.host.OperationSet(5);
    EXPECT_EQ(job.Verify(0, 8).result, 0);
    EXPECT_TRUE(Clean());
    for (unsigned dut = 1; dut <= 4; dut++) {
        const uint32_t block = OpsJob::SkipPlace(5, kBad[dut - 1]);
        EXPECT_EQ(job.rig.programmer.Part(dut).ProgramCount(block, 2), 0u) << "DUT" << dut;
        EXPECT_EQ(job.rig.programmer.Part(dut).ProgramCount(block, 1), 1u) << "DUT" << dut;
        EXPECT_TRUE(Placed(dut, 0, 8));
    }
}

TEST_P(SkipJobs, FileSystemStyleReplacesBadBlocksAndWritesTheMap)
{
    // An image that fits the user area: 60 blocks.
    job.rig.host.ImageSet(std::vector<uint8_t>(job.image.begin(),
                                               job.image.begin() + size_t{60} * job.PagesPerBlock() * job.PageBytes()));
    job.Start(11);
    EXPECT_EQ(job.Program(0, 60).result, 0);
    EXPECT_EQ(job.Verify(0, 60).result, 0);
    EXPECT_TRUE(Clean());
    for (unsigned dut = 1; dut <= 4; dut++) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::vector<uint32_t> bad = Sorted(kBad[dut - 1]);
        // Replacements from block 60 on, past the bad ones among them.
        std::vector<uint32_t> replacement;
        uint32_t next = 60;
        for (size_t i = 0; i < bad.size(); ++i) {
            while (kBad[dut - 1].count(next))
                ++next;
            replacement.push_back(next++);
        }
        std::vector<uint8_t> page0 = job.ImagePage(0, 0);
        std::fill(page0.begin() + 8, page0.end(), 0xFF);
        for (size_t i = 0; i < bad.size(); ++i) {
            ByteOrder::StoreLe16(&page0[8 + 4 * i], static_cast<uint16_t>(bad[i]));
            ByteOrder::StoreLe16(&page0[10 + 4 * i], static_cast<uint16_t>(replacement[i]));
        }
        EXPECT_EQ(job.PartPage(dut, 0, 0), page0);
        for (uint32_t logical = 1; logical < 60; ++logical) {
            const auto at = std::find(bad.begin(), bad.end(), logical);
            const uint32_t block = at == bad.end() ? logical : replacement[at - bad.begin()];
            ASSERT_EQ(job.PartPage(dut, block, 3), job.ImagePage(logical, 3)) << "logical " << logical;
        }
    }
}

TEST_P(SkipJobs, Block0OnlyWritesBlock0AndTheLastBlockOnlyWhereItFits)
{
    job.Start(209);
    EXPECT_EQ(job.Program(0, 64).result, 0);
    EXPECT_EQ(job.Verify(0, 64).result, 0);
    EXPECT_TRUE(Clean());
    for (unsigned dut = 1; dut <= 4; dut++) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        EXPECT_EQ(job.PartPage(dut, 0, 0), job.ImagePage(0, 0));
        EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(OpsJob::SkipPlace(1, kBad[dut - 1]), 0));
    }
    // The last logical block fits only the socket without bad blocks.
    EXPECT_EQ(job.PartPage(3, 63, 0), job.ImagePage(63, 0));
    EXPECT_TRUE(job.rig.programmer.Part(1).PageErased(63, 0));
}

// Every socket but DUT3 has a bad block among blocks 0 to 9 and fails at
// power-up; DUT3's bad block 30 is marked by the first program.
TEST_P(SkipJobs, KetterbyFailsEarlyBadBlocksAndHasTheFirstProgramMarkTheOthers)
{
    job.rig.FactoryBad(3, 30);
    job.Start(88);
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{1, 3, 4}));
    EXPECT_EQ(job.Program(0, 60).result, 0);
    EXPECT_EQ(job.Verify(0, 60).result, 0);
    EXPECT_TRUE(job.Violations().empty());
    for (uint32_t page = 0; page < job.PagesPerBlock(); page++) {
        const std::vector<uint8_t> marks = job.PartPage(3, 30, page);
        for (uint32_t spare : {5u, 21u, 37u, 53u})
            EXPECT_EQ(marks[2048 + spare], 0x00) << "page " << page << " spare byte " << spare;
    }
    for (uint32_t logical = 0; logical < 60; logical++)
        ASSERT_EQ(job.PartPage(3, OpsJob::SkipPlace(logical, {30}), 1), job.ImagePage(logical, 1)) << logical;
}

INSTANTIATE_TEST_SUITE_P(Paths, SkipJobs, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

} // namespace
