// Single-page programming on one socket, the zero fill of initial bad
// blocks, the image's bad-block marks and the small host operations.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/ose/DebugOutput.h"
#include "tests/support/ScanScheme.h"
#include "tests/support/StdNandRig.h"

namespace {

// A host whose socket query answers 2 for an active socket: any nonzero
// answer means active.
class HostAnsweringTwo : public sim::Host {
public:
    using sim::Host::Host;
    // Inactive sockets still answer 0. Code that compared the answer with 1 would take the active
    // sockets for inactive ones and fail the test that uses this host.
    int SocketActiveGet(uint32_t socket) override { return sim::Host::SocketActiveGet(socket) ? 2 : 0; }
};

// Holds no rig of its own, because the tests differ in the host and the device records they need;
// each one gets its rig from Rig().
class PageTest : public ::testing::Test {
protected:
    PageTest()
    {
        ScanScheme::Prepare();
        sim::DebugOutput::Clear();
    }

    // Returns a rig that is created and initialised but not powered up. Features that Initialize
    // reads and that a test sets afterwards need a second Initialize.
    std::unique_ptr<StdNandRig> Rig(StdNandRig::HostFactory makeHost = {},
                                    NandRecords records = NandRecords::LargePage8())
    {
        auto rig = std::make_unique<StdNandRig>(std::move(records), StdNandRig::StandardFpga(), makeHost);
        rig->host.FeatureSet("Bad block handling type", ScanScheme::kId);
        rig->Create();
        const sim::OperationOutcome init = rig->Initialize();
        // EXPECT and not ASSERT, since ASSERT can't be used in a function that returns a value;
        // the caller gets the rig even after a failure. The message is evaluated on failure alone,
        // when the error is there to be read.
        EXPECT_FALSE(init.error) << init.error->text;
        return rig;
    }

    // A whole page with its spare area, 2048 + 64 bytes.
    const std::vector<uint8_t> zeros = std::vector<uint8_t>(2112, 0x00);
};

TEST_F(PageTest, ZeroFillProgramsTheMarkPagesOfBadBlocksOnTheirSocketsOnly)
{
    const StdNandRig::HostFactory hosts[] = {
        {},
        [](sim::HostHardware& hw) { return std::make_shared<HostAnsweringTwo>(hw); },
    };
    for (const StdNandRig::HostFactory& makeHost : hosts) {
        SCOPED_TRACE(makeHost ? "host answers 2 for active sockets" : "host answers 1");
        auto rig = Rig(makeHost);
        rig->host.FeatureSet("Fill00 to Initial BB", 1);
        // Rig() has already initialised once without the fill feature, so it takes this second run
        // to pick the feature up.
        ASSERT_FALSE(rig->Initialize().error);
        rig->FactoryBad(1, 7);
        rig->FactoryBad(3, 20);
        ASSERT_FALSE(rig->PowerUp().error);
        sim::Programmer& p = rig->programmer;
        EXPECT_EQ(p.Part(1).PageRead(7, 0), zeros);
        EXPECT_EQ(p.Part(1).PageRead(7, 1), zeros);
        // The fill stops after pages 0 and 1, the ones that can carry the mark; page 2 of the same
        // block must stay erased.
        EXPECT_TRUE(p.Part(1).PageErased(7, 2));
        EXPECT_EQ(p.Part(3).PageRead(20, 0), zeros);
        EXPECT_EQ(p.Part(3).PageRead(20, 1), zeros);
        // DUT3 is in this list although it has a bad block too: its bad block is 20, so its block
        // 7 has to stay untouched.
        for (unsigned dut : {2u, 3u, 4u})
            EXPECT_TRUE(p.Part(dut).PageErased(7, 0)) << "DUT" << dut;
        for (unsigned dut : {1u, 2u, 4u})
            EXPECT_TRUE(p.Part(dut).PageErased(20, 1)) << "DUT" << dut;
        std::vector<uint8_t> expected(64, 0);
        // Bit n - 1 stands for DUT n: DUT1 gives 0x01 for block 7 and DUT3 gives 0x04 for block
        // 20.
        expected[7] = 0x01;
        expected[20] = 0x04;
        EXPECT_EQ(rig->PrimaryTable(), expected);
        EXPECT_NE(sim::DebugOutput::Text().find("For intial bad blocks, Fill main area of the pages which exist BB "
                                                "mark to 0x00\n"),
                  std::string::npos);
        for (uint32_t socket = 1; socket <= 4; socket++)
            EXPECT_TRUE(rig->host.SocketActiveGet(socket)) << "socket " << socket << " enabled again";
    }
}

TEST_F(PageTest, HostAbortDuringTheZeroFillEndsThePowerUp)
{
    auto rig = Rig();
    rig->host.FeatureSet("Fill00 to Initial BB", 1);
    ASSERT_FALSE(rig->Initialize().error);
    rig->FactoryBad(2, 9);
    // Set after Initialize, so that the first poll to see the abort falls into the power-up.
    rig->host.AbortAtPoll(1);
    const sim::OperationOutcome up = rig->PowerUp();
    ASSERT_TRUE(up.error);
    EXPECT_EQ(up.error->code, 553u);
    EXPECT_EQ(up.error->text, "Unknown error calling BadBlockMemUpdate");
    // The block already carries its factory mark and is not erased, so the page is compared with a
    // full page of zeros instead.
    EXPECT_NE(rig->programmer.Part(2).PageRead(9, 0), zeros) << "nothing written after the abort";
}

TEST_F(PageTest, PageProgramDutWritesOneSocketAndGivesTheOthersBack)
{
    auto rig = Rig();
    ASSERT_FALSE(rig->PowerUp().error);
    // Sockets count against the DUTs: socket = 5 - DUT, so leaving out socket 4 takes DUT1 away.
    rig->host.SocketsPopulatedSet({1, 2, 3});  // DUT1 (socket 4) disabled by the host
    std::vector<uint8_t> page(2112);
    // Since 7 is odd, the low byte of i * 7 repeats only after 256 bytes, so a shifted or swapped
    // byte shows up.
    for (size_t i = 0; i < page.size(); i++)
        page[i] = static_cast<uint8_t>(i * 7);
    const uint32_t dieBlocks[4] = {12, 12, 12, 12};
    const sim::OperationOutcome written = rig->host.RunOperation(
        "program", [&] { return rig->nand->PageProgramDut(2, 12, dieBlocks, 3, page.data(), 2112); });
    EXPECT_EQ(written.result, 0);
    EXPECT_EQ(rig->programmer.Part(3).PageRead(12, 3), page);
    for (unsigned dut : {1u, 2u, 4u})
        EXPECT_TRUE(rig->programmer.Part(dut).PageErased(12, 3)) << "DUT" << dut;
    // Giving the sockets back must restore what the host had before, not switch on all four.
    EXPECT_FALSE(rig->host.SocketActiveGet(4)) << "the host's disabled socket stays disabled";
    for (uint32_t socket : {1u, 2u, 3u})
        EXPECT_TRUE(rig->host.SocketActiveGet(socket));
}

// On a 16-bit bus bus word i of the page is its bytes 2i (high) and 2i + 1.
TEST_F(PageTest, PageProgramDutKeepsTheBytesInOrderOnA16BitPart)
{
    auto rig = Rig({}, NandRecords::LargePage16());
    ASSERT_FALSE(rig->PowerUp().error);
    std::vector<uint8_t> page(2112);
    // Bytes 0 and 1 are 0x01 and 0x08, so bus word 0 is 0x0108; with the halves exchanged the page
    // would read back as 0x08, 0x01.
    for (size_t i = 0; i < page.size(); i++)
        page[i] = static_cast<uint8_t>(1 + i * 7);
    const uint32_t dieBlocks[4] = {12, 12, 12, 12};
    const sim::OperationOutcome written = rig->host.RunOperation(
        "program", [&] { return rig->nand->PageProgramDut(1, 12, dieBlocks, 3, page.data(), 1056); });
    EXPECT_EQ(written.result, 0);
    EXPECT_EQ(rig->programmer.Part(2).PageRead(12, 3), page);
}

TEST_F(PageTest, PageProgramDutAnswersAbortAndBusy)
{
    auto rig = Rig();
    ASSERT_FALSE(rig->PowerUp().error);
    std::vector<uint8_t> page(2112, 0x5A);
    const uint32_t dieBlocks[4] = {30, 30, 30, 30};
    // Kept as a lambda so that both failures run on the same block. The results tell them apart: 1
    // for a host abort, 2 for a part that stays busy.
    auto program = [&] {
        return rig->host.RunOperation(
            "program", [&] { return rig->nand->PageProgramDut(0, 30, dieBlocks, 0, page.data(), 2112); });
    };
    rig->host.AbortAtPoll(1);
    EXPECT_EQ(program().result, 1);
    EXPECT_TRUE(rig->programmer.Part(1).PageErased(30, 0));

    // Zero takes the abort back; otherwise the second call would end with 1 again before the stuck
    // part mattered.
    rig->host.AbortAtPoll(0);
    rig->programmer.Part(1).Faults().stuckBusy = true;
    rig->host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    EXPECT_EQ(program().result, 2);
    ASSERT_FALSE(rig->host.Miscompares().empty());
    EXPECT_EQ(rig->host.Miscompares().back().op, AlgorithmTypes::READ);
    EXPECT_EQ(rig->host.Miscompares().back().address, 30u << 12);
}

TEST_F(PageTest, ImageMarkOnAnEightBitPartStopsTheProgram)
{
    auto rig = Rig();
    std::vector<uint8_t> page(2112, 0xFF);
    // In gang mode one image serves the sockets, and its pointer in the last entry is enough; the
    // other entries may be null.
    uint8_t* data[4] = {nullptr, nullptr, nullptr, page.data()};
    // The lambda refers to the page buffer, so the bytes changed between the calls are seen by the
    // next check.
    auto check = [&] {
        return rig->host.RunOperation("check", [&] {
            rig->nand->CheckImageBadBlkmark(2112, data, BadBlockMgr::DATA_MODE_GANG, 2, 1, nullptr);
        });
    };
    EXPECT_FALSE(check().error);
    page[2049] = 0x00;  // not the mark byte
    EXPECT_FALSE(check().error);
    page[2048] = 0x00;
    const sim::OperationOutcome marked = check();
    ASSERT_TRUE(marked.error);
    EXPECT_EQ(marked.error->code, 553u);
    EXPECT_EQ(marked.error->text,
              "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 0\n");
    EXPECT_EQ(rig->EventLogWith("Datafile"),
              std::vector<std::string>{"Datafile has invalid bad block mark: blk=2, page=1\n"});
    // Pages without a spare area are not examined.
    rig->host.RunOperation("main only", [&] {
        // The page still holds the mark at byte 2048, but a length of 2048 ends just before it.
        // The error count below therefore stays at the one from the marked check.
        rig->nand->CheckImageBadBlkmark(2048, data, BadBlockMgr::DATA_MODE_GANG, 2, 1, nullptr);
    });
    EXPECT_EQ(rig->host.Errors().size(), 1u);
}

TEST_F(PageTest, ImageMarkUnderASchemeProgramNamesTheSocketInSetMode)
{
    auto rig = Rig();
    // The codes run along the spare area from byte 2048: skip that one, AND byte 2049, OR byte
    // 2050.
    const uint16_t program[] = {BadBlockMgr::SPMARK_SKIP, BadBlockMgr::SPMARK_AND_LOW, BadBlockMgr::SPMARK_OR_LOW,
                                BadBlockMgr::SPMARK_END};
    std::vector<uint8_t> good(2112, 0xFF);
    std::vector<uint8_t> bad(2112, 0xFF);
    bad[2049] = 0x00;  // AND word not erased, OR word not erased: a mark
    bad[2050] = 0x00;
    // In set mode entry n belongs to DUT n + 1, and a null entry is passed over. The bad page at
    // index 2 is DUT3's, which the message names as socket 2.
    uint8_t* data[4] = {good.data(), nullptr, bad.data(), good.data()};
    const sim::OperationOutcome outcome = rig->host.RunOperation("check", [&] {
        rig->nand->CheckImageBadBlkmark(2112, data, BadBlockMgr::DATA_MODE_SET, 4, 0, program);
    });
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->text, "Datafile has invalid bad block mark: blk=4, page=0 skt=2 BBmark != NULL i =  3\n");
}

// In set mode only the sockets still in the operation are judged: a marked
// page for a socket that is switched off stops nothing, with or without the
// scheme's program.
TEST_F(PageTest, ImageMarkForASocketOutOfTheOperationIsNotJudged)
{
    auto rig = Rig();
    const uint16_t program[] = {BadBlockMgr::SPMARK_AND_LOW, BadBlockMgr::SPMARK_END};
    std::vector<uint8_t> good(2112, 0xFF);
    std::vector<uint8_t> bad(2112, 0xFF);
    bad[2048] = 0x00;
    uint8_t* data[4] = {good.data(), good.data(), bad.data(), good.data()};
    auto check = [&](const uint16_t* codes) {
        return rig->host.RunOperation("check", [&] {
            rig->nand->CheckImageBadBlkmark(2112, data, BadBlockMgr::DATA_MODE_SET, 4, 0, codes);
        });
    };
    constexpr uint32_t kOn = 1, kOff = 4;
    rig->host.SocketStateSet(kOff, 2);  // DUT3
    // The cast gives both entries of the list the same pointer type; with a bare nullptr the type
    // of the list could not be deduced.
    for (const uint16_t* codes : {static_cast<const uint16_t*>(nullptr), program})
        EXPECT_FALSE(check(codes).error) << (codes ? "scheme's program" : "mark byte");
    // The same image with the socket switched back on must be refused, which shows that the
    // socket's state made the difference above.
    rig->host.SocketStateSet(kOn, 2);
    for (const uint16_t* codes : {static_cast<const uint16_t*>(nullptr), program})
        EXPECT_TRUE(check(codes).error) << (codes ? "scheme's program" : "mark byte");
}

TEST_F(PageTest, ProtectAndSectorProtectionTouchNoDevice)
{
    auto rig = Rig();
    // The parts are not powered here: Rig() ends after Initialize, and these operations are
    // expected to succeed without a PowerUp.
    const uint64_t accesses = rig->programmer.BusAccesses();
    EXPECT_EQ(rig->host.RunOperation("Protect", [&] { return rig->nand->Protect(); }).result, 0);
    EXPECT_EQ(rig->host.RunOperation("VerifySecProt", [&] { return rig->nand->VerifySecProt(); }).result, 0);
    EXPECT_EQ(rig->host.RunOperation("ReadSecProt", [&] { return rig->nand->ReadSecProt(); }).result, 0);
    EXPECT_EQ(rig->programmer.BusAccesses(), accesses);
    EXPECT_NE(sim::DebugOutput::Text().find("StdNand::Protect()\n"), std::string::npos);
    // Runs after the access count has been compared, so that count says nothing about SetChipECC;
    // checked here is just that the value is stored.
    rig->host.RunOperation("SetChipECC", [&] { rig->nand->SetChipECC(0x3C); });
    EXPECT_EQ(rig->nand->m_ChipEccState, 0x3C);
}

} // namespace
