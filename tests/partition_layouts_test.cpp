// The partition schemes with a layout of their own, at unit level: the
// Qualcomm v2.1 and Ulmaris R210 schemes (an image offset, partitions named
// from 0), the Qualcomm EFS layouts and the Halvard mixed-style partitions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/partition/BBMgr_HalvardSkipType.h"
#include "bbm/partition/BBMgr_Qualcomm6280EFS.h"
#include "bbm/partition/BBMgr_QualcommEFS.h"
#include "bbm/partition/BBMgr_QualcommMPF_21.h"
#include "bbm/partition/BBMgr_QualcommSkipEFS.h"
#include "bbm/partition/BBMgr_UM_R210_04.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/PartitionJob.h"
#include "tests/support/SchemeHarness.h"

namespace {

using Construct = BadBlockMgr* (*)(BadBlockMgr::BB_SCHEME_PARAMS*);
using Phys = std::array<uint32_t, 4>;
// Stands for "no device block" in the expected Translate results. As a partition's Start, it makes
// the partition contribute no image blocks.
constexpr uint32_t kNone = 0xFFFFFFFF;

// The image gets as many blocks as the device. A test that needs a different image size changes
// imageBlocks on the returned value before it builds a harness from it.
Geometry Part(uint32_t devBlocks, uint32_t maxBad = 20, uint32_t pageWords = 2048, uint32_t spareWords = 64,
              uint8_t width = 8)
{
    Geometry g;
    g.devBlocks = devBlocks;
    g.imageBlocks = devBlocks;
    g.maxBad = maxBad;
    g.pageWords = pageWords;
    g.spareWords = spareWords;
    g.width = width;
    return g;
}

// Reads the host's selection back block by block, so the result is in ascending order and can be
// compared directly with Range and Join. Selection 0 is the erase selection; the layout checks
// read selection 1.
std::vector<uint32_t> Selected(sim::Host& host, uint32_t selection, uint32_t blocks)
{
    std::vector<uint32_t> in;
    for (uint32_t b = 0; b < blocks; ++b)
        if (host.BlockSelectedGet(selection, b))
            in.push_back(b);
    return in;
}

// Both ends are included: Range(0, 3) gives 0, 1, 2, 3. A last below first gives an empty list.
std::vector<uint32_t> Range(uint32_t first, uint32_t last)
{
    std::vector<uint32_t> r;
    for (uint32_t b = first; b <= last; ++b)
        r.push_back(b);
    return r;
}

// Takes the first list by value, so the append works on a copy. Nothing is sorted or merged, so
// the caller must pass ascending, disjoint ranges for the result to match what Selected returns.
std::vector<uint32_t> Join(std::vector<uint32_t> a, const std::vector<uint32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Event-log lines that begin with `prefix`.
std::vector<std::string> Logged(const sim::Host& host, const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string& line : host.EventLog())
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}

// ---- Qualcomm Multiple Partition v2.1 and Ulmaris R210

struct V21Scheme {
    const char* name;
    Construct construct;
    // Holds only the debug lines of the scheme's own destructor. The destructor test appends those
    // of the base classes, which are the same for both schemes.
    const char* dtor;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the scheme's name for the
// parameter instead of its raw bytes.
void PrintTo(const V21Scheme& s, std::ostream* os) { *os << s.name; }

class V21 : public ::testing::TestWithParam<V21Scheme> {
protected:
    V21() : h(Part(1024)) {}
    // A block of bus words: (2048 + 64) words per page, 64 pages.
    static constexpr uint32_t kBlockWords = (2048 + 64) * 64;

    // Sets the features first and constructs afterwards, because the scheme reads its settings
    // while it is being constructed. Partitions are numbered from 0, and the offset is given in
    // whole blocks but passed on in bus words: 1 block is 2112 * 64 = 135168 words.
    SchemePtr Make(const std::vector<JobPartition>& partitions, uint32_t offsetBlocks = 0)
    {
        h.Features({{"QMP Max Partitions", static_cast<uint32_t>(partitions.size())},
                    {"QMP Data Offset", offsetBlocks * kBlockWords}});
        h.Features(PartitionFeatures("QMP Partition", 0, partitions, static_cast<uint32_t>(partitions.size())));
        return h.Make(GetParam().construct);
    }
    // Tells the two schemes apart by their Construct pointer, so that one test body can hold both
    // sets of expected values.
    bool Is182() const { return GetParam().construct == &BBMgr_UM_R210_04::Construct; }

    SchemeHarness h;
};

TEST_P(V21, SelectsOnlyThePartitionsImageBlocksWithOneApply)
{
    // The third partition has a Length of 30 but an all-ones Start, and adds nothing to the
    // selection. The other two give 0 to 3 (4 blocks) and 10 to 59 (50 blocks). Each ends at its
    // Length, not at its End.
    SchemePtr scheme = Make({{0, 9, 4, 0}, {10, 99, 50, 10}, {kNone, 0, 30, 0}});
    EXPECT_EQ(Selected(h.host, 1, 1024), Join(Range(0, 3), Range(10, 59)));
    EXPECT_EQ(h.host.BlockFlagBatches(), 1u);
    // The count stays at the full device size even though only 54 blocks are selected; the
    // selection is what leaves the others out.
    EXPECT_EQ(scheme->NumBlocksProgGet(), 1024u);
}

TEST_P(V21, AnImageOffsetOfOneBlockPutsImageBlock1OnDeviceBlock0)
{
    SchemePtr scheme = Make({{0, 9, 4, 0}, {20, 39, 5, 0}}, 1);
    // The image range is Start plus the offset: 0 + 1 gives 1 to 4, and 20 + 1 gives 21 to 25.
    EXPECT_EQ(Selected(h.host, 1, 1024), Join(Range(1, 4), Range(21, 25)));
    // The masks name sockets by bit, and bit n is index n in the Translate result. Block 2 is bad
    // at index 1 and block 21 at index 2. A false return means the power-up was not stopped.
    EXPECT_FALSE(h.PowerUp(*scheme, {{2, 0x2}, {21, 0x4}}));
    EXPECT_TRUE(h.Miscompares().empty());
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1), (Phys{0, 0, 0, 0}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 4)[0], 3u);
    // The first partition of ID 182 is placed one to one, its bad block
    // without data; the other scheme skips it.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 3)[1], Is182() ? kNone : 3u);
    // Image block 4 belongs on device block 3. Without a skip it stays there; where bad block 2
    // was skipped, image block 3 has already taken 3 and this one moves to 4.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 4)[1], Is182() ? 3u : 4u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 21), (Phys{20, 20, 20, 20}));
    // Image block 22 belongs on device block 21, which is bad at index 2, so only that socket
    // moves on to 22. The bad block 2 of the first partition does not shift this one.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 22), (Phys{21, 21, 22, 21}));
}

TEST_P(V21, FailsASocketWhosePartitionHasNoRoom)
{
    SchemePtr scheme = Make({{0, 9, 4, 0}, {10, 19, 8, 0}});
    // Blocks 10 to 19 hold three bad blocks on this socket, which leaves at most 7 good ones for a
    // Length of 8. Mask bit 0x8 is reported as DUT1, so the bits run opposite to the DUT numbers:
    // 0x1 is DUT4.
    EXPECT_FALSE(h.PowerUp(*scheme, {{11, 0x8}, {13, 0x8}, {15, 0x8}}));
    EXPECT_EQ(h.host.EventLog(), std::vector<std::string>{"Not enough blocks in partition 1 on DUT1 \n"});
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x8, 0, 1}}));
    // The same scheme is powered up again with the same bad blocks. Only the host's answer to the
    // miscompare has changed, and it turns the result from false to true.
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    EXPECT_TRUE(h.PowerUp(*scheme, {{11, 0x8}, {13, 0x8}, {15, 0x8}}));
}

TEST_P(V21, RefusesSettingsItCannotServe)
{
    struct Case {
        std::map<std::string, uint32_t> features;
        std::string text;
    };
    // A valid single partition that each case starts from. The case's own features are applied
    // after it, so the setting under test is the one that decides the message.
    const std::map<std::string, uint32_t> one = PartitionFeatures("QMP Partition", 0, {{0, 9, 4, 0}}, 1);
    // Limits worth tracing: an offset of kBlockWords + 2 is not a whole number of blocks, and an
    // offset of 1021 blocks with a Length of 4 needs image blocks 1021 to 1024, one past the last
    // block, 1023. With two partitions, the base features lack those of partition 1.
    const std::vector<Case> cases = {
        {{{"QMP Max Partitions", 0}, {"QMP Data Offset", 0}}, "Image Error: Number of Partitions set to 0."},
        {{{"QMP Max Partitions", 1025}, {"QMP Data Offset", 0}},
         "Invalid setting for \"QMP Max Partitions\": 1025 (at most 1024)"},
        {{{"QMP Max Partitions", 1}}, "Missing parameter: QMP Data Offset"},
        {{{"QMP Max Partitions", 1}, {"QMP Data Offset", kBlockWords + 2}},
         "This algorithm only supports data beginning at a block offset."},
        {{{"QMP Max Partitions", 2}, {"QMP Data Offset", 0}}, "Missing parameter: QMP Partition 1 Start"},
        {{{"QMP Max Partitions", 1}, {"QMP Data Offset", 1021 * kBlockWords}},
         "Invalid setting for \"QMP Partition 0 Length\": 4 (the image blocks would pass the device's 1024 blocks)"},
        {{{"QMP Max Partitions", 1}, {"QMP Data Offset", 0}, {"BB Mark position", 63}},
         "Invalid setting for \"BB Mark position\": 63 (at most 62)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new harness for each case keeps a feature set by one case from hiding a missing
        // parameter in the next.
        SchemeHarness fresh(Part(1024));
        fresh.Features(one);
        fresh.Features(c.features);
        const sim::ErrorRecord e = ReportedBy([&] { fresh.Make(GetParam().construct); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
    }
}

TEST_P(V21, BuildsItsProgramAroundWord5OfSmallPages)
{
    struct Case {
        Geometry geometry;
        int position;  // -1: feature absent
        // Word indexes that must hold the code, listed per scheme. An empty list means that the
        // scheme refuses the position instead of building a program.
        std::vector<uint32_t> andWords115, andWords182;
        uint16_t code;
    };
    // The schemes differ on 16-bit parts: the first halves the position (6 gives word 3, 15 gives
    // word 7), while ID 182 uses it unchanged and so refuses 15, with 7 as its limit. On the small
    // 8-bit page word 5 is used with or without the feature, and position 0 adds word 0.
    for (const Case& c : {Case{Part(1024, 20, 512, 16), -1, {5}, {5}, 3},
                          Case{Part(1024, 20, 512, 16), 0, {0, 5}, {0, 5}, 3},
                          Case{Part(1024, 20, 2048, 64), 9, {0, 9}, {0, 9}, 3},
                          Case{Part(1024, 20, 256, 8, 16), 6, {0, 3}, {0, 6}, 1},
                          Case{Part(1024, 20, 256, 8, 16), 15, {0, 7}, {}, 1}}) {
        SchemeHarness fresh(c.geometry);
        fresh.Features({{"QMP Max Partitions", 1}, {"QMP Data Offset", 0}});
        fresh.Features(PartitionFeatures("QMP Partition", 0, {}, 1));
        if (c.position >= 0)
            fresh.host.FeatureSet("BB Mark position", static_cast<uint32_t>(c.position));
        const std::vector<uint32_t>& words = Is182() ? c.andWords182 : c.andWords115;
        SCOPED_TRACE(c.position);
        if (words.empty()) {
            EXPECT_EQ(ReportedBy([&] { fresh.Make(GetParam().construct); }).text,
                      "Invalid setting for \"BB Mark position\": 15 (at most 7)");
            continue;
        }
        SchemePtr scheme = fresh.Make(GetParam().construct);
        // Starts from all zeros so that the comparison also proves that no word outside the list
        // was set.
        std::vector<uint16_t> expected(64, 0);
        for (uint32_t w : words)
            expected[w] = c.code;
        // The last word is 15 in all cases, whatever the page size, bus width or mark position.
        expected[63] = 15;
        // An assertion that ends the test here, because the next line reads 64 words through the
        // returned pointer.
        ASSERT_TRUE(scheme->HasSpecialBBmark());
        EXPECT_EQ(std::vector<uint16_t>(scheme->GetSpecialBBmark(), scheme->GetSpecialBBmark() + 64), expected);
    }
}

TEST_P(V21, DestructorWritesItsLineAndGivesBackEveryBuffer)
{
    SchemePtr scheme = Make({{0, 9, 4, 0}});
    // Cleared after construction, so the text compared below holds only what the destructors
    // write, from the derived class down to the base.
    sim::DebugOutput::Clear();
    scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(),
              std::string(GetParam().dtor) + "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Schemes, V21,
                         ::testing::Values(V21Scheme{"MPF21", &BBMgr_QualcommMPF_21::Construct,
                                                     "BBMgr_QualcommMPF_21: dtor\n"},
                                           V21Scheme{"UMR210", &BBMgr_UM_R210_04::Construct,
                                                     "BBMgr_UM_R210_04: dtor\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers behaviour that only this scheme has, so it needs no test parameter. Make sets the same
// features as the V21 fixture's, with the constructor fixed.
class UMR210 : public ::testing::Test {
protected:
    UMR210() : h(Part(1024)) {}
    SchemePtr Make(const std::vector<JobPartition>& partitions, uint32_t offsetBlocks = 0)
    {
        h.Features({{"QMP Max Partitions", static_cast<uint32_t>(partitions.size())},
                    {"QMP Data Offset", offsetBlocks * (2048 + 64) * 64}});
        h.Features(PartitionFeatures("QMP Partition", 0, partitions, static_cast<uint32_t>(partitions.size())));
        return h.Make(&BBMgr_UM_R210_04::Construct);
    }
    SchemeHarness h;
};

// The first partition's bad blocks are left without their data on purpose;
// no socket fails for them and no other entry moves.
TEST_F(UMR210, TheFirstPartitionLeavesItsBadBlocksWithoutData)
{
    // A Length of 9 fills blocks 0 to 8 and stops just short of End, the largest Length this
    // partition can place from Start 0.
    SchemePtr scheme = Make({{0, 9, 9, 0}});
    EXPECT_FALSE(h.PowerUp(*scheme, {{3, 0x1}, {4, 0x4}}));
    EXPECT_TRUE(h.Miscompares().empty());
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 3), (Phys{kNone, 3, 3, 3}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 4), (Phys{4, 4, kNone, 4}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 8), (Phys{8, 8, 8, 8}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 9), (Phys{kNone, kNone, kNone, kNone})) << "End is not placed";
}

TEST_F(UMR210, ImageDataOnTheFirstPartitionsEndFailsEverySocket)
{
    // One block more than the test above: image block 9 would fall on End, block 9, which the
    // first partition does not use.
    SchemePtr scheme = Make({{0, 9, 10, 0}});
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    EXPECT_FALSE(h.PowerUp(*scheme, {{3, 0x1}}));
    // One line for each of the four sockets. Bad block 3 on the first one adds no line of its own,
    // since its data is left out on purpose. The go-on policy lets the loop reach all four.
    EXPECT_EQ(h.host.EventLog().size(), 4u);
    EXPECT_EQ(h.host.EventLog()[0], "Partition 0 has no place for image block 9 on Skt4\n");
}

TEST_F(UMR210, Block7BadFailsTheSocketOnceForEachLaterPartition)
{
    // Block 7 lies in the first partition but past its data, blocks 0 to 3. It is tested once for
    // each of the two later partitions, hence two equal lines and two miscompares.
    SchemePtr scheme = Make({{0, 9, 4, 0}, {10, 49, 20, 0}, {50, 99, 20, 0}});
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    EXPECT_FALSE(h.PowerUp(*scheme, {{7, 0x1}}));
    EXPECT_EQ(h.host.EventLog(), (std::vector<std::string>{"Block#7 is bad on DUT4 \n", "Block#7 is bad on DUT4 \n"}));
    EXPECT_EQ(h.Miscompares().size(), 2u);
    SchemeHarness single(Part(1024));
    single.Features({{"QMP Max Partitions", 1}, {"QMP Data Offset", 0}});
    single.Features(PartitionFeatures("QMP Partition", 0, {{0, 9, 4, 0}}, 1));
    SchemePtr one = single.Make(&BBMgr_UM_R210_04::Construct);
    EXPECT_FALSE(single.PowerUp(*one, {{7, 0x1}}));
    EXPECT_TRUE(single.host.EventLog().empty()) << "with one partition block 7 is not tested";
}

TEST_F(UMR210, LaterPartitionsSkipEveryListedBlockFromTheirFirstCandidate)
{
    SchemePtr scheme = Make({{0, 9, 4, 0}, {20, 39, 5, 0}}, 2);
    EXPECT_FALSE(h.PowerUp(*scheme, {{19, 0x3}, {21, 0x1}}));
    // Logical 22 is the partition's first image block; candidates start at 18.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 20), (Phys{18, 18, 18, 18}));
    // Index 0 has 19 and 21 bad, so its good blocks from 18 on are 18, 20, 22, 23, given in turn
    // to image blocks 20 to 23. Index 1 has only 19 bad and gets 18, 20, 21, 22. The other two
    // sockets run straight from 18 to 21.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 21), (Phys{20, 20, 19, 19}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 22), (Phys{22, 21, 20, 20}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 23), (Phys{23, 22, 21, 21}));
}

// ---- Qualcomm EFS layouts

struct EfsScheme {
    const char* name;
    Construct construct;
    const char* dtor;
};

void PrintTo(const EfsScheme& s, std::ostream* os) { *os << s.name; }

const EfsScheme kEfs{"EFS", &BBMgr_QualcommEFS::Construct, "BBMgr_QualcommEFS: dtor\n"};
// This destructor text has two lines because the class derives from BBMgr_QualcommEFS, whose
// destructor runs after its own.
const EfsScheme k6280{"EFS6280", &BBMgr_Qualcomm6280EFS::Construct,
                      "BBMgr_Qualcomm6280EFS: dtor\nBBMgr_QualcommEFS: dtor\n"};
const EfsScheme kSkipEfs{"SkipEFS", &BBMgr_QualcommSkipEFS::Construct, "BBMgr_QualcommSkipEFS: dtor\n"};

class Efs : public ::testing::TestWithParam<EfsScheme> {
protected:
    // The bad block limit of 40 matters here: these schemes program the device's blocks less that
    // limit, 2048 - 40 = 2008.
    explicit Efs(Geometry g = Part(2048, 40)) : h(g) {}
    SchemePtr Make() { return h.Make(GetParam().construct); }
    SchemeHarness h;
};

TEST_P(Efs, DefaultsPlaceTheBootAreaAndTheFileSystemAndLeaveThePaddingOut)
{
    SchemePtr scheme = Make();
    // Without features, the boot area is 900 blocks and the file system starts at 1023. The
    // padding between them, 900 to 1022, is not selected. The selection still runs to 2047, past
    // the 2008 blocks to be programmed.
    EXPECT_EQ(Selected(h.host, 1, 2048), Join(Range(0, 899), Range(1023, 2047)));
    EXPECT_EQ(h.host.BlockFlagBatches(), 0u);
    EXPECT_FALSE(h.PowerUp(*scheme, {{10, 0x1}}));
    // A bad block in the boot area moves only the boot data behind it. The file system keeps its
    // own start, so image block 1023 stays put on all sockets.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 899), (Phys{900, 899, 899, 899}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1023), (Phys{1023, 1023, 1023, 1023}));
    EXPECT_EQ(scheme->NumBlocksProgGet(), 2008u);
}

TEST_P(Efs, AFileSystemBlockPastTheDeviceEndFailsItsSocket)
{
    // The file system moves up by 960 - 900 = 60 blocks, so image block 1988 would need device
    // block 2048, one past the end. Blocks up to 2007 are to be programmed, but a socket is
    // reported once, for the first that does not fit. The boot size is lowered because it may not
    // pass the image start of 900.
    h.Features({{"EFS: Image Start block", 900},
                {"EFS: Device Start block", 960},
                {"EFS: Boot/Code Partition Size", 890}});
    SchemePtr scheme = Make();
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    EXPECT_FALSE(h.PowerUp(*scheme, {}));
    EXPECT_EQ(Logged(h.host, "File system"), (std::vector<std::string>{
                                                 "File system area has no place for image block 1988 on Skt4\n",
                                                 "File system area has no place for image block 1988 on Skt3\n",
                                                 "File system area has no place for image block 1988 on Skt2\n",
                                                 "File system area has no place for image block 1988 on Skt1\n"}));
}

TEST_P(Efs, TheFileSystemSkipsItsBadBlocksPastThoseOfThePadding)
{
    SchemePtr scheme = Make();
    // Block 950 lies in the padding and must not shift the file system at index 0. Block 1025
    // comes after the translation checked there. At index 1 the file system's first block itself
    // is bad.
    EXPECT_FALSE(h.PowerUp(*scheme, {{950, 0x1}, {1023, 0x2}, {1025, 0x1}}));
    // Only BBMgr_QualcommEFS reports a bad file-system start as a miscompare. All three schemes
    // still map past it to 1024.
    const bool firstTestFails = GetParam().construct == &BBMgr_QualcommEFS::Construct;
    EXPECT_EQ(h.Miscompares().size(), firstTestFails ? 1u : 0u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1023)[0], 1023u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1023)[1], 1024u) << "a bad device FS start is passed over";
}

TEST_P(Efs, ABadBlockLimitAboveTheDeviceSizeLeavesNoBlockToMap)
{
    // A limit of 20 on a 16-block device would make the unsigned difference wrap to a huge count.
    // The expected count is 0, and the power-up must then cope with nothing to map.
    Geometry g = Part(16, 20);
    g.imageBlocks = 18;
    SchemeHarness small(g);
    small.Features({{"EFS: Image Start block", 4}, {"EFS: Device Start block", 4}, {"EFS: Boot/Code Partition Size", 4}});
    SchemePtr scheme = small.Make(GetParam().construct);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 0u);
    EXPECT_FALSE(small.PowerUp(*scheme, {{4, 0x1}}));
}

TEST_P(Efs, AHostStopEndsThePowerUpWithoutNewMaps)
{
    // Leaves 930 - 900 = 30 blocks of padding, so the 31 bad blocks below are one more than all
    // three schemes accept.
    h.Features({{"EFS: Device Start block", 930}, {"EFS: Image Start block", 930}});
    SchemePtr scheme = Make();
    BadBlocks bad;
    for (uint32_t b = 1; b <= 31; ++b)
        bad[b] = 0x1;
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    EXPECT_TRUE(h.PowerUp(*scheme, bad));
    // The stop comes before the maps are filled, so even image block 0 has no device block on any
    // socket.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 0), (Phys{kNone, kNone, kNone, kNone})) << "no mapping was made";
}

TEST_P(Efs, RefusesAreasOutOfOrder)
{
    struct Case {
        std::map<std::string, uint32_t> features;
        std::string text;
    };
    // Settings that a case leaves out keep their defaults. That is why an image start of 800 alone
    // collides with the boot size of 900, and a device start of 1024 is just past the last block
    // of this part.
    for (const Case& c : std::vector<Case>{
             {{{"EFS: Image Start block", 1000}, {"EFS: Device Start block", 999}},
              "Device FS start is less than the Image FS start."},
             {{{"EFS: Image Start block", 800}},
              "Invalid setting for \"EFS: Boot/Code Partition Size\": 900 (at most 800, the image's file-system "
              "start)"},
             {{{"EFS: Device Start block", 1024}},
              "Invalid setting for \"EFS: Device Start block\": 1024 (at most 1023)"}}) {
        SCOPED_TRACE(c.text);
        SchemeHarness fresh(Part(1024, 40));
        fresh.Features(c.features);
        const sim::ErrorRecord e = ReportedBy([&] { fresh.Make(GetParam().construct); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
    }
    // With no features set, the default areas do not fit a 512-block part. Only the source file
    // named in the error record is compared, as it differs for each scheme.
    SchemeHarness small(Part(512));
    EXPECT_EQ(ReportedBy([&] { small.Make(GetParam().construct); }).file,
              std::string(GetParam().name) == "EFS"       ? "BBMgr_QualcommEFS.cpp"
              : std::string(GetParam().name) == "EFS6280" ? "BBMgr_Qualcomm6280EFS.cpp"
                                                          : "BBMgr_QualcommSkipEFS.cpp");
}

TEST_P(Efs, DestructorWritesItsLinesAndGivesBackTheMaps)
{
    SchemePtr scheme = Make();
    sim::DebugOutput::Clear();
    scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(),
              std::string(GetParam().dtor) + "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Schemes, Efs, ::testing::Values(kEfs, k6280, kSkipEfs),
                         [](const auto& info) { return std::string(info.param.name); });

class EfsTests : public ::testing::Test {
protected:
    // The limit of 130 lies above the 124 and 125 bad blocks used below, so the padding of 1023 -
    // 900 = 123 blocks is what runs out.
    EfsTests() : h(Part(1024, 130)) {}
    SchemeHarness h;
};

TEST_F(EfsTests, ABadDeviceFileSystemStartFailsTheMsm6100SocketWithoutThePaddingTest)
{
    const std::vector<std::pair<EfsScheme, const char*>> cases = {
        {kEfs, "Device FS Start block is bad on DUT 4."},
        {k6280, "Reserved block array too small, need:125 blocks on DUT4 \n"},
        {kSkipEfs,
         "There are too many bad blocks before the FS start on the device need:123 blocks of padding on DUT4 \n"}};
    for (const auto& [s, expected] : cases) {
        SchemeHarness fresh(Part(1024, 130));
        SchemePtr scheme = fresh.Make(s.construct);
        BadBlocks bad{{1023, 0x1}};
        // Blocks 1 to 124 plus the start block 1023 make 125 bad blocks. The first scheme reports
        // the bad start and nothing about the padding, the 6280 reports all 125, and the third
        // names the padding size of 123.
        for (uint32_t b = 1; b <= 124; ++b)
            bad[b] = 0x1;
        fresh.PowerUp(*scheme, bad);
        EXPECT_EQ(fresh.host.EventLog(), std::vector<std::string>{expected}) << s.name;
    }
}

TEST_F(EfsTests, The6280FailsASocketWithMoreBadBlocksThanPaddingAnywhere)
{
    SchemeHarness wide(Part(2048, 130));
    SchemePtr scheme = wide.Make(&BBMgr_Qualcomm6280EFS::Construct);
    BadBlocks bad;
    // All 124 bad blocks, 1100 to 1223, lie inside the file system. The 6280 counts them against
    // the 123 padding blocks all the same.
    for (uint32_t b = 0; b < 124; ++b)
        bad[1100 + b] = 0x2;
    EXPECT_FALSE(wide.PowerUp(*scheme, bad));
    EXPECT_EQ(wide.host.EventLog(),
              std::vector<std::string>{"Reserved block array too small, need:124 blocks on DUT3 \n"});
    SchemeHarness plain(Part(2048, 130));
    SchemePtr efs = plain.Make(&BBMgr_QualcommEFS::Construct);
    EXPECT_FALSE(plain.PowerUp(*efs, bad));
    // The plain scheme has room for them: its last image block, 2048 - 130 - 1 = 1917, moves by
    // 124 to 2041, still on the device.
    EXPECT_TRUE(plain.host.EventLog().empty());
}

TEST_F(EfsTests, PaddingHasNoBlockInTheMsm6100Layouts)
{
    SchemePtr scheme = h.Make(&BBMgr_QualcommEFS::Construct);
    h.PowerUp(*scheme, {{3, 0x1}});
    // The first, a middle and the last block of the padding.
    for (uint32_t logical : {900u, 1000u, 1022u})
        EXPECT_EQ(SchemeHarness::Translate(*scheme, logical), (Phys{kNone, kNone, kNone, kNone})) << logical;
}

// Padding blocks follow the boot data; one that would reach the file system
// gets no block, and the erase selection, shared by the sockets, stays.
TEST_F(EfsTests, SkipEfsPlacesThePaddingAfterTheBootData)
{
    SchemePtr scheme = h.Make(&BBMgr_QualcommSkipEFS::Construct);
    // With two bad blocks in the boot area the padding moves up by 2 at index 0: image block 1020
    // lands on 1022, the last block before the file system, and 1021 would reach its start at
    // 1023.
    EXPECT_FALSE(h.PowerUp(*scheme, {{5, 0x1}, {6, 0x1}}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 900), (Phys{902, 900, 900, 900}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1020), (Phys{1022, 1020, 1020, 1020}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1021), (Phys{kNone, 1021, 1021, 1021}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1022), (Phys{kNone, 1022, 1022, 1022}));
    EXPECT_EQ(Selected(h.host, 0, 1024).size(), 1024u);
}

// ---- Halvard mixed-style partitions

class Halvard : public ::testing::Test {
protected:
    Halvard() : h(Part(2048, 40)) {}
    SchemePtr Make() { return h.Make(&BBMgr_HalvardSkipType::Construct); }
    SchemeHarness h;
};

TEST_F(Halvard, DefaultsSelectTheBootAndFileSystemImageBlocks)
{
    sim::DebugOutput::Clear();
    SchemePtr scheme = Make();
    // Compares only the beginning of the text; whatever follows "built at " is left open.
    EXPECT_EQ(sim::DebugOutput::Text().rfind("BBMgr_HalvardSkipType: construct\n*******StdNand was built at ", 0), 0u);
    // The boot partition's 4 image blocks and the file system's default 2000 lie back to back in
    // the image, giving 0 to 2003.
    EXPECT_EQ(Selected(h.host, 1, 2048), Range(0, 2003));
    EXPECT_EQ(h.host.BlockFlagBatches(), 1u);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 2048u);
}

TEST_F(Halvard, PlacesBootDataInBlocks0To7AndTheFileSystemFromBlock8)
{
    SchemePtr scheme = Make();
    EXPECT_FALSE(h.PowerUp(*scheme, {{2, 0x2}, {9, 0x4}}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1), (Phys{1, 1, 1, 1}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 2), (Phys{2, 3, 2, 2}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 3), (Phys{3, 4, 3, 3}));
    // Image block 4 is the first of the file system and goes to device block 8 on all sockets,
    // even where a bad block pushed the boot data up to block 4.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 4), (Phys{8, 8, 8, 8}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 5), (Phys{9, 9, 10, 9}));
}

TEST_F(Halvard, FailsASocketWithMoreBadBlocksInAPartitionThanItsSpareBlocks)
{
    // The file system has blocks 8 to 2047, 2040 in all, so a length of 2010 leaves 30 spare and
    // the 31 bad blocks at 100 to 130 are one too many. The boot partition has 8 blocks for 4 of
    // data, so its 5 bad blocks are also one too many.
    h.Features({{"Halvard FileSystem Partition Length", 2010}});
    SchemePtr scheme = Make();
    BadBlocks bad{{1, 0x1}, {2, 0x1}, {3, 0x1}, {4, 0x1}, {5, 0x1}};
    for (uint32_t b = 0; b < 31; ++b)
        bad[100 + b] = 0x4;
    // Going on after the first miscompare lets the check reach the second partition, so both
    // failures are logged in one power-up.
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    EXPECT_FALSE(h.PowerUp(*scheme, bad));
    EXPECT_EQ(h.host.EventLog(), (std::vector<std::string>{"Not enough blocks in partition 0 on skt 4 \n",
                                                         "Not enough blocks in partition 1 on skt 2 \n"}));
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    EXPECT_TRUE(h.PowerUp(*scheme, bad));
}

TEST_F(Halvard, AShortFileSystemAllowsOnlyItsSpareBlocks)
{
    // Leaves 2040 - 2025 = 15 spare blocks. Exactly 15 bad blocks still fit, and the sixteenth,
    // added for the second power-up, fails the socket.
    h.Features({{"Halvard FileSystem Partition Length", 2025}});
    SchemePtr scheme = Make();
    BadBlocks bad;
    for (uint32_t b = 0; b < 15; ++b)
        bad[500 + b] = 0x1;
    EXPECT_FALSE(h.PowerUp(*scheme, bad));
    EXPECT_TRUE(h.host.EventLog().empty());
    bad[600] = 0x1;
    h.PowerUp(*scheme, bad);
    EXPECT_EQ(h.host.EventLog(), std::vector<std::string>{"Not enough blocks in partition 1 on skt 4 \n"});
}

TEST_F(Halvard, RefusesAFileSystemLongerThanItsPartition)
{
    // One more than the 2040 blocks that remain of 2048 after the 8 of the boot partition.
    h.Features({{"Halvard FileSystem Partition Length", 2041}});
    const sim::ErrorRecord e = ReportedBy([&] { Make(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Invalid setting for \"Halvard FileSystem Partition Length\": 2041 (at most 2040)");
}

TEST_F(Halvard, WarnsOn16BitParts)
{
    // The last argument makes the part 16 bits wide. The warning is logged during construction,
    // before any power-up, and the scheme is still made.
    SchemeHarness wide(Part(2048, 40, 1024, 32, 16));
    SchemePtr scheme = wide.Make(&BBMgr_HalvardSkipType::Construct);
    EXPECT_EQ(wide.host.EventLog(), std::vector<std::string>{"Warning: Mixed style for 16bit device has not been "
                                                           "implemented yet. Only support remapping function under "
                                                           "16bit mode.\n"});
}

TEST_F(Halvard, DestructorWritesItsLineAndRunsTheSkipDestructor)
{
    SchemePtr scheme = Make();
    sim::DebugOutput::Clear();
    scheme.reset();
    // No BBMgr_Qualcomm line is expected here, unlike for the other schemes: this class sits
    // directly on BBMgr_Skip.
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_HalvardSkipType: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
}

} // namespace
