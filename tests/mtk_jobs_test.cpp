// Whole jobs of the MediaTek schemes, by the register path and the sequencer
// path, on four sockets with different bad blocks: every block the scheme
// places holds the image's pages, and every page it patches the page worked
// out from its fields, on the device block worked out for it; no other
// block is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/MtkHarness.h"
#include "tests/support/PartitionJob.h"

namespace {

using MtkReference::Bytes;
using PageKey = std::pair<uint32_t, uint32_t>; // logical block, page

// Holds compares a placed page with its entry in pages if there is one, otherwise with the image's
// own page. The keys of both maps use logical block numbers; only the values of placement are
// device blocks.
struct Expected {
    Placement placement;
    std::map<PageKey, Bytes> pages;
};

// Each DUT's part holds the expectation; blocks that it does not name are
// erased.
class MtkJobCheck {
public:
    // hostSwaps goes to the host as flag 8 and is also kept in m_hostSwaps, because Swapped()
    // needs the same setting to work out the expected bytes. PutValues and Run come after
    // construction, so they run with the flag already set.
    MtkJobCheck(OpsPath path, NandRecords records, std::vector<std::set<uint32_t>> bad, int hostSwaps = 0,
                std::vector<uint32_t> markBytes = {0})
        : job(path, std::move(records), bad, markBytes), m_hostSwaps(hostSwaps)
    {
        job.rig.host.HostFlagSet(8, hostSwaps);
    }

    // True only for a 16-bit part whose host does not swap; PutValues then exchanges the byte
    // pairs itself, and Patch hands the setting on to the reference. On an 8-bit part hostSwaps
    // makes no difference here.
    bool Swapped() const { return job.rig.records.parms.DataWidthBits() == 16 && m_hostSwaps == 0; }
    uint32_t MainBytes() const
    {
        // MainBytesPerPage counts bus units, so a 16-bit part with 256 of them has 256 * (16 / 8)
        // = 512 main bytes in a page.
        return job.rig.records.params.MainBytesPerPage * (job.rig.records.parms.DataWidthBits() / 8);
    }
    // The block number is widened first, so the whole product is formed in 64 bits. The result is
    // an offset into the image with its spare bytes, not an address in main data.
    uint64_t BlockOffset(uint32_t block) const { return uint64_t{block} * job.PagesPerBlock() * job.PageBytes(); }
    uint64_t MainOffset(uint64_t address) const
    {
        // Turns an address that counts main bytes only into an image offset by stepping over the
        // spare bytes of the earlier pages. With 2048 main bytes in a page of 2112, address 2050
        // is byte 2 of page 1 and becomes 2112 + 2 = 2114.
        return address / MainBytes() * job.PageBytes() + address % MainBytes();
    }
    // Writes the values as little-endian 32-bit words in one unbroken run. The run does not step
    // over spare bytes and is not checked against the image's end, so a caller must keep it inside
    // one page's main data or split it with MainOffset, as the format 1 test does.
    void PutValues(uint64_t offset, const std::vector<uint32_t>& values)
    {
        Bytes bytes;
        for (uint32_t v : values)
            for (unsigned i = 0; i < 4; ++i)
                bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        if (Swapped())
            MtkReference::SwapPairs(bytes);
        std::copy(bytes.begin(), bytes.end(), job.image.begin() + static_cast<std::ptrdiff_t>(offset));
        // The host is handed the whole image again after each change, so the values must be in
        // place before Run starts the job.
        job.rig.host.ImageSet(job.image);
    }
    // Takes the source page from the caller, for a page whose content comes from another image
    // block, such as the format 3 pattern page. The overload below starts from the image page of
    // the same block and page.
    Bytes Patch(const Bytes& source, const std::function<void(Bytes&)>& fields,
                const std::optional<MtkReference::Spare>& spare) const
    {
        return MtkReference::Patched(source, MainBytes(), Swapped(), fields, spare);
    }
    Bytes Patch(uint32_t logical, uint32_t page, const std::function<void(Bytes&)>& fields,
                const std::optional<MtkReference::Spare>& spare) const
    {
        return Patch(job.ImagePage(logical, page), fields, spare);
    }

    // Starts the scheme, then programs and verifies the whole device, blocks 0 to DevBlocks - 1.
    // The checks are EXPECTs, so after a failure the test still goes on to Holds and reports which
    // page is wrong. Holds needs the programmed parts, so Run comes first.
    void Run(uint32_t scheme, const std::map<std::string, uint32_t>& features)
    {
        job.Start(scheme, features);
        const uint32_t blocks = job.rig.records.params.DevBlocks;
        EXPECT_EQ(job.FailedSockets(), std::set<uint32_t>{});
        EXPECT_EQ(job.Program(0, blocks).result, 0);
        EXPECT_EQ(job.Verify(0, blocks).result, 0);
        EXPECT_EQ(job.Violations(), std::vector<std::string>{});
    }

    ::testing::AssertionResult Holds(unsigned dut, const Expected& e)
    {
        for (const auto& [logical, block] : e.placement)
            for (uint32_t page = 0; page < job.PagesPerBlock(); ++page) {
                // The expectation is looked up by logical block, while the part is read at the
                // device block that the placement gives for it.
                const auto patched = e.pages.find({logical, page});
                const Bytes want = patched != e.pages.end() ? patched->second : job.ImagePage(logical, page);
                if (job.PartPage(dut, block, page) != want)
                    return ::testing::AssertionFailure() << "DUT" << dut << ": block " << logical << " page " << page
                                                         << " on device block " << block;
            }
        // The loop above visits placed blocks only and would pass over a patch of any other block
        // without a word, so such a key is reported as a failure here.
        for (const auto& [key, page] : e.pages)
            if (!e.placement.count(key.first))
                return ::testing::AssertionFailure() << "patched block " << key.first << " is not placed";
        return job.OthersErased(dut, e.placement);
    }

    PartitionJob job;

private:
    int m_hostSwaps;
};

// Only the logical blocks that the job programs.
Placement Selected(const std::map<uint32_t, uint32_t>& map, const std::set<uint32_t>& selected)
{
    Placement placement;
    // at() throws for a selected block that the map does not place. The subscript operator would
    // instead add it with device block 0 and hide the gap.
    for (uint32_t b : selected)
        placement[b] = map.at(b);
    return placement;
}

// The second number of each pair is the end and is not included: {{0, 40}, {48, 70}} gives 40 + 22
// = 62 blocks. A pair with equal numbers adds nothing, and overlapping pairs merge in the set.
std::set<uint32_t> Blocks(std::initializer_list<std::pair<uint32_t, uint32_t>> ranges)
{
    std::set<uint32_t> blocks;
    for (const auto& [first, end] : ranges)
        for (uint32_t b = first; b < end; ++b)
            blocks.insert(b);
    return blocks;
}

NandRecords Sized(uint32_t blocks, uint32_t pages)
{
    NandRecords r = NandRecords::Sized(blocks, pages);
    // The bad sets of the tests that use this part hold at most four blocks for a socket, which
    // stays below this limit of 8.
    r.params.BlkBadMax = 8;
    return r;
}

class MtkJobs : public ::testing::TestWithParam<OpsPath> {};

// Two regions from block 48: DUT1 with bad blocks in both, DUT3 at both
// regions' first blocks, DUT4 at the boot blocks.
TEST_P(MtkJobs, FileTransFormatPlacesByRegionAndPatchesItsPages)
{
    const std::vector<std::set<uint32_t>> bad = {{5, 12, 50, 300}, {}, {48, 304}, {1, 2, 3, 100}};
    MtkJobCheck c(GetParam(), Sized(576, 2), bad);
    const std::vector<uint32_t> values = [] {
        // Ten values from 0 and ten from 240 make 20, one for each logical block 48 to 67. This
        // must match the last number of the file system entry in the features below.
        std::vector<uint32_t> v = MtkReference::Iota(0, 10);
        for (uint32_t k : MtkReference::Iota(240, 10))
            v.push_back(k);
        return v;
    }();
    // Block 70 is the first one past the selected blocks: 48 + 20 values + 2 region pages = 70.
    // The value table is read from the image but is itself not programmed.
    c.PutValues(c.BlockOffset(70), values);
    c.Run(99, MtkFeatures({{0, 4, 1, 0}, {4, 6, 1, 1}, {10, 20, 1, 1}, {30, 10, 1, 0}, {48, 512, 0, 20}}, false));
    for (unsigned dut = 1; dut <= 4; ++dut) {
        const std::set<uint32_t>& b = bad[dut - 1];
        // The regions supply logical blocks from 48 on and the loop adds the skip placement below
        // 48. On DUT4, with blocks 1, 2 and 3 bad, logical 1 goes to device block 4.
        std::map<uint32_t, uint32_t> map = MtkReference::RegionPlacement(b, 48, 2, 48, values);
        for (uint32_t l = 0; l < 48; ++l)
            map[l] = SkipPlace(b, l);
        const MtkReference::PhysOf phys = PhysIn(map);
        const std::vector<uint32_t> regionBad = MtkReference::RegionBadBlocks(b, 48, 2);
        Expected e{Selected(map, Blocks({{0, 40}, {48, 70}})), {}};
        e.pages[{0, 0}] = c.Patch(0, 0, [&](Bytes& p) { MtkReference::BootFields(p, 0, 4, phys); }, NormalSpare());
        // Only the partitions whose fourth number is 1, those at 4 and 10, get a table page and
        // the ENFB mark. The partition at 30 has 0 there, so it is listed without a mark and its
        // first page must stay the image's.
        e.pages[{4, 0}] = c.Patch(4, 0, [&](Bytes& p) { MtkReference::TableFields(p, 512, 0, 4, 6, phys); }, NormalSpare());
        e.pages[{4, 1}] = c.Patch(4, 1,
                                  [&](Bytes& p) {
                                      MtkReference::ListFields(p, {{phys(4), "ENFB"}, {phys(10), "ENFB"}, {phys(30)}}, 3,
                                                               2);
                                  },
                                  NormalSpare());
        e.pages[{10, 0}] =
            c.Patch(10, 0, [&](Bytes& p) { MtkReference::TableFields(p, 512, 0, 10, 20, phys); }, NormalSpare());
        for (uint32_t r = 0; r < 2; ++r) {
            // The value is 12 plus the bad blocks of this region, and it goes into both the page's
            // fields and its spare. DUT3 has blocks 48 and 304 bad, one in each region of 256
            // blocks, so both its pages carry 13.
            const uint32_t value = regionBad[r] + 12;
            e.pages[{68 + r, 0}] =
                c.Patch(68 + r, 0, [&](Bytes& p) { MtkReference::PatternFields(p, value); }, HeaderSpare(value));
        }
        EXPECT_TRUE(c.Holds(dut, e));
    }
}

// Budgets from partition index 2, the firmware-update pages, version 2 codes.
TEST_P(MtkJobs, Fdm45PlacesByBudgetAndWritesVersion2Pages)
{
    const std::vector<std::set<uint32_t>> bad = {{2, 11, 13}, {26}, {9}, {49, 60}};
    MtkJobCheck c(GetParam(), Sized(320, 4), bad);
    // The first two numbers are a partition's start and size, and the fifth is its budget in
    // blocks, or the count of values for the file system entry. The partition at 10 uses 8 blocks
    // of a budget of 12; the one at 18 has budget 0.
    const std::vector<MtkPart> parts = {{0, 4, 1, 0},     {4, 6, 1, 1},    {10, 8, 1, 1, 12},
                                        {18, 6, 1, 2, 0}, {24, 5, 1, 1, 8}, {48, 256, 0, 0, 20}};
    c.PutValues(c.BlockOffset(69), MtkReference::Iota(0, 20));
    c.Run(157, MtkFeatures(parts, true, 2, 0));
    for (unsigned dut = 1; dut <= 4; ++dut) {
        const std::set<uint32_t>& b = bad[dut - 1];
        std::map<uint32_t, uint32_t> map = MtkReference::RegionPlacement(b, 48, 1, 48, MtkReference::Iota(0, 20));
        for (uint32_t l = 0; l < 10; ++l)
            map[l] = SkipPlace(b, l);
        // Partitions 2 to 4 go by budget; the end index 5 leaves out the file system entry, whose
        // blocks are already in the map. phys is taken after this call because the fields below
        // look up blocks of these partitions.
        PlaceBudgets(b, parts, 2, 5, map);
        const MtkReference::PhysOf phys = PhysIn(map);
        const MtkReference::Spare v2 = NormalSpare(true, true);
        Expected e{Selected(map, Blocks({{0, 29}, {48, 69}})), {}};
        std::array<uint8_t, 16> ff;
        ff.fill(0xFF);
        e.pages[{0, 0}] = c.Patch(0, 0, [&](Bytes& p) { MtkReference::BootFields(p, 0, 4, phys); }, v2);
        e.pages[{4, 0}] = c.Patch(4, 0, &MtkReference::ListHeaderFields, {});
        e.pages[{4, 1}] = c.Patch(4, 1,
                                  [&](Bytes& p) {
                                      // Each triple is the first block, the last used block and
                                      // the last block of the room. For the partition at 10 with
                                      // budget 12 the room ends at phys(10) + 11; with budget 0 it
                                      // ends at the last used block, phys(23).
                                      MtkReference::SpaceFields(p, 3,
                                                                {{{phys(10), phys(17), phys(10) + 11}},
                                                                 {{phys(18), phys(23), phys(23)}},
                                                                 {{phys(24), phys(28), phys(24) + 7}}},
                                                                ff);
                                  },
                                  v2);
        e.pages[{4, 2}] = c.Patch(4, 2,
                                  [&](Bytes& p) {
                                      // The list starts with partition 2, so partition 1, which
                                      // holds these pages, is not in it. Type 2 gives RESB where
                                      // type 1 gives ENFB.
                                      MtkReference::ListFields(p, {{phys(10), "ENFB"}, {phys(18), "RESB"}, {phys(24), "ENFB"}},
                                                               3, 4);
                                  },
                                  v2);
        // Table pages exist for the partitions at 10 and 24 only. Block 18 belongs to the RESB
        // partition and has no entry, so Holds demands the plain image page there.
        e.pages[{10, 0}] = c.Patch(10, 0, [&](Bytes& p) { MtkReference::TableFields(p, 512, 0, 10, 8, phys); }, v2);
        e.pages[{24, 0}] = c.Patch(24, 0, [&](Bytes& p) { MtkReference::TableFields(p, 512, 0, 24, 5, phys); }, v2);
        // There is a single region here, hence index 0. DUT4 has blocks 49 and 60 bad, both in the
        // region from 48, which gives 14; DUT1 has none there and gets 12.
        const uint32_t value = MtkReference::RegionBadBlocks(b, 48, 1)[0] + 12;
        e.pages[{68, 0}] =
            c.Patch(68, 0, [&](Bytes& p) { MtkReference::PatternFields(p, value); }, HeaderSpare(value, true, true));
        EXPECT_TRUE(c.Holds(dut, e));
    }
}

// The budget layout places no block between one budgeted partition and the
// next (logical 18 and 19 here), and those stay selected: image data there
// fails every socket, which ends the power-up; an erased gap fails none.
TEST_P(MtkJobs, Fdm45GapBetweenBudgetedPartitionsFailsTheSocketsOnlyWithData)
{
    const std::vector<MtkPart> parts = {{0, 4, 1, 0},      {4, 6, 1, 1}, {10, 8, 1, 1, 12},
                                        {20, 5, 1, 1, 8}, {48, 256, 0, 0, 20}};
    for (bool gapData : {true, false}) {
        SCOPED_TRACE(gapData ? "data in the gap" : "an erased gap");
        MtkJobCheck c(GetParam(), Sized(320, 4), {{2}, {}, {}, {}});
        // BlockOffset(2) is the length of two blocks, so this erases image blocks 18 and 19. It
        // changes job.image directly; the PutValues call that follows passes the changed image to
        // the host.
        if (!gapData)
            std::fill_n(c.job.image.begin() + static_cast<std::ptrdiff_t>(c.BlockOffset(18)),
                        c.BlockOffset(2), 0xFF);
        c.PutValues(c.BlockOffset(69), MtkReference::Iota(0, 20));
        // The steps of the job are made one by one here, because the outcome of the power-up
        // itself is checked. The scheme number and features must be set before Create and
        // Initialize.
        c.job.rig.host.FeatureSet("Bad block handling type", 157);
        for (const auto& [name, value] : MtkFeatures(parts, true, 1, 0))
            c.job.rig.host.FeatureSet(name, value);
        c.job.rig.Create();
        ASSERT_FALSE(c.job.rig.Initialize().error);
        // Partition 2 ends with block 17 and the next starts at 20, yet block 18 is selected.
        // Without this the case with data could pass or fail for the wrong reason.
        EXPECT_TRUE(c.job.rig.host.BlockSelectedGet(1, 18));
        const sim::OperationOutcome up = c.job.rig.PowerUp();
        if (!gapData) {
            EXPECT_FALSE(up.error);
            EXPECT_EQ(c.job.FailedSockets(), std::set<uint32_t>{});
            EXPECT_EQ(c.job.Program(0, 320).result, 0);
            EXPECT_EQ(c.job.Verify(0, 320).result, 0);
            EXPECT_EQ(c.job.Violations(), std::vector<std::string>{});
            continue;
        }
        ASSERT_TRUE(up.error);
        EXPECT_EQ(up.error->code, 553u) << "the host said stop at the last socket";
        EXPECT_EQ(c.job.FailedSockets(), (std::set<uint32_t>{1, 2, 3, 4}));
        std::vector<std::string> lines;
        // One line is expected for each socket, from DUT4 down to DUT1. Block 19 lies in the gap
        // too, but a socket is reported for block 18 only.
        for (int socket = 4; socket >= 1; --socket)
            lines.push_back("No place for image block 18 on DUT" + std::to_string(socket) + " \n");
        EXPECT_EQ(c.job.rig.EventLogWith("No place"), lines);
    }
}

// Format 3 with FMD version 4: the image offset, one region from physical
// block 48 for the logical blocks from 40, pattern pages from the image page
// in front of the map table.
TEST_P(MtkJobs, KrlFormat3PlacesFromTheImageOffsetAndByRegion)
{
    const std::vector<std::set<uint32_t>> bad = {{5, 20, 60}, {}, {48}, {6, 7, 300}};
    MtkJobCheck c(GetParam(), Sized(320, 2), bad);
    // The first word of the map table is the number of values, here 20, and the values follow it.
    std::vector<uint32_t> table = {20};
    for (uint32_t v : MtkReference::Iota(0, 20))
        table.push_back(v);
    c.PutValues(c.BlockOffset(100), table);
    c.Run(178, KrlFeatures({{4, 4}, {8, 6}, {14, 10, 1}, {24, 8, 2}},
                           {{"Feature set", 3},
                            {"ECC Version", 2},
                            {"FielSystem Start Block", 40},
                            {"FielSystem Start Physical Block", 48},
                            {"FileSystem Physical number of Blocks", 256},
                            {"Map Table Offset", static_cast<uint32_t>(c.BlockOffset(100))}}));
    // With two pages in a block, page 1 of block 99 is the last one before the table at the start
    // of block 100.
    const Bytes pattern = c.job.ImagePage(99, 1);
    for (unsigned dut = 1; dut <= 4; ++dut) {
        const std::set<uint32_t>& b = bad[dut - 1];
        std::map<uint32_t, uint32_t> map = MtkReference::RegionPlacement(b, 48, 1, 40, MtkReference::Iota(0, 20));
        // The image begins at block 4, so logical 4 counts as position 0 of the skip. On DUT1,
        // where block 5 is bad, logical 9 has position 5 and goes to device block 6.
        for (uint32_t l = 4; l < 40; ++l)
            map[l] = SkipPlace(b, l - 4);
        const MtkReference::PhysOf phys = PhysIn(map);
        const MtkReference::Spare v2 = NormalSpare(true, true);
        Expected e{Selected(map, Blocks({{4, 32}, {40, 61}})), {}};
        // BootFields takes a partition's first block and its end, 4 and 8 for four blocks from 4,
        // while TableFields below takes the start and the size, 14 and 10.
        e.pages[{4, 0}] = c.Patch(4, 0, [&](Bytes& p) { MtkReference::BootFields(p, 4, 8, phys); }, v2);
        e.pages[{8, 1}] = c.Patch(
            8, 1, [&](Bytes& p) { MtkReference::ListFields(p, {{phys(8)}, {phys(14), "ENFB"}, {phys(24), "RESB"}}, 3, 4); },
            v2);
        e.pages[{14, 0}] = c.Patch(14, 0, [&](Bytes& p) { MtkReference::TableFields(p, 512, 0, 14, 10, phys); }, v2);
        const uint32_t value = MtkReference::RegionBadBlocks(b, 48, 1)[0] + 12;
        e.pages[{60, 0}] =
            c.Patch(pattern, [&](Bytes& p) { MtkReference::PatternFields(p, value); }, HeaderSpare(value, true, true, 4));
        EXPECT_TRUE(c.Holds(dut, e));
    }
}

// Format 1 with FMD version 5: code by the block list, the regions from
// their headers, the ex-header in blocks 8 and 9, mapping tables in the
// remap blocks.
TEST_P(MtkJobs, KrlFormat1PlacesByTheBlockListAndTheRegionHeaders)
{
    const std::vector<std::set<uint32_t>> bad = {{71, 9}, {71, 80, 30}, {1, 85}, {90}};
    MtkJobCheck c(GetParam(), Sized(128, 4), bad);
    // This address counts main bytes only, 100 blocks of 4 pages of 2048. The scheme gets it in
    // this form as a setting, while each word goes into the image at its MainOffset.
    const uint64_t listAt = 100ull * 4 * 2048;
    const std::vector<uint32_t> list = KrlFmd5Layout::List(128);
    for (uint32_t i = 0; i < list.size(); ++i)
        c.PutValues(c.MainOffset(listAt + 4 * i), {list[i]});
    for (unsigned r = 0; r < 2; ++r)
        c.PutValues(c.BlockOffset(KrlFmd5Layout::kRegionStart[r]), KrlFmd5Layout::RegionWords(KrlFmd5Layout::Region(r)));
    c.Run(178, KrlFmd5Layout::Settings(static_cast<uint32_t>(listAt)));
    Bytes exImage;
    // The 128 bytes run over a page end: 8 lie at 2040 to 2047 of page 0 and 120 at the start of
    // page 1. MainOffset leaves out the spare bytes between them.
    for (uint32_t a = 2040; a < 2040 + 128; ++a)
        exImage.push_back(c.job.image[c.BlockOffset(8) + c.MainOffset(a)]);
    for (unsigned dut = 1; dut <= 4; ++dut) {
        const std::set<uint32_t>& b = bad[dut - 1];
        std::map<uint32_t, uint32_t> map;
        std::map<uint32_t, uint32_t> index;
        // Two maps are filled: map holds the device blocks that Holds reads, and index holds the
        // values that the list, space and table pages carry. The two must not be exchanged, even
        // where their numbers agree.
        KrlFmd5Layout::CodePlacement(b, map, index);
        std::vector<MtkReference::Fmd5Record> records[2];
        for (unsigned r = 0; r < 2; ++r) {
            // Besides the placement, this call fills the records of the region's replacements,
            // which the mapping pages further down are worked out from.
            const auto fs = MtkReference::Fmd5RegionPlacement(b, KrlFmd5Layout::kRegionStart[r], KrlFmd5Layout::Region(r),
                                                              records[r]);
            map.insert(fs.begin(), fs.end());
        }
        const MtkReference::PhysOf value = PhysIn(index);
        const Bytes ex = KrlFmd5Layout::ExHeader(exImage, value);
        Expected e{Selected(map, Blocks({{4, 26}, {41, 48}, {50, 55}})), {}};
        e.pages[{4, 0}] = c.Patch(4, 0, [&](Bytes& p) { KrlFmd5Layout::BootFields(p, PhysIn(map), ex); }, NormalSpare());
        // Blocks 8 and 9 carry the same ex-header, split as it was read: its first 8 bytes at 2040
        // of page 0 and the other 120 at the start of page 1.
        for (uint32_t block : {8u, 9u}) {
            e.pages[{block, 0}] =
                c.Patch(block, 0, [&](Bytes& p) { std::copy(ex.begin(), ex.begin() + 8, p.begin() + 2040); }, NormalSpare());
            e.pages[{block, 1}] =
                c.Patch(block, 1, [&](Bytes& p) { std::copy(ex.begin() + 8, ex.end(), p.begin()); }, NormalSpare());
        }
        std::array<uint8_t, 16> ff;
        ff.fill(0xFF);
        e.pages[{12, 0}] = c.Patch(12, 0, &MtkReference::ListHeaderFields, {});
        e.pages[{12, 1}] = c.Patch(12, 1,
                                   [&](Bytes& p) {
                                       MtkReference::SpaceFields(
                                           p, 2, {{{value(16), value(21), value(16) + 7}}, {{value(22), value(25), value(25)}}},
                                           ff);
                                   },
                                   NormalSpare());
        e.pages[{12, 2}] = c.Patch(
            12, 2, [&](Bytes& p) { MtkReference::ListFields(p, {{0}, {value(16)}, {value(22), "ENFB"}}, 3, 4); },
            NormalSpare());
        e.pages[{22, 1}] = c.Patch(22, 1, [&](Bytes& p) { MtkReference::TableFields(p, 512, 0, 22, 4, value); },
                                   NormalSpare());
        const MtkReference::Spare mapping = HeaderSpare(0, true, false, 4, false);
        // The mapping table of region 0 takes two pages of its remap block 41, that of region 1
        // one page of block 50. Other pages of these blocks must equal the image.
        for (uint32_t page : {0u, 1u})
            e.pages[{41, page}] = c.Patch(41, page,
                                          [&](Bytes& p) {
                                              MtkReference::MappingFields(p, page, 2048, KrlFmd5Layout::Region(0),
                                                                          records[0]);
                                          },
                                          mapping);
        e.pages[{50, 0}] = c.Patch(
            50, 0, [&](Bytes& p) { MtkReference::MappingFields(p, 0, 2048, KrlFmd5Layout::Region(1), records[1]); },
            mapping);
        EXPECT_TRUE(c.Holds(dut, e));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, MtkJobs, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

// 16-bit parts of 256-word pages, with and without the host's swap.
class MtkWideJobs : public ::testing::TestWithParam<std::tuple<OpsPath, int>> {
protected:
    static NandRecords Wide()
    {
        NandRecords r = NandRecords::SmallPage16();
        // The part has 32 blocks, so a limit of 4 leaves the 28 logical blocks that the last test
        // of this file places.
        r.params.BlkBadMax = 4;
        return r;
    }
};

TEST_P(MtkWideJobs, KrlFormat2PatchesItsPagesInBusOrder)
{
    const auto [path, hostSwaps] = GetParam();
    const std::vector<std::set<uint32_t>> bad = {{3, 9}, {13}, {}, {20}};
    MtkJobCheck c(path, Wide(), bad, hostSwaps, {0, 5});
    const std::vector<KrlPart> parts = {{2, 2}, {4, 3}, {7, 5, 1, 8}, {12, 4, 2}, {16, 3, 1 | 0x10}};
    c.Run(178, KrlFeatures(parts, {{"Feature set", 2}, {"FielSystem Start Block", 0xFFFFFFFF}}));
    for (unsigned dut = 1; dut <= 4; ++dut) {
        const std::set<uint32_t>& b = bad[dut - 1];
        std::map<uint32_t, uint32_t> map;
        for (uint32_t l = 2; l < 7; ++l)
            map[l] = SkipPlace(b, l - 2);
        PlaceBudgets(b, parts, 2, 5, map);
        const MtkReference::PhysOf phys = PhysIn(map);
        const MtkReference::Spare small = NormalSpare(false);
        std::array<uint8_t, 16> insert;
        insert.fill(0xFF);
        // The first and last device block of the partition at 16, which has blocks 16 to 18, go in
        // as two little-endian words. Bytes 8 to 15 keep 0xFF.
        for (unsigned i = 0; i < 4; ++i) {
            insert[i] = static_cast<uint8_t>(phys(16) >> (8 * i));
            insert[4 + i] = static_cast<uint8_t>(phys(18) >> (8 * i));
        }
        Expected e{Selected(map, Blocks({{2, 19}})), {}};
        e.pages[{2, 0}] = c.Patch(2, 0, [&](Bytes& p) { MtkReference::BootFields(p, 2, 4, phys); }, small);
        e.pages[{4, 0}] = c.Patch(4, 0, &MtkReference::ListHeaderFields, {});
        e.pages[{4, 1}] = c.Patch(4, 1,
                                  [&](Bytes& p) {
                                      MtkReference::SpaceFields(p, 3,
                                                                {{{phys(7), phys(11), phys(7) + 7}},
                                                                 {{phys(12), phys(15), phys(15)}},
                                                                 {{phys(16), phys(18), phys(18)}}},
                                                                insert);
                                  },
                                  small);
        e.pages[{4, 2}] = c.Patch(4, 2,
                                  [&](Bytes& p) {
                                      MtkReference::ListFields(p, {{phys(7), "ENFB"}, {phys(12), "RESB"}, {phys(16), "ENFB"}},
                                                               3, 4);
                                  },
                                  small);
        // 64 is a quarter of the 256 words in a page, just as the tests with 2048-byte pages pass
        // 512.
        e.pages[{16, 0}] = c.Patch(16, 0, [&](Bytes& p) { MtkReference::TableFields(p, 64, 0, 16, 3, phys); }, small);
        EXPECT_TRUE(c.Holds(dut, e));
    }
}

// Without a file system: the whole part by the skip, the list carrying no
// partition.
TEST_P(MtkWideJobs, FileTransFormatWithoutFsPlacesThePartBySkip)
{
    const auto [path, hostSwaps] = GetParam();
    const std::vector<std::set<uint32_t>> bad = {{3, 9}, {13}, {}, {1, 2}};
    MtkJobCheck c(path, Wide(), bad, hostSwaps, {0, 5});
    c.Run(99, MtkFeatures({{0, 4, 1, 0}, {4, 6, 1, 1}, {0xFFFFFFFF, 0, 0, 0}}, false));
    for (unsigned dut = 1; dut <= 4; ++dut) {
        const std::set<uint32_t>& b = bad[dut - 1];
        std::map<uint32_t, uint32_t> map;
        // Logical blocks 0 to 27 are expected. A socket here has at most two bad blocks, so block
        // 27 goes no further than 29 and the bound of 32 cuts nothing off.
        for (uint32_t l = 0; l < 28; ++l)
            if (SkipPlace(b, l) < 32)
                map[l] = SkipPlace(b, l);
        Expected e{map, {}};
        e.pages[{0, 0}] = c.Patch(0, 0, [&](Bytes& p) { MtkReference::BootFields(p, 0, 4, PhysIn(map)); },
                                  NormalSpare(false));
        // With no partition to list, the entries are empty and 0xFFFF stands where the other tests
        // have the number of entries.
        e.pages[{4, 3}] =
            c.Patch(4, 3, [&](Bytes& p) { MtkReference::ListFields(p, {}, 0xFFFF, 2); }, NormalSpare(false));
        EXPECT_TRUE(c.Holds(dut, e));
    }
}

// Four runs for each test. The parts are 16 bits wide, so Swapped() is true in the _NotSwapped
// runs, where the expected bytes are exchanged by the test support, and false in the _HostSwapped
// ones.
INSTANTIATE_TEST_SUITE_P(Paths, MtkWideJobs,
                         ::testing::Combine(::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                                            ::testing::Values(0, 1)),
                         [](const auto& info) {
                             return PathName(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_HostSwapped" : "_NotSwapped");
                         });

} // namespace
