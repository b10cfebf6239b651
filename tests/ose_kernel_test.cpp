/*
 * Exercises the simulated kernel's signals, processes, buffers and delays. Send allocates a buffer
 * and hands it over, and ReceiveNumber takes one within two seconds, reads its number and frees
 * it; Echo does the same from a second process and answers. The tests expect exact buffer counts
 * and simulated time, so they rely on the reset after each one.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "include/ByteOrder.h"
#include "sim/ose/Kernel.h"

using namespace std::chrono_literals;
using sim::Kernel;

namespace {

// Expands to two arguments. It has to be a macro so that the line is the caller's.
#define HERE __FILE__, __LINE__

// Answers every signal with one numbered 100 higher, to its sender.
void Echo()
{
    // The first element is the count of numbers that follow; a count of 0 admits any signal.
    static const SIGSELECT kAny[] = {0};
    for (;;) {
        union SIGNAL* sig = receive_dbg(kAny, HERE);
        const SIGSELECT signo = ByteOrder::LoadBe32(reinterpret_cast<uint8_t*>(sig));
        // Four bytes hold just the signal number: signal 5 is answered with 105.
        union SIGNAL* answer = alloc_dbg(4, signo + 100, HERE);
        // The sender is asked for while the received buffer still exists, so this must come before
        // the free.
        send_dbg(&answer, sender_dbg(&sig, HERE), HERE);
        free_buf_dbg(&sig, HERE);
    }
}

void Send(SIGSELECT signo, PROCESS to)
{
    union SIGNAL* sig = alloc_dbg(8, signo, HERE);
    send_dbg(&sig, to, HERE);
    // Sending gives the buffer away and clears the caller's pointer.
    EXPECT_EQ(sig, nullptr);
}

SIGSELECT ReceiveNumber(const SIGSELECT* selection)
{
    union SIGNAL* sig = Kernel::ReceiveWithin(selection, 2000ms);
    if (!sig)
        return 0;
    const SIGSELECT signo = ByteOrder::LoadBe32(reinterpret_cast<uint8_t*>(sig));
    free_buf_dbg(&sig, HERE);
    return signo;
}

class KernelTest : public ::testing::Test {
protected:
    void TearDown() override { Kernel::Reset(); }
};

TEST_F(KernelTest, SelectionTakesTheFirstAdmittedSignalAndKeepsTheOthersInOrder)
{
    const PROCESS self = current_process();
    for (SIGSELECT signo : {7, 3, 9, 3})
        Send(signo, self);

    const SIGSELECT onlyThree[] = {1, 3};
    const SIGSELECT nineOrSeven[] = {2, 9, 7};
    const SIGSELECT any[] = {0};
    EXPECT_EQ(ReceiveNumber(onlyThree), 3u);
    // Queue order decides, not selection order: 7 arrived before 9, though 9 is listed first.
    EXPECT_EQ(ReceiveNumber(nineOrSeven), 7u);
    EXPECT_EQ(ReceiveNumber(any), 9u);
    EXPECT_EQ(ReceiveNumber(any), 3u);
    EXPECT_EQ(Kernel::ReceiveWithin(any, 10ms), nullptr);
    EXPECT_EQ(Kernel::LiveBuffers(), 0u);
}

TEST_F(KernelTest, AProcessRunsOnlyOnceStartedAndAnswersItsSender)
{
    const PROCESS echo = Kernel::Create({"echo", 13, 4000}, Echo);
    EXPECT_EQ(Kernel::Info(echo).name, "echo");
    Send(5, echo);
    const SIGSELECT any[] = {0};
    EXPECT_EQ(Kernel::ReceiveWithin(any, 50ms), nullptr) << "answered before it was started";

    // The signal sent before the start has waited in the queue and is answered now.
    Kernel::Start(echo);
    EXPECT_EQ(ReceiveNumber(any), 105u);

    // Every call is recorded with the caller's file and line.
    bool echoSent = false;
    for (const auto& call : Kernel::SignalCalls())
        if (call.call == "send" && call.caller == echo) {
            echoSent = true;
            EXPECT_EQ(call.signo, 105u);
            EXPECT_EQ(call.peer, current_process());
            EXPECT_EQ(call.file, __FILE__);
        }
    EXPECT_TRUE(echoSent);
}

TEST_F(KernelTest, KillEndsAProcessBlockedInReceive)
{
    const PROCESS echo = Kernel::Create({"echo", 13, 4000}, Echo);
    Kernel::Start(echo);
    Kernel::Kill(echo);
    EXPECT_FALSE(Kernel::Exists(echo));
    Send(1, echo);
    EXPECT_EQ(Kernel::LiveBuffers(), 0u) << "a signal to an ended process is dropped";
    EXPECT_THROW(Send(1, 0x7FFFFFFF), sim::KernelFault) << "no such process";
}

TEST_F(KernelTest, BuffersBelongToOneProcessAtATime)
{
    union SIGNAL* sig = alloc_dbg(16, 1, HERE);
    EXPECT_EQ(ByteOrder::LoadBe32(reinterpret_cast<uint8_t*>(sig)), 1u);
    EXPECT_EQ(Kernel::LiveBuffers(), 1u);
    // Freeing clears sig, so a second pointer is needed to try a double free.
    union SIGNAL* copy = sig;
    free_buf_dbg(&sig, HERE);
    EXPECT_EQ(sig, nullptr);
    EXPECT_EQ(Kernel::LiveBuffers(), 0u);
    EXPECT_THROW(free_buf_dbg(&copy, HERE), sim::KernelFault);
    // Two bytes cannot hold the four-byte signal number.
    EXPECT_THROW(alloc_dbg(2, 1, HERE), sim::KernelFault);
}

TEST_F(KernelTest, DelayAdvancesSimulatedTimeThroughTheHook)
{
    OSTIME hooked = 0;
    const auto before = std::chrono::steady_clock::now();
    // This delay precedes the hook, so it counts in the 60010 ms total but not in the hooked
    // 60000.
    delay(10);
    Kernel::DelayHookSet([&](OSTIME ms) { hooked += ms; });
    delay(60000);
    EXPECT_EQ(Kernel::SimulatedMs(), 60010u);
    EXPECT_EQ(hooked, 60000u);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s) << "delay slept";
}

} // namespace
