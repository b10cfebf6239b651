// The pieces that the partition schemes share: the partition table with
// its feature reads and checks, the block maps, the placement walk and the
// host selections, each driven through the services a scheme gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bbm/partition/BlockMaps.h"
#include "bbm/partition/PartitionSelection.h"
#include "bbm/partition/PartitionTable.h"
#include "bbm/partition/PartitionWalk.h"
#include "bbm/skip/BBMgr_Skip.h"
#include "tests/support/SchemeHarness.h"

namespace {

// The services of a scheme over bad-block lists that the test sets; errors
// and socket failures go to the simulated host as a scheme's do.
class Pieces : public ::testing::Test {
protected:
    explicit Pieces(Geometry g = Small()) : h(g), scheme(h.Make(&BBMgr_Skip::Construct)) {}

    static Geometry Small()
    {
        Geometry g;
        g.devBlocks = 128;
        return g;
    }

    SchemeServices Services()
    {
        return {*scheme,
                h.host,
                h.geometry.devBlocks,
                [this](uint32_t code, const char* text, std::source_location) {
                    h.host.ErrorReport(code, 1, "piece", text);
                },
                [this](uint32_t d, uint32_t first, uint32_t last) {
                    return static_cast<uint32_t>(std::count_if(bad[d].begin(), bad[d].end(), [&](uint32_t b) {
                        return b >= first && b <= last;
                    }));
                },
                [this](uint32_t d, uint32_t logical, uint32_t start) {
                    std::vector<uint32_t> list(bad[d].begin(), bad[d].end());
                    return NthGoodBlock(list, logical, start);
                },
                [this](uint32_t d, const char* message) {
                    h.host.EventLogPost(message);
                    return h.host.MiscompareReport(AlgorithmTypes::READ, uint8_t(1u << d), 0, 1) == 0;
                }};
    }

    void Partition(uint32_t number, uint32_t start, uint32_t end, uint32_t length)
    {
        const std::string name = "QMP Partition " + std::to_string(number);
        h.host.FeatureSet(name + " Start", start);
        h.host.FeatureSet(name + " End", end);
        h.host.FeatureSet(name + " Length", length);
    }
    // Partitions 1 to `count` not used.
    void Unused(uint32_t from, uint32_t to)
    {
        for (uint32_t n = from; n <= to; ++n)
            Partition(n, PartitionTable::kUnused, 0, 0);
    }

    SchemeHarness h;
    SchemePtr scheme;
    std::set<uint32_t> bad[4];
    PartitionTable table;
};

constexpr PartitionTable::Naming kQmp{"QMP Partition", 1};

TEST_F(Pieces, TableReadsEveryPartitionsThreeFeaturesAndItsSize)
{
    Partition(1, 10, 31, 5);
    Partition(2, 32, 63, 3);
    Unused(3, 4);
    SchemeServices s = Services();
    table.Read(s, kQmp, 4);
    ASSERT_EQ(table.Count(), 4u);
    EXPECT_EQ(table[0].start, 10u);
    EXPECT_EQ(table[0].end, 31u);
    EXPECT_EQ(table[0].length, 5u);
    EXPECT_EQ(table[0].size, 22u);
    EXPECT_EQ(table[0].dataStart, 10u);
    EXPECT_EQ(table[1].Spare(), 29u);
    EXPECT_TRUE(table.IsPartitionUsed(1));
    EXPECT_FALSE(table.IsPartitionUsed(2));
    EXPECT_EQ(table[3].size, 2u) << "End - Start + 1 in 32 bits for an unused one";
    EXPECT_EQ(table.FeatureName(1, PartitionTable::kLength), "QMP Partition 2 Length");
}

TEST_F(Pieces, TableNamesPartitionsFromTheGivenFirstNumber)
{
    for (const char* field : {" Start", " End", " Length"})
        h.host.FeatureSet(std::string("QMP Partition 0") + field, 1);
    SchemeServices s = Services();
    table.Read(s, {"QMP Partition", 0}, 1);
    EXPECT_EQ(table.FeatureName(0, PartitionTable::kStart), "QMP Partition 0 Start");
    const sim::ErrorRecord e = ReportedBy([&] { table.Read(s, {"IMP Partition", 1}, 1); });
    EXPECT_EQ(e.text, "Missing parameter: IMP Partition 1 Start");
}

TEST_F(Pieces, AnEndPastTheDeviceIsRefusedBeforeTheNextPartitionIsRead)
{
    Partition(1, 0, 128, 1);
    SchemeServices s = Services();
    EXPECT_NO_THROW(table.Read(s, kQmp, 1)) << "End equal to the device size passes";
    Partition(1, 0, 129, 1);
    const sim::ErrorRecord e = ReportedBy([&] { table.Read(s, kQmp, 16); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Partition End Address exceeds device size.");
    Partition(1, PartitionTable::kUnused, 0xFFFFFFFF, 0);
    EXPECT_EQ(ReportedBy([&] { table.Read(s, kQmp, 2); }).text, "Missing parameter: QMP Partition 2 Start");
}

struct Arrangement {
    const char* name;
    std::vector<std::vector<uint32_t>> partitions;  // start, end, length
    std::string text;                                // empty: accepted
};

void PrintTo(const Arrangement& a, std::ostream* os) { *os << a.name; }

class GapArrangements : public Pieces, public ::testing::WithParamInterface<Arrangement> {};

TEST_P(GapArrangements, AreRefusedWhenTheGapsWouldWrap)
{
    const auto& parts = GetParam().partitions;
    for (uint32_t i = 0; i < parts.size(); ++i)
        Partition(i + 1, parts[i][0], parts[i][1], parts[i][2]);
    SchemeServices s = Services();
    table.Read(s, kQmp, static_cast<uint32_t>(parts.size()));
    if (GetParam().text.empty()) {
        EXPECT_NO_THROW(table.RequireConsecutive(s));
        return;
    }
    const sim::ErrorRecord e = ReportedBy([&] { table.RequireConsecutive(s); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, GetParam().text);
}

const uint32_t kU = PartitionTable::kUnused;

INSTANTIATE_TEST_SUITE_P(
    Cases, GapArrangements,
    ::testing::Values(
        Arrangement{"Ascending", {{10, 31, 5}, {32, 63, 3}, {kU, 0, 0}}, ""},
        Arrangement{"DataEndingAtTheNextStart", {{0, 9, 10}, {10, 127, 118}}, ""},
        Arrangement{"LengthAboveTheSizeButBeforeTheNextStart", {{0, 9, 12}, {20, 30, 1}}, ""},
        Arrangement{"UsedAfterUnused",
                    {{kU, 0, 0}, {100, 110, 2}},
                    "Invalid setting for \"QMP Partition 2 Start\": 100 (a partition in use after one not used)"},
        Arrangement{"DataOverlappingTheNext",
                    {{0, 19, 20}, {10, 30, 5}},
                    "Invalid setting for \"QMP Partition 2 Start\": 10 (below block 20, where the previous "
                    "partition's image blocks end)"},
        Arrangement{"DataPastTheDevice",
                    {{100, 127, 29}},
                    "Invalid setting for \"QMP Partition 1 Length\": 29 (the image blocks would pass the device's "
                    "128 blocks)"},
        Arrangement{"LengthThatWrapsTheSum",
                    {{100, 127, 0xFFFFFFF0}},
                    "Invalid setting for \"QMP Partition 1 Length\": 4294967280 (the image blocks would pass the "
                    "device's 128 blocks)"},
        Arrangement{"StartPastTheDevice",
                    {{200, 100, 0}},
                    "Invalid setting for \"QMP Partition 1 Start\": 200 (the image blocks would pass the device's "
                    "128 blocks)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pieces, StartAndLengthChecksUseThe64BitSum)
{
    struct Case {
        uint32_t start, length;
        const char* text;
    };
    for (const Case& c : {Case{128, 0, ""}, Case{120, 8, ""}, Case{129, 0, "Partition Start Address is invalid value."},
                          Case{0x80000000, 0, "Partition Start Address is invalid value."},
                          Case{120, 9, "Partition Length is invalid value."},
                          Case{10, 0xFFFFFFF8, "Partition Length is invalid value."}}) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.length));
        Partition(1, c.start, 0, c.length);
        SchemeServices s = Services();
        table.Read(s, kQmp, 1);
        if (*c.text == '\0')
            EXPECT_NO_THROW(table.CheckStartAndLength(s, 0));
        else
            EXPECT_EQ(ReportedBy([&] { table.CheckStartAndLength(s, 0); }).text, c.text);
    }
}

TEST_F(Pieces, OffsetDataMovesTheImageBlocksOfUsedPartitionsOnly)
{
    Partition(1, 10, 19, 5);
    Unused(2, 2);
    Partition(3, 0xFFFFFFF0, 0, 0);
    SchemeServices s = Services();
    table.Read(s, kQmp, 3);
    table.OffsetData(0x20);
    EXPECT_EQ(table[0].dataStart, 0x2Au);
    EXPECT_EQ(table[1].dataStart, kU);
    EXPECT_EQ(table[2].dataStart, kU) << "saturates rather than wraps";
    EXPECT_EQ(ReportedBy([&] { table.RequireDataInDevice(s); }).text,
              "Invalid setting for \"QMP Partition 3 Start\": 4294967280 (the image blocks would pass the device's "
              "128 blocks)");
}

// ---- Block maps

TEST_F(Pieces, MapsStartWithoutBlocksAndGoBackToTheHost)
{
    const size_t before = h.host.LiveBuffers();
    {
        BlockMaps maps(&h.host);
        SchemeServices s = Services();
        maps.Allocate(s);
        EXPECT_EQ(h.host.LiveBuffers(), before + 4);
        uint32_t phys[4] = {1, 2, 3, 4};
        maps.Translate(127, phys);
        EXPECT_EQ(std::vector<uint32_t>(phys, phys + 4), std::vector<uint32_t>(4, BlockMaps::kNone));
        maps[2][5] = 9;
        maps.Allocate(s);
        EXPECT_EQ(h.host.LiveBuffers(), before + 4) << "a second Allocate keeps the maps";
        EXPECT_EQ(maps[2][5], 9u);
        maps.Clear(2);
        EXPECT_EQ(maps[2][5], BlockMaps::kNone);
    }
    EXPECT_EQ(h.host.LiveBuffers(), before);
}

TEST_F(Pieces, MapsWithoutHostMemoryAreError553)
{
    BlockMaps maps(&h.host);
    SchemeServices s = Services();
    h.host.BufAllocFailAt(3);
    const sim::ErrorRecord e = ReportedBy([&] { maps.Allocate(s); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "No Enough memory allocated\n");
}

// ---- The walk

class Walk : public Pieces {
protected:
    explicit Walk(Geometry g = Small()) : Pieces(g), maps(&h.host)
    {
        SchemeServices s = Services();
        maps.Allocate(s);
    }
    bool Map(const PartitionWalk::Rules& rules = {})
    {
        SchemeServices s = Services();
        return PartitionWalk(s, table, maps, rules).MapAll();
    }
    uint32_t At(uint32_t dut, uint32_t logical) { return maps[dut][logical]; }

    BlockMaps maps;
};

TEST_F(Walk, SkipsEachSocketsBadBlocksFromEachPartitionsStart)
{
    table.Add(10, 31, 5, 10);
    table.Add(32, 63, 3, 32);
    table.Add(kU, 0, 0, kU);
    bad[0] = {12, 13, 33};
    bad[2] = {5, 10};
    EXPECT_FALSE(Map());
    EXPECT_TRUE(h.Miscompares().empty());
    const std::vector<std::pair<uint32_t, uint32_t>> dut0 = {{10, 10}, {11, 11}, {12, 14},
                                                             {13, 15}, {32, 32}, {33, 34}};
    for (auto [logical, device] : dut0)
        EXPECT_EQ(At(0, logical), device) << logical;
    EXPECT_EQ(At(1, 12), 12u);
    EXPECT_EQ(At(2, 10), 11u) << "a bad block below Start moves nothing";
    EXPECT_EQ(At(0, 9), BlockMaps::kNone);
    EXPECT_EQ(At(0, 64), BlockMaps::kNone);
    EXPECT_EQ(At(0, 31), 34u) << "the last logical blocks run past End";
    EXPECT_EQ(table[0].badCount[0], 2u);
    EXPECT_EQ(table[1].badCount[0], 1u);
}

TEST_F(Walk, ALaterPartitionReplacesAnEarlierOnesEntries)
{
    table.Add(0, 19, 2, 0);
    table.Add(10, 19, 2, 10);
    bad[1] = {0, 10};
    EXPECT_FALSE(Map());
    EXPECT_EQ(At(1, 0), 1u);
    EXPECT_EQ(At(1, 9), 11u) << "the first partition's walk";
    EXPECT_EQ(At(1, 10), 11u) << "the second partition's walk";
}

TEST_F(Walk, APartitionWithoutRoomFailsItsSocketAndTheMappingGoesOn)
{
    table.Add(0, 9, 8, 0);
    table.Add(10, 19, 10, 10);
    bad[3] = {2, 4, 6};
    bad[1] = {15};
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    EXPECT_FALSE(Map());
    EXPECT_EQ(h.host.EventLog(), (std::vector<std::string>{"Not enough blocks in partition 1 on DUT3 \n",
                                                         "Not enough blocks in partition 0 on DUT1 \n"}));
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x2, 0, 1},
                                                               {AlgorithmTypes::READ, 0x8, 0, 1}}));
    EXPECT_EQ(At(3, 7), 10u) << "mapped all the same";
}

TEST_F(Walk, AHostStopAtAFailureMakesTheAnswerNonzero)
{
    table.Add(0, 9, 9, 0);
    bad[2] = {3, 4};
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    EXPECT_TRUE(Map());
}

TEST_F(Walk, ImageBlocksPastEndFailTheSocketNamingThePartitionAndTheBlock)
{
    table.Add(0, 9, 12, 0);
    table.Add(30, 39, 2, 30);
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    EXPECT_FALSE(Map());
    ASSERT_EQ(h.host.EventLog().size(), 4u) << "every socket, once";
    EXPECT_EQ(h.host.EventLog()[0], "Partition 0 has no place for image block 10 on Skt4\n");
    EXPECT_EQ(h.host.EventLog()[3], "Partition 0 has no place for image block 10 on Skt1\n");
}

TEST_F(Walk, TheEndAndStartAssumptionsAreError32)
{
    table.Add(0, 128, 1, 0);
    EXPECT_EQ(ReportedBy([&] { Map(); }).text, "assert failed: endPart<m_dev_blocks");
    table.Clear();
    table.Add(0x80000000, 5, 1, 0x80000000);
    const sim::ErrorRecord e = ReportedBy([&] { Map(); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.text, "assert failed: logBlock>=0");
}

// With the image's data DOB blocks up, logical L starts from device L - DOB;
// the skip counts from Start, or from the first candidate with the rule of
// membership in the whole list.
TEST_F(Walk, AnOffsetImageSkipsFromStartOrFromTheFirstCandidate)
{
    table.Add(20, 39, 10, 22);
    bad[0] = {19, 21};
    bad[1] = {19, 21};
    EXPECT_FALSE(Map());
    EXPECT_EQ(At(0, 20), 18u);
    EXPECT_EQ(At(0, 21), 19u) << "a bad block below Start is not skipped";
    EXPECT_EQ(At(0, 22), 20u) << "the first image block on the partition's first good block";
    EXPECT_EQ(At(0, 23), 22u);
    PartitionWalk::Rules membership;
    membership.skipFromFirstCandidate = true;
    EXPECT_FALSE(Map(membership));
    EXPECT_EQ(At(1, 20), 18u);
    EXPECT_EQ(At(1, 21), 20u);
    EXPECT_EQ(At(1, 22), 22u);
    EXPECT_EQ(At(1, 23), 23u);
}

TEST_F(Walk, ImageBlocksBelowTheirStartTakeBlocksFromStart)
{
    table.Add(8, 127, 100, 4);
    bad[2] = {9};
    EXPECT_FALSE(Map());
    EXPECT_EQ(At(2, 4), 8u);
    EXPECT_EQ(At(2, 5), 10u);
    EXPECT_EQ(At(2, 3), BlockMaps::kNone);
    EXPECT_EQ(At(2, 127), 132u);
}

TEST_F(Walk, PlacedPositionsGoThroughTheSchemesTransform)
{
    table.Add(0, 9, 4, 0);
    bad[0] = {1};
    PartitionWalk::Rules rules;
    rules.toDevice = [](uint32_t position) { return 100 - position; };
    EXPECT_FALSE(Map(rules));
    EXPECT_EQ(At(0, 0), 100u);
    EXPECT_EQ(At(0, 1), 98u);
    rules.toDevice = [](uint32_t position) { return 200 + position; };
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    EXPECT_FALSE(Map(rules));
    EXPECT_EQ(h.host.EventLog().front(), "Partition 0 has no place for image block 0 on Skt4\n")
        << "a place past the device end";
}

// ---- Selections

class Selection : public Pieces {
protected:
    Selection() : Pieces(Part2048()) {}
    static Geometry Part2048()
    {
        Geometry g;
        g.devBlocks = 2048;
        return g;
    }
    std::vector<uint32_t> Out()
    {
        std::vector<uint32_t> out;
        for (uint32_t b = 0; b < h.geometry.devBlocks; ++b)
            if (!h.host.BlockSelectedGet(1, b))
                out.push_back(b);
        return out;
    }
    static std::vector<uint32_t> Range(uint32_t first, uint32_t last)
    {
        std::vector<uint32_t> r;
        for (uint32_t b = first; b <= last; ++b)
            r.push_back(b);
        return r;
    }
    static std::vector<uint32_t> Join(std::initializer_list<std::vector<uint32_t>> parts)
    {
        std::vector<uint32_t> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }
};

TEST_F(Selection, GapsAreTakenOutAroundEachPartitionsData)
{
    table.Add(10, 31, 5, 10);
    table.Add(32, 63, 3, 32);
    for (int i = 2; i < 16; ++i)
        table.Add(kU, 0, 0, kU);
    PartitionSelection::TakeOutGaps(h.host, 2048, table, true);
    EXPECT_EQ(Out(), Join({Range(0, 9), Range(15, 31), Range(35, 2047)}));
    EXPECT_EQ(h.host.BlockFlagBatches(), 16u);
    EXPECT_EQ(table[0].gap, 10u);
    EXPECT_EQ(table[1].gap, 17u);
    EXPECT_EQ(table[2].gap, 2013u);
    EXPECT_EQ(table[3].gap, 0u);
}

TEST_F(Selection, AllSixteenUsedTakesOutTheTailAfterTheLast)
{
    for (uint32_t i = 0; i < 16; ++i)
        table.Add(100 * i + 50, 100 * i + 99, 10, 100 * i + 50);
    PartitionSelection::TakeOutGaps(h.host, 2048, table, false);
    std::vector<uint32_t> expected = Range(0, 49);
    for (uint32_t i = 0; i < 15; ++i)
        expected = Join({expected, Range(100 * i + 60, 100 * i + 149)});
    expected = Join({expected, Range(1560, 2047)});
    EXPECT_EQ(Out(), expected);
    EXPECT_EQ(h.host.BlockFlagBatches(), 0u);
    EXPECT_EQ(table[15].gap, 90u) << "the gap before it, not the tail";
}

TEST_F(Selection, NothingUsedLeavesTheSelectionAlone)
{
    for (int i = 0; i < 16; ++i)
        table.Add(kU, 0, 0, kU);
    PartitionSelection::TakeOutGaps(h.host, 2048, table, true);
    EXPECT_TRUE(Out().empty());
    EXPECT_EQ(h.host.BlockFlagBatches(), 16u);
}

// Both sweeps take out every block without image data; the host left data
// blocks 3 and 50 out. KeepOnlyData (the generic scheme's rule) puts them
// back, TakeOutAllButData keeps them out.
TEST_F(Selection, TheDataSweepsTakeOutEveryBlockWithoutImageData)
{
    using Sweep = void (*)(FlashProgAPI&, uint32_t, const PartitionTable&);
    const std::pair<Sweep, std::vector<uint32_t>> cases[] = {
        {&PartitionSelection::KeepOnlyData, Join({Range(4, 41), Range(92, 2047)})},
        {&PartitionSelection::TakeOutAllButData, Join({Range(3, 41), {50}, Range(92, 2047)})},
    };
    table.Add(0, 9, 4, 0);
    table.Add(kU, 0, 30, kU);
    table.Add(40, 99, 50, 42);
    table.Add(60, 70, 0, 60);
    for (const auto& [sweep, out] : cases) {
        for (uint32_t b = 0; b < 2048; ++b)
            h.host.BlockFlagSet(1, b, b == 3 || b == 40 || b == 50 ? 0 : 1);
        sweep(h.host, 2048, table);
        EXPECT_EQ(Out(), out);
        EXPECT_EQ(h.host.BlockFlagBatches(), 0u);
    }
}

// ---- Partitions in pages, the SMP selections, the pair rule

TEST_F(Pieces, ValuesInPagesBecomeTheBlocksThatHoldThem)
{
    struct Case {
        uint32_t start, end, length;               // pages
        uint32_t startBlock, endBlock, lengthBlocks; // 64 pages per block
    };
    const Case cases[] = {
        {64, 1023, 65, 1, 15, 2},  // Start and End rounded down, Length up
        {100, 127, 64, 1, 1, 1},   // a Start inside its block counts from that block
        {0, 63, 0, 0, 0, 0},
        {0, 8191, 129, 0, 127, 3},
    };
    for (const Case& c : cases) {
        h.host.FeatureSet("SMP Partition 1 Start", c.start);
        h.host.FeatureSet("SMP Partition 1 End", c.end);
        h.host.FeatureSet("SMP Partition 1 Length", c.length);
        SchemeServices s = Services();
        table.Read(s, {"SMP Partition", 1}, 1, 64);
        EXPECT_EQ(table[0].start, c.startBlock) << c.start;
        EXPECT_EQ(table[0].end, c.endBlock) << c.end;
        EXPECT_EQ(table[0].length, c.lengthBlocks) << c.length;
        EXPECT_EQ(table[0].size, c.endBlock - c.startBlock + 1);
    }
    h.host.FeatureSet("SMP Partition 1 End", 129 * 64);
    SchemeServices s = Services();
    EXPECT_EQ(ReportedBy([&] { table.Read(s, {"SMP Partition", 1}, 1, 64); }).text,
              "Partition End Address exceeds device size.")
        << "block 129 of a 128-block part";
}

TEST_F(Selection, PaddingGoesOutFromTheGivenPartitionOn)
{
    table.Add(1, 15, 2, 1);
    table.Add(20, 29, 10, 20);
    table.Add(30, 39, 0, 30);
    PartitionSelection::TakeOutPadding(h.host, table, 0);
    EXPECT_EQ(Out(), Join({Range(3, 15), Range(30, 39)}));
    for (uint32_t b = 0; b < 2048; ++b)
        h.host.BlockFlagSet(1, b, 1);
    PartitionSelection::TakeOutPadding(h.host, table, 1);
    EXPECT_EQ(Out(), Range(30, 39)) << "the first partition keeps its padding";
    EXPECT_EQ(h.host.BlockFlagBatches(), 0u);
}

TEST_F(Selection, OutsideWalkTakesOutEveryBlockBetweenAndAroundThePartitions)
{
    table.Add(10, 19, 10, 10);
    table.Add(30, 2000, 1, 30);
    h.host.BlockFlagSet(1, 12, 0);
    PartitionSelection::TakeOutOutside(h.host, 2048, table);
    EXPECT_EQ(Out(), Join({Range(0, 9), {12}, Range(20, 29), Range(2001, 2047)}))
        << "blocks inside keep the host's own selection";

    PartitionTable descending;
    descending.Add(10, 20, 1, 10);
    descending.Add(0, 5, 1, 0);
    for (uint32_t b = 0; b < 2048; ++b)
        h.host.BlockFlagSet(1, b, 1);
    PartitionSelection::TakeOutOutside(h.host, 2048, descending);
    EXPECT_EQ(Out(), Range(0, 2047)) << "partitions out of order leave theirs out too";

    PartitionTable none;
    PartitionSelection::TakeOutOutside(h.host, 2048, none);
    EXPECT_EQ(Out(), Range(0, 2047));
}

TEST_F(Selection, BootCopiesFillTheFirstPartitionButItsLastBlock)
{
    for (uint32_t b : {0u, 2u, 7u})
        h.host.BlockFlagSet(1, b, 0);
    table.Add(0, 3, 1, 0);
    table.Add(4, 9, 1, 4);
    PartitionSelection::SelectBootCopies(h.host, table);
    EXPECT_EQ(Out(), (std::vector<uint32_t>{3, 7}));
    EXPECT_EQ(table[0].length, 3u);
    EXPECT_EQ(table[1].length, 1u);
}

TEST_F(Walk, WithinPartitionAPlacePastEndIsNoPlace)
{
    table.Add(10, 19, 8, 10);
    bad[0] = {11, 12};
    bad[1] = {11, 12, 13};
    PartitionWalk::Rules rules;
    rules.withinPartition = true;
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    Map(rules);
    EXPECT_EQ(At(0, 17), 19u);
    EXPECT_EQ(At(0, 18), BlockMaps::kNone) << "padding that would leave the partition";
    EXPECT_EQ(At(0, 19), BlockMaps::kNone);
    EXPECT_EQ(h.host.EventLog(), std::vector<std::string>{"Not enough blocks in partition 0 on DUT3 \n"});
}

TEST(PairRule, StepsByTwoPastEveryPairThatHoldsAListedBlock)
{
    const std::set<uint32_t> bad = {5, 8, 9, 12};
    const auto listed = [&](uint32_t b) { return bad.count(b) != 0; };
    EXPECT_EQ(PartitionWalk::PairFrom(0, listed), 0u);
    EXPECT_EQ(PartitionWalk::PairFrom(4, listed), 6u);
    EXPECT_EQ(PartitionWalk::PairFrom(3, listed), 3u) << "pairs are not aligned";
    EXPECT_EQ(PartitionWalk::PairFrom(5, listed), 13u) << "7 and 8, 9 and 10, 11 and 12 hold listed blocks";
    EXPECT_EQ(PartitionWalk::PairFrom(8, listed), 10u);
    EXPECT_EQ(PartitionWalk::PairFrom(11, listed), 13u);
}

class PairWalk : public Walk {
protected:
    PairWalk() : Walk(Large()) {}
    static Geometry Large()
    {
        Geometry g;
        g.devBlocks = 4096;
        return g;
    }
    // Partition 0 to 4095, logical 509 to 3708 in pairs, DUT1's bad blocks.
    void MapWith(const std::set<uint32_t>& badBlocks)
    {
        table.Clear();
        table.Add(0, 4095, 4000, 0);
        bad[0] = badBlocks;
        PartitionWalk::Rules rules;
        rules.pairs = {509, 3708};
        Map(rules);
    }
};

TEST_F(PairWalk, PairsInsideTheRangeSkipBadPairsWhole)
{
    struct Case {
        std::set<uint32_t> bad;
        std::vector<std::pair<uint32_t, uint32_t>> places; // logical -> device block
    };
    const Case cases[] = {
        {{600}, {{509, 509}, {598, 598}, {599, 601}, {600, 602}, {601, 603}, {3708, 3710}, {3709, 3711}}},
        {{601, 602}, {{599, 599}, {600, 600}, {601, 603}, {602, 604}, {603, 605}}},
        {{600, 601, 602, 603}, {{598, 598}, {599, 605}, {600, 606}, {601, 607}}},
        {{509}, {{508, 508}, {509, 511}, {510, 512}, {511, 513}}},
        {{100}, {{99, 99}, {100, 101}, {509, 510}, {510, 511}}},
    };
    for (const Case& c : cases) {
        MapWith(c.bad);
        for (auto [logical, device] : c.places)
            EXPECT_EQ(At(0, logical), device) << "logical " << logical << ", bad " << *c.bad.begin();
        for (uint32_t logical = 0; logical < 4000; ++logical)
            ASSERT_EQ(c.bad.count(At(0, logical)), 0u) << logical << " on a listed block";
        EXPECT_EQ(At(1, 600), 600u) << "another socket";
    }
}

TEST_F(PairWalk, APartitionThatDoesNotHoldTheRangePlacesBlocksAlone)
{
    table.Add(0, 3000, 2900, 0);
    bad[0] = {600};
    PartitionWalk::Rules rules;
    rules.pairs = {509, 3708};
    Map(rules);
    EXPECT_EQ(At(0, 599), 599u);
    EXPECT_EQ(At(0, 600), 601u);
}

} // namespace
