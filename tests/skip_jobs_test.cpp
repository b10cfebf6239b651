// Whole jobs of the skip schemes that write structures,
// on four sockets with different factory bad blocks, by the register path
// and by the sequencer path: what each socket's part holds afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "include/ByteOrder.h"
#include "tests/support/DpsSectorCode.h"
#include "tests/support/SchemeHarness.h"
#include "tests/support/SkipJob.h"

namespace {

class SkipJobs : public SkipJob {
protected:
    // With a device blocks offset the Brondel schemes write no table: the
    // first offset + 1 good blocks of each socket stay erased and image
    // block L lands on the (L + offset + 1)-th good block.
    void OffsetBrondelJob(uint32_t id)
    {
        job.Start(id, {{"device blocks offset", 3}});
        // 64 blocks less the offset, its own block and the 4 allowed bad ones.
        ASSERT_EQ(job.rig.nand->m_bb_mgr_p->NumBlocksProgGet(), 56u);
        EXPECT_EQ(job.Program(0, 56).result, 0);
        EXPECT_EQ(job.Verify(0, 56).result, 0);
        EXPECT_TRUE(Clean());
        for (unsigned dut = 1; dut <= 4; dut++) {
            SCOPED_TRACE("DUT" + std::to_string(dut));
            const std::set<uint32_t>& bad = kSkipJobBad[dut - 1];
            for (uint32_t k = 0; k < 4; k++)
                EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(OpsJob::SkipPlace(k, bad), 0)) << "good block " << k;
            for (uint32_t logical = 0; logical < 56; logical++)
                ASSERT_EQ(job.PartPage(dut, OpsJob::SkipPlace(logical + 4, bad), 1), job.ImagePage(logical, 1))
                    << "logical " << logical;
        }
    }

    // A Brondel job with offset 0: the table page, whose count fills the
    // bytes from 16 up to the first entry, on every page of each socket's
    // first good block, and image block L on its (L + 1)-th good block.
    void BrondelJob(uint32_t id, const char* tag, uint32_t entriesAt)
    {
        Run(id, 60);
        EXPECT_EQ(job.rig.nand->m_bb_mgr_p->NumBlocksProgGet(), 60u);
        for (unsigned dut = 1; dut <= 4; dut++) {
            SCOPED_TRACE("DUT" + std::to_string(dut));
            const std::vector<uint32_t> bad = Sorted(kSkipJobBad[dut - 1]);
            std::vector<uint8_t> table(job.PageBytes(), 0xFF);
            std::memcpy(table.data(), tag, 13);
            table[13] = 0;
            std::fill(table.begin() + 16, table.begin() + entriesAt, 0);
            table[16] = static_cast<uint8_t>(bad.size() + 1);
            for (size_t i = 0; i < bad.size(); ++i) {
                table[entriesAt + 2 * i] = static_cast<uint8_t>(bad[i]);
                table[entriesAt + 1 + 2 * i] = static_cast<uint8_t>(bad[i] >> 8);
            }
            const uint32_t first = OpsJob::SkipPlace(0, kSkipJobBad[dut - 1]);
            for (uint32_t page = 0; page < job.PagesPerBlock(); page++)
                EXPECT_EQ(job.PartPage(dut, first, page), table) << "page " << page;
            for (uint32_t logical = 0; logical < 59; logical++)
                ASSERT_EQ(job.PartPage(dut, OpsJob::SkipPlace(logical + 1, kSkipJobBad[dut - 1]), 2),
                          job.ImagePage(logical, 2))
                    << "logical " << logical;
        }
    }
};

TEST_P(SkipJobs, Mode4WritesEachSocketsTablePageIntoItsFirstGoodBlock)
{
    BrondelJob(53, "NAND128MMODE4", 19);
}

TEST_P(SkipJobs, Mode5WritesEachSocketsTablePageIntoItsFirstGoodBlock)
{
    BrondelJob(72, "NAND002GMODE5", 20);
}

// With a device blocks offset the Brondel schemes write no table: the first
// offset + 1 good blocks of each socket stay erased and image block L lands
// on the (L + offset + 1)-th good block.
TEST_P(SkipJobs, Mode4WithAnOffsetKeepsItsFirstGoodBlocksFreeOfImageData)
{
    OffsetBrondelJob(53);
}

TEST_P(SkipJobs, Mode5WithAnOffsetKeepsItsFirstGoodBlocksFreeOfImageData)
{
    OffsetBrondelJob(72);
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
        for (uint32_t b : kSkipJobBad[dut - 1])
            job.rig.programmer.Part(dut).PageLoad(b, 0, marked.data());
    Run(84, 60);
    for (unsigned dut = 1; dut <= 4; dut++) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::set<uint32_t>& bad = kSkipJobBad[dut - 1];
        EXPECT_TRUE(Placed(dut, 0, 56));
        for (uint32_t k = 1; k <= 4; ++k) {
            const uint32_t logical = 60 - k;
            const uint32_t block = GoodFromTop(Sorted(bad), k, 64);
            const std::vector<uint8_t> page = job.PartPage(dut, block, 0);
            EXPECT_EQ(ByteOrder::LoadLe32(&page[52]), OpsJob::SkipPlace(dpsValue, bad));
            EXPECT_EQ(ByteOrder::LoadLe32(&page[68]), bad.size());
            EXPECT_EQ(ByteOrder::LoadLe32(&page[104 + 48]), OpsJob::SkipPlace(12, bad));
            // Each sector's code, worked out from the code's definition.
            for (uint32_t s = 0; s < 4; ++s) {
                const std::array<uint8_t, 3> code = DpsSectorCode(&page[528 * s]);
                EXPECT_TRUE(std::equal(code.begin(), code.end(), page.begin() + 528 * s + 518)) << "sector " << s;
            }
            for (uint32_t p = 1; p < job.PagesPerBlock(); ++p)
                EXPECT_EQ(job.PartPage(dut, block, p), job.ImagePage(logical, p));
        }
    }
}

TEST_P(SkipJobs, FileSystemStyleReplacesBadBlocksAndWritesTheMap)
{
    // An image that fits the user area: 60 blocks.
    job.rig.host.ImageSet(std::vector<uint8_t>(job.image.begin(),
                                               job.image.begin() + size_t{60} * job.PagesPerBlock() * job.PageBytes()));
    Run(11, 60);
    for (unsigned dut = 1; dut <= 4; dut++) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::vector<uint32_t> bad = Sorted(kSkipJobBad[dut - 1]);
        // Replacements from block 60 on, past the bad ones among them.
        std::vector<uint32_t> replacement;
        uint32_t next = 60;
        for (size_t i = 0; i < bad.size(); ++i) {
            while (kSkipJobBad[dut - 1].count(next))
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

INSTANTIATE_TEST_SUITE_P(Paths, SkipJobs, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

// CRC-32/MPEG-2, one bit at a time.
uint32_t Mpeg2Crc(const uint8_t* data, size_t length)
{
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < length; ++i)
        for (int bit = 7; bit >= 0; --bit)
            crc = (crc << 1) ^ ((((crc >> 31) ^ (data[i] >> bit)) & 1) ? 0x04C11DB7u : 0);
    return crc;
}

class QuillonJob : public ::testing::TestWithParam<OpsPath> {};

TEST_P(QuillonJob, WritesEachSocketsTablePageIntoPage15OfImageBlock0)
{
    // 16 pages per block, so that a block has a page 15.
    OpsJob job(GetParam(), NandRecords::Sized(64, 16));
    for (unsigned dut = 1; dut <= 4; dut++)
        for (uint32_t b : kSkipJobBad[dut - 1])
            job.rig.FactoryBad(dut, b);
    job.Start(39);
    EXPECT_EQ(job.Program(0, 60).result, 0);
    EXPECT_EQ(job.Verify(0, 60).result, 0);
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    EXPECT_TRUE(job.Violations().empty());
    for (unsigned dut = 1; dut <= 4; dut++) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::vector<uint32_t> bad = Sorted(kSkipJobBad[dut - 1]);
        std::vector<uint8_t> table(job.PageBytes(), 0xFF);
        ByteOrder::StoreLe32(&table[0], 0xBAADFACE);
        ByteOrder::StoreLe32(&table[4], static_cast<uint32_t>(bad.size()));
        for (size_t i = 0; i < bad.size(); ++i)
            ByteOrder::StoreLe32(&table[8 + 4 * i], bad[i]);
        ByteOrder::StoreLe32(&table[8 + 4 * bad.size()], 0xCAFEDEAF);
        ByteOrder::StoreLe32(&table[2048 + 1], Mpeg2Crc(table.data(), 2044));
        EXPECT_EQ(job.PartPage(dut, 0, 15), table);
        for (uint32_t page : {14u, 0u})
            EXPECT_EQ(job.PartPage(dut, 0, page), job.ImagePage(0, page));
        EXPECT_EQ(job.PartPage(dut, OpsJob::SkipPlace(1, kSkipJobBad[dut - 1]), 15), job.ImagePage(1, 15));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, QuillonJob, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

} // namespace
