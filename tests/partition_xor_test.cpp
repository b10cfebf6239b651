// BroadCom XOR Remapping at unit level: the window arithmetic for parts of
// 64 MiB to 1 GiB, bad blocks turned into window positions, and the
// placement turned back into device blocks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/partition/BBMgr_KV310_Broadcom.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/PartitionJob.h"
#include "tests/support/SchemeHarness.h"

namespace {

using Phys = std::array<uint32_t, 4>;

constexpr uint32_t kNoPosition = 0xFFFFFFFF;

// Parts of 128 KiB blocks (64 pages of 2048 main bytes).
Geometry Blocks(uint32_t devBlocks)
{
    Geometry g;
    g.devBlocks = devBlocks;
    g.imageBlocks = 64;
    return g;
}

// The window worked out by hand: device block of window position P.
uint32_t WindowBlock(uint32_t position, uint32_t offset)
{
    return ((position * 0x20000u + offset) ^ 0x1FC00000u) / 0x20000u;
}

class Broadcom : public ::testing::Test {
protected:
    SchemePtr Make(SchemeHarness& h, const std::vector<JobPartition>& partitions)
    {
        h.Features(PartitionFeatures("QMP Partition", 1, partitions, 16));
        return h.Make(&BBMgr_KV310_Broadcom::Construct);
    }
};

TEST_F(Broadcom, On128MiBTheWindowTakesThe4MiBGroupsFromTheDeviceEnd)
{
    SchemeHarness h(Blocks(1024));
    sim::DebugOutput::Clear();
    SchemePtr scheme = Make(h, {{0, 63, 40, 0}});
    EXPECT_THAT(sim::DebugOutput::Text(), ::testing::HasSubstr("m_dev_blocks = 1024, m_dwStartOffset = 0x18000000\n"));
    EXPECT_FALSE(h.PowerUp(*scheme, {}));
    for (uint32_t logical = 0; logical < 32; ++logical)
        ASSERT_EQ(SchemeHarness::Translate(*scheme, logical)[0], 992 + logical) << logical;
    for (uint32_t logical = 32; logical < 40; ++logical)
        ASSERT_EQ(SchemeHarness::Translate(*scheme, logical)[2], 960 + logical - 32) << logical;
    EXPECT_EQ(h.host.BlockFlagBatches(), 16u);
    EXPECT_EQ(h.host.BlockSelectedGet(1, 39), 1);
    EXPECT_EQ(h.host.BlockSelectedGet(1, 40), 0) << "the selection counts window blocks";
}

TEST_F(Broadcom, BadBlocksAreSkippedInWindowOrder)
{
    SchemeHarness h(Blocks(1024));
    SchemePtr scheme = Make(h, {{0, 63, 40, 0}});
    // DUT1: device 993 is window position 1. DUT2: 995 and 960 are
    // positions 3 and 32, listed the other way round.
    EXPECT_FALSE(h.PowerUp(*scheme, {{993, 0x1}, {960, 0x2}, {995, 0x2}}));
    EXPECT_TRUE(h.Miscompares().empty());
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 0), (Phys{992, 992, 992, 992}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 1), (Phys{994, 993, 993, 993}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 3), (Phys{996, 996, 995, 995}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 30), (Phys{1023, 1023, 1022, 1022}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 31), (Phys{960, 961, 1023, 1023}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 39), (Phys{968, 969, 967, 967}));
}

TEST_F(Broadcom, APartitionWithoutRoomInTheWindowFailsItsSocket)
{
    SchemeHarness h(Blocks(1024));
    SchemePtr scheme = Make(h, {{0, 9, 9, 0}});
    EXPECT_FALSE(h.PowerUp(*scheme, {{992, 0x8}, {994, 0x8}}));
    EXPECT_EQ(h.host.EventLog(), std::vector<std::string>{"Not enough blocks in partition 0 on DUT1 \n"});
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    EXPECT_TRUE(h.PowerUp(*scheme, {{992, 0x8}, {994, 0x8}}));
}

TEST_F(Broadcom, LargerPartsTakeSmallerOffsets)
{
    struct Case {
        uint32_t blocks, offset;
        const char* line;
    };
    for (const Case& c : {Case{2048, 0x10000000, "m_dev_blocks = 2048, m_dwStartOffset = 0x10000000\n"},
                          Case{4096, 0, "m_dev_blocks = 4096, m_dwStartOffset = 0x   0\n"}}) {
        SchemeHarness h(Blocks(c.blocks));
        sim::DebugOutput::Clear();
        SchemePtr scheme = Make(h, {{0, 63, 40, 0}});
        EXPECT_THAT(sim::DebugOutput::Text(), ::testing::HasSubstr(c.line));
        h.PowerUp(*scheme, {});
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 0)[0], WindowBlock(0, c.offset));
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 33)[0], WindowBlock(33, c.offset));
    }
    EXPECT_EQ(WindowBlock(0, 0x10000000), 2016u);
    EXPECT_EQ(WindowBlock(0, 0), 4064u);
}

// A part below 128 MiB lies below the window's first position: no image
// block has a device block, so every socket fails.
TEST_F(Broadcom, OnA64MiBPartEverySocketFails)
{
    SchemeHarness h(Blocks(512));
    SchemePtr scheme = Make(h, {{0, 63, 40, 0}});
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    EXPECT_FALSE(h.PowerUp(*scheme, {}));
    EXPECT_EQ(h.host.EventLog(), (std::vector<std::string>{"Partition 0 has no place for image block 0 on Skt4\n",
                                                         "Partition 0 has no place for image block 0 on Skt3\n",
                                                         "Partition 0 has no place for image block 0 on Skt2\n",
                                                         "Partition 0 has no place for image block 0 on Skt1\n"}));
}

TEST_F(Broadcom, APartitionPastTheWindowIsRefused)
{
    SchemeHarness h(Blocks(8192));
    h.Features(PartitionFeatures("QMP Partition", 1, {{0, 9, 5, 0}, {5000, 5100, 10, 5000}}, 16));
    const sim::ErrorRecord e = ReportedBy([&] { h.Make(&BBMgr_KV310_Broadcom::Construct); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Invalid setting for \"QMP Partition 2 Start\": 5000 (the window holds 4096 blocks)");
    EXPECT_EQ(e.file, "BBMgr_KV310_Broadcom.cpp");
}

// Each window position against the window worked out by hand, and each
// device block back to the position that the hand's window gives it.
TEST_F(Broadcom, TheWindowArithmeticMatchesTheHandWindow)
{
    struct Case {
        uint32_t blocks, offset;
    };
    for (const Case& c : {Case{1024, 0x18000000}, Case{2048, 0x10000000}, Case{4096, 0}}) {
        SCOPED_TRACE(c.blocks);
        SchemeHarness h(Blocks(c.blocks));
        SchemePtr made = Make(h, {});
        auto& scheme = static_cast<BBMgr_KV310_Broadcom&>(*made);
        std::vector<uint32_t> positionOf(c.blocks, kNoPosition);
        for (uint32_t position = 0; position < c.blocks; ++position) {
            const uint32_t block = WindowBlock(position, c.offset);
            ASSERT_LT(block, c.blocks);
            positionOf[block] = position;
            ASSERT_EQ(scheme.Phys(position), block) << "position " << position;
        }
        for (uint32_t block = 0; block < c.blocks; ++block)
            ASSERT_EQ(scheme.Win(block), positionOf[block]) << "block " << block;
    }
    SchemeHarness h(Blocks(1024));
    SchemePtr made = Make(h, {});
    auto& scheme = static_cast<BBMgr_KV310_Broadcom&>(*made);
    EXPECT_EQ(scheme.Phys(0), 992u);
    EXPECT_EQ(scheme.Phys(32), 960u);
    EXPECT_EQ(scheme.Win(993), 1u);
    EXPECT_EQ(scheme.Win(0), 992u);
}

} // namespace
