// Whole jobs of the SMP partition schemes (IDs 66, 120, 149, 215), by the
// register path and the sequencer path, on four sockets with different bad
// blocks: each socket's part holds each selected image block where the
// test's own walk puts it (partition 1 holding copies of image block 0 under
// the OMAP rule, the V21 range in pairs), one socket over-full, nothing
// programmed twice; and a 16-bit part with host flag 8 off and on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "include/ProgAPI.h"
#include "tests/support/PartitionJob.h"
#include "tests/support/SchemeHarness.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;

struct SmpJobScheme {
    uint32_t id;
    const char* name;
    bool gaps;        // the scheme takes the blocks outside its partitions out
    bool bootCopies;  // partition 1 holds copies of image block 0
    bool firstPadded; // partition 1's padding stays selected
    bool pairs;       // logical blocks 26 to 41 go in pairs
};

void PrintTo(const SmpJobScheme& s, std::ostream* os) { *os << s.name; }

const SmpJobScheme kSchemes[] = {
    {66, "ID66", true, false, false, false},
    {120, "ID120", false, true, false, false},
    {149, "ID149", false, false, true, false},
    {215, "ID215", true, false, false, true},
};

struct Part {
    uint32_t start, end, length; // blocks
};
// 128 blocks of 2 pages. Partition 3 (index 2) has two spare blocks.
const std::vector<Part> kParts = {{2, 21, 16}, {24, 63, 30}, {70, 100, 29}};
// DUT1 loses pairs in the V21 range, DUT2's partition 3 is exactly full and
// partition 1 has a bad block, DUT4's partition 3 is over-full.
const std::vector<std::set<uint32_t>> kBad = {{30, 33}, {3, 22, 64, 71, 72}, {}, {10, 75, 80, 90}};
constexpr uint32_t kPagesPerBlock = 2;

std::map<std::string, uint32_t> Features(const std::vector<Part>& parts, bool pairs)
{
    std::map<std::string, uint32_t> f{{"SMP Partition Number", static_cast<uint32_t>(parts.size())}};
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string name = "SMP Partition " + std::to_string(i + 1);
        f[name + " Start"] = parts[i].start * kPagesPerBlock;
        f[name + " End"] = parts[i].end * kPagesPerBlock + 1;
        f[name + " Length"] = parts[i].length * kPagesPerBlock - 1; // rounded up to whole blocks
    }
    if (pairs) {
        f["SWP: Special Range Start Block"] = 26;
        f["SWP: Special Range End Block"] = 41;
    }
    return f;
}

// The walk of the description: from Start, each block on the next good
// block, each logical pair of the range on the next two good blocks
// stepping by two; a place past End is none.
std::map<uint32_t, uint32_t> Walk(const Part& p, const std::set<uint32_t>& bad, bool pairs)
{
    std::map<uint32_t, uint32_t> places;
    uint32_t at = p.start;
    for (uint32_t logical = p.start; logical <= p.end;) {
        if (pairs && logical >= 26 && logical <= 41) {
            while (bad.count(at) || bad.count(at + 1))
                at += 2;
            places[logical] = at <= p.end ? at : kNone;
            places[logical + 1] = at + 1 <= p.end ? at + 1 : kNone;
            logical += 2;
            at += 2;
            continue;
        }
        while (bad.count(at))
            ++at;
        places[logical++] = at <= p.end ? at : kNone;
        ++at;
    }
    return places;
}

// Logical blocks each scheme programs: the image blocks of every partition,
// partition 1's Start to End - 1 under the OMAP rule, all of partition 1
// when its padding stays selected.
std::set<uint32_t> Programmed(const SmpJobScheme& s)
{
    std::set<uint32_t> blocks;
    for (size_t i = 0; i < kParts.size(); ++i) {
        uint32_t last = kParts[i].start + kParts[i].length - 1;
        if (i == 0 && s.bootCopies)
            last = kParts[0].end - 1;
        if (i == 0 && s.firstPadded)
            last = kParts[0].end;
        for (uint32_t b = kParts[i].start; b <= last; ++b)
            blocks.insert(b);
    }
    return blocks;
}

// The event-log lines that fail a socket.
std::vector<std::string> SocketLines(const PartitionJob& job)
{
    std::vector<std::string> lines;
    for (const std::string& line : job.rig.host.EventLog())
        if (line.find(" on DUT") != std::string::npos || line.find(" on Skt") != std::string::npos)
            lines.push_back(line);
    return lines;
}

class SmpJob : public ::testing::TestWithParam<std::tuple<OpsPath, SmpJobScheme>> {
protected:
    SmpJob() : job(std::get<0>(GetParam()), Records(), kBad) {}
    static NandRecords Records()
    {
        NandRecords r = NandRecords::Sized(128, kPagesPerBlock);
        r.params.BlkBadMax = 8;
        return r;
    }
    const SmpJobScheme& Scheme() const { return std::get<1>(GetParam()); }

    PartitionJob job;
};

TEST_P(SmpJob, EachSocketHoldsItsPartitionsAndTheOverFullOneFails)
{
    const std::set<uint32_t> programmed = Programmed(Scheme());
    if (!Scheme().gaps) // the host's own selection: only the blocks it means to program
        for (uint32_t b = 0; b < 128; ++b)
            if (!programmed.count(b) && !(b >= kParts[0].start && b <= kParts[0].end))
                job.rig.host.BlockFlagSet(1, b, 0);
    job.Start(Scheme().id, Features(kParts, Scheme().pairs));
    EXPECT_TRUE(job.SelectionIs(programmed));
    // With partition 1's padding selected, DUT2's bad block 3 leaves its
    // last block no place.
    std::set<uint32_t> failed{1};
    std::vector<std::string> messages{"Not enough blocks in partition 2 on DUT1 \n"};
    if (Scheme().firstPadded) {
        failed.insert(3);
        messages.push_back("Partition 0 has no place for image block 21 on Skt3\n");
    }
    EXPECT_EQ(job.FailedSockets(), failed);
    EXPECT_EQ(SocketLines(job), messages);

    EXPECT_EQ(job.Program(0, 128).result, 0);
    EXPECT_EQ(job.Verify(0, 128).result, 0);
    EXPECT_EQ(job.Violations(), std::vector<std::string>{});
    for (unsigned dut = 1; dut <= 3; ++dut) {
        if (failed.count(5 - dut))
            continue;
        Placement images;
        std::set<uint32_t> used;
        for (size_t i = 0; i < kParts.size(); ++i)
            for (const auto& [logical, block] : Walk(kParts[i], kBad[dut - 1], Scheme().pairs && i == 1)) {
                if (!programmed.count(logical))
                    continue;
                ASSERT_NE(block, kNone) << "DUT" << dut << " logical " << logical;
                used.insert(block);
                if (i == 0 && Scheme().bootCopies)
                    for (uint32_t page = 0; page < kPagesPerBlock; ++page)
                        EXPECT_EQ(job.PartPage(dut, block, page), job.ImagePage(0, page))
                            << "DUT" << dut << " block " << block << " holds image block 0";
                else
                    images[logical] = block;
            }
        EXPECT_TRUE(job.Holds(dut, images));
        Placement all = images;
        for (uint32_t block : used)
            all.emplace(1000 + block, block);
        EXPECT_TRUE(job.OthersErased(dut, all));
        if (dut == 2) {
            EXPECT_TRUE(job.ReadsBack(dut, images));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, SmpJob,
                         ::testing::Combine(::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                                            ::testing::ValuesIn(kSchemes)),
                         [](const auto& info) {
                             return PathName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

// Partition 1's padding without the OMAP rule: programmed once, on a socket
// whose bad block pushes it out of the partition not at all. That socket
// fails when the image holds data in the padding, and passes without it
// when the padding is erased.
TEST(SmpNoOmapJob, PaddingThatWouldLeaveTheFirstPartitionIsProgrammedNowhere)
{
    for (OpsPath path : {OpsPath::Registers, OpsPath::Sequencer})
        for (bool paddingData : {true, false}) {
            SCOPED_TRACE(PathName(path) + (paddingData ? " padding with data" : " erased padding"));
            NandRecords r = NandRecords::Sized(64, kPagesPerBlock);
            r.params.BlkBadMax = 4;
            const std::vector<std::set<uint32_t>> bad = {{}, {5}, {}, {}};
            PartitionJob job(path, r, bad);
            if (!paddingData)
                std::fill_n(job.image.begin() + 9 * kPagesPerBlock * job.PageBytes(), kPagesPerBlock * job.PageBytes(),
                            0xFF);
            job.FileOfBlocks(12);
            for (uint32_t b = 16; b < 64; ++b)
                job.rig.host.BlockFlagSet(1, b, 0);
            job.Start(149, Features({{0, 9, 6}, {10, 15, 2}}, false));
            const std::set<uint32_t> failed = paddingData ? std::set<uint32_t>{3} : std::set<uint32_t>{};
            const std::vector<std::string> lines =
                paddingData ? std::vector<std::string>{"Partition 0 has no place for image block 9 on Skt3\n"}
                            : std::vector<std::string>{};
            EXPECT_EQ(job.FailedSockets(), failed);
            EXPECT_EQ(SocketLines(job), lines);
            EXPECT_EQ(job.Program(0, 64).result, 0);
            EXPECT_EQ(job.Verify(0, 64).result, 0);
            EXPECT_EQ(job.Violations(), std::vector<std::string>{}) << "block 10 is programmed once";
            Placement p;
            for (uint32_t b = 0; b < 12; ++b)
                p[b] = b;
            EXPECT_TRUE(job.Holds(1, p));
            EXPECT_TRUE(job.OthersErased(1, p));
            if (paddingData)
                continue;
            Placement pushed = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {10, 10}, {11, 11}};
            EXPECT_TRUE(job.Holds(2, pushed));
            EXPECT_TRUE(job.OthersErased(2, pushed));
        }
}

// Blocks outside every partition stay selected by these schemes and have no
// place; an image that holds no data there is programmed and verified on
// every socket (image data there fails them, as the unit tests show), on
// an 8-bit and a 16-bit part.
TEST(SmpOutsideJob, ErasedBlocksOutsideThePartitionsFailNoSocket)
{
    const std::vector<Part> parts = {{0, 3, 3}, {10, 15, 3}};
    const std::vector<std::set<uint32_t>> bad = {{}, {11}, {}, {13}};
    for (OpsPath path : {OpsPath::Registers, OpsPath::Sequencer})
        for (uint32_t id : {120u, 149u})
            for (bool wide : {false, true}) {
                SCOPED_TRACE(PathName(path) + " ID " + std::to_string(id) + (wide ? " 16-bit" : " 8-bit"));
                NandRecords r = wide ? NandRecords::LargePage16(1024, 64, kPagesPerBlock)
                                     : NandRecords::Sized(64, kPagesPerBlock);
                r.params.BlkBadMax = 4;
                PartitionJob job(path, r, bad);
                const uint32_t blockBytes = kPagesPerBlock * job.PageBytes();
                std::fill_n(job.image.begin() + 4 * blockBytes, 6 * blockBytes, 0xFF);
                job.FileOfBlocks(13);
                job.Start(id, Features(parts, false));
                EXPECT_TRUE(job.FailedSockets().empty());
                EXPECT_EQ(SocketLines(job), std::vector<std::string>{});
                EXPECT_EQ(job.Program(0, 64).result, 0);
                EXPECT_EQ(job.Verify(0, 64).result, 0);
                EXPECT_EQ(job.Violations(), std::vector<std::string>{});
                for (unsigned dut = 1; dut <= 4; ++dut) {
                    // Partition 2's three image blocks on its good blocks;
                    // partition 1 with the OMAP rule holds image block 0 in
                    // blocks 0 to 2, without it image blocks 0 to 3.
                    const std::vector<uint32_t> list(bad[dut - 1].begin(), bad[dut - 1].end());
                    Placement images;
                    for (uint32_t x = 0; x < 3; ++x)
                        images[10 + x] = NthGoodBlock(list, 10 + x, 10);
                    Placement all = images;
                    for (uint32_t block = 0; block < (id == 120 ? 3u : 4u); ++block) {
                        all[100 + block] = block;
                        for (uint32_t page = 0; page < kPagesPerBlock; ++page)
                            EXPECT_EQ(job.PartPage(dut, block, page), job.ImagePage(id == 120 ? 0 : block, page))
                                << "DUT" << dut << " block " << block;
                    }
                    EXPECT_TRUE(job.Holds(dut, images));
                    EXPECT_TRUE(job.OthersErased(dut, all));
                }
            }
}

// A 16-bit part: the scan reads the mark program's whole words and the OMAP
// copies keep the image's bytes in bus order, with host flag 8 clear and set.
TEST(SmpWideJob, MarkProgramAndBlockZeroCopiesOnA16BitPart)
{
    for (OpsPath path : {OpsPath::Registers, OpsPath::Sequencer})
        for (int flag : {0, 1})
            for (uint32_t id : {66u, 120u}) {
                SCOPED_TRACE(PathName(path) + " flag 8 = " + std::to_string(flag) + " ID " + std::to_string(id));
                const std::vector<std::set<uint32_t>> bad = {{5}, {}, {1}, {}};
                PartitionJob job(path, NandRecords::LargePage16(1024), bad);
                job.rig.host.HostFlagSet(FlashProgAPI::kHostFlagSwapped, flag);
                const uint32_t pages = job.PagesPerBlock();
                std::map<std::string, uint32_t> f{{"SMP Partition Number", 2},
                                                  {"SMP Partition 1 Start", 0},
                                                  {"SMP Partition 1 End", 4 * pages - 1},
                                                  {"SMP Partition 1 Length", 3 * pages},
                                                  {"SMP Partition 2 Start", 4 * pages},
                                                  {"SMP Partition 2 End", 16 * pages - 1},
                                                  {"SMP Partition 2 Length", 10 * pages}};
                for (uint32_t b = 16; b < 32; ++b)
                    job.rig.host.BlockFlagSet(1, b, 0);
                job.Start(id, f);
                EXPECT_TRUE(job.FailedSockets().empty());
                EXPECT_EQ(job.Program(0, 32).result, 0);
                EXPECT_EQ(job.Verify(0, 32).result, 0);
                EXPECT_EQ(job.Violations(), std::vector<std::string>{});
                // DUT1: partition 2 skips block 5; DUT3: partition 1 skips block 1.
                Placement images;
                for (uint32_t x = 0; x < 10; ++x)
                    images[4 + x] = NthGoodBlock({5}, 4 + x, 4);
                EXPECT_TRUE(job.Holds(1, images));
                const std::pair<uint32_t, uint32_t> boot[] = {{0, 0}, {2, 1}, {3, 2}}; // block, logical
                for (auto [block, logical] : boot)
                    for (uint32_t page = 0; page < pages; ++page)
                        EXPECT_EQ(job.PartPage(3, block, page), job.ImagePage(id == 120 ? 0 : logical, page))
                            << "DUT3 block " << block;
            }
}

} // namespace
