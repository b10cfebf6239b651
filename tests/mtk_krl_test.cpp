// MTK KRL/QV2/JX5 Style (ID 178): formats 3, 2 and 1, FMD versions 4 and 5,
// the patched pages against pages worked out from their fields, the
// settings and image headers that it refuses, and socket failures.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bbm/format/BBMgr_MTK_KRL.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/MtkHarness.h"

namespace {

using MtkReference::Bytes;
// As a translation it means that a block has no place on a socket, and as a setting that there is
// no file system or that a start is not set.
constexpr uint32_t kNone = 0xFFFFFFFF;

using KPart = KrlPart;
using Features = std::map<std::string, uint32_t>;

// The 16-bit page has 1024 words and 32 spare words, which is 2048 + 64 bytes. The byte offsets in
// the tests therefore hold for both widths.
Geometry KrlGeometry(uint32_t blocks, uint32_t pages, uint8_t width = 8)
{
    Geometry g;
    g.devBlocks = blocks;
    g.imageBlocks = blocks;
    g.pagesPerBlock = pages;
    g.maxBad = 20;
    g.width = width;
    if (width == 16) {
        g.pageWords = 1024;
        g.spareWords = 32;
    }
    return g;
}

// Blocks without a place are left out of the map. Comparing the result with an expected map
// therefore also shows that no block in a gap was given a place.
std::map<uint32_t, uint32_t> Translations(BadBlockMgr& scheme, uint32_t blocks, unsigned dut)
{
    std::map<uint32_t, uint32_t> map;
    for (uint32_t b = 0; b < blocks; ++b)
        if (const uint32_t block = SchemeHarness::Translate(scheme, b)[dut]; block != kNone)
            map[b] = block;
    return map;
}

// Format 3 with FMD version 4: the image starts at block 4; the file system
// from logical block 48 on the regions from physical block 64.
constexpr uint32_t kF3 = 48;
// The logical start 48 and the physical start 64 differ, so a mix-up of the two shows in the
// placement.
constexpr uint32_t kP3 = 64;
// Must equal the number of values from Values3, as it is written in front of them as the table's
// count.
constexpr uint32_t kL3 = 30;
// Start, size and flags of each partition. Flag 1 shows up as ENFB and a table page, flag 2 as
// RESB and no table page; the last partition ends in front of block 32.
const std::vector<KPart> kFormat3 = {{4, 4}, {8, 6}, {14, 10, 1}, {24, 8, 2}};

// 20 values from 0 to 19 and 10 more from 250 to 268 in steps of 2, together the 30 of kL3.
std::vector<uint32_t> Values3()
{
    std::vector<uint32_t> v;
    for (uint32_t k = 0; k < 20; ++k)
        v.push_back(k);
    for (uint32_t k = 0; k < 10; ++k)
        v.push_back(250 + 2 * k);
    return v;
}

// Bit d of a mask stands for the socket with index d, the same index as in the results of
// Translate. Index 1 has no bad block; index 2 loses block 64, the very first of the file system
// area, and index 3 has two bad blocks in the code area.
const BadBlocks kBad3 = {{5, 0x1}, {20, 0x1}, {70, 0x1}, {330, 0x1}, {64, 0x4}, {321, 0x4}, {6, 0x8}, {7, 0x8}};

struct Format3Case {
    const char* name;
    uint32_t ecc;
    uint8_t width;
    int hostSwaps;
};

// GoogleTest uses this to show a failing parameter by its name rather than as raw bytes.
void PrintTo(const Format3Case& c, std::ostream* os) { *os << c.name; }

class KrlFormat3 : public ::testing::TestWithParam<Format3Case> {
protected:
    KrlFormat3() : job(KrlGeometry(640, 2, GetParam().width))
    {
        job.h.host.HostFlagSet(8, GetParam().hostSwaps);
        // Block 120 lies outside the selected blocks, so the table is read from the image but not
        // programmed.
        mapTable = job.BlockOffset(120);
        std::vector<uint32_t> table = {kL3};
        for (uint32_t v : Values3())
            table.push_back(v);
        job.PutValues(mapTable, table);
    }
    // The physical start is a parameter so that a test can move the file system down into reach of
    // the code area. 512 physical blocks make two regions of 256.
    Features Settings(uint32_t p = kP3) const
    {
        return KrlFeatures(kFormat3, {{"Feature set", 3},
                                      {"ECC Version", GetParam().ecc},
                                      {"FielSystem Start Block", kF3},
                                      {"FielSystem Start Physical Block", p},
                                      {"FileSystem Physical number of Blocks", 512},
                                      {"Map Table Offset", static_cast<uint32_t>(mapTable)}});
    }

    MtkHarness job;
    uint64_t mapTable = 0;
};

TEST_P(KrlFormat3, PlacesByOffsetSkipAndRegionsAndPatchesItsPages)
{
    const bool v2 = GetParam().ecc == 2;
    job.h.Features(Settings());
    SchemePtr scheme = job.h.Make(&BBMgr_MTK_KRL::Construct);
    ASSERT_FALSE(job.h.PowerUp(*scheme, kBad3));
    EXPECT_TRUE(job.h.Miscompares().empty());
    // The last of the two pages in block 119, right in front of the map table at block 120. The
    // pattern pages of both regions start from it.
    const Bytes pattern = job.Image(119, 1);
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        const std::set<uint32_t> bad = BadOf(kBad3, dut);
        std::map<uint32_t, uint32_t> map = MtkReference::RegionPlacement(bad, kP3, 2, kF3, Values3());
        // The image offset of 4 is taken off first. For index 0, with block 5 bad, logical 9 is
        // position 5 and goes to device block 6.
        for (uint32_t b = 4; b < kF3; ++b)
            map[b] = SkipPlace(bad, b - 4);
        // An ASSERT, because the expected page fields below are worked out from this map and would
        // only repeat a wrong placement as many page differences.
        ASSERT_EQ(Translations(*scheme, 640, dut), map);
        const MtkReference::PhysOf phys = PhysIn(map);
        EXPECT_EQ(job.Page(*scheme, 4, 0, dut),
                  job.Expected(4, 0, [&](Bytes& p) { MtkReference::BootFields(p, 4, 8, phys); }, NormalSpare(true, v2)));
        EXPECT_EQ(job.Page(*scheme, 8, 1, dut), job.Expected(8, 1,
                                                             [&](Bytes& p) {
                                                                 MtkReference::ListFields(
                                                                     p, {{phys(8)}, {phys(14), "ENFB"}, {phys(24), "RESB"}},
                                                                     3, 4);
                                                             },
                                                             NormalSpare(true, v2)));
        EXPECT_EQ(job.Page(*scheme, 14, 0, dut),
                  job.Expected(14, 0, [&](Bytes& p) { MtkReference::TableFields(p, job.h.geometry.pageWords / 4, 0, 14, 10, phys); },
                               NormalSpare(true, v2)));
        const std::vector<uint32_t> regionBad = MtkReference::RegionBadBlocks(bad, kP3, 2);
        for (uint32_t r = 0; r < 2; ++r) {
            // Index 0 has block 70 bad in the first region, blocks 64 to 319, and block 330 in the
            // second, so both pages carry 12 + 1 = 13. Index 1 has no bad block and gets 12 in
            // both.
            const uint32_t value = regionBad[r] + 12;
            EXPECT_EQ(job.Page(*scheme, kF3 + kL3 + r, 0, dut),
                      job.ExpectedFrom(pattern, [&](Bytes& p) { MtkReference::PatternFields(p, value); },
                                       HeaderSpare(value, true, v2, 4)));
        }
    }
    // The flag starts as true, so the check after the call passes only if Page has cleared it.
    // Page 1 of a partition with a table page must come through unchanged.
    bool patched = true;
    EXPECT_EQ(job.Page(*scheme, 14, 1, 0, &patched), job.Image(14, 1));
    EXPECT_FALSE(patched);
}

TEST_P(KrlFormat3, SelectsFromTheImageOffsetOnAndLeavesOutGapsAndTheRest)
{
    job.h.Features(Settings());
    SchemePtr scheme = job.h.Make(&BBMgr_MTK_KRL::Construct);
    EXPECT_EQ(job.h.host.BlockFlagBatches(), 7u);
    for (uint32_t b = 0; b < 640; ++b) {
        // Code takes 4 to 31. The file system takes 48 to 79, its 30 value blocks and then one
        // pattern block for each of the two regions; blocks 32 to 47 stay out.
        const bool selected = (b >= 4 && b < 32) || (b >= kF3 && b < kF3 + kL3 + 2);
        ASSERT_EQ(job.h.host.BlockSelectedGet(1, b), selected ? 1 : 0) << b;
    }
}

// The file system may not start at or below the highest block that the
// code area took; a socket whose last code block lies on P fails too.
TEST_P(KrlFormat3, FailsASocketWhoseCodeAreaReachesThePhysicalFsStart)
{
    job.h.Features(Settings(28));
    SchemePtr scheme = job.h.Make(&BBMgr_MTK_KRL::Construct);
    // The code area has 28 blocks, positions 0 to 27. Index 0 has two bad blocks and ends at 29,
    // index 3 has one and ends at 28, exactly on the start; both fail. The other two end at 27 and
    // pass.
    EXPECT_FALSE(job.h.PowerUp(*scheme, {{5, 0x1}, {20, 0x1}, {64, 0x4}, {6, 0x8}}));
    // The log counts sockets the other way round from the mask: index 0 is DUT4 and index 3 is
    // DUT1. The lines come in index order, so DUT4 is first.
    EXPECT_EQ(job.h.host.EventLog(), (std::vector<std::string>{"FS Image start after 28, on DUT4, currently 29 \n",
                                                               "FS Image start after 28, on DUT1, currently 28 \n"}));
    // A socket that passed still has its file system placed: value 0 goes to block 29, one past
    // the region start of 28.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, kF3)[1], 29u);
}

TEST_P(KrlFormat3, FailsASocketWithTooManyBadBlocksInTheFsArea)
{
    std::vector<uint32_t> table = {484};
    for (uint32_t k = 0; k < 484; ++k)
        table.push_back(k);
    job.PutValues(mapTable, table);
    job.h.Features(Settings());
    SchemePtr scheme = job.h.Make(&BBMgr_MTK_KRL::Construct);
    BadBlocks bad;
    // The area has 512 blocks, so its last is kP3 + 511. The bad block at kP3 + 512 lies just past
    // it and is not counted, which makes 5 and not 6.
    for (uint32_t b : {kP3 + 1, kP3 + 2, kP3 + 300, kP3 + 400, kP3 + 511, kP3 + 512})
        bad[b] = 0x1;
    // Index 1 gets two bad blocks inside the area, below the limit of 4, and must not appear in
    // the log.
    bad[kP3 + 3] = 0x2;
    bad[kP3 + 4] = 0x2;
    EXPECT_FALSE(job.h.PowerUp(*scheme, bad));
    EXPECT_EQ(job.h.host.EventLog(), (std::vector<std::string>{"Found too many bad blocks in FS area: 5, on DUT4, max "
                                                               "allowed is 4 \n"}));
}

// The wide page is run once without the host's swap and once with it, and the ECC setting 2 is run
// at both widths.
INSTANTIATE_TEST_SUITE_P(Parts, KrlFormat3,
                         ::testing::Values(Format3Case{"Ecc1", 1, 8, 0}, Format3Case{"Ecc2", 2, 8, 0},
                                           Format3Case{"Wide", 1, 16, 0}, Format3Case{"WideSwapped", 2, 16, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Format 2 without a file system: budgets from index 2, the firmware-update
// pages in partition 1's first block, a U-image as the last code partition.
const std::vector<KPart> kFormat2 = {{2, 2}, {4, 3}, {7, 5, 1, 8}, {12, 4, 2}, {16, 3, 1 | 0x10}};
const BadBlocks kBad2 = {{3, 0x1}, {9, 0x1}, {13, 0x2}, {20, 0x8}};

// Partitions 0 and 1, blocks 2 to 6, go by the skip from the image offset 2, and partitions 2 to 4
// by budget. For index 0, with block 3 bad, blocks 2 to 6 go to 0, 1, 2, 4 and 5.
std::map<uint32_t, uint32_t> Format2Placement(const std::set<uint32_t>& bad)
{
    std::map<uint32_t, uint32_t> map;
    for (uint32_t b = 2; b < 7; ++b)
        map[b] = SkipPlace(bad, b - 2);
    PlaceBudgets(bad, kFormat2, 2, 5, map);
    return map;
}

TEST(KrlFormat2, PlacesByBudgetAndWritesTheFirmwareUpdatePages)
{
    MtkHarness job(KrlGeometry(128, 4));
    job.h.Features(KrlFeatures(kFormat2, {{"Feature set", 2}, {"FielSystem Start Block", kNone}}));
    SchemePtr scheme = job.h.Make(&BBMgr_MTK_KRL::Construct);
    EXPECT_EQ(job.h.host.BlockSelectedGet(1, 19), 0);
    EXPECT_EQ(job.h.host.BlockSelectedGet(1, 127), 0);
    // Block 18 is the last one of the partition at 16 with its 3 blocks, so the selection has to
    // end between 18 and 19.
    EXPECT_EQ(job.h.host.BlockSelectedGet(1, 18), 1);
    ASSERT_FALSE(job.h.PowerUp(*scheme, kBad2));
    EXPECT_TRUE(job.h.Miscompares().empty());
    std::array<uint8_t, 16> insert;
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        const std::map<uint32_t, uint32_t> map = Format2Placement(BadOf(kBad2, dut));
        ASSERT_EQ(Translations(*scheme, 128, dut), map);
        const MtkReference::PhysOf phys = PhysIn(map);
        // The loop below writes bytes 0 to 7 only; the fill sets the other eight, which must be
        // 0xFF in the space page.
        insert.fill(0xFF);
        for (unsigned i = 0; i < 4; ++i) {
            insert[i] = static_cast<uint8_t>(phys(16) >> (8 * i));
            insert[4 + i] = static_cast<uint8_t>(phys(18) >> (8 * i));
        }
        EXPECT_EQ(job.Page(*scheme, 2, 0, dut),
                  job.Expected(2, 0, [&](Bytes& p) { MtkReference::BootFields(p, 2, 4, phys); }, NormalSpare()));
        EXPECT_EQ(job.Page(*scheme, 4, 0, dut), job.Expected(4, 0, &MtkReference::ListHeaderFields, {}));
        EXPECT_EQ(job.Page(*scheme, 4, 1, dut), job.Expected(4, 1,
                                                             [&](Bytes& p) {
                                                                 // The partition at 7 uses 5 blocks of a budget of 8,
                                                                 // so its room ends at phys(7) + 7. The other two
                                                                 // have no budget and end with their last used block.
                                                                 MtkReference::SpaceFields(
                                                                     p, 3,
                                                                     {{{phys(7), phys(11), phys(7) + 7}},
                                                                      {{phys(12), phys(15), phys(15)}},
                                                                      {{phys(16), phys(18), phys(18)}}},
                                                                     insert);
                                                             },
                                                             NormalSpare()));
        EXPECT_EQ(job.Page(*scheme, 4, 2, dut), job.Expected(4, 2,
                                                             [&](Bytes& p) {
                                                                 MtkReference::ListFields(p,
                                                                                          {{phys(7), "ENFB"},
                                                                                           {phys(12), "RESB"},
                                                                                           {phys(16), "ENFB"}},
                                                                                          3, 4);
                                                             },
                                                             NormalSpare()));
        EXPECT_EQ(job.Page(*scheme, 16, 0, dut),
                  job.Expected(16, 0, [&](Bytes& p) { MtkReference::TableFields(p, 512, 0, 16, 3, phys); },
                               NormalSpare()));
    }
    // The partition at 7 has flag 1 and is listed as ENFB, but its first page is expected
    // unpatched; of the two partitions with flag 1 only the one at 16 gets a table page.
    bool patched = true;
    EXPECT_EQ(job.Page(*scheme, 7, 0, 0, &patched), job.Image(7, 0));
    EXPECT_FALSE(patched);
}

// Format 1 with FMD version 5: partition 0 by the skip, the later code
// partitions by the block list (here the list names block k at index k),
// the file system in two regions described by headers in the image.
using KrlFmd5Layout::kFs;

// The parameter is the bus width. The constructor puts a valid block list and two valid region
// headers into the image; a test that needs a different one overwrites it before it makes the
// scheme.
class KrlFormat1 : public ::testing::TestWithParam<uint8_t> {
protected:
    KrlFormat1() : job(KrlGeometry(128, 4, GetParam()))
    {
        // Counts main bytes only, which is the form that the setting takes. It becomes an image
        // offset through MainOffset when the list is written.
        listAt = 100ull * 4 * job.MainBytes();
        PutList(KrlFmd5Layout::List(128));
        PutRegion(kFs, KrlFmd5Layout::Region(0));
        PutRegion(kFs + 8, KrlFmd5Layout::Region(1));
    }
    // Each word gets its own offset, so a list that runs past a page's main bytes goes on in the
    // next page and leaves the spare bytes alone.
    void PutList(const std::vector<uint32_t>& values)
    {
        for (uint32_t i = 0; i < values.size(); ++i)
            job.PutValues(job.MainOffset(listAt + 4 * i), {values[i]});
    }
    // The optional pair is a word index and a value. It changes one word of an otherwise valid
    // header, so a refusal can be traced to that word.
    void PutRegion(uint32_t block, const MtkReference::Fmd5Region& r,
                   std::optional<std::pair<unsigned, uint32_t>> word = {})
    {
        std::vector<uint32_t> words = KrlFmd5Layout::RegionWords(r);
        if (word)
            words[word->first] = word->second;
        job.PutValues(job.BlockOffset(block), words);
    }
    Features Settings() const { return KrlFmd5Layout::Settings(static_cast<uint32_t>(listAt)); }
    // The ex-header of the image, in plain byte order.
    Bytes ExHeaderImage()
    {
        Bytes bytes;
        // The range crosses from page 0 into page 1 at 2048. It starts at an even address and has
        // an even length, so the byte pairs stay whole for the swap below.
        for (uint32_t a = 2040; a < 2040 + 128; ++a)
            bytes.push_back(job.h.image[job.BlockOffset(8) + job.MainOffset(a)]);
        if (job.Swapped())
            MtkReference::SwapPairs(bytes);
        return bytes;
    }

    MtkHarness job;
    uint64_t listAt = 0;
};

// phys is what Translate must return, index is what the pages must carry for a block. A block's
// place and the value written for it are kept apart so that each can be checked.
struct Fmd5Expected {
    std::map<uint32_t, uint32_t> phys;
    std::map<uint32_t, uint32_t> index;
};

Fmd5Expected Fmd5Placement(const std::set<uint32_t>& bad)
{
    Fmd5Expected e;
    KrlFmd5Layout::CodePlacement(bad, e.phys, e.index);
    return e;
}

TEST_P(KrlFormat1, PlacesCodeByTheBlockListAndTheFileSystemByItsRegions)
{
    job.h.Features(Settings());
    SchemePtr scheme = job.h.Make(&BBMgr_MTK_KRL::Construct);
    EXPECT_EQ(job.h.host.BlockFlagBatches(), 10u);
    // The header blocks are not selected: block kFs of the first region and two blocks, kFs + 8
    // and kFs + 9, of the second. Block kFs + 10 is the second region's remap block and is
    // selected.
    EXPECT_EQ(job.h.host.BlockSelectedGet(1, kFs), 0);
    EXPECT_EQ(job.h.host.BlockSelectedGet(1, kFs + 8), 0);
    EXPECT_EQ(job.h.host.BlockSelectedGet(1, kFs + 9), 0);
    EXPECT_EQ(job.h.host.BlockSelectedGet(1, kFs + 10), 1);
    EXPECT_EQ(job.h.host.BlockSelectedGet(1, 30), 0);
    // Each socket meets another case: index 0 needs one replacement, index 1 finds the first
    // replacement bad too, index 2 loses the block meant for the remap table, and index 3 has its
    // bad block in the second region.
    const BadBlocks bad = {{71, 0x3}, {80, 0x2}, {1, 0x4}, {85, 0x4}, {90, 0x8}, {9, 0x1}, {30, 0x2}};
    ASSERT_FALSE(job.h.PowerUp(*scheme, bad));
    EXPECT_TRUE(job.h.Miscompares().empty());
    // Data blocks: region 0 from logical 42, region 1 from 51; remap blocks 41 and 50.
    const std::map<uint32_t, uint32_t> fs[4] = {
        {{41, 85}, {42, 70}, {43, 80}, {44, 72}, {45, 73}, {46, 74}, {47, 75}, {50, 97}, {51, 90}, {52, 91}, {53, 92}, {54, 93}},
        {{41, 85}, {42, 70}, {43, 82}, {44, 72}, {45, 73}, {46, 74}, {47, 75}, {50, 97}, {51, 90}, {52, 91}, {53, 92}, {54, 93}},
        {{41, 84}, {42, 70}, {43, 71}, {44, 72}, {45, 73}, {46, 74}, {47, 75}, {50, 97}, {51, 90}, {52, 91}, {53, 92}, {54, 93}},
        {{41, 85}, {42, 70}, {43, 71}, {44, 72}, {45, 73}, {46, 74}, {47, 75}, {50, 97}, {51, 94}, {52, 91}, {53, 92}, {54, 93}},
    };
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        Fmd5Expected e = Fmd5Placement(BadOf(bad, dut));
        // The records are an output that this test does not look at; the mapping pages have a test
        // of their own below.
        std::vector<MtkReference::Fmd5Record> records;
        std::map<uint32_t, uint32_t> model =
            MtkReference::Fmd5RegionPlacement(BadOf(bad, dut), kFs, KrlFmd5Layout::Region(0), records);
        const std::map<uint32_t, uint32_t> second =
            MtkReference::Fmd5RegionPlacement(BadOf(bad, dut), kFs + 8, KrlFmd5Layout::Region(1), records);
        model.insert(second.begin(), second.end());
        // The placements in fs are written out by hand, so this checks the reference model itself.
        // For index 1, block 71 is bad and so is 80, which would replace it, so logical 43 goes to
        // 82.
        EXPECT_EQ(model, fs[dut]);
        std::map<uint32_t, uint32_t> map = e.phys;
        map.insert(fs[dut].begin(), fs[dut].end());
        ASSERT_EQ(Translations(*scheme, 128, dut), map);
        // The page fields from here on use the values of index, while the boot fields also take
        // the full map of device blocks.
        const MtkReference::PhysOf index = PhysIn(e.index);

        const Bytes ex = KrlFmd5Layout::ExHeader(ExHeaderImage(), index);
        EXPECT_EQ(job.Page(*scheme, 4, 0, dut),
                  job.Expected(4, 0, [&](Bytes& p) { KrlFmd5Layout::BootFields(p, PhysIn(map), ex); }, NormalSpare()));
        for (uint32_t block : {8u, 9u}) {
            EXPECT_EQ(job.Page(*scheme, block, 0, dut),
                      job.Expected(block, 0, [&](Bytes& p) { std::copy(ex.begin(), ex.begin() + 8, p.begin() + 2040); },
                                   NormalSpare()));
            EXPECT_EQ(job.Page(*scheme, block, 1, dut),
                      job.Expected(block, 1, [&](Bytes& p) { std::copy(ex.begin() + 8, ex.end(), p.begin()); },
                                   NormalSpare()));
        }
        EXPECT_EQ(job.Page(*scheme, 12, 0, dut), job.Expected(12, 0, &MtkReference::ListHeaderFields, {}));
        std::array<uint8_t, 16> ff;
        ff.fill(0xFF);
        // The partition at 16 has a room of 8 blocks, of which 16 to 21 are used. There is no
        // U-image here, so the 16 inserted bytes are all 0xFF.
        EXPECT_EQ(job.Page(*scheme, 12, 1, dut), job.Expected(12, 1,
                                                              [&](Bytes& p) {
                                                                  MtkReference::SpaceFields(
                                                                      p, 2,
                                                                      {{{index(16), index(21), index(16) + 7}},
                                                                       {{index(22), index(25), index(25)}}},
                                                                      ff);
                                                              },
                                                              NormalSpare()));
        EXPECT_EQ(job.Page(*scheme, 12, 2, dut), job.Expected(12, 2,
                                                              [&](Bytes& p) {
                                                                  MtkReference::ListFields(
                                                                      p, {{0}, {index(16)}, {index(22), "ENFB"}}, 3, 4);
                                                              },
                                                              NormalSpare()));
        // The table page of this partition is page 1, not page 0, which the end of the test
        // expects to be unpatched. The first number is 512 for the 8-bit page and 256 for the
        // 16-bit one.
        EXPECT_EQ(job.Page(*scheme, 22, 1, dut),
                  job.Expected(22, 1, [&](Bytes& p) { MtkReference::TableFields(p, job.h.geometry.pageWords / 4, 0, 22, 4, index); },
                               NormalSpare()));
    }
    bool patched = true;
    EXPECT_EQ(job.Page(*scheme, 22, 0, 0, &patched), job.Image(22, 0));
    EXPECT_FALSE(patched);
}

// Each replacement is recorded in the remap block's mapping table: the
// group's entry index at 2u, the group's next index at the table's end.
TEST_P(KrlFormat1, WritesEachReplacementIntoTheRemapBlocksMappingTable)
{
    job.h.Features(Settings());
    SchemePtr scheme = job.h.Make(&BBMgr_MTK_KRL::Construct);
    ASSERT_FALSE(job.h.PowerUp(*scheme, {{71, 0x3}, {80, 0x2}, {90, 0x8}}));
    const MtkReference::Spare mapping = HeaderSpare(0, true, false, 4, false);
    // Builds a whole expected page from the image page, the given 16-bit values and the mapping
    // spare. An empty list of values still stands for a patched page, since the spare differs.
    auto table = [&](uint32_t block, uint32_t page, std::vector<std::pair<uint32_t, uint32_t>> values) {
        return job.Expected(block, page,
                            [&](Bytes& p) {
                                for (const auto& [at, v] : values)
                                    MtkReference::PutLe16(p, at, v);
                            },
                            mapping);
    };
    // DUT1: u = 1 of group 1 takes entry 6; DUT2: entry 6 is bad too, entry 8.
    EXPECT_EQ(job.Page(*scheme, 41, 0, 0), table(41, 0, {{2, 3}}));
    // The entry is stored as its place within its group: entry 6 is number 3 of group 1 and entry
    // 8 is number 4. The next index is one more and lies at 2032 + 2 * group in the last page, so
    // group 1 has 2034.
    EXPECT_EQ(job.Page(*scheme, 41, 1, 0), table(41, 1, {{2034, 4}}));
    EXPECT_EQ(job.Page(*scheme, 41, 0, 1), table(41, 0, {{2, 4}}));
    EXPECT_EQ(job.Page(*scheme, 41, 1, 1), table(41, 1, {{2034, 5}}));
    EXPECT_EQ(job.Page(*scheme, 41, 0, 2), table(41, 0, {}));
    // DUT4: region 1, u = 0 of group 0 takes entry 4.
    EXPECT_EQ(job.Page(*scheme, 50, 0, 3), table(50, 0, {{0, 4}, {2032, 5}}));
    // Index 0 has no bad block in region 1, so its table holds no replacement, but the page is
    // still written with the mapping spare.
    EXPECT_EQ(job.Page(*scheme, 50, 0, 0), table(50, 0, {}));
    // The table of region 0 ends with page 1, so pages 2 and 3 of the remap block come straight
    // from the image.
    for (uint32_t page : {2u, 3u}) {
        bool patched = true;
        EXPECT_EQ(job.Page(*scheme, 41, page, 1, &patched), job.Image(41, page));
        EXPECT_FALSE(patched);
    }
    bool patched = true;
    EXPECT_EQ(job.Page(*scheme, 50, 1, 3, &patched), job.Image(50, 1));
    EXPECT_FALSE(patched);
}

TEST_P(KrlFormat1, FailsSocketsWhoseRegionsRunOutOfReservedBlocks)
{
    job.h.Features(Settings());
    SchemePtr scheme = job.h.Make(&BBMgr_MTK_KRL::Construct);
    // Index 0 loses block 71 and both blocks that could replace it, 80 and 82. Index 2 loses 81,
    // 83, 84 and 85 and is left without a remap block, though its data blocks are all good.
    BadBlocks bad = {{71, 0x1}, {80, 0x1}, {82, 0x1}};
    for (uint32_t b : {81u, 83u, 84u, 85u})
        bad[b] = 0x4;
    EXPECT_FALSE(job.h.PowerUp(*scheme, bad));
    EXPECT_EQ(job.h.host.EventLog(),
              (std::vector<std::string>{"Found too many bad blocks on DUT4, no reserved block of group 1 in region 0 \n",
                                        "Found too many bad blocks on DUT2, Can not allocate FS remap block \n"}));
    // The masks count from index 0, so 0x1 and 0x4 are the sockets that the log calls DUT4 and
    // DUT2.
    EXPECT_EQ(job.h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x1, 0, 1},
                                                                {AlgorithmTypes::READ, 0x4, 0, 1}}));

    // With this policy the first failing socket ends the power-up with an error. Only one more
    // call is added to the two from before, which makes three.
    job.h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    EXPECT_TRUE(job.h.PowerUp(*scheme, bad));
    EXPECT_EQ(job.h.Miscompares().size(), 3u);
}

// The next index of a group past the table's last 16 bytes lies in the
// following page, which the table does not reach: it is written nowhere,
// least of all into the spare area after this page's main bytes.
TEST_P(KrlFormat1, WritesNoTableValueOutsideThePageItBelongsTo)
{
    MtkReference::Fmd5Region wide = KrlFmd5Layout::Region(1);
    // The next indexes start at 2046 - 16 = 2030, so that of group 9 would lie at 2030 + 2 * 9 =
    // 2048, the first byte past the page's main data.
    wide.groups = 10;
    wide.tableBytes = 2046;
    // An entry is the block number shifted left by 8 with the group in the low byte. Entries 1 and
    // 6 are put into group 9, so block 96 is the only replacement offered for the bad block 91.
    wide.entries[1] = 91 << 8 | 9;
    wide.entries[6] = 96 << 8 | 9;
    PutRegion(kFs + 8, wide);
    job.h.Features(Settings());
    SchemePtr scheme = job.h.Make(&BBMgr_MTK_KRL::Construct);
    ASSERT_FALSE(job.h.PowerUp(*scheme, {{91, 0x1}}));
    // Two header blocks and one remap block come before the data, and the last 1 selects the
    // second data block, the one whose entry names block 91.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, kFs + 8 + 2 + 1 + 1)[0], 96u);
    // The replacement is entry 6 of ten groups, and 6 / 10 gives 0 as its place in the group. That
    // value belongs at offset 2 for the second data block, and no next index is expected in the
    // page.
    EXPECT_EQ(job.Page(*scheme, 50, 0, 0), job.Expected(50, 0, [](Bytes& p) { MtkReference::PutLe16(p, 2, 0); },
                                                         HeaderSpare(0, true, false, 4, false)));
}

TEST_P(KrlFormat1, FailsSocketsWhoseBlockListDoesNotHoldPartition0sLastBlock)
{
    // The entries start after one leading word. They hold only blocks 100 to 127, so neither block
    // 2 nor block 3 can be found.
    std::vector<uint32_t> list = {0};
    for (uint32_t k = 0; k < 128; ++k)
        list.push_back(100 + k % 28);
    PutList(list);
    job.h.Features(Settings());
    SchemePtr scheme = job.h.Make(&BBMgr_MTK_KRL::Construct);
    // Each of the four sockets fails here, so the host is told to go on; otherwise the power-up
    // could end with an error before all the lines are logged.
    job.h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    // Partition 0 ends at block 2 on a socket without bad blocks. Index 1 has block 1 bad and ends
    // at 3, which is why the line for DUT3 names another block.
    EXPECT_FALSE(job.h.PowerUp(*scheme, {{1, 0x2}}));
    EXPECT_EQ(job.h.host.EventLog(), (std::vector<std::string>{"Block list holds no block 2 on DUT4 \n",
                                                               "Block list holds no block 3 on DUT3 \n",
                                                               "Block list holds no block 2 on DUT2 \n",
                                                               "Block list holds no block 2 on DUT1 \n"}));
}

TEST_P(KrlFormat1, RefusesABlockListValuePastTheDevice)
{
    // After the leading word, entry 4 is 4000 on a part of 128 blocks. The expected offset follows
    // from this: 4 bytes for the leading word and 4 * 4 for the entries in front.
    PutList({0, 0, 1, 2, 3, 4000});
    job.h.Features(Settings());
    SchemePtr scheme = job.h.Make(&BBMgr_MTK_KRL::Construct);
    // The error comes from PowerUp and not from Initialize, so Make has to succeed with this list
    // in the image.
    const sim::ErrorRecord e = ReportedBy([&] { job.h.PowerUp(*scheme, {{4, 0xF}}); });
    EXPECT_EQ(e.code, 553u);
    char text[100];
    std::snprintf(text, sizeof text, "Image Error: block list value 4000 at image offset 0x%llX.",
                  static_cast<unsigned long long>(job.MainOffset(listAt + 4 + 4 * 4)));
    EXPECT_EQ(e.text, text);
}

// Every word of a region header that would divide by zero, index past a
// table, leave the part or keep the walk in place is refused with its image
// offset, before the selection changes.
TEST_P(KrlFormat1, RefusesRegionHeadersThatCannotBeWalked)
{
    // word is the index into the header's 32-bit words and value replaces that word. Entries start
    // at word 12, so 12 + 3 is entry 3. what is the name that the error text must give.
    struct Case {
        const char* name;
        unsigned word;
        uint32_t value;
        const char* what;
    };
    // Two values of word 0 rely on 32-bit wrap: 0xFFFFFFF0 added to block 48 would come out as 32,
    // and 0xFFFFFFFB is -5, which cancels the remap block and the 4 data blocks, so the walk would
    // stay where it is.
    const Case cases[] = {
        {"no_group", 1, 0, "GroupNum"},
        {"too_many_groups", 1, 257, "GroupNum"},
        {"blank", 1, kNone, "GroupNum"},
        {"no_entry", 2, 0, "PhysicalBlkNum"},
        {"entries_past_the_part", 2, 129, "PhysicalBlkNum"},
        {"data_past_the_entries", 3, 13, "DataBlknum"},
        {"reserve_past_the_entries", 5, 12, "RvdBlkStartAddr"},
        {"header_blocks_past_the_part", 0, 0xFFFFFFF0, "region header blocks"},
        {"walk_that_does_not_move", 0, 0xFFFFFFFB, "region header blocks"},
        {"table_past_the_block", 7, 4 * 2048 + 2, "mapping table size"},
        {"entry_of_no_group", 12 + 3, 93 << 8 | 1, "region entry"},
        {"entry_past_the_part", 12 + 7, 200 << 8, "region entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutRegion(kFs + 8, KrlFmd5Layout::Region(1), std::make_pair(c.word, c.value));
        job.h.Features(Settings());
        // Construct leaves Initialize to the test, so the batch count can be taken in between. The
        // host is shared by all cases, so the count is compared with its earlier value and not
        // with 0.
        SchemePtr scheme = job.h.Construct(&BBMgr_MTK_KRL::Construct);
        const unsigned batches = job.h.host.BlockFlagBatches();
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        char text[120];
        // The header lies at the start of its block, so a word's image offset is the block's
        // offset plus 4 bytes for each word before it.
        const uint64_t at = job.BlockOffset(kFs + 8) + 4 * c.word;
        std::snprintf(text, sizeof text, "Image Error: %s %u at image offset 0x%llX.", c.what, c.value,
                      static_cast<unsigned long long>(at));
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, text);
        EXPECT_EQ(e.file, "BBMgr_MTK_KRL.cpp");
        EXPECT_EQ(job.h.host.BlockFlagBatches(), batches);
        PutRegion(kFs + 8, KrlFmd5Layout::Region(1));
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, KrlFormat1, ::testing::Values(uint8_t{8}, uint8_t{16}),
                         [](const auto& info) { return "Width" + std::to_string(info.param); });

// A U-image as the last code partition of format 1 is left out of the
// lists and fills the 16 bytes in front of the space page's eleventh entry.
TEST(KrlFormat1UImage, LeavesTheUImageOutOfTheListsAndNamesItInTheSpacePage)
{
    MtkHarness job(KrlGeometry(128, 4));
    std::vector<KPart> parts = {{4, 3}, {7, 5}, {12, 4}, {16, 6, 1}, {22, 4, 0x10 | 0x8}};
    job.h.Features(KrlFeatures(parts, {{"Feature set", 1}, {"FMD Version", 0x400}, {"Ex-Header Addr", 0}}));
    SchemePtr scheme = job.h.Make(&BBMgr_MTK_KRL::Construct);
    ASSERT_FALSE(job.h.PowerUp(*scheme, {{17, 0x1}}));
    std::map<uint32_t, uint32_t> map;
    const std::set<uint32_t> bad = {17};
    // Blocks 4 to 15 by the skip; 5 blocks kept in front of partition 3.
    for (uint32_t b = 4; b < 16; ++b)
        map[b] = SkipPlace(bad, b - 4);
    // Logical 16 is position 16 - 4 + 5 = 17, which is the bad block, so it goes to 18. Logical 22
    // and 25, the ends of the U-image, go to 24 and 27.
    for (uint32_t b = 16; b < 50; ++b)
        map[b] = SkipPlace(bad, b - 4 + 5);
    const MtkReference::PhysOf phys = PhysIn(map);
    std::array<uint8_t, 16> insert;
    insert.fill(0xFF);
    // Little-endian again: the first and last block, 24 and 27 here, give 18 00 00 00 1B 00 00 00
    // in hex, followed by eight bytes of 0xFF.
    for (unsigned i = 0; i < 4; ++i) {
        insert[i] = static_cast<uint8_t>(phys(22) >> (8 * i));
        insert[4 + i] = static_cast<uint8_t>(phys(25) >> (8 * i));
    }
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 16)[0], phys(16));
    EXPECT_EQ(job.Page(*scheme, 12, 1, 0), job.Expected(12, 1,
                                                         [&](Bytes& p) {
                                                             // Only the partition at 16 is counted and described.
                                                             // The U-image appears in the inserted bytes alone.
                                                             MtkReference::SpaceFields(
                                                                 p, 1, {{{phys(16), phys(21), phys(21)}}}, insert);
                                                         },
                                                         NormalSpare()));
    EXPECT_EQ(job.Page(*scheme, 12, 2, 0), job.Expected(12, 2,
                                                         [&](Bytes& p) {
                                                             // The count is 2 although three entries are given;
                                                             // the entry in the place of the U-image holds 0.
                                                             MtkReference::ListFields(p, {{0}, {phys(16), "ENFB"}, {0}}, 2,
                                                                                      4);
                                                         },
                                                         NormalSpare()));
}

struct Refusal {
    const char* name;
    Features features;
    uint32_t code;
    std::string text;
};

// Settings that would place nothing, index past a table or leave the part
// are refused before the selection changes.
TEST(KrlSettings, RefusesWhatItCannotPlace)
{
    const Features format3 = {{"Feature set", 3}, {"FielSystem Start Block", kNone}};
    // Takes the settings by value, so the shared base sets stay unchanged. A name that is in both
    // gets the value from changes.
    auto with = [](Features f, const Features& changes) {
        for (const auto& [name, value] : changes)
            f[name] = value;
        return f;
    };
    const std::vector<KPart> two = {{0, 4}, {4, 4}};
    // A file system that fits: 256 blocks from 20 end at 276 on a part of 300. The table offset is
    // the start of block 3, with 2 pages of 2112 bytes in a block.
    const Features fs = {{"Feature set", 3},
                         {"FielSystem Start Block", 20},
                         {"FielSystem Start Physical Block", 20},
                         {"FileSystem Physical number of Blocks", 256},
                         {"Map Table Offset", 3 * 2 * 2112}};
    // Many values miss the limit by one: start 301 on 300 blocks, 4 + 297 = 301 for the size, and
    // 3969 + 128 = 4097 for the ex-header in a block with 4096 main bytes.
    const Refusal cases[] = {
        {"no_partitions", format3, 553, "Image Error: Number of Partitions set to 0."},
        {"too_many_partitions", with(KrlFeatures(two, format3), {{"Max Partitions", 17}}), 553,
         "Invalid setting for \"Max Partitions\": 17 (at most 16)"},
        {"no_feature_set", KrlFeatures(two, {{"FielSystem Start Block", kNone}}), 553, "Missing parameter: Feature set"},
        {"format_0", KrlFeatures(two, {{"Feature set", 4}, {"FielSystem Start Block", kNone}}), 553,
         "Invalid setting for \"Feature set\": 4 (format 0 places no block)"},
        {"no_fs_start", KrlFeatures(two, {{"Feature set", 2}}), 553, "Missing parameter: FielSystem Start Block"},
        {"start_past_the_part", with(KrlFeatures(two, format3), {{"MTK Partition 1 Start", 301}}), 553,
         "Partition Address exceeds device size."},
        {"size_past_the_part", with(KrlFeatures(two, format3), {{"MTK Partition 1 Size", 297}}), 553,
         "Invalid setting for \"MTK Partition 1 Size\": 297 (past the device end)"},
        {"partition_0_unused", with(KrlFeatures(two, format3), {{"MTK Partition 0 Start", kNone}}), 553,
         "Invalid setting for \"MTK Partition 0 Start\": 4294967295 (partition 0 holds the boot header)"},
        {"u_image_not_last", KrlFeatures({{0, 4}, {4, 4, 0x10}, {8, 4}}, {{"Feature set", 1}}), 553,
         "U-Image is not the last code image"},
        {"format_1_fmd4_fs", KrlFeatures({{0, 4}, {4, 4}, {8, 4, 4}}, {{"Feature set", 1}}), 553,
         "Format 3 does not use FMD4x \n"},
        {"ex_header_past_the_block", KrlFeatures(two, {{"Feature set", 1}, {"Ex-Header Addr", 2 * 2048 - 127}}), 553,
         "Invalid setting for \"Ex-Header Addr\": 3969 (past the block's main data)"},
        {"ex_header_past_the_part", KrlFeatures(two, {{"Feature set", 1}, {"Ex-Header Block", 300 << 16}}), 553,
         "Invalid setting for \"Ex-Header Block\": 19660800 (past the device end)"},
        {"fs_regions_past_the_part",
         KrlFeatures(two, with(fs, {{"FileSystem Physical number of Blocks", 512}})), 553,
         "Invalid setting for \"FileSystem Physical number of Blocks\": 512 (regions past the device end)"},
        {"no_pattern_page", KrlFeatures(two, with(fs, {{"Map Table Offset", 100}})), 553,
         "Invalid setting for \"Map Table Offset\": 100 (no pattern page in front of the map table)"},
        {"fs_start_past_the_part", KrlFeatures(two, with(fs, {{"FielSystem Start Block", 301}})), 553,
         "Invalid setting for \"FielSystem Start Block\": 301 (past the device end)"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new harness, so nothing set for one case reaches the next, and the
        // batch count at the end can be compared with 0.
        MtkHarness job(KrlGeometry(300, 2));
        // A count of 10 lies at both table offsets that the cases use, so the refusal of offset
        // 100 comes from the missing page in front of it and not from the count.
        job.PutValues(3 * 2 * 2112, {10});
        job.PutValues(100, {10});
        job.h.Features(c.features);
        SchemePtr scheme = job.h.Construct(&BBMgr_MTK_KRL::Construct);
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(job.h.host.BlockFlagBatches(), 0u);
    }
}

// L comes from the image: more than the regions carry is refused with the
// image offset it was read from.
TEST(KrlSettings, RefusesAnFsBlockCountPastItsRegions)
{
    MtkHarness job(KrlGeometry(300, 2));
    const uint32_t table = 3 * 2 * 2112;
    // The regions have 256 blocks, so the count is refused although it is smaller than that. The
    // table is at 3 * 2 * 2112 = 12672, which is 0x3180 in the text.
    job.PutValues(table, {245});
    job.h.Features(KrlFeatures({{0, 4}, {4, 4}}, {{"Feature set", 3},
                                                  {"FielSystem Start Block", 20},
                                                  {"FielSystem Start Physical Block", 20},
                                                  {"FileSystem Physical number of Blocks", 256},
                                                  {"Map Table Offset", table}}));
    SchemePtr scheme = job.h.Construct(&BBMgr_MTK_KRL::Construct);
    const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
    EXPECT_EQ(e.text, "Image Error: FS block count (more than its regions carry) 245 at image offset 0x3180.");
}

TEST(KrlScheme, TracesUnplacedBlocksOfDut1AndGivesBackItsBuffers)
{
    MtkHarness job(KrlGeometry(128, 4));
    job.h.Features(KrlFeatures(kFormat2, {{"Feature set", 2}, {"FielSystem Start Block", kNone}}));
    SchemePtr scheme = job.h.Make(&BBMgr_MTK_KRL::Construct);
    ASSERT_FALSE(job.h.PowerUp(*scheme, {}));
    // Cleared after the power-up, so the text compared below comes from the one translation alone.
    // Block 1 lies in front of the first partition; no socket places it, but only one line is
    // traced.
    sim::DebugOutput::Clear();
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1), (std::array<uint32_t, 4>{kNone, kNone, kNone, kNone}));
    EXPECT_EQ(sim::DebugOutput::Text(), "unused 1 blk has called\n");
    auto& krl = dynamic_cast<BBMgr_MTK_KRL&>(*scheme);
    // A second power-up with other bad blocks. The mask 0x4 is index 2, and the query takes that
    // index, so the same block is good at index 1.
    job.h.PowerUp(*scheme, {{9, 0x4}});
    EXPECT_TRUE(krl.ISCurrentBadBlock(9, 2));
    EXPECT_FALSE(krl.ISCurrentBadBlock(9, 1));
    unsigned char words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Reverses the bytes of each 4-byte word and keeps the order of the words.
    krl.SwapEndianBuff(words, 8);
    EXPECT_EQ(std::vector<unsigned char>(words, words + 8), (std::vector<unsigned char>{4, 3, 2, 1, 8, 7, 6, 5}));
    // The next text is that of the destructors only. They run from the most derived class to the
    // base, so its four lines also fix the chain of base classes. krl refers to the same object
    // and must not be used after the reset.
    sim::DebugOutput::Clear();
    scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(),
              "BBMgr_MTK_KRL: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(job.h.host.LiveBuffers(), 0u);
}

} // namespace
