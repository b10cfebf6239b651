// Skip schemes on the simulated programmer: the algorithm's power-up scan
// on four parts with different bad blocks, judged by the scheme's mark
// program, handed to the scheme, and the scheme's placement and socket
// failures that follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/SchemeList.h"
#include "tests/support/SchemeHarness.h"
#include "tests/support/StdNandRig.h"

namespace {

class SkipPowerUp : public ::testing::Test {
protected:
    SkipPowerUp() : rig(NandRecords::LargePage8()) { RegisterBBSchemes(); }

    void PowerUp(uint32_t schemeId)
    {
        rig.host.FeatureSet("Bad block handling type", schemeId);
        rig.Create();
        const sim::OperationOutcome init = rig.Initialize();
        ASSERT_FALSE(init.error) << init.error->text;
        const sim::OperationOutcome up = rig.PowerUp();
        ASSERT_FALSE(up.error) << up.error->code << " " << up.error->text;
    }

    // Page 0 of `block` on DUT d erased except for the given spare bytes,
    // which read 00h.
    void MarkSpareBytes(unsigned dut, uint32_t block, const std::vector<uint32_t>& spareBytes)
    {
        std::vector<uint8_t> raw(2048 + 64, 0xFF);
        for (uint32_t b : spareBytes)
            raw[2048 + b] = 0x00;
        rig.programmer.Part(dut).PageLoad(block, 0, raw.data());
    }

    std::vector<MiscompareCall> Miscompares() const
    {
        std::vector<MiscompareCall> calls;
        for (const sim::MiscompareRecord& r : rig.host.Miscompares())
            calls.push_back({r.op, r.dutMask, r.address, r.value});
        return calls;
    }

    StdNandRig rig;
};

TEST_F(SkipPowerUp, SkipPlacesTheImageOnEachSocketsGoodBlocks)
{
    const std::vector<uint32_t> bad[4] = {{3, 20}, {7}, {}, {60, 61, 62, 63}};
    for (unsigned d = 0; d < 4; ++d)
        for (uint32_t block : bad[d])
            rig.FactoryBad(d + 1, block);
    PowerUp(1);
    EXPECT_EQ(rig.EventLogWith("Bad blocking scheme = "),
              (std::vector<std::string>{"Bad blocking scheme = Skip Bad Blocks"}));
    EXPECT_EQ(rig.EventLogWith("Skt4 bad blocks="), (std::vector<std::string>{"Skt4 bad blocks= < 2> 3, 20,"}));
    EXPECT_EQ(rig.EventLogWith("Skt1 bad blocks="),
              (std::vector<std::string>{"Skt1 bad blocks= < 4> 60, 61, 62, 63,"}));
    EXPECT_TRUE(rig.host.Miscompares().empty());
    BadBlockMgr& scheme = *rig.nand->m_bb_mgr_p;
    ASSERT_EQ(scheme.NumBlocksProgGet(), 60u);
    for (uint32_t logical = 0; logical < 60; ++logical) {
        const auto phys = SchemeHarness::Translate(scheme, logical);
        for (unsigned d = 0; d < 4; ++d)
            ASSERT_EQ(phys[d], NthGoodBlock(bad[d], logical)) << "DUT" << d + 1 << " logical " << logical;
    }
}

struct MarkCase {
    const char* name;
    uint32_t id;
    std::vector<uint32_t> marksBad;   // spare bytes that, all marked, make a block bad
    std::vector<uint32_t> marksGood;  // spare bytes that leave it good
};

class SkipMarkPrograms : public SkipPowerUp, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(SkipMarkPrograms, TheScanJudgesBlocksByTheSchemesProgram)
{
    rig.host.FeatureSet("Bad Block Marker Offset", 7);
    MarkSpareBytes(2, 9, GetParam().marksBad);
    MarkSpareBytes(3, 9, GetParam().marksGood);
    MarkSpareBytes(4, 11, GetParam().marksBad);
    PowerUp(GetParam().id);
    std::vector<uint8_t> expected(64, 0);
    expected[9] = 0x2;
    expected[11] = 0x8;
    EXPECT_EQ(rig.PrimaryTable(), expected);
    EXPECT_EQ(SchemeHarness::Translate(*rig.nand->m_bb_mgr_p, 9), (std::array<uint32_t, 4>{9, 10, 9, 9}));
}

INSTANTIATE_TEST_SUITE_P(Schemes, SkipMarkPrograms,
                         ::testing::Values(MarkCase{"Delcastre", 150, {5}, {0, 1, 4, 6}},
                                           MarkCase{"BBMark", 60, {0, 5, 7}, {0, 5}},
                                           MarkCase{"DPS", 84, {0, 53}, {0}},
                                           MarkCase{"EMP", 146, {0, 1, 5}, {1, 5}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkipPowerUp, KetterbyFailsASocketWithABadBlockAmongBlocks0To9)
{
    rig.FactoryBad(3, 5);
    rig.FactoryBad(3, 12);
    rig.FactoryBad(1, 10);
    // Its program is not offered: the algorithm's own mark test judges.
    MarkSpareBytes(2, 30, {5, 21, 37, 53});
    PowerUp(88);
    EXPECT_EQ(rig.PrimaryTable()[30], 0);
    EXPECT_EQ(Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x4, 0x5800, 0}}));
    EXPECT_TRUE(rig.host.SocketFailed(2));
    EXPECT_FALSE(rig.host.SocketFailed(4));
    EXPECT_EQ(SchemeHarness::Translate(*rig.nand->m_bb_mgr_p, 10), (std::array<uint32_t, 4>{11, 10, 10, 10}));
}

TEST_F(SkipPowerUp, EmpFailsASocketWhoseIfbsBlockIsBad)
{
    MarkSpareBytes(2, 1, {0, 1, 5});
    PowerUp(146);
    EXPECT_EQ(rig.EventLogWith("IFBS"), (std::vector<std::string>{"\tIFBS block of DUT2\tis bad\n"}));
    EXPECT_EQ(Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x2, 0, 0}}));
    EXPECT_TRUE(rig.host.SocketFailed(3));
}

TEST_F(SkipPowerUp, QuillonFailsASocketWithThreeEarlyBadBlocks)
{
    for (uint32_t block : {1, 2, 3})
        rig.FactoryBad(4, block);
    PowerUp(39);
    EXPECT_EQ(rig.EventLogWith("early"), (std::vector<std::string>{"Too many early bad blocks on Skt1"}));
    EXPECT_TRUE(rig.host.SocketFailed(1));
}

} // namespace
