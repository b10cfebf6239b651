// The host's whole sequence against this build's load module on the
// simulated programmer: start-up, hand-over, Initialize, PowerUp, PowerDown
// and signal 4, with NAND02GW3B parts that carry factory bad blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "devices/STM_NAND02GW3B_TSOP.h"
#include "include/FlashAlg.h"
#include "platform/Bus.h"
#include "platform/LM_Phapi.h"
#include "sim/host/Host.h"
#include "sim/ose/DebugOutput.h"
#include "sim/ose/LoadModule.h"
#include "sim/programmer/Programmer.h"
#include "tests/support/InOrder.h"
#include "tests/support/RecordingScheme.h"

using namespace std::chrono_literals;

namespace {

std::vector<uint8_t> Bytes(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(p, p + size);
}

sim::ProgrammerConfig Nand02gw3b()
{
    sim::ProgrammerConfig config;
    config.geometry = sim::NandGeometry::NAND02GW3B();
    // Busy times within the algorithm's poll counts on the simulated bus.
    config.geometry.timing = sim::NandTiming{1'000, 5'000, 20'000, 1'000};
    return config;
}

TEST(HostSequence, HandOverPowerCycleAndTeardown)
{
    BadBlockMgr::AddBBScheme(&RecordingScheme::QueryBBScheme);
    RecordingScheme::Calls().clear();
    sim::DebugOutput::Clear();
    sim::Programmer programmer(Nand02gw3b());
    Bus::Install(&programmer);
    sim::Host host(programmer);
    host.FeatureSet("Bad block handling type", RecordingScheme::kId);
    programmer.Part(1).MarkFactoryBad(100);
    programmer.Part(1).MarkFactoryBad(2047);
    programmer.Part(3).MarkFactoryBad(100);
    programmer.Part(4).MarkFactoryBad(5);

    const PROCESS module = sim::LoadModuleStart();
    TWAlgorithm* algorithm = host.HandOver(module, 2s);
    ASSERT_NE(algorithm, nullptr);

    // The records the host reads through the algorithm, byte for byte.
    EXPECT_EQ(Bytes(algorithm->GetDevParms(), DEVPARMS::kSize), Bytes(&_parms, sizeof _parms));
    EXPECT_EQ(Bytes(algorithm->GetDevPins(), 48 * DEVPINS::kSize), Bytes(_pins.data(), sizeof _pins));
    auto* flash = static_cast<FlashAlg*>(algorithm);
    EXPECT_EQ(flash->GetNumSectors(), 2048u);
    EXPECT_EQ(Bytes(flash->GetDevSectors(), 2048 * DEVSECTORS::kSize), Bytes(_sects.data(), sizeof _sects));

    for (const char* operation : {"Initialize", "PowerUp", "PowerDown"}) {
        const sim::OperationOutcome outcome = host.RunOperation(operation, [&] {
            if (std::string(operation) == "Initialize")
                algorithm->Initialize();
            else if (std::string(operation) == "PowerUp")
                algorithm->PowerUp();
            else
                algorithm->PowerDown();
        });
        ASSERT_FALSE(outcome.error) << operation << ": " << outcome.error->text;
    }
    ASSERT_TRUE(host.Destroy(2s));
    sim::LoadModuleStop();
    LM_Phapi::LMRegisterAPI(nullptr);

    EXPECT_TRUE(host.Miscompares().empty());
    EXPECT_EQ(host.LiveBuffers(), 0u) << "every host buffer given back";
    EXPECT_EQ(host.BadFrees(), 0u);
    EXPECT_TRUE(InOrder(host.EventLog(),
                        {"Bad blocking scheme = Recording test scheme", "StdNand::IDCheckLoop: count = 256",
                         "Skt4 bad blocks= < 2> 100, 2047,", "Skt3 bad blocks= < 0>", "Skt2 bad blocks= < 1> 100,",
                         "Skt1 bad blocks= < 1> 5,"}));
    EXPECT_TRUE(std::none_of(host.EventLog().begin(), host.EventLog().end(), [](const std::string& line) {
        return line.find("Inconsistent") != std::string::npos;
    }));
    // The module's process and the host's calls write to the debug output
    // side by side; each in its own order.
    const std::vector<std::string> debug = Lines(sim::DebugOutput::Text());
    EXPECT_TRUE(InOrder(debug, {"StdNand CtorInit\n", "LmAlgInit():  Received ptr to ProgAPI\n",
                                "LmAlgInit():  Sent ptr to TWAlgorithm.\n"}));
    EXPECT_TRUE(InOrder(debug,
                        {"StdNand CtorInit\n", "LmAlgInit():  Received ptr to ProgAPI\n", "TWAlgorithm Initialized\n",
                         "StdNand::Initialize DieNumber = #1\n", "StdNand::PowerUp\n", "StdNand::SetUpPrePowerUp\n",
                         "StdNand::SetUpPostPowerUp\n", "StdNand::PowerDown()\n",
                         "TWAlg Destruct: manual delete from LM_Phapi buffer\n", "StdNand dtor\n",
                         "BadBlockMgr: dtor\n"}));
    std::vector<std::string> calls;
    for (const std::string& call : RecordingScheme::Calls())
        if (call.rfind("NumBlocks", 0) != 0)
            calls.push_back(call);
    EXPECT_TRUE(InOrder(calls, {"GetBadBlockMarkOffset()", "Initialize()", "NewImageDataNotify()",
                                "BB_InitialHandleBBMark()", "GetBlocksToMarkBad()", "NewDevicesNotify()",
                                "ReportBadBlock(0x8, 5)", "ReportBadBlock(0x5, 100)", "ReportBadBlock(0x1, 2047)",
                                "ReportBackBadBlock()", "PostBadBlockInfo()", "BadBlocksReadNotify()",
                                "BB_InitialHandleBBMark()", "CleanUpGetBlocksToMarkBad()", "~RecordingScheme()"}));
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.rfind("ReportBadBlock", 0) == 0; }),
              3);
}

} // namespace
