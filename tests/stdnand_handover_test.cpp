// The host's whole sequence against this build's load module on the
// simulated programmer: start-up, hand-over, Initialize, PowerUp, PowerDown
// and signal 4, with NAND02GW3B parts that carry factory bad blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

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

void PutBe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// The NAND02GW3B's parameter record: maker 20h, device DAh, 8-bit bus, 2048
// sectors, 48 pins, supplies 3.3 V, 8.0 V and 3.0 V, poll counts 3000 and
// 750, the mark in spare byte 0, large-page reads and a reset before
// program; the host's own fields as the TSOP48 adapter's record gives them.
std::vector<uint8_t> Nand02gw3bParms()
{
    std::vector<uint8_t> bytes = {
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x04, 0x18, 100,  0x00, 0x00, 0x20, 0x00, 0xDA, 8,    0x00,
        0x10, 0x80, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x30, 0x01, 0x4A, 0x03, 0x20, 0x01, 0x2C,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0xB8, 0x00, 0x00, 0x02, 0xEE, 0x00, 0x00, 0x00, 0x03,
        0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
    };
    bytes.resize(84, 0x00);
    return bytes;
}

// The x8 TSOP48 pin-out of the datasheet: signal and pin kind of pins 1 to
// 48, every pin not listed not connected (1Fh, kind 0).
std::vector<uint8_t> Tsop48Pins()
{
    const std::map<int, std::pair<uint32_t, uint32_t>> connected = {
        {7, {0x0F, 1}},     // R/B
        {8, {0xA7, 4}},     // RE on line A7
        {9, {0x100A0, 1}},  // CE
        {12, {0x01, 10}},   // VCC
        {13, {0x03, 11}},   // VSS
        {16, {0xA4, 1}},    // CLE on A4
        {17, {0xA5, 1}},    // ALE on A5
        {18, {0xA6, 4}},    // WE on A6
        {19, {0x0C, 1}},    // WP
        {29, {0x20, 4}},    {30, {0x21, 4}}, {31, {0x22, 4}}, {32, {0x23, 4}},  // I/O0-3
        {36, {0x03, 11}},   // VSS
        {37, {0x01, 10}},   // VCC
        {41, {0x24, 4}},    {42, {0x25, 4}}, {43, {0x26, 4}}, {44, {0x27, 4}},  // I/O4-7
    };
    std::vector<uint8_t> bytes;
    for (int pin = 1; pin <= 48; pin++) {
        const auto it = connected.find(pin);
        PutBe32(bytes, it == connected.end() ? 0x1F : it->second.first);
        PutBe32(bytes, it == connected.end() ? 0 : it->second.second);
    }
    return bytes;
}

// Sector i is block i: 64 pages of 2048 + 64 bytes from byte i x 135168.
std::vector<uint8_t> Nand02gw3bSectors()
{
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < 2048; i++) {
        PutBe32(bytes, i * 135168);
        PutBe32(bytes, i * 135168 + 135167);
    }
    return bytes;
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
    EXPECT_EQ(Bytes(algorithm->GetDevParms(), DEVPARMS::kSize), Nand02gw3bParms());
    EXPECT_EQ(Bytes(algorithm->GetDevPins(), 48 * DEVPINS::kSize), Tsop48Pins());
    auto* flash = static_cast<FlashAlg*>(algorithm);
    EXPECT_EQ(flash->GetNumSectors(), 2048u);
    EXPECT_EQ(Bytes(flash->GetDevSectors(), 2048 * DEVSECTORS::kSize), Nand02gw3bSectors());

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
