// Samsung GBBM2.2 For PIA File: the open partition list and the entry count
// of its partition page, the partitions in bytes, the locked header's
// partner and the read-back of the PCB blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/table/BBMgr_GBBM2_PIA_RFS121.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/SamsungUnit.h"

namespace {

using namespace SamsungGolden;
using Bytes = PcbRef::Page;

// 64 blocks of 8 pages of 2048 + 64 bytes, U = 2, S = 20, R = 48, M = 16: N = 46.
Config Pia(std::vector<PcbRef::Partition> partitions = {{1, 0x10, 0, 20}, {2, 0x20, 20, 10}, {3, 0x31, 30, 14}})
{
    Config c;
    c.scheme = kPia;
    c.partitions = std::move(partitions);
    return c;
}

// The partition page of DUT1: s2 of page 0 of logical block N + 4.
Bytes PartitionPage(SamsungUnit& u, BadBlockMgr& scheme)
{
    EXPECT_FALSE(u.h.PowerUp(scheme, {}));
    ImagePageInfo info = u.h.Window();
    const Bytes page = Served(scheme, info, 50, 0, 0, 2112);
    return Range(page, 1024, 512);
}

TEST(Pia, PostsItsPartitionsAndAreasAndCountsSixPcbBlocks)
{
    SamsungUnit u(Pia());
    sim::DebugOutput::Clear();
    SchemePtr scheme = u.h.Make(&BBMgr_GBBM2_PIA_RFS121::Construct);
    EXPECT_EQ(u.h.host.EventLog(),
              (std::vector<std::string>{
                  "Partition info number is 3 \n",
                  "Last partition info = 3, ID =    3, Attribute =   31, Start =   1E, m_Length =    E, \n",
                  "m_usRBAStartNo=48, m_usRBABlkAmount=16", "m_usUBAStartNo=2", "m_UnlockedAreaStartBlk=20"}));
    EXPECT_EQ(sim::DebugOutput::Text().find("BBMgr_GBBM2_PIA_RFS121::ctor\nm_partition_num = 3\n"), 0u);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 52u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 52u);
}

// The page takes 1 + the partitions after the first with a start, from
// partition 1 on, never more than the complete ones.
TEST(Pia, CountsOneEntryAndOneForEachLaterPartitionWithAStart)
{
    struct Case {
        const char* name;
        std::vector<PcbRef::Partition> partitions;
        uint32_t entries;
    };
    std::vector<PcbRef::Partition> all31, started31;
    for (uint32_t n = 1; n <= 31; ++n) {
        all31.push_back({n, n, n == 1 ? 0 : n, 1});
        started31.push_back({n, n, n, 1});
    }
    for (const Case& t : {Case{"AllStarted", {{1, 1, 0, 5}, {2, 2, 5, 5}, {3, 3, 10, 5}}, 3},
                          Case{"ZeroStartAfterPartition1", {{1, 1, 0, 5}, {2, 2, 0, 5}, {3, 3, 10, 5}}, 2},
                          Case{"ThirtyOne", all31, 31},
                          Case{"ThirtyOneAllStarted", started31, 31},
                          Case{"None", {}, 0}}) {
        SCOPED_TRACE(t.name);
        SamsungUnit u(Pia(t.partitions));
        SchemePtr scheme = u.h.Make(&BBMgr_GBBM2_PIA_RFS121::Construct);
        const Bytes page = PartitionPage(u, *scheme);
        std::vector<PcbRef::Partition> expected(t.partitions.begin(), t.partitions.begin() + t.entries);
        PcbRef::Page golden = PcbRef::Blank(512);
        PcbRef::PartitionPage(golden, 0x00011000, expected);
        EXPECT_EQ(page, golden);
    }
}

// 8 pages of 2048 main bytes: a block's main area is 16384 bytes.
TEST(Pia, PartitionsInBytesBecomeBlocksRoundedDown)
{
    SamsungUnit u(Pia({{1, 1, 0, 16384 * 3 / 2}, {2, 2, 16384 + 8192, 16384}}));
    u.h.host.FeatureSet("Partition Table Format start size", 1);
    SchemePtr scheme = u.h.Make(&BBMgr_GBBM2_PIA_RFS121::Construct);
    const Bytes page = PartitionPage(u, *scheme);
    EXPECT_EQ(Range(page, 12, 36), (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2,
                                          0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
}

TEST(Pia, AMissingFormatFeatureIsReportedAtPowerUp)
{
    Config c = Pia();
    SchemeHarness h(PartGeometry(c));
    std::map<std::string, uint32_t> features = c.Features();
    features.erase("Partition Table Format start size");
    h.Features(features);
    SchemePtr scheme = h.Make(&BBMgr_GBBM2_PIA_RFS121::Construct);
    EXPECT_EQ(ReportedBy([&] { h.PowerUp(*scheme, {}); }).text, "Missing parameter: Partition Table Format start size");
}

// The locked header names its own block, the part's last good block.
TEST(Pia, LockedHeaderNamesItsOwnBlock)
{
    SamsungUnit u(Pia());
    SchemePtr scheme = u.h.Make(&BBMgr_GBBM2_PIA_RFS121::Construct);
    ASSERT_FALSE(u.h.PowerUp(*scheme, PerDut({{}, {63}})));
    ImagePageInfo info = u.h.Window();
    EXPECT_EQ(Range(Served(*scheme, info, 50, 0, 1, 2112), 0, 12),
              (Bytes{'L', 'O', 'C', 'K', 'P', 'C', 'H', 'D', 1, 0, 62, 0}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 50)[1], 62u);
}

TEST(Pia, ReadsThePcbBlocksBackToTheirOwnImagePlaces)
{
    SamsungUnit u(Pia());
    SchemePtr scheme = u.h.Make(&BBMgr_GBBM2_PIA_RFS121::Construct);
    ASSERT_FALSE(u.h.PowerUp(*scheme, {}));
    ImagePageInfo info = u.h.Window();
    for (uint32_t block : {45u, 46u, 51u}) {
        unsigned char* data = nullptr;
        scheme->PageDataGetRead(block, 5, data, info);
        EXPECT_EQ(data, u.h.ImagePage(block, 5));
    }
}

} // namespace
