// Dies, socket selection, block translation and the host's answers to
// miscompares, on the simulated programmer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "nand/StdNandDefs.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/ScanScheme.h"
#include "tests/support/StdNandRig.h"

namespace {

class DiesTest : public ::testing::Test {
protected:
    DiesTest()
    {
        ScanScheme::Prepare();
        sim::DebugOutput::Clear();
    }

    // A rig with the scan test scheme, initialised.
    std::unique_ptr<StdNandRig> Rig(NandRecords records)
    {
        auto rig = std::make_unique<StdNandRig>(std::move(records));
        rig->host.FeatureSet("Bad block handling type", ScanScheme::kId);
        rig->Create();
        const sim::OperationOutcome init = rig->Initialize();
        EXPECT_FALSE(init.error) << init.error->text;
        return rig;
    }

    static std::vector<uint32_t> ActiveSockets(sim::Host& host)
    {
        std::vector<uint32_t> active;
        for (uint32_t socket = 1; socket <= 4; socket++)
            if (host.SocketActiveGet(socket))
                active.push_back(socket);
        return active;
    }
};

TEST_F(DiesTest, ScanReadsTheBlocksOfEveryDie)
{
    auto rig = Rig(NandRecords::TwoDies());
    rig->FactoryBad(1, 5);
    rig->FactoryBad(2, 40);
    ASSERT_FALSE(rig->PowerUp().error);
    EXPECT_TRUE(rig->nand->IsBlockBad(1, 40));
    EXPECT_FALSE(rig->nand->IsBlockBad(0, 40));
    const sim::OperationOutcome beyond =
        rig->host.RunOperation("beyond", [&] { return rig->nand->IsBlockBad(0, 64); });
    ASSERT_TRUE(beyond.error);
    EXPECT_EQ(beyond.error->code, 32u);
    EXPECT_EQ(beyond.error->text, "assert failed: nBlockNum<m_DevBlocks");
    std::vector<uint8_t> expected(64, 0);
    expected[5] = 0x01;
    expected[40] = 0x02;
    EXPECT_EQ(rig->PrimaryTable(), expected);
    EXPECT_NE(sim::DebugOutput::Text().find("StdNand::Initialize DieNumber = #2\n"), std::string::npos);
    EXPECT_TRUE(rig->host.Miscompares().empty());
    EXPECT_EQ(rig->nand->GetDevParms()->DeviceId(), 0xDA) << "die 0 selected after the scan";
}

TEST_F(DiesTest, SeveralDiesNeedADieTable)
{
    NandRecords records = NandRecords::TwoDies();
    records.dies.clear();
    StdNandRig rig(records);
    rig.host.FeatureSet("Bad block handling type", ScanScheme::kId);
    rig.Create();
    const sim::OperationOutcome init = rig.Initialize();
    ASSERT_TRUE(init.error);
    EXPECT_EQ(init.error->code, 553u);
    EXPECT_EQ(init.error->text, "Error: No die info while die numbers > 1");
}

// After the resets of die 0 the compare mask holds only the ready bit; the
// safety ID check of die 1 must still compare the whole ID byte.
TEST_F(DiesTest, SafetyIdCheckComparesTheWholeByteAfterAReset)
{
    using namespace NandFlagsB;
    auto rig = Rig(NandRecords::TwoDies(0xDB, false, NAND_RESET_BEFORE_PROGRAM | NAND_RESET_AFTER_ID_READ));
    rig->PowerUp();
    ASSERT_FALSE(rig->host.Miscompares().empty());
    const sim::MiscompareRecord& first = rig->host.Miscompares()[0];
    EXPECT_EQ(first.op, AlgorithmTypes::ID_CHECK);
    EXPECT_EQ(first.dutMask, 0xF);
    EXPECT_EQ(first.value, 0xDB);
    EXPECT_EQ(rig->EventLogWith("IDCheckLoop():"),
              std::vector<std::string>{"StdNand::IDCheckLoop(): failed on socket(s): 1, 2, 3, 4, "});
}

// A table page that lies in no die is not found: nothing is read for it,
// no socket is left out, and the scheme's table lists nothing.
TEST_F(DiesTest, ATablePageOutsideEveryDieIsNotFound)
{
    for (NandRecords records : {NandRecords::TwoDies(), NandRecords::LargePage8()}) {
        SCOPED_TRACE(records.dies.size());
        ScanScheme::Prepare();
        ScanScheme::Setup().style = BadBlockMgr::BBMARK_TABLE;
        ScanScheme::Setup().tableBlock = 64;
        StdNandRig rig(records);
        rig.host.FeatureSet("Bad block handling type", ScanScheme::kId);
        rig.host.FeatureSet("bad block detection", 2);
        rig.Create();
        ASSERT_FALSE(rig.Initialize().error);
        const sim::OperationOutcome up = rig.PowerUp();
        ASSERT_FALSE(up.error) << up.error->text;
        EXPECT_EQ(rig.PrimaryTable(), std::vector<uint8_t>(64, 0));
        EXPECT_EQ(ActiveSockets(rig.host), (std::vector<uint32_t>{1, 2, 3, 4}));
        const auto& calls = RecordingScheme::Calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "BB_TableAnalyzeResult(0)"), 0);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "BB_GetBadBlockInfo()"), 1);
    }
}

// With die blocks counted from each die's start, block 40 is block 8 of die
// 1: the zero fill of an initial bad block goes to the die block the scan
// read, never to block 40 of the die.
TEST_F(DiesTest, ZeroFillWritesTheDieBlockTheScanRead)
{
    auto rig = std::make_unique<StdNandRig>(NandRecords::TwoDies(0xDA, true));
    rig->host.FeatureSet("Bad block handling type", ScanScheme::kId);
    rig->host.FeatureSet("Fill00 to Initial BB", 1);
    rig->Create();
    ASSERT_FALSE(rig->Initialize().error);
    rig->FactoryBad(1, 8);  // read as block 8 of die 0 and block 40 (block 8 of die 1)
    ASSERT_FALSE(rig->PowerUp().error);
    EXPECT_EQ(rig->PrimaryTable()[8], 0x01);
    EXPECT_EQ(rig->PrimaryTable()[40], 0x01);
    const std::vector<uint8_t> zeros(2112, 0x00);
    EXPECT_EQ(rig->programmer.Part(1).PageRead(8, 0), zeros);
    EXPECT_EQ(rig->programmer.Part(1).PageRead(8, 1), zeros);
    EXPECT_TRUE(rig->programmer.Part(1).PageErased(40, 0));
    EXPECT_TRUE(rig->programmer.Part(1).PageErased(40, 1));
    EXPECT_NE(sim::DebugOutput::Text().find("SUBTRACT_STARTBLK for die block translate = true\n"),
              std::string::npos);
}

// A block that the scheme maps to no block, or past the device end, keeps
// its socket out while it is addressed.
TEST_F(DiesTest, UnmappedBlockKeepsItsSocketOut)
{
    ScanScheme::Setup().moved[5] = {5, 0xFFFFFFFF, 64, 6};
    auto rig = Rig(NandRecords::LargePage8());
    ASSERT_FALSE(rig->PowerUp().error);
    StdNand& nand = *rig->nand;
    uint32_t phys[4];
    uint32_t dieBlocks[4];
    uint32_t dieIndex[4];
    rig->host.RunOperation("translate", [&] { return nand.BlockNumTranslate(5, phys, dieBlocks, dieIndex); });
    EXPECT_EQ(std::vector<uint32_t>(phys, phys + 4), (std::vector<uint32_t>{5, 0xFFFFFFFF, 64, 6}));
    EXPECT_EQ(std::vector<uint32_t>(dieIndex, dieIndex + 4),
              (std::vector<uint32_t>{0, stdnand::kNoDie, stdnand::kNoDie, 0}));
    EXPECT_EQ(dieBlocks[0], 5u);
    EXPECT_EQ(dieBlocks[3], 6u);

    ASSERT_TRUE(nand.CheckDieExist(0, dieIndex));
    rig->host.RunOperation("switch", [&] { return nand.SwitchToDie(0, dieIndex); });
    EXPECT_EQ(ActiveSockets(rig->host), (std::vector<uint32_t>{1, 4})) << "DUT2 and DUT3 sit the block out";
    rig->host.RunOperation("switch back", [&] { return nand.SwitchToDie(0, nullptr); });
    EXPECT_EQ(ActiveSockets(rig->host), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(nand.m_DisabledDuts, 0u);
}

TEST_F(DiesTest, HostDisabledSocketStaysDisabled)
{
    auto rig = Rig(NandRecords::LargePage8());
    rig->host.SocketsPopulatedSet({1, 2, 3});  // DUT1 (socket 4) not in the job
    StdNand& nand = *rig->nand;
    rig->host.RunOperation("select", [&] { return nand.SetDutsState(0x2); });
    EXPECT_EQ(ActiveSockets(rig->host), (std::vector<uint32_t>{3}));
    EXPECT_EQ(nand.m_DisabledDuts, 0xCu);
    rig->host.RunOperation("all", [&] { return nand.SetDutsState(0xFF); });
    EXPECT_EQ(ActiveSockets(rig->host), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(nand.m_DisabledDuts, 0u);
}

// The host's stop is honoured even while the algorithm holds sockets
// disabled itself.
TEST_F(DiesTest, HostStopIsHonoured)
{
    auto rig = Rig(NandRecords::LargePage8());
    StdNand& nand = *rig->nand;
    nand.m_DisabledDuts = 0x1;
    rig->host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    EXPECT_FALSE(nand.MisCompare(AlgorithmTypes::READ, 0x2, 0x5000, 0));
    rig->host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    EXPECT_TRUE(nand.MisCompare(AlgorithmTypes::READ, 0x4, 0x5000, 0));
    EXPECT_EQ(rig->host.Miscompares().size(), 2u);
    // Nothing to report: the host is not asked.
    EXPECT_TRUE(nand.MisCompare(AlgorithmTypes::READ, 0, 0, 0));
    nand.m_DisabledDuts = 0;
    EXPECT_FALSE(nand.MisCompare(AlgorithmTypes::READ, 0, 0, 0));
    EXPECT_EQ(rig->host.Miscompares().size(), 2u);
}

TEST_F(DiesTest, AddressAndSocketHelpers)
{
    EXPECT_EQ(StdNand::DeviceAddrCompute(0x12345, 0x3F), 0x1234503Full);
    EXPECT_EQ(StdNand::GetSocketEnumFromWord(4), 4);
    EXPECT_EQ(StdNand::GetSocketEnumFromWord(5), 0);
    auto rig = Rig(NandRecords::LargePage8());
    EXPECT_EQ(rig->host.RunOperation("wait", [&] { return rig->nand->BusyWait(0, AlgorithmTypes::READ, 0, true); })
                  .result,
              0);
    EXPECT_TRUE(rig->host.Miscompares().empty());
}

} // namespace
