// Multiple Partition Uboot: the generic partition placement, and every
// socket's main and mirror tables in the i.MX controller's sector layout
// with their Reed-Solomon parity, read by a Linux-style reader from the
// parts after whole jobs on both FPGA kinds; the page-check scan of the
// mark bytes; the table-area failures and the settings.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bbm/format/BBMgr_MPF_Uboot.h"
#include "tests/support/ImxChecks.h"
#include "tests/support/PartitionJob.h"
#include "tests/support/SchemeHarness.h"

namespace {

using imxcheck::Bytes;

constexpr uint32_t kId = 184;
const imxcheck::TableLayout kTable{512, 516, {{0, 0, 512 * 4}}};

// The table page as the controller stores it: sector s holds table bytes
// 512s to 512s + 511, sector 0's spare the signature and version; every
// sector's parity is taken from `part` and checked apart.
Bytes ExpectedTable(const std::set<uint32_t>& bad, const char* signature, const Bytes& part)
{
    Bytes page(2112, 0xFF);
    for (uint32_t b : bad) {
        const uint32_t byte = b / 4;
        page[528 * (byte / 512) + byte % 512] &= static_cast<uint8_t>(~(3u << (2 * (b % 4))));
    }
    std::copy_n(signature, 4, page.begin() + 512);
    page[516] = 0x01;
    for (uint32_t s = 0; s < 4; ++s)
        std::copy_n(part.begin() + 528 * s + 519, 9, page.begin() + 528 * s + 519);
    return page;
}

// ---- Whole jobs ----------------------------------------------------------

constexpr uint32_t kBlocks = 64;
const std::vector<JobPartition> kPartitions = {{1, 39, 30, 1}, {40, 57, 10, 40}};
// DUT2 has a bad block among the last four.
const std::vector<std::set<uint32_t>> kBad = {{5, 30}, {61}, {}, {3, 45}};

class UbootJob : public ::testing::TestWithParam<OpsPath> {
protected:
    UbootJob() : job(GetParam(), Records())
    {
        for (unsigned dut = 1; dut <= 4; ++dut)
            for (uint32_t block : kBad[dut - 1])
                job.rig.FactoryBad(dut, block);
    }
    static NandRecords Records()
    {
        NandRecords r = NandRecords::Sized(kBlocks, 2);
        r.params.BlkBadMax = 6;
        return r;
    }

    FreshModule platform;
    OpsJob job;
};

TEST_P(UbootJob, PlacesThePartitionsAndWritesEverySocketsTables)
{
    job.Start(kId, PartitionFeatures("QMP Partition", 1, kPartitions, 16));
    EXPECT_EQ(job.rig.host.BlockFlagBatches(), 2u);
    EXPECT_EQ(job.FailedSockets(), std::set<uint32_t>{3});
    EXPECT_EQ(job.rig.EventLogWith("table area"),
              std::vector<std::string>{"Device failed due to bad block in table area: skt:1 blkNum:61"});
    bool reported = false;
    for (const sim::MiscompareRecord& m : job.rig.host.Miscompares())
        reported = reported || (m.op == AlgorithmTypes::BB_MARK && m.dutMask == 0x2 && m.address == 0 && m.value == 0);
    EXPECT_TRUE(reported);

    ASSERT_EQ(job.Program(0, kBlocks).result, 0);
    ASSERT_EQ(job.Verify(0, kBlocks).result, 0);
    EXPECT_EQ(job.Violations(), std::vector<std::string>{});
    for (unsigned dut : {1u, 3u, 4u}) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::set<uint32_t>& bad = kBad[dut - 1];
        for (const auto& [logical, block] : PartitionPlacement(kPartitions, bad))
            for (uint32_t page = 0; page < 2; ++page)
                ASSERT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page)) << logical;
        for (auto [block, pattern] : {std::pair{kBlocks - 1, "Bbt0"}, std::pair{kBlocks - 2, "1tbB"}}) {
            const Bytes part = job.PartPage(dut, block, 0);
            EXPECT_EQ(part, ExpectedTable(bad, pattern, part)) << pattern;
            for (uint32_t s = 0; s < 4; ++s)
                EXPECT_TRUE(imxcheck::ImxRsSectorValid(&part[528 * s])) << "sector " << s;
            const imxcheck::BbtRead read = imxcheck::ReadBbt(part, kTable, pattern);
            EXPECT_TRUE(read.found);
            EXPECT_EQ(read.bad, bad);
            EXPECT_EQ(job.PartPage(dut, block, 1), Bytes(2112, 0xFF));
            EXPECT_EQ(job.rig.programmer.Part(dut).ProgramCount(block, 1), 1u) << "blank pages are programmed";
        }
    }
    // DUT3 has no bad block: sector 0 carries the fixed parity, the other sectors nine 0xFF.
    const Bytes main = job.PartPage(3, kBlocks - 1, 0), mirror = job.PartPage(3, kBlocks - 2, 0);
    EXPECT_EQ(Bytes(main.begin() + 519, main.begin() + 528), (Bytes{0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
    EXPECT_EQ(Bytes(mirror.begin() + 519, mirror.begin() + 528),
              (Bytes{0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}));
    for (uint32_t s = 1; s < 4; ++s)
        EXPECT_EQ(Bytes(main.begin() + 528 * s + 519, main.begin() + 528 * s + 528), Bytes(9, 0xFF));
}

// With "bad block detection" the scan checks byte 2048 of page 0, where
// the part carries its factory marks.
TEST_P(UbootJob, PageCheckScanFindsTheFactoryMarks)
{
    job.Start(kId, [] {
        auto f = PartitionFeatures("QMP Partition", 1, kPartitions, 16);
        f["bad block detection"] = 1;
        return f;
    }());
    const std::vector<uint8_t> primary = job.rig.PrimaryTable();
    for (unsigned dut = 1; dut <= 4; ++dut)
        for (uint32_t block = 0; block < kBlocks; ++block)
            EXPECT_EQ((primary[block] >> (dut - 1)) & 1, kBad[dut - 1].count(block)) << "DUT" << dut << " " << block;
    EXPECT_FALSE(job.rig.EventLogWith("BBM Use BBMARK_PAGECHECK BB mark style\n").empty());
}

// The programmed blocks and the table pages carry data at bytes 512 and
// 517; only the mark byte decides, so the power-down re-scan after a program
// and the next power-up on the programmed parts find the factory marks alone.
TEST_P(UbootJob, ProgrammedPartsKeepTheirBadBlocksAtPowerDownAndTheNextPowerUp)
{
    job.Start(kId, [] {
        auto f = PartitionFeatures("QMP Partition", 1, kPartitions, 16);
        f["bad block detection"] = 1;
        return f;
    }());
    ASSERT_EQ(job.Program(0, kBlocks).result, 0);
    ASSERT_EQ(job.Verify(0, kBlocks).result, 0);
    ASSERT_NE(job.PartPage(1, 1, 0)[512], 0xFF) << "the image page carries data at byte 512";
    const sim::OperationOutcome down = job.rig.PowerDown();
    ASSERT_FALSE(down.error) << down.error->text;
    EXPECT_TRUE(job.rig.EventLogWith("Inconsistent Bad Block Info").empty());
    EXPECT_EQ(job.FailedSockets(), std::set<uint32_t>{3});

    ASSERT_FALSE(job.rig.Initialize().error);
    const sim::OperationOutcome up = job.rig.PowerUp();
    ASSERT_FALSE(up.error) << up.error->text;
    // DUT2, failed in this job, stays out of it.
    const std::vector<uint8_t> primary = job.rig.PrimaryTable();
    for (unsigned dut : {1u, 3u, 4u})
        for (uint32_t block = 0; block < kBlocks; ++block)
            EXPECT_EQ((primary[block] >> (dut - 1)) & 1, kBad[dut - 1].count(block)) << "DUT" << dut << " " << block;
    EXPECT_EQ(job.rig.EventLogWith("table area").size(), 1u) << "only DUT2's block 61, at the first power-up";
    EXPECT_EQ(job.FailedSockets(), std::set<uint32_t>{3});
    EXPECT_EQ(job.Verify(0, kBlocks).result, 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, UbootJob, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

// ---- Tables, scan and settings on the harness ----------------------------

Geometry Part(uint32_t blocks = 2048)
{
    Geometry g;
    g.devBlocks = g.imageBlocks = blocks;
    g.pagesPerBlock = 2;
    g.maxBad = 20;
    return g;
}

struct Harness {
    explicit Harness(Geometry g = Part(), std::vector<JobPartition> partitions = {{1, 1999, 1900, 1}}) : h(g)
    {
        h.Features(PartitionFeatures("QMP Partition", 1, partitions, 16));
    }
    Bytes Page(BadBlockMgr& scheme, uint32_t block, uint32_t page, unsigned dut, BadBlockMgr::DATA_MODE_E expect)
    {
        ImagePageInfo info = h.Window();
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
        unsigned char* data[4] = {};
        scheme.PageDataGet(block, page, mode, data, info);
        EXPECT_EQ(mode, expect);
        return Bytes(data[dut], data[dut] + h.PageBytes());
    }
    SchemeHarness h;
};

TEST(UbootTables, TableBytesAndTranslation)
{
    Harness t;
    SchemePtr scheme = t.h.Make(&BBMgr_MPF_Uboot::Construct);
    ASSERT_FALSE(t.h.PowerUp(*scheme, {{3, 0x1}, {1000, 0x1}, {2043, 0x2}}));
    const Bytes main = t.Page(*scheme, 2047, 0, 0, BadBlockMgr::DATA_MODE_SET);
    EXPECT_EQ(main[0], 0x3F);
    EXPECT_EQ(main[250], 0xFC);
    EXPECT_EQ(Bytes(main.begin() + 519, main.begin() + 528), (Bytes{0xA5, 0xB8, 0xD7, 0x33, 0x95, 0x00, 0x49, 0x16, 0x04}));
    const Bytes mirror = t.Page(*scheme, 2046, 0, 0, BadBlockMgr::DATA_MODE_SET);
    EXPECT_EQ(Bytes(mirror.begin() + 519, mirror.begin() + 528),
              (Bytes{0xA5, 0xEF, 0xFD, 0x59, 0x50, 0x43, 0xC0, 0x3A, 0xDA}));
    EXPECT_EQ(Bytes(mirror.begin(), mirror.begin() + 512), Bytes(main.begin(), main.begin() + 512));
    EXPECT_EQ(t.Page(*scheme, 2047, 1, 3, BadBlockMgr::DATA_MODE_GANG), Bytes(t.h.PageBytes(), 0xFF));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 2046), (std::array<uint32_t, 4>{2046, 2046, 2046, 2046}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 3)[0], 4u);
    EXPECT_TRUE(t.h.Miscompares().empty()) << "block 2043 lies below the last four";
}

TEST(UbootTables, ABadBlockAmongTheLastFourFailsItsSocket)
{
    for (auto policy : {sim::Host::MiscomparePolicy::AlwaysGoOn, sim::Host::MiscomparePolicy::AlwaysStop}) {
        Harness t;
        t.h.host.MiscomparePolicySet(policy);
        SchemePtr scheme = t.h.Make(&BBMgr_MPF_Uboot::Construct);
        EXPECT_EQ(t.h.PowerUp(*scheme, {{2045, 0x2}}), policy == sim::Host::MiscomparePolicy::AlwaysStop);
        EXPECT_EQ(t.h.host.EventLog().back(), "Device failed due to bad block in table area: skt:1 blkNum:2045");
        EXPECT_EQ(t.h.Miscompares(), std::vector<MiscompareCall>({{AlgorithmTypes::BB_MARK, 0x2, 0, 0}}));
    }
}

TEST(UbootTables, AnImageBlockSkippedOntoATableBlockFailsItsSocket)
{
    Harness t(Part(64), {{40, 63, 18, 40}});
    t.h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    SchemePtr scheme = t.h.Make(&BBMgr_MPF_Uboot::Construct);
    BadBlocks bad;
    for (uint32_t b = 41; b < 47; ++b)
        bad[b] = 0x4;
    EXPECT_FALSE(t.h.PowerUp(*scheme, bad));
    EXPECT_EQ(t.h.host.EventLog().back(), "Partition 0 has no place for image block 56 on Skt2\n");
}

// Only spare byte 0 (byte 2048) is compared and decides; data at bytes 512
// and 517 leaves a block good.
TEST(UbootScan, TheMarkByteAloneMakesTheBlockBad)
{
    Harness t;
    SchemePtr scheme = t.h.Make(&BBMgr_MPF_Uboot::Construct);
    EXPECT_EQ(scheme->BB_QueryStyle(), BadBlockMgr::BBMARK_PAGECHECK);
    EXPECT_EQ(scheme->BB_MarkGetNumPages(7), 1);
    EXPECT_EQ(scheme->BB_InitialHandleBBMark(), 1);
    std::vector<uint16_t> data(2112), mask(2112);
    int page = 9;
    EXPECT_EQ(scheme->BB_MarkQueryPage(0, 7, page, data.data(), mask.data()), 1);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(data, std::vector<uint16_t>(2112, 0x00FF));
    std::vector<uint16_t> expectedMask(2112, 0xFFFF);
    expectedMask[2048] = 0xFF00;
    EXPECT_EQ(mask, expectedMask);
    struct Case {
        uint16_t at512, at517, at2048;
        uint8_t bad;
    };
    const Case cases[] = {{0, 0, 0x1, 0x1}, {0x2, 0, 0, 0},   {0, 0x4, 0, 0},
                          {0x3, 0x3, 0, 0}, {0x8, 0x8, 0x9, 0x9}, {0, 0, 0, 0}};
    constexpr int kCases = sizeof cases / sizeof cases[0];
    for (int block = 0; block < kCases; ++block) {
        std::vector<uint16_t> results(2112, 0xF);
        results[512] = cases[block].at512;
        results[517] = cases[block].at517;
        results[2048] = cases[block].at2048;
        EXPECT_EQ(scheme->BB_MarkAnalyzePageResult(0, block, results.data()), 0);
    }
    std::vector<uint8_t> table(2048, 0xEE);
    ASSERT_TRUE(scheme->BB_GetBadBlockInfo(table.data()));
    for (int block = 0; block < kCases; ++block)
        EXPECT_EQ(table[block], cases[block].bad) << block;
    EXPECT_EQ(table[100], 0);
}

TEST(UbootSetup, RefusesPartsAndLayoutsItCannotServe)
{
    Geometry wide = Part();
    wide.width = 16;
    wide.pageWords = 1024;
    wide.spareWords = 32;
    Geometry small = Part();
    small.pageWords = 512;
    small.spareWords = 16;
    struct Case {
        const char* what;
        Geometry geometry;
        std::vector<JobPartition> partitions;
        uint32_t code;
        std::string file, text;
    };
    const Case cases[] = {
        {"16-bit bus", wide, {{1, 100, 10, 1}}, 553, "BBMgr_MPF_Uboot.cpp", "device data width specified niether 16 nor 8!?"},
        {"small pages", small, {{1, 100, 10, 1}}, 552, "BBMgr_MPF_Uboot.cpp",
         "Pages of 528 bytes are not served: the table pages are four sectors of 528 bytes"},
        {"8193 blocks", Part(8193), {{1, 100, 10, 1}}, 553, "Bad block manager does not support creating tables larger than 1 page.",
         ""},
        {"data on the tables", Part(), {{1, 2047, 2046, 1}}, 553, "BBMgr_MPF_Uboot.cpp",
         "Invalid setting for \"QMP Partition 1 Length\": 2046 (its image blocks would reach the two table blocks)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness t(c.geometry, c.partitions);
        SchemePtr scheme = t.h.Construct(&BBMgr_MPF_Uboot::Construct);
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.file, c.file);
        EXPECT_EQ(e.text, c.text);
    }
    Harness exact(Part(8192), {{1, 100, 10, 1}});
    SchemePtr scheme = exact.h.Make(&BBMgr_MPF_Uboot::Construct);
    EXPECT_TRUE(exact.h.host.BlockSelectedGet(1, 8190));
    EXPECT_TRUE(exact.h.host.BlockSelectedGet(1, 8191));
    EXPECT_FALSE(exact.h.host.BlockSelectedGet(1, 8189));
}

} // namespace
