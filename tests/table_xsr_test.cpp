// XSR with ADI solution: the boot-loader area filled by skipping, the PCB
// blocks at the RBA's own numbers, the host mask, the open partition list
// and its page, and the boot area's socket failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/table/BBMgr_ADI_XSR.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/SamsungUnit.h"

namespace {

using namespace SamsungGolden;
using Bytes = PcbRef::Page;

// 64 blocks of 8 pages of 2048 + 64 bytes: B = 4, S = 20, R = 48, M = 16.
Config Xsr()
{
    Config c;
    c.scheme = kXsr;
    c.partitions = {{1, 0x10, 0, 20}, {2, 0x20, 20, 10}, {3, 0x31, 30, 14}};
    return c;
}

TEST(Xsr, PostsItsAreasAndCountsThePcbBlocksFromTheRbaStart)
{
    SamsungUnit u(Xsr());
    sim::DebugOutput::Clear();
    SchemePtr scheme = u.h.Make(&BBMgr_ADI_XSR::Construct);
    EXPECT_EQ(u.h.host.EventLog(),
              (std::vector<std::string>{
                  "Partition info number is 3 \n",
                  "Last partition info = 3, ID =    3, Attribute =   31, Start =   1E, m_Length =    E, \n",
                  "m_usRBAStartNo=48, m_usRBABlkAmount=16 m_dwBootLoaderBlks = 4", "m_UnlockedAreaStartBlk=20"}));
    EXPECT_EQ(sim::DebugOutput::Text().find("BBMgr_ADI_XSR::Initialize\nm_partition_num = 3\n"), 0u);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 54u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 54u);
}

// Program mask only: the padding of the boot area and the RBA past the PCB
// blocks out, the PCB blocks in.
TEST(Xsr, TakesThePaddingAndTheSpareRbaOutOfTheProgramMask)
{
    SamsungUnit u(Xsr());
    for (uint32_t b : {49u, 50u})
        u.h.host.BlockFlagSet(1, b, 0);
    u.h.host.BlockFlagSet(0, 60, 0);
    SchemePtr scheme = u.h.Make(&BBMgr_ADI_XSR::Construct);
    for (uint32_t b = 0; b < 64; ++b) {
        const bool in = b < 4 || (b >= 8 && b < 54);
        EXPECT_EQ(u.h.host.BlockSelectedGet(1, b), in) << b;
        EXPECT_EQ(u.h.host.BlockSelectedGet(0, b), b != 60) << b;
    }
    EXPECT_EQ(u.h.host.BlockFlagBatches(), 1u);
}

// Block 2 bad with B = 4: image blocks 0 to 3 on blocks 0, 1, 3 and 4; the
// boot area's bad block takes no RBA block and is in no map.
TEST(Xsr, FillsTheBootAreaBySkippingItsBadBlocks)
{
    SamsungUnit u(Xsr());
    SchemePtr scheme = u.h.Make(&BBMgr_ADI_XSR::Construct);
    ASSERT_FALSE(u.h.PowerUp(*scheme, PerDut({{2, 10}})));
    std::vector<uint32_t> placed;
    for (uint32_t logical = 0; logical < 4; ++logical)
        placed.push_back(SchemeHarness::Translate(*scheme, logical)[0]);
    EXPECT_EQ(placed, (std::vector<uint32_t>{0, 1, 3, 4}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 10)[0], 61u);
    ImagePageInfo info = u.h.Window();
    const Bytes lockedMap = Served(*scheme, info, 52, 1, 0, 2112);
    EXPECT_EQ(Range(lockedMap, 0, 9), (Bytes{0xFE, 0xFC, 0x01, 0x00, 10, 0, 13, 0, 0xFF}));
}

TEST(Xsr, FailsASocketWithMoreBadBootBlocksThanPadding)
{
    struct Case {
        uint32_t bootBlocks;
        std::vector<uint32_t> bad;
        bool fails;
    };
    for (const Case& t : {Case{4, {1, 2, 3, 5}, false}, Case{4, {1, 2, 3, 5, 7}, true}, Case{7, {3}, false},
                          Case{7, {3, 6}, true}, Case{0, {1, 2, 3, 4, 5, 6, 7}, false}}) {
        SCOPED_TRACE(t.bootBlocks);
        Config c = Xsr();
        c.B = t.bootBlocks;
        SamsungUnit u(c);
        SchemePtr scheme = u.h.Make(&BBMgr_ADI_XSR::Construct);
        EXPECT_FALSE(u.h.PowerUp(*scheme, PerDut({{}, t.bad})));
        if (!t.fails) {
            EXPECT_TRUE(u.h.Miscompares().empty());
            continue;
        }
        EXPECT_EQ(u.h.host.EventLog().back(),
                  "There are too many bad blocks in BootLoader Area on the device need:" + std::to_string(t.bad.size()) +
                      " blocks of padding on DUT3 \n");
        EXPECT_EQ(u.h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x2, 0, 1}}));
    }
}

TEST(Xsr, AHostStopForTheBootAreaEndsThePowerUp)
{
    SamsungUnit u(Xsr());
    u.h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    SchemePtr scheme = u.h.Make(&BBMgr_ADI_XSR::Construct);
    EXPECT_TRUE(u.h.PowerUp(*scheme, PerDut({{}, {}, {}, {1, 2, 3, 4, 5}})));
}

// A missing "Partition 3 Start" ends the list at two partitions; its report
// stays with the host and Initialize goes on.
TEST(Xsr, AMissingPartitionFeatureEndsThePartitionList)
{
    SamsungUnit u(Xsr());
    std::map<std::string, uint32_t> features = u.config.Features();
    SchemeHarness h(PartGeometry(u.config));
    features.erase("Partition 3 Start");
    h.Features(features);
    SchemePtr scheme = h.Make(&BBMgr_ADI_XSR::Construct);
    ASSERT_EQ(h.host.Errors().size(), 1u);
    EXPECT_EQ(h.host.Errors()[0].text, "Missing parameter: Partition 3 Start");
    EXPECT_EQ(h.host.Errors()[0].file, "BBMgr_ADI_XSR.cpp");
    EXPECT_EQ(std::vector<std::string>(h.host.EventLog().begin(), h.host.EventLog().begin() + 2),
              (std::vector<std::string>{"Partition info number is 2 \n",
                                        "Last partition info = 2, ID =    2, Attribute =   20, Start =   14, "
                                        "m_Length =    A, \n"}));
    ASSERT_FALSE(h.PowerUp(*scheme, {}));
    ImagePageInfo info = h.Window();
    const Bytes page = Served(*scheme, info, 52, 0, 0, 2112);
    EXPECT_EQ(Range(page, 1024, 16), (Bytes{'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I', 0, 0, 1, 0, 2, 0, 0, 0}));
    EXPECT_EQ(Range(page, 1056, 20), (Bytes{2, 0, 0, 0, 0x20, 0, 0, 0, 20, 0, 0, 0, 10, 0, 0, 0, 0xFF, 0xFF, 0xFF,
                                            0xFF}));
}

// 8 pages of 2048 main bytes: a block's main area is 16384 bytes.
TEST(Xsr, PartitionsInBytesBecomeBlocksRoundedDown)
{
    Config c = Xsr();
    c.partitions = {{5, 6, 16384 + 8192, 3 * 16384 - 1}};
    SamsungUnit u(c);
    u.h.host.FeatureSet("Partition Table Format start size", 1);
    SchemePtr scheme = u.h.Make(&BBMgr_ADI_XSR::Construct);
    ASSERT_FALSE(u.h.PowerUp(*scheme, {}));
    ImagePageInfo info = u.h.Window();
    const Bytes page = Served(*scheme, info, 52, 0, 2, 2112);
    EXPECT_EQ(Range(page, 1036, 20), (Bytes{1, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}));
}

TEST(Xsr, TheFormatFeatureIsNeededAtPowerUpOnlyWithPartitions)
{
    for (bool partitions : {true, false}) {
        Config c = Xsr();
        if (!partitions)
            c.partitions.clear();
        SchemeHarness h(PartGeometry(c));
        std::map<std::string, uint32_t> features = c.Features();
        features.erase("Partition Table Format start size");
        h.Features(features);
        SchemePtr scheme = h.Make(&BBMgr_ADI_XSR::Construct);
        if (!partitions) {
            EXPECT_FALSE(h.PowerUp(*scheme, {}));
            continue;
        }
        EXPECT_EQ(ReportedBy([&] { h.PowerUp(*scheme, {}); }).text,
                  "Missing parameter: Partition Table Format start size");
    }
}

// An image that ends inside the RBA: the PCB blocks keep the logical
// numbers R to R + 5 for both the translation and the pages.
TEST(Xsr, AnImageSmallerThanTheRbaEndStillNumbersThePcbBlocksFromR)
{
    Config c = Xsr();
    c.imageBlocks = 56;
    SamsungUnit u(c);
    SchemePtr scheme = u.h.Make(&BBMgr_ADI_XSR::Construct);
    ASSERT_FALSE(u.h.PowerUp(*scheme, PerDut({{}, {30}})));
    EXPECT_EQ(scheme->NumBlocksProgGet(), 54u);
    ImagePageInfo info = u.h.Window();
    const Socket socket = Place(c, {30});
    for (uint32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 48 + k)[1], socket.pcbs[k]);
        EXPECT_EQ(Served(*scheme, info, 48 + k, 0, 1, 2112), PcbPage(c, socket, k, 0, {}));
    }
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 47)[1], 47u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 30)[1], 52u);
}

} // namespace
