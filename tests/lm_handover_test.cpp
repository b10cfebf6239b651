#include <gtest/gtest.h>

#include <string>

#include "bbm/BadBlockMgr.h"
#include "include/FlashAlg.h"
#include "lm/HandOverSignal.h"
#include "lm/LoadModule.h"
#include "platform/LM_Phapi.h"
#include "sim/host/Host.h"
#include "sim/host/PlainProgrammer.h"
#include "sim/ose/DebugOutput.h"
#include "sim/ose/Kernel.h"
#include "sim/ose/LoadModule.h"
#include "lm/lm_alg.h"
#include "tests/support/TestAlgorithm.h"

using namespace std::chrono_literals;
using testsupport::TestAlgorithm;

// This program stands in for the device binding: AlgoCreate answers a test
// algorithm or null, as the test chooses.
TWAlgorithm* AlgoCreate()
{
    if (!TestAlgorithm::s_create)
        return nullptr;
    auto* algorithm = new TestAlgorithm;
    TestAlgorithm::s_live = algorithm;
    return algorithm;
}

namespace {

const std::string kReceived = "LmAlgInit():  Received ptr to ProgAPI\n";
const std::string kSent = "LmAlgInit():  Sent ptr to TWAlgorithm.\n";
const std::string kUnableToCreate = "LmAlgInit():  Unable to create algorithm.\n";
const std::string kUnknown = "LmAlgInit(): Received unknown signal\n";

size_t Count(const std::string& text, const std::string& piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}

void SendSignal(SIGSELECT signo, OSBUFSIZE size, PROCESS to)
{
    union SIGNAL* sig = alloc_dbg(size, signo, __FILE__, __LINE__);
    send_dbg(&sig, to, __FILE__, __LINE__);
}

// The host's side of the hand-over against the module's own process, with
// a test algorithm behind AlgoCreate.
class HandOverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestAlgorithm::Reset();
        sim::DebugOutput::Clear();
        Bus::Install(&programmer.Bus());
    }

    void TearDown() override
    {
        sim::LoadModuleStop();
        EXPECT_EQ(host.LiveBuffers(), 0u) << "host buffers leaked";
        EXPECT_EQ(host.BadFrees(), 0u);
        TestAlgorithm::Reset();
    }

    PROCESS Start() { return module = sim::LoadModuleStart(); }
    // The module has served everything sent to it so far.
    void WaitUntilServed() { ASSERT_TRUE(sim::Kernel::WaitUntilBlocked(module, 2s)); }

    sim::PlainProgrammer programmer;
    sim::Host host{programmer};
    PROCESS module = 0;
};

TEST_F(HandOverTest, StartUpCreatesTheStaticProcessUnderTheConfiguredMainProcess)
{
    Start();
    EXPECT_EQ(module, lm_alg_main_pid);
    const sim::Kernel::ProcessInfo alg = sim::Kernel::Info(module);
    EXPECT_EQ(alg.name, "lm_alg_main");
    EXPECT_EQ(alg.priority, 13);
    EXPECT_EQ(alg.stackSize, 4000u);
    const sim::Kernel::ProcessInfo main = sim::Kernel::Info(sim::LoadModuleMainProcess());
    EXPECT_EQ(main.name, "7A0E5B2D");
    EXPECT_EQ(main.priority, 20);
    EXPECT_EQ(main.stackSize, 0x1000u);
    EXPECT_EQ(ByteOrder::LoadBe32(&lm_configuration[20]),
              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(lm_configuration.data())));

    sim::LoadModuleStop();
    EXPECT_FALSE(sim::Kernel::Exists(module)) << "the never-ending process ends on request";
}

TEST_F(HandOverTest, StartUpPresetsThePlatformAndRegistersTheSchemes)
{
    int allocation = 0;
    AddMallocInfo(&allocation, 7, "left over");
    Start();
    WaitUntilServed();
    sim::DebugOutput::Clear();
    DumpMallocInfo();
    EXPECT_EQ(sim::DebugOutput::Text(), "DumpMallocInfo:\n") << "the allocation list was not emptied";
    BadBlockMgr::QueryFn none = nullptr;
    EXPECT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0, &none)) << "scheme None is not registered";
}

TEST_F(HandOverTest, SignalThreeIsAnsweredOnlyAfterTheHostInterfaceIsSet)
{
    TestAlgorithm::HandOverDurationSet(100ms);
    Start();
    TWAlgorithm* algorithm = host.HandOver(module, 2s);
    ASSERT_NE(algorithm, nullptr);
    EXPECT_TRUE(TestAlgorithm::s_handOverReturned) << "answered before ProgApiPtrSet returned";
    WaitUntilServed();
    EXPECT_EQ(TestAlgorithm::s_api.load(), static_cast<ProgAPI*>(&host));
    const std::string text = sim::DebugOutput::Text();
    EXPECT_EQ(text.substr(text.find(kReceived)), kReceived + kSent);

    // The module's signal calls name no source position; its answer is
    // {3, pointer} sized for the pointer.
    for (const sim::Kernel::SignalCall& call : sim::Kernel::SignalCalls()) {
        if (call.caller != module)
            continue;
        EXPECT_EQ(call.file, "file_info_unavailable") << call.call;
        EXPECT_EQ(call.line, 0) << call.call;
        if (call.call == "alloc") {
            EXPECT_EQ(call.signo, 3u);
            EXPECT_EQ(call.size, sizeof(uint32_t) + sizeof(void*));
        }
    }
    EXPECT_EQ(sim::Kernel::LiveBuffers(), 0u) << "both signals 3 freed";
    EXPECT_TRUE(host.Destroy(2s));
}

TEST_F(HandOverTest, SignalBodiesAreBigEndianNumberThenPointer)
{
    Start();
    union SIGNAL* sig = alloc_dbg(HandOverSignal::kPointerSize, 3, __FILE__, __LINE__);
    HandOverSignal::PointerStore(reinterpret_cast<uint8_t*>(sig), static_cast<ProgAPI*>(&host));
    send_dbg(&sig, module, __FILE__, __LINE__);
    const SIGSELECT three[] = {1, 3};
    union SIGNAL* answer = sim::Kernel::ReceiveWithin(three, 2s);
    ASSERT_NE(answer, nullptr);
    const uint8_t* body = reinterpret_cast<uint8_t*>(answer);
    EXPECT_EQ(body[0] | body[1] | body[2], 0);
    EXPECT_EQ(body[3], 3);
    uintptr_t pointer = 0;
    for (size_t i = 0; i < sizeof(void*); ++i)
        pointer = (pointer << 8) | body[4 + i];
    TWAlgorithm* algorithm = reinterpret_cast<TWAlgorithm*>(pointer);
    EXPECT_EQ(algorithm->AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_FLASH64);
    free_buf_dbg(&answer, __FILE__, __LINE__);
    EXPECT_EQ(TestAlgorithm::s_api.load(), static_cast<ProgAPI*>(&host));
    SendSignal(4, 4, module);
    const SIGSELECT four[] = {1, 4};
    union SIGNAL* destroyed = sim::Kernel::ReceiveWithin(four, 2s);
    ASSERT_NE(destroyed, nullptr);
    EXPECT_EQ(ByteOrder::LoadBe32(reinterpret_cast<uint8_t*>(destroyed)), 4u);
    free_buf_dbg(&destroyed, __FILE__, __LINE__);
}

TEST_F(HandOverTest, SignalFourDestroysOnceAndIsAlwaysAnswered)
{
    TestAlgorithm::DestructorErrorSet(39);
    Start();
    ASSERT_NE(host.HandOver(module, 2s), nullptr);
    EXPECT_TRUE(host.Destroy(2s));
    EXPECT_EQ(TestAlgorithm::s_destroyed, 1);
    EXPECT_TRUE(host.Destroy(2s));
    EXPECT_EQ(TestAlgorithm::s_destroyed, 1) << "the algorithm is destroyed once";
    ASSERT_EQ(host.Errors().size(), 1u) << "a report during teardown is recorded and returns";
    EXPECT_EQ(host.Errors()[0].code, 39u);
    WaitUntilServed();
    EXPECT_EQ(sim::Kernel::LiveBuffers(), 0u);
}

TEST_F(HandOverTest, OtherSignalsAreNotedFreedAndNotAnswered)
{
    Start();
    ASSERT_NE(host.HandOver(module, 2s), nullptr);
    SendSignal(3, HandOverSignal::kPointerSize, module);
    SendSignal(99, 4, module);
    const SIGSELECT any[] = {0};
    EXPECT_EQ(sim::Kernel::ReceiveWithin(any, 100ms), nullptr);
    WaitUntilServed();
    EXPECT_EQ(Count(sim::DebugOutput::Text(), kUnknown), 2u);
    EXPECT_EQ(sim::Kernel::LiveBuffers(), 0u);
    EXPECT_EQ(TestAlgorithm::s_destroyed, 0);
    EXPECT_TRUE(host.Destroy(2s));
}

TEST_F(HandOverTest, WithoutAnAlgorithmSignalThreeIsNeverAnsweredButSignalFourIs)
{
    TestAlgorithm::CreateSet(false);
    Start();
    EXPECT_EQ(host.HandOver(module, 200ms), nullptr);
    EXPECT_TRUE(host.Destroy(2s));
    EXPECT_TRUE(host.Destroy(2s));
    WaitUntilServed();
    const std::string text = sim::DebugOutput::Text();
    EXPECT_EQ(text.find(kUnableToCreate), 0u);
    EXPECT_EQ(Count(text, kUnknown), 1u) << "the unanswered signal 3 is served as an unknown one";
    EXPECT_EQ(Count(text, kReceived), 0u);
    EXPECT_EQ(TestAlgorithm::s_destroyed, 0);
    EXPECT_EQ(sim::Kernel::LiveBuffers(), 0u);
}

} // namespace
