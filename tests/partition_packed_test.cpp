// The packed 32-partition scheme (ID 213) and the three-partition scheme
// with per-partition reserves (ID 93) at unit level: placements on sockets
// with different bad blocks against counts made here, the selections, the
// blocks without a place, socket failures, refused settings.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bbm/partition/BBMgr_MTK_MTD_MP.h"
#include "bbm/partition/BBMgr_Quillon_MultiPartition.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/SchemeHarness.h"

namespace {

// Runs both schemes through a simulated host and programmer: features are set, the scheme is made,
// PowerUp receives a bad-block table, and Translate then gives one device block per DUT for a
// logical block. The expected places come from NthGoodBlock, counted independently of the scheme.
// In the table and in miscompare masks bit 0 is DUT1, so 0x8 is DUT4, while the sockets in logged
// messages run the other way, DUT2 being Skt3. The order matters: features must precede Make, and
// translations follow PowerUp. kNone is the translation of a block that has no place on a socket.
constexpr uint32_t kNone = 0xFFFFFFFF;
using Phys = std::array<uint32_t, 4>;

// 1024 blocks of 64 pages of 2048 + 64 bytes: 0x20000 main bytes a block.
class Packed : public ::testing::Test {
protected:
    Packed()
    {
        // All four sockets start enabled because a disabled one is never failed, which would hide
        // the per-socket results the tests compare.
        for (unsigned dut = 1; dut <= 4; ++dut)
            h.programmer.DutEnable(dut, true);
    }
    // Start and size are in main-area bytes, not blocks. With 0x20000 bytes a block, a start of
    // 0x100000 is device block 8 and a size of 0x40000 is two blocks. Setting the start is what
    // puts a partition in use; a size alone still takes up image blocks.
    void Partition(uint32_t p, uint32_t start, uint32_t size)
    {
        const std::string number = std::to_string(p);
        h.host.FeatureSet("Partition " + number + " Physical Start", start);
        h.host.FeatureSet("Partition " + number + " Data Size", size);
    }
    SchemePtr Make() { return h.Make(&BBMgr_MTK_MTD_MP::Construct); }

    SchemeHarness h;
};

TEST_F(Packed, PartitionsSitAtTheirPhysicalStartsAndMoveWithBadBlocksFromBlockZero)
{
    Partition(0, 0x100000, 0x40000);
    Partition(1, 0x400000, 0x20000);
    SchemePtr scheme = Make();
    EXPECT_EQ(h.host.EventLog(),
              (std::vector<std::string>{"Partition #0: PhyStartBlock#8, DataStartBlock#0, DataBlocks#2\n",
                                        "Partition #1: PhyStartBlock#32, DataStartBlock#2, DataBlocks#1\n",
                                        "Please note data blocks should be continuously allocated, NO padding "
                                        "data!!!!\n",
                                        "Please note FW >= 5.35.00 required!!!!\n"}));
    // The comparison works both ways: the three data blocks must be selected and the other 97 must
    // not be.
    for (uint32_t b = 0; b < 100; ++b)
        EXPECT_EQ(h.host.BlockSelectedGet(1, b) != 0, b < 3) << b;
    // The ranges keep their full 100 blocks; the selection alone narrows the job to the three data
    // blocks.
    EXPECT_EQ(scheme->NumBlocksProgGet(), 100u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 100u);

    // The three bad blocks cover three positions: block 3 lies before both partitions on DUT2,
    // block 9 inside partition 0 on DUT3, and block 40 behind everything on DUT4, where it must
    // move nothing. DUT1 has none.
    EXPECT_FALSE(h.PowerUp(*scheme, {{3, 0x2}, {9, 0x4}, {40, 0x8}}));
    const std::vector<std::vector<uint32_t>> bad = {{}, {3}, {9}, {40}};
    // Device blocks of logical 0, 1 and 2 on a socket without bad blocks: partition 0 gives 8 and
    // 9, partition 1 gives 32.
    const uint32_t device[3] = {8, 9, 32};
    for (uint32_t logical = 0; logical < 3; ++logical) {
        const Phys phys = SchemeHarness::Translate(*scheme, logical);
        for (unsigned d = 0; d < 4; ++d)
            EXPECT_EQ(phys[d], NthGoodBlock(bad[d], device[logical])) << "DUT" << d + 1 << " logical " << logical;
    }
    // Fixed numbers beside the computed ones, so that a miscount in NthGoodBlock cannot hide an
    // error. Bad block 3 lies outside both partitions and still moves them, 8 to 9 and 32 to 33,
    // since counting begins at block 0 and not at the partition's start.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 0)[1], 9u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 2)[1], 33u);
}

TEST_F(Packed, BlocksOutsideEveryPartitionHaveNoPlaceAndEndNothing)
{
    Partition(0, 0x100000, 0x30000); // 1.5 blocks: one
    h.host.FeatureSet("Partition 1 Data Size", 0x40000); // no physical start: not used, but shifts
    Partition(2, 0x200000, 0x20000);
    SchemePtr scheme = Make();
    EXPECT_FALSE(h.PowerUp(*scheme, {}));
    // Cleared after power-up so that the text searched below can only come from the translations.
    sim::DebugOutput::Clear();
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 0), (Phys{8, 8, 8, 8}));
    // Blocks 1 and 2 are the data of the unused partition 1, and 50 lies behind the last
    // partition; both kinds get the same answer.
    for (uint32_t logical : {1u, 2u, 50u})
        EXPECT_EQ(SchemeHarness::Translate(*scheme, logical), (Phys{kNone, kNone, kNone, kNone})) << logical;
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 3), (Phys{16, 16, 16, 16})) << "after partition 1's two blocks";
    EXPECT_NE(sim::DebugOutput::Text().find("blk = #1, doesn't belongs to any partition!\n"), std::string::npos);
    EXPECT_FALSE(h.host.BlockSelectedGet(1, 1));
    EXPECT_FALSE(h.host.BlockSelectedGet(1, 2));
    EXPECT_TRUE(h.host.BlockSelectedGet(1, 3));
    EXPECT_TRUE(h.host.Errors().empty());
}

TEST_F(Packed, ASocketThatPushesAPartitionPastTheDeviceEndIsFailedAlone)
{
    Partition(0, 1020 * 0x20000, 4 * 0x20000);
    h.host.FeatureSet("Partition 0 Data Size", 4 * 0x20000);
    // The four blocks hold data, so a socket that cannot place one of them has to fail.
    h.ImageRange({0, 1, 2, 3});
    SchemePtr scheme = Make();
    h.programmer.DutEnable(4, false);
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    // On DUT2 the bad block 5 moves logical 3 from 1023 to 1024, one past the last block. DUT4 has
    // the same shift from block 1 but is disabled, so just DUT2 may be reported.
    EXPECT_FALSE(h.PowerUp(*scheme, {{5, 0x2}, {1, 0x8}}));
    EXPECT_EQ(h.host.EventLog().back(), "Partition 0 has no place for image block 3 on Skt3\n");
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x2, 0, 1}}))
        << "a socket without a part is not failed";
    sim::DebugOutput::Clear();
    // Translation does not look at whether a socket is enabled: DUT4 gets kNone as well, and the
    // debug text names it as dut #3, counted from 0.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 3), (Phys{1023, kNone, 1023, kNone}));
    EXPECT_EQ(sim::DebugOutput::Text(),
              "blk = #3, dut = #1, translated_block_nums#1024 OVER RANGE as >= #1024 blcks\n"
              "blk = #3, dut = #3, translated_block_nums#1024 OVER RANGE as >= #1024 blcks\n");

    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    h.programmer.DutEnable(1, true);
    // With block 1020 bad, DUT1 places logical 3 at 1024 and fails. PowerUp returns true here
    // because the host's answer to the failure is now stop.
    EXPECT_TRUE(h.PowerUp(*scheme, {{1020, 0x1}}));
}

TEST_F(Packed, RefusesPartitionsWhoseProgrammedBlocksOverlap)
{
    struct Case {
        uint32_t secondStart, secondSize;
        uint32_t firstSize;
        const char* error; // null: accepted
    };
    // Partition 0 starts at block 8. With two blocks it holds 8 and 9, so a second start at 9
    // collides from above, and one at 7 with two blocks collides from below, while 10 just
    // touches. In the last case partition 0 takes 100 data blocks, so partition 1's data would
    // begin at logical 100, outside the image's 0 to 99, and the shared device blocks do not
    // count.
    const Case cases[] = {
        {0x120000, 0x20000, 0x40000,
         "Invalid setting for \"Partition 1 Physical Start\": 1179648 (its blocks overlap those of partition 0)"},
        {0x0E0000, 0x40000, 0x40000,
         "Invalid setting for \"Partition 1 Physical Start\": 917504 (its blocks overlap those of partition 0)"},
        {0x140000, 0x20000, 0x40000, nullptr},
        {0x120000, 0x20000, 0x30000, nullptr}, // partition 0 holds one whole block
        {0x200000, 0x20000, 100 * 0x20000, nullptr}, // partition 1's data lie past the image
    };
    for (const Case& c : cases) {
        // A new harness for each case keeps the features of one case out of the next.
        SchemeHarness fresh;
        fresh.host.FeatureSet("Partition 0 Physical Start", 0x100000);
        fresh.host.FeatureSet("Partition 0 Data Size", c.firstSize);
        fresh.host.FeatureSet("Partition 1 Physical Start", c.secondStart);
        fresh.host.FeatureSet("Partition 1 Data Size", c.secondSize);
        if (c.error == nullptr) {
            EXPECT_NO_THROW(fresh.Make(&BBMgr_MTK_MTD_MP::Construct)) << c.secondStart;
            continue;
        }
        const sim::ErrorRecord e = ReportedBy([&] { fresh.Make(&BBMgr_MTK_MTD_MP::Construct); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.error);
        EXPECT_EQ(e.file, "BBMgr_MTK_MTD_MP.cpp");
    }
}

TEST_F(Packed, ConstructorAndDestructorTexts)
{
    sim::DebugOutput::Clear();
    {
        // The inner scope destroys the scheme before the last check, which expects the derived
        // destructor's text ahead of the base class's.
        SchemePtr scheme = h.Construct(&BBMgr_MTK_MTD_MP::Construct);
        EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_MTK_MTD_MP: ctor\n");
        sim::DebugOutput::Clear();
    }
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_MTK_MTD_MP: dtor\nBadBlockMgr: dtor\n");
}

// ---- Three partitions with reserves

struct Reserves {
    // boot and tokens are numbers of reserve blocks at the end of their partitions; tokensStart
    // and osStart are device block numbers. The boot partition begins at 0, so {4, 6, 100, 300}
    // gives boot data 0 to 95 with reserve 96 to 99, and tokens data 100 to 293 with reserve 294
    // to 299.
    uint32_t boot, tokens, tokensStart, osStart;
};

class ThreePartitions : public ::testing::Test {
protected:
    explicit ThreePartitions(Geometry g = Part()) : h(g)
    {
        for (unsigned dut = 1; dut <= 4; ++dut)
            h.programmer.DutEnable(dut, true);
    }
    static Geometry Part()
    {
        Geometry g;
        g.devBlocks = 1024;
        g.imageBlocks = 1024;
        g.maxBad = 20;
        g.pagesPerBlock = 2; // an image up to the part's last blocks stays small
        return g;
    }
    void Set(const Reserves& r)
    {
        h.Features({{"RMP: BootCode Parition MaxBB", r.boot},
                    {"RMP: Tokens Parition MaxBB", r.tokens},
                    {"RMP: Tokens Parition Physical Block starts", r.tokensStart},
                    {"RMP: OS Image Parition Physical Block starts", r.osStart}});
    }
    SchemePtr Make(const Reserves& r)
    {
        Set(r);
        return h.Make(&BBMgr_QuillonMP::Construct);
    }

    SchemeHarness h;
};

TEST_F(ThreePartitions, EachPartitionSkipsFromItsStartIntoItsReserve)
{
    SchemePtr scheme = Make({4, 6, 100, 300});
    // Only the two reserves are deselected. Blocks from 1014 up lie past the programmed range yet
    // stay selected.
    for (uint32_t b = 0; b < 1024; ++b)
        EXPECT_EQ(h.host.BlockSelectedGet(1, b) == 0, (b >= 96 && b < 100) || (b >= 294 && b < 300)) << b;
    EXPECT_EQ(h.host.BlockFlagBatches(), 1u);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 1014u) << "10 of the 20 bad blocks allowed kept at the end";

    const std::vector<std::vector<uint32_t>> bad = {{10}, {100, 5}, {}, {99, 301, 302}};
    BadBlocks table;
    // Turns the per-DUT lists into the table's form, one mask of DUT bits per block, so the table
    // and the expected places share one source.
    for (unsigned d = 0; d < 4; ++d)
        for (uint32_t b : bad[d])
            table[b] |= static_cast<uint8_t>(1u << d);
    EXPECT_FALSE(h.PowerUp(*scheme, table));
    EXPECT_TRUE(h.Miscompares().empty());
    // The chosen blocks are the first and last of the partitions' data and some next to bad
    // blocks. On DUT4, 301 becomes 303 past two bad blocks, and 1013 becomes 1015, above the
    // programmed range.
    for (uint32_t logical : {0u, 10u, 95u, 100u, 101u, 293u, 300u, 301u, 1013u}) {
        const Phys phys = SchemeHarness::Translate(*scheme, logical);
        // Counting restarts at each partition's own start, unlike the packed scheme, where it runs
        // from block 0.
        const uint32_t start = logical < 100 ? 0 : logical < 300 ? 100 : 300;
        for (unsigned d = 0; d < 4; ++d) {
            std::vector<uint32_t> list = bad[d];
            EXPECT_EQ(phys[d], NthGoodBlock(list, logical, start)) << "DUT" << d + 1 << " logical " << logical;
        }
    }
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 95)[0], 96u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 100)[1], 101u) << "a bad block at the tokens start";
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 100)[0], 100u) << "boot bad blocks do not move the tokens";
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 97), (Phys{1023, 1023, 1023, 1023}))
        << "a reserve block: the highest block no socket lists";
}

TEST_F(ThreePartitions, APartitionWithMoreBadBlocksThanItsReserveFailsItsSocketOnce)
{
    // Reserves of 2 and 2 leave 16 of the 20 allowed bad blocks to the OS image, so the programmed
    // range ends at 1008.
    SchemePtr scheme = Make({2, 2, 50, 100});
    h.ImageRange({1005});
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    // DUT1: boot count 2 (passes); DUT2: boot 3 and tokens 3 (one message);
    // DUT3: tokens 3; DUT4: OS image 19 > 16, its image block 1005 without
    // a place.
    BadBlocks table{{1, 0x3}, {2, 0x3}, {3, 0x2}, {50, 0x6}, {60, 0x6}, {70, 0x6}};
    for (uint32_t b = 200; b < 219; ++b)
        table[b] = 0x8;
    EXPECT_FALSE(h.PowerUp(*scheme, table));
    EXPECT_EQ(h.host.EventLog(),
              (std::vector<std::string>{"There are too many bad blocks#3 in bootcode partition on DUT3 \n",
                                        "There are too many bad blocks#3 in tokens partition on DUT2 \n",
                                        "There are too many bad blocks#19 in OS image partition on DUT1 \n"}));
    // One miscompare for each failed socket: DUT2 exceeds two reserves but is failed once.
    EXPECT_EQ(h.Miscompares().size(), 3u);
    // With 19 bad blocks before it, logical 1004 lands on 1023, the last block of the device, and
    // 1005 would need 1024.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1004)[3], 1023u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1005)[3], kNone) << "past the device end on DUT4";

    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    h.programmer.DutEnable(1, true);
    EXPECT_TRUE(h.PowerUp(*scheme, {{1, 0x1}, {2, 0x1}, {3, 0x1}})) << "the host said stop";
}

TEST_F(ThreePartitions, ReservesThatUseTheWholeLimitLeaveReserveBlocksNowhere)
{
    SchemePtr scheme = Make({10, 10, 100, 300});
    h.ImageRange();
    EXPECT_EQ(scheme->NumBlocksProgGet(), 1024u);
    EXPECT_FALSE(h.PowerUp(*scheme, {{1023, 0x1}}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 95), (Phys{kNone, kNone, kNone, kNone}))
        << "no block above the programmed range";
    EXPECT_TRUE(h.host.Errors().empty());
    // 89 is the last boot data block in front of the ten reserve blocks 90 to 99, and it still
    // translates normally.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 89)[0], 89u);
}

TEST_F(ThreePartitions, SettingsAreRefusedWithTheirTexts)
{
    struct Case {
        std::vector<std::pair<std::string, uint32_t>> features;
        std::string text;
    };
    const std::string os = "RMP: OS Image Parition Physical Block starts";
    // The first two cases sit at the edge of their rules: a boot reserve of 101 against a tokens
    // start of 100, and a tokens reserve of 200 that equals the whole 300 - 100 blocks. An OS
    // start of 50 needs a range check of its own, because 50 - 100 wraps to a huge width in
    // unsigned arithmetic and no reserve would exceed it.
    const Case cases[] = {
        {{{"RMP: BootCode Parition MaxBB", 101}}, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock"},
        {{{"RMP: Tokens Parition MaxBB", 200}},
         "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
        {{{os, 50}}, "Invalid setting for \"" + os + "\": 50 (from the tokens partition's start 100 to the device's "
                                                    "1024 blocks)"},
        {{{os, 1025}}, "Invalid setting for \"" + os + "\": 1025 (from the tokens partition's start 100 to the "
                                                      "device's 1024 blocks)"},
    };
    for (const Case& c : cases) {
        SchemeHarness local(Part());
        local.Features({{"RMP: BootCode Parition MaxBB", 4},
                        {"RMP: Tokens Parition MaxBB", 6},
                        {"RMP: Tokens Parition Physical Block starts", 100},
                        {os, 300}});
        // Each case overrides one value of an accepted set, so the error can only come from that
        // value.
        for (const auto& [name, value] : c.features)
            local.host.FeatureSet(name, value);
        const sim::ErrorRecord e = ReportedBy([&] { local.Make(&BBMgr_QuillonMP::Construct); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.file, "BBMgr_Quillon_MultiPartition.cpp");
    }
    const std::pair<const char*, const char*> missing[] = {
        {"RMP: BootCode Parition MaxBB", "Missed Special Feature 'RMP: BootCode Parition MaxBB'"},
        {"RMP: Tokens Parition MaxBB", "Missed Special Feature 'RMP: Tokens Parition MaxBB'"},
        {"RMP: Tokens Parition Physical Block starts", "Missed RMP: Tokens Parition Physical Block starts'"},
        {"RMP: OS Image Parition Physical Block starts", "Missed RMP: OS Image Parition Physical Block starts'"},
    };
    // Round k sets the first k features and expects the complaint about the next one, which also
    // fixes the order in which missing settings are reported.
    for (size_t k = 0; k < 4; ++k) {
        SchemeHarness local(Part());
        for (size_t j = 0; j < k; ++j)
            local.host.FeatureSet(missing[j].first, 1 + 100 * static_cast<uint32_t>(j));
        EXPECT_EQ(ReportedBy([&] { local.Make(&BBMgr_QuillonMP::Construct); }).text, missing[k].second);
    }
}

TEST_F(ThreePartitions, ConstructorAndDestructorTexts)
{
    sim::DebugOutput::Clear();
    {
        SchemePtr scheme = h.Construct(&BBMgr_QuillonMP::Construct);
        EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_QuillonMP: contruct\n");
        sim::DebugOutput::Clear();
    }
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_QuillonMP: dtor\nBadBlockMgr: dtor\n");
}

} // namespace
