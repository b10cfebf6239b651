// MTK File Trans format (ID 99) and MTK NAND FDM 4.5 (ID 157): placement,
// the patched pages against pages worked out from their fields, the
// settings and their errors, socket failures, and 16-bit parts with and
// without the host's swap.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bbm/format/BBMgr_MTK.h"
#include "bbm/format/BBMgr_MTK_FDM45.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/MtkHarness.h"

namespace {

using MtkReference::Bytes;
constexpr uint32_t kUnused = 0xFFFFFFFF;

using Part = MtkPart;

std::map<std::string, uint32_t> Features(const std::vector<Part>& parts, bool fdm45, uint32_t version = 1,
                                         uint32_t featureSet = 1)
{
    return MtkFeatures(parts, fdm45, version, featureSet);
}

Geometry Part640(uint32_t pages = 2)
{
    Geometry g;
    g.devBlocks = 640;
    g.imageBlocks = 640;
    g.pagesPerBlock = pages;
    g.maxBad = 20;
    return g;
}

// Code partitions 1 to 4, the FS partition 5 from block 64 over two regions
// with 30 logical blocks; partitions 2 and 3 carry block tables.
constexpr uint32_t kF = 64;
constexpr uint32_t kL = 30;
const std::vector<Part> kLayout = {{0, 4, 1, 0}, {4, 6, 1, 1}, {10, 20, 1, 1}, {30, 10, 1, 2}, {kF, 512, 0, kL}};

std::vector<uint32_t> Values()
{
    std::vector<uint32_t> v;
    for (uint32_t k = 0; k < 20; ++k)
        v.push_back(k);
    for (uint32_t k = 0; k < 10; ++k)
        v.push_back(250 + 2 * k);
    return v;
}

const BadBlocks kBad = {{1, 0x8}, {2, 0x8}, {3, 0x8}, {5, 0x1}, {12, 0x1}, {64, 0x4}, {70, 0x1},
                        {200, 0x1}, {320, 0x4}, {330, 0x1}, {340, 0x4}};

// Logical -> device block: the plain skip below F, the regions above.
std::map<uint32_t, uint32_t> Placement(const std::set<uint32_t>& bad, const std::vector<uint32_t>& values)
{
    std::map<uint32_t, uint32_t> map = MtkReference::RegionPlacement(bad, kF, 2, kF, values);
    for (uint32_t b = 0; b < kF; ++b)
        map[b] = SkipPlace(bad, b);
    return map;
}

using MtkJob = MtkHarness;

// The placement table of kLayout: the block after the two pattern images.
void PutTable(MtkJob& job, const std::vector<uint32_t>& values = Values())
{
    job.PutValues(job.BlockOffset(kF + kL + 2), values);
}

TEST(MtkFileTrans, PlacesTheCodeAreaBySkipAndTheFsAreaRegionByRegion)
{
    MtkJob job(Part640());
    PutTable(job);
    job.h.Features(Features(kLayout, false));
    SchemePtr scheme = job.h.Make(&BBMgr_MTK::Construct);
    ASSERT_FALSE(job.h.PowerUp(*scheme, kBad));
    EXPECT_TRUE(job.h.Miscompares().empty());
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        const std::map<uint32_t, uint32_t> expected = Placement(BadOf(kBad, dut), Values());
        for (uint32_t b = 0; b < 640; ++b) {
            const uint32_t want = expected.count(b) ? expected.at(b) : 0xFFFFFFFF;
            ASSERT_EQ(SchemeHarness::Translate(*scheme, b)[dut], want) << "logical " << b;
        }
    }
}

TEST(MtkFileTrans, SelectsTheCodeStartsAndPatternImagesAndLeavesOutTheRest)
{
    MtkJob job(Part640());
    PutTable(job);
    job.h.Features(Features(kLayout, false));
    SchemePtr scheme = job.h.Make(&BBMgr_MTK::Construct);
    EXPECT_EQ(job.h.host.BlockFlagBatches(), 1u);
    for (uint32_t b = 0; b < 640; ++b) {
        const bool selected = b < 40 || (b >= kF && b < kF + kL + 2);
        EXPECT_EQ(job.h.host.BlockSelectedGet(1, b), selected ? 1 : 0) << b;
    }
}

// Block 4 is partition 2's first block: its last page the list page, its
// page 0 the partition's block table.
TEST(MtkFileTrans, PatchesTheBootHeaderListBlockTableAndPatternPages)
{
    MtkJob job(Part640());
    PutTable(job);
    job.h.Features(Features(kLayout, false));
    SchemePtr scheme = job.h.Make(&BBMgr_MTK::Construct);
    ASSERT_FALSE(job.h.PowerUp(*scheme, kBad));
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        const std::set<uint32_t> bad = BadOf(kBad, dut);
        const std::map<uint32_t, uint32_t> map = Placement(bad, Values());
        const MtkReference::PhysOf phys = PhysIn(map);
        const std::vector<uint32_t> regionBad = MtkReference::RegionBadBlocks(bad, kF, 2);
        EXPECT_EQ(job.Page(*scheme, 0, 0, dut),
                  job.Expected(0, 0, [&](Bytes& p) { MtkReference::BootFields(p, 0, 4, phys); }, NormalSpare()));
        EXPECT_EQ(job.Page(*scheme, 4, 1, dut), job.Expected(4, 1,
                                                             [&](Bytes& p) {
                                                                 MtkReference::ListFields(p,
                                                                                          {{phys(4), "ENFB"},
                                                                                           {phys(10), "ENFB"},
                                                                                           {phys(30), nullptr}},
                                                                                          3, 2);
                                                             },
                                                             NormalSpare()));
        EXPECT_EQ(job.Page(*scheme, 4, 0, dut),
                  job.Expected(4, 0, [&](Bytes& p) { MtkReference::TableFields(p, 512, 0, 4, 6, phys); }, NormalSpare()));
        EXPECT_EQ(job.Page(*scheme, 10, 0, dut),
                  job.Expected(10, 0, [&](Bytes& p) { MtkReference::TableFields(p, 512, 0, 10, 20, phys); }, NormalSpare()));
        for (uint32_t r = 0; r < 2; ++r)
            EXPECT_EQ(job.Page(*scheme, kF + kL + r, 0, dut),
                      job.Expected(kF + kL + r, 0, [&](Bytes& p) { MtkReference::PatternFields(p, regionBad[r] + 12); },
                                   HeaderSpare(regionBad[r] + 12)));
    }
    struct Plain {
        uint32_t block, page;
    };
    for (const Plain p : {Plain{0, 1}, Plain{10, 1}, Plain{30, 0}, Plain{kF, 0}, Plain{kF + kL, 1}}) {
        bool patched = true;
        EXPECT_EQ(job.Page(*scheme, p.block, p.page, 2, &patched), job.Image(p.block, p.page));
        EXPECT_FALSE(patched) << p.block << " " << p.page;
    }
}

// A socket may have 244R - L bad blocks in the FS area, not one more; a bad
// block just past the last region does not count.
TEST(MtkFileTrans, FailsASocketWithTooManyBadBlocksInTheFsArea)
{
    MtkJob job(Part640());
    const std::vector<Part> layout = {{0, 4, 1, 0}, {4, 6, 1, 0}, {kF, 256, 0, 240}};
    std::vector<uint32_t> values;
    for (uint32_t k = 0; k < 240; ++k)
        values.push_back(k);
    job.PutValues(job.BlockOffset(kF + 240 + 1), values);
    job.h.Features(Features(layout, false));
    SchemePtr scheme = job.h.Make(&BBMgr_MTK::Construct);
    BadBlocks bad;
    for (uint32_t b : {kF + 1, kF + 2, kF + 3, kF + 255})
        bad[b] = 0xF;
    bad[kF + 4] = 0x2;
    bad[kF + 256] = 0x4;
    EXPECT_FALSE(job.h.PowerUp(*scheme, bad));
    EXPECT_EQ(job.h.host.EventLog().back(), "Found too many bad blocks in FS area: 5, on DUT3, max allowed is 4 \n");
    EXPECT_EQ(job.h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x2, 0, 1}}));
    // Exactly full: every logical block placed, the last on the region's last good block.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, kF + 239)[0], kF + 243);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, kF + 240)[2], kF);

    job.h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    EXPECT_TRUE(job.h.PowerUp(*scheme, bad));
}

TEST(MtkFileTrans, FailsASocketWhoseCodeAreaReachesTheFsArea)
{
    MtkJob job(Part640());
    const std::vector<Part> layout = {{0, 4, 1, 0}, {4, 56, 1, 0}, {kF, 256, 0, 10}};
    job.PutValues(job.BlockOffset(kF + 11), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    job.h.Features(Features(layout, false));
    SchemePtr scheme = job.h.Make(&BBMgr_MTK::Construct);
    EXPECT_FALSE(job.h.PowerUp(*scheme, {{7, 0x1}, {8, 0x1}, {9, 0x1}, {10, 0x3}, {11, 0x1}}));
    EXPECT_EQ(job.h.host.EventLog(), (std::vector<std::string>{"No place for code block 59 on DUT4 \n"}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 59)[1], 60u);
}

TEST(MtkFileTrans, FailsASocketWhoseFsBlockHasNoPlace)
{
    MtkJob job(Part640());
    PutTable(job, [] {
        std::vector<uint32_t> v = Values();
        v[25] = 1000;
        return v;
    }());
    job.h.Features(Features(kLayout, false));
    SchemePtr scheme = job.h.Make(&BBMgr_MTK::Construct);
    // The host stops when the last socket fails.
    EXPECT_TRUE(job.h.PowerUp(*scheme, {}));
    const std::vector<std::string> expected = {"FS area has no place for image block 89 on DUT4 \n",
                                               "FS area has no place for image block 89 on DUT3 \n",
                                               "FS area has no place for image block 89 on DUT2 \n",
                                               "FS area has no place for image block 89 on DUT1 \n"};
    EXPECT_EQ(job.h.host.EventLog(), expected);
}

// Without a file system every block below the device end goes by the skip,
// the selection stays as it is, and the list carries no partition.
TEST(MtkFileTrans, WithoutAFsAreaPlacesTheWholeDeviceBySkip)
{
    for (const std::vector<Part>& layout :
         {std::vector<Part>{{0, 4, 1, 0}, {4, 6, 1, 1}, {kUnused, 0, 0, 0}}, std::vector<Part>(16, Part{0, 0, 1, 0})}) {
        MtkJob job(Part640());
        job.h.Features(Features(layout, false));
        SchemePtr scheme = job.h.Make(&BBMgr_MTK::Construct);
        EXPECT_EQ(job.h.host.BlockFlagBatches(), 0u);
        EXPECT_EQ(job.h.host.BlockSelectedGet(1, 600), 1);
        ASSERT_FALSE(job.h.PowerUp(*scheme, {{5, 0x1}, {100, 0x1}}));
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 600)[0], 602u);
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 639)[0], 0xFFFFFFFFu);
        const Bytes list = job.Page(*scheme, layout[1].start, 1, 0);
        const Bytes expected =
            job.Expected(layout[1].start, 1, [](Bytes& p) { MtkReference::ListFields(p, {}, 0xFFFF, 2); }, NormalSpare());
        if (layout[1].start == 4) {
            EXPECT_EQ(list, expected);
        }
    }
}

TEST(MtkFileTrans, AnUnplacedBlockHasNoDeviceBlock)
{
    MtkJob job(Part640());
    PutTable(job);
    job.h.Features(Features(kLayout, false));
    SchemePtr scheme = job.h.Make(&BBMgr_MTK::Construct);
    ASSERT_FALSE(job.h.PowerUp(*scheme, {}));
    sim::DebugOutput::Clear();
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 200), (std::array<uint32_t, 4>{kUnused, kUnused, kUnused, kUnused}));
    EXPECT_NE(sim::DebugOutput::Text().find("unused 200 blk in 3 has called\n"), std::string::npos);
}

struct SettingCase {
    const char* name;
    std::function<void(std::map<std::string, uint32_t>&)> change;
    uint32_t code;
    std::string text;
};

TEST(MtkFileTrans, RefusesSettingsOutsideThePart)
{
    const SettingCase cases[] = {
        {"missing", [](auto& f) { f.erase("MTK Partition 3 MFlag"); }, 553, "Missing parameter: MTK Partition 3 MFlag"},
        {"start_past_device", [](auto& f) { f["MTK Partition 7 Start"] = 641; }, 553,
         "Partition Address exceeds device size."},
        {"size_past_device", [](auto& f) { f["MTK Partition 5 Size"] = 577; }, 553,
         "Invalid setting for \"MTK Partition 5 Size\": 577 (past the device end)"},
        {"code_past_programmed", [](auto& f) { f["MTK Partition 4 Size"] = 600; }, 553,
         "Invalid setting for \"MTK Partition 4 Size\": 600 (past the blocks the scheme programs)"},
        {"fs_blocks_past_regions", [](auto& f) { f["MTK Partition 5 MFlag"] = 489; }, 553,
         "Invalid setting for \"MTK Partition 5 MFlag\": 489 (more than its regions carry)"},
        {"fs_blocks_past_programmed",
         [](auto& f) {
             f["MTK Partition 5 Start"] = 380;
             f["MTK Partition 5 Size"] = 256;
             f["MTK Partition 5 MFlag"] = 244;
         },
         553, "Invalid setting for \"MTK Partition 5 MFlag\": 244 (past the blocks the scheme programs)"},
        {"fs_without_region", [](auto& f) { f["MTK Partition 5 Size"] = 255; }, 553,
         "Invalid setting for \"MTK Partition 5 MFlag\": 30 (more than its regions carry)"},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.name);
        MtkJob job(Part640());
        std::map<std::string, uint32_t> f = Features(kLayout, false);
        c.change(f);
        job.h.Features(f);
        SchemePtr scheme = job.h.Construct(&BBMgr_MTK::Construct);
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.file, "BBMgr_MTK.cpp");
        EXPECT_EQ(job.h.host.BlockFlagBatches(), 0u);
    }
}

TEST(MtkFileTrans, AcceptsAStartAtTheDeviceEndAndRefusesPagesTooSmall)
{
    {
        MtkJob job(Part640());
        std::map<std::string, uint32_t> f = Features(kLayout, false);
        f["MTK Partition 7 Start"] = 640;
        job.h.Features(f);
        SchemePtr scheme = job.h.Construct(&BBMgr_MTK::Construct);
        EXPECT_NO_THROW(scheme->Initialize());
    }
    Geometry g = Part640();
    g.pageWords = 256;
    g.spareWords = 8;
    MtkJob job(g);
    job.h.Features(Features(kLayout, false));
    SchemePtr scheme = job.h.Construct(&BBMgr_MTK::Construct);
    const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.text, "Pages of 256 + 8 bytes do not hold the spare layout");
}

TEST(MtkFileTrans, RefusesTheJobWhenTheHostHasNoMemoryForItsBuffers)
{
    struct Case {
        unsigned failingAlloc;
        const char* text;
    };
    for (const Case c : {Case{1, "No Enough memory allocated\n"}, Case{5, "Allocation of page buffers Failed."}}) {
        MtkJob job(Part640());
        PutTable(job);
        job.h.Features(Features(kLayout, false));
        job.h.host.BufAllocFailAt(c.failingAlloc);
        SchemePtr scheme = job.h.Construct(&BBMgr_MTK::Construct);
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
        scheme.reset();
        EXPECT_EQ(job.h.host.LiveBuffers(), 0u);
    }
}

// A 16-bit part of 1024-word pages: one sector; the pages built in plain
// byte order reach the part in bus order unless the host swapped the image.
TEST(MtkFileTrans, SixteenBitPartsTakeThePagesInBusOrder)
{
    for (int hostSwaps : {0, 1}) {
        SCOPED_TRACE(hostSwaps);
        Geometry g = Part640();
        g.width = 16;
        g.pageWords = 1024;
        g.spareWords = 32;
        MtkJob job(g);
        job.h.host.HostFlagSet(8, hostSwaps);
        PutTable(job);
        job.h.Features(Features(kLayout, false));
        SchemePtr scheme = job.h.Make(&BBMgr_MTK::Construct);
        ASSERT_FALSE(job.h.PowerUp(*scheme, kBad));
        const std::set<uint32_t> bad = BadOf(kBad, 0);
        const std::map<uint32_t, uint32_t> map = Placement(bad, Values());
        EXPECT_EQ(SchemeHarness::Translate(*scheme, kF + 25)[0], map.at(kF + 25));
        EXPECT_EQ(job.Page(*scheme, 0, 0, 0),
                  job.Expected(0, 0, [&](Bytes& p) { MtkReference::BootFields(p, 0, 4, PhysIn(map)); }, NormalSpare(false)));
        EXPECT_EQ(job.Page(*scheme, 10, 0, 0),
                  job.Expected(10, 0, [&](Bytes& p) { MtkReference::TableFields(p, 256, 0, 10, 20, PhysIn(map)); },
                               NormalSpare(false)));
        const uint32_t value = MtkReference::RegionBadBlocks(bad, kF, 2)[1] + 12;
        EXPECT_EQ(job.Page(*scheme, kF + kL + 1, 0, 0),
                  job.Expected(kF + kL + 1, 0, [&](Bytes& p) { MtkReference::PatternFields(p, value); },
                               HeaderSpare(value, false)));
    }
}

TEST(MtkFileTrans, DestructorGivesBackItsBuffersAndPartitionsAnswerWhetherUsed)
{
    MtkJob job(Part640());
    PutTable(job);
    job.h.Features(Features(kLayout, false));
    SchemePtr scheme = job.h.Make(&BBMgr_MTK::Construct);
    auto& mtk = dynamic_cast<BBMgr_MTK&>(*scheme);
    EXPECT_TRUE(mtk.IsPartitionUsed(4));
    EXPECT_FALSE(mtk.IsPartitionUsed(5));
    EXPECT_GT(job.h.host.LiveBuffers(), 0u);
    sim::DebugOutput::Clear();
    scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_MTK: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(job.h.host.LiveBuffers(), 0u);
    EXPECT_EQ(job.h.host.BadFrees(), 0u);
}

// ID 157 with "Feature set" bit 0 set and "Version" 1 is the layout above
// with a four-byte count and "RESB" for mapping flag 2.
TEST(MtkFdm45, FeatureSetBit0IsTheFileTransLayoutWithFourByteCountAndResb)
{
    MtkJob job(Part640());
    PutTable(job);
    std::vector<Part> layout = kLayout;
    layout[4] = {kF, 512, 0, 0, kL};
    job.h.Features(Features(layout, true, 1, 1));
    SchemePtr scheme = job.h.Make(&BBMgr_MTK_FDM45::Construct);
    ASSERT_FALSE(job.h.PowerUp(*scheme, kBad));
    for (unsigned dut = 0; dut < 4; ++dut) {
        const std::map<uint32_t, uint32_t> map = Placement(BadOf(kBad, dut), Values());
        const MtkReference::PhysOf phys = PhysIn(map);
        EXPECT_EQ(SchemeHarness::Translate(*scheme, kF + 29)[dut], map.at(kF + 29));
        EXPECT_EQ(job.Page(*scheme, 4, 1, dut), job.Expected(4, 1,
                                                             [&](Bytes& p) {
                                                                 MtkReference::ListFields(p,
                                                                                          {{phys(4), "ENFB"},
                                                                                           {phys(10), "ENFB"},
                                                                                           {phys(30), "RESB"}},
                                                                                          3, 4);
                                                             },
                                                             NormalSpare()));
        EXPECT_EQ(job.Page(*scheme, 4, 0, dut),
                  job.Expected(4, 0, [&](Bytes& p) { MtkReference::TableFields(p, 512, 0, 4, 6, phys); }, NormalSpare()));
    }
}

// The budget layout: partitions 1 and 2 by the skip, from index 2 each
// partition from its predecessor's budget end, or the block after its last.
constexpr uint32_t kFota = 4;
const std::vector<Part> kBudgets = {{0, 4, 1, 0},         {kFota, 6, 1, 1},  {10, 8, 1, 1, 12}, {18, 6, 1, 2, 0},
                                    {24, 5, 1, 1, 8},     {kF, 512, 0, 0, kL}};

std::map<uint32_t, uint32_t> BudgetPlacement(const std::set<uint32_t>& bad, const std::vector<uint32_t>& values)
{
    std::map<uint32_t, uint32_t> map = MtkReference::RegionPlacement(bad, kF, 2, kF, values);
    for (uint32_t b = 0; b < 10; ++b)
        map[b] = SkipPlace(bad, b);
    PlaceBudgets(bad, kBudgets, 2, 5, map);
    return map;
}

class MtkBudgets : public ::testing::TestWithParam<uint32_t> {};

TEST_P(MtkBudgets, PlacesByBudgetAndWritesTheFirmwareUpdatePages)
{
    const uint32_t version = GetParam();
    const bool v2 = version == 2;
    MtkJob job(Part640(4));
    PutTable(job);
    job.h.Features(Features(kBudgets, true, version, 0));
    SchemePtr scheme = job.h.Make(&BBMgr_MTK_FDM45::Construct);
    // Partition 3 loses 2 of its 12 blocks; partition 4 still starts 12 blocks after its start.
    const BadBlocks bad = {{2, 0x1}, {11, 0x1}, {13, 0x1}, {26, 0x2}, {9, 0x4}, {65, 0x8}};
    ASSERT_FALSE(job.h.PowerUp(*scheme, bad));
    EXPECT_TRUE(job.h.Miscompares().empty());
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        const std::set<uint32_t> badBlocks = BadOf(bad, dut);
        const std::map<uint32_t, uint32_t> map = BudgetPlacement(badBlocks, Values());
        for (const auto& [logical, block] : map)
            ASSERT_EQ(SchemeHarness::Translate(*scheme, logical)[dut], block) << logical;
        const MtkReference::PhysOf phys = PhysIn(map);
        EXPECT_EQ(job.Page(*scheme, kFota, 0, dut), job.Expected(kFota, 0, &MtkReference::ListHeaderFields, {}));
        EXPECT_EQ(job.Page(*scheme, kFota, 1, dut), job.Expected(kFota, 1,
                                                                 [&](Bytes& p) {
                                                                     std::array<uint8_t, 16> ff;
                                                                     ff.fill(0xFF);
                                                                     MtkReference::SpaceFields(
                                                                         p, 3,
                                                                         {{{phys(10), phys(17), phys(10) + 11}},
                                                                          {{phys(18), phys(23), phys(23)}},
                                                                          {{phys(24), phys(28), phys(24) + 7}}},
                                                                         ff);
                                                                 },
                                                                 NormalSpare(true, v2)));
        EXPECT_EQ(job.Page(*scheme, kFota, 2, dut), job.Expected(kFota, 2,
                                                                 [&](Bytes& p) {
                                                                     MtkReference::ListFields(p,
                                                                                              {{phys(10), "ENFB"},
                                                                                               {phys(18), "RESB"},
                                                                                               {phys(24), "ENFB"}},
                                                                                              3, 4);
                                                                 },
                                                                 NormalSpare(true, v2)));
        EXPECT_EQ(job.Page(*scheme, 0, 0, dut),
                  job.Expected(0, 0, [&](Bytes& p) { MtkReference::BootFields(p, 0, 4, phys); }, NormalSpare(true, v2)));
        EXPECT_EQ(job.Page(*scheme, 24, 0, dut),
                  job.Expected(24, 0, [&](Bytes& p) { MtkReference::TableFields(p, 512, 0, 24, 5, phys); },
                               NormalSpare(true, v2)));
        const uint32_t value = MtkReference::RegionBadBlocks(badBlocks, kF, 2)[0] + 12;
        MtkReference::Spare pattern = HeaderSpare(value, true, v2);
        EXPECT_EQ(job.Page(*scheme, kF + kL, 0, dut),
                  job.Expected(kF + kL, 0, [&](Bytes& p) { MtkReference::PatternFields(p, value); }, pattern));
    }
    bool patched = true;
    EXPECT_EQ(job.Page(*scheme, kFota, 3, 1, &patched), job.Image(kFota, 3));
    EXPECT_FALSE(patched);
}

INSTANTIATE_TEST_SUITE_P(Versions, MtkBudgets, ::testing::Values(1u, 2u),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

// A partition whose good blocks outgrow its budget would overlap the next.
TEST(MtkFdm45, FailsASocketWhosePartitionOutgrowsItsBudget)
{
    MtkJob job(Part640(4));
    PutTable(job);
    std::vector<Part> layout = kBudgets;
    layout[2].budget = 9;
    job.h.Features(Features(layout, true, 1, 0));
    SchemePtr scheme = job.h.Make(&BBMgr_MTK_FDM45::Construct);
    EXPECT_FALSE(job.h.PowerUp(*scheme, {{11, 0x4}, {12, 0x4}, {13, 0x1}}));
    EXPECT_EQ(job.h.host.EventLog(), (std::vector<std::string>{"Partition 3 does not fit its budget of 9 blocks on DUT2 \n"}));
    EXPECT_EQ(job.h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x4, 0, 1}}));
}

TEST(MtkFdm45, RequiresItsVersionAndFeatureSet)
{
    for (const char* name : {"Version", "Feature set", "MTK Partition 9 Max blocks"}) {
        MtkJob job(Part640());
        std::map<std::string, uint32_t> f = Features(kBudgets, true, 1, 0);
        f.erase(name);
        job.h.Features(f);
        SchemePtr scheme = job.h.Construct(&BBMgr_MTK_FDM45::Construct);
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.text, std::string("Missing parameter: ") + name);
        EXPECT_EQ(e.file, "BBMgr_MTK_FDM45.cpp");
    }
}

} // namespace
