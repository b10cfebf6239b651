// The simulated OSE kernel: processes run on threads of their own, each with
// a FIFO queue of signals; signal buffers are owned by one process at a time
// and every debugging-form signal call is recorded for the tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "include/ose.h"

namespace sim {

// A misuse of the kernel (a foreign or freed buffer, an unknown process).
struct KernelFault : std::logic_error {
    using std::logic_error::logic_error;
};

// Unwinds a simulated process that has been stopped or killed; the process's
// thread catches it. Not a std::exception, so module code never takes it
// for one of its own errors.
struct ProcessEnded {};

class Kernel {
public:
    struct ProcessInfo {
        std::string name;
        OSPRIORITY priority;
        OSBUFSIZE stackSize;
    };

    // One debugging-form signal call.
    struct SignalCall {
        std::string call;   // "alloc", "send", "receive", "sender", "free_buf"
        SIGSELECT signo;
        OSBUFSIZE size;
        std::string file;
        int line;
        PROCESS caller;
        PROCESS peer;       // send: the addressee; receive, sender: the sender
    };

    // Creates a process that runs `entry` on a thread of its own once started.
    static PROCESS Create(const ProcessInfo& info, void (*entry)());
    static void Start(PROCESS pid);
    // Ends a process: a blocked receive unwinds it, and its thread is joined.
    static void Kill(PROCESS pid);
    // Kills every process and forgets every queue, buffer and record.
    static void Reset();

    // Whether the calling thread runs a process that Create made (and not a
    // thread of the host or a test).
    static bool CallerIsModuleProcess();

    static ProcessInfo Info(PROCESS pid);
    static bool Exists(PROCESS pid);

    // Receive for callers outside the module (the simulated host): like
    // receive, but gives up after `timeout` and answers null.
    static union SIGNAL* ReceiveWithin(const SIGSELECT* selection, std::chrono::milliseconds timeout);

    // Waits until the process is blocked in receive with nothing queued that
    // it would take, so that everything sent to it so far has been served.
    static bool WaitUntilBlocked(PROCESS pid, std::chrono::milliseconds timeout);

    static std::vector<SignalCall> SignalCalls();
    static size_t LiveBuffers();

    // delay() advances the simulated clock and then calls this hook, if one
    // is set; it never sleeps on its own.
    static void DelayHookSet(std::function<void(OSTIME)> hook);
    static uint64_t SimulatedMs();
};

} // namespace sim
