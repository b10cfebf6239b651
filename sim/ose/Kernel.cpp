/*
 * Runs OSE-style processes as threads that pass signal buffers to each other, with the shared
 * state behind one mutex. alloc_dbg registers a buffer for its caller, send_dbg hands it to the
 * addressee's queue, Receive takes it out and free_buf_dbg drops it, and each step is added to the
 * call list. A process made by Create runs its entry only after Start. Helpers ending in Locked
 * expect the mutex to be held already. Reset ends the processes and starts a new epoch, which
 * makes the identities that threads still hold stale.
 */
#include "sim/ose/Kernel.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "include/ByteOrder.h"

namespace sim {
namespace {

struct Buffer {
    std::unique_ptr<uint8_t[]> bytes;
    OSBUFSIZE size;
    // The one process that may send, free or query the buffer. It changes at send, before the
    // addressee has received anything.
    PROCESS owner;
    PROCESS sender;
};

struct Process {
    Kernel::ProcessInfo info;
    // Pointers into State::buffers, which owns the bytes.
    std::deque<uint8_t*> queue;
    // Notified for a new signal, for Start and for Kill, so a waiter must check which one it was.
    std::condition_variable arrived;
    // While blocked in receive: the selection it waits with.
    const SIGSELECT* waitingFor = nullptr;
    bool started = false;
    // An ended process stays in the map until Reset, so a signal to it can be told from one to an
    // unknown pid.
    bool ended = false;
    std::thread thread;
};

struct State {
    std::mutex mutex;
    std::map<PROCESS, std::unique_ptr<Process>> processes;
    std::map<uint8_t*, Buffer> buffers;
    std::vector<Kernel::SignalCall> calls;
    std::condition_variable blocked;  // a process began to wait in receive
    // Not set back by Reset, so a pid from before it does not come to name a new process.
    PROCESS nextPid = 0x10001;
    uint64_t epoch = 1;
    uint64_t simulatedMs = 0;
    std::function<void(OSTIME)> delayHook;
};

// Never destroyed: process threads may still look at it while the program
// ends.
State& S()
{
    static State* state = new State;
    return *state;
}

// The calling thread's process; threads the kernel did not create (the
// simulated host, a test) become processes of their own on first use.
struct ThreadIdentity {
    // The kernel's epoch starts at 1, so a thread with this 0 is always taken as unregistered.
    uint64_t epoch = 0;
    PROCESS pid = 0;
    bool created = false;  // by Kernel::Create
};
thread_local ThreadIdentity t_self;

PROCESS SelfLocked(State& s)
{
    // Also true for a thread that registered before a Reset; it gets a new pid as an external
    // process.
    if (t_self.epoch != s.epoch || !s.processes.count(t_self.pid)) {
        const PROCESS pid = s.nextPid++;
        auto process = std::make_unique<Process>();
        process->info = {"external", 0, 0};
        process->started = true;
        s.processes.emplace(pid, std::move(process));
        t_self = {s.epoch, pid, false};
    }
    return t_self.pid;
}

Process& ProcessLocked(State& s, PROCESS pid)
{
    auto it = s.processes.find(pid);
    if (it == s.processes.end())
        throw KernelFault("unknown process " + std::to_string(pid));
    return *it->second;
}

Buffer& OwnedBufferLocked(State& s, union SIGNAL** sig, const char* call)
{
    if (!sig || !*sig)
        throw KernelFault(std::string(call) + ": no signal");
    // Looks the pointer up as a plain key without reading through it, so a buffer already freed
    // gives a KernelFault and not a stray read.
    auto it = s.buffers.find(reinterpret_cast<uint8_t*>(*sig));
    if (it == s.buffers.end())
        throw KernelFault(std::string(call) + ": not a live signal buffer");
    if (it->second.owner != SelfLocked(s))
        throw KernelFault(std::string(call) + ": buffer owned by another process");
    return it->second;
}

SIGSELECT SignoOf(const uint8_t* bytes)
{
    return ByteOrder::LoadBe32(bytes);
}

// The first entry is the count of numbers that follow: {2, 10, 11} admits signals 10 and 11, and
// {0} admits any.
bool Admits(const SIGSELECT* selection, SIGSELECT signo)
{
    const SIGSELECT count = selection[0];
    if (count == 0)
        return true;
    for (SIGSELECT i = 1; i <= count; ++i)
        if (selection[i] == signo)
            return true;
    return false;
}

void Record(State& s, const char* call, SIGSELECT signo, OSBUFSIZE size, const char* file, int line, PROCESS peer)
{
    s.calls.push_back({call, signo, size, file ? file : "", line, SelfLocked(s), peer});
}

// Waits for the first queued signal that the selection admits. An empty
// optional timeout waits for ever. Unwinds the caller when it is ended.
union SIGNAL* Receive(const SIGSELECT* selection, std::optional<std::chrono::milliseconds> timeout,
                      const char* file, int line)
{
    State& s = S();
    std::unique_lock<std::mutex> lock(s.mutex);
    const PROCESS self = SelfLocked(s);
    Process& process = ProcessLocked(s, self);
    const auto deadline = std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
    for (;;) {
        // Tested before the queue, so a killed process gets no more signals even if some are
        // waiting.
        if (process.ended)
            throw ProcessEnded{};
        // Oldest first. Signals that are not admitted keep their place for a later receive.
        for (auto it = process.queue.begin(); it != process.queue.end(); ++it) {
            if (!Admits(selection, SignoOf(*it)))
                continue;
            uint8_t* bytes = *it;
            process.queue.erase(it);
            Buffer& buffer = s.buffers.at(bytes);
            buffer.owner = self;
            Record(s, "receive", SignoOf(bytes), buffer.size, file, line, buffer.sender);
            return reinterpret_cast<union SIGNAL*>(bytes);
        }
        // Comes after the search, so a timeout of zero still picks up a signal that is already
        // queued.
        if (timeout && std::chrono::steady_clock::now() >= deadline)
            return nullptr;
        // Set while the mutex is held, and the wait below releases it, so WaitUntilBlocked cannot
        // see this before the process really waits.
        process.waitingFor = selection;
        s.blocked.notify_all();
        if (timeout)
            process.arrived.wait_until(lock, deadline);
        else
            process.arrived.wait(lock);
        process.waitingFor = nullptr;
    }
}

void Run(Process* process, void (*entry)())
{
    {
        State& s = S();
        std::unique_lock<std::mutex> lock(s.mutex);
        // A process killed before its Start leaves here without ever running its entry.
        process->arrived.wait(lock, [&] { return process->started || process->ended; });
        if (process->ended)
            return;
    }
    // ProcessEnded, thrown by Receive or Kill, unwinds the entry's stack and ends the thread
    // normally here.
    try {
        entry();
    } catch (const ProcessEnded&) {
    }
}

} // namespace

PROCESS Kernel::Create(const ProcessInfo& info, void (*entry)())
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    const PROCESS pid = s.nextPid++;
    auto process = std::make_unique<Process>();
    process->info = info;
    Process* raw = process.get();
    s.processes.emplace(pid, std::move(process));
    const uint64_t epoch = s.epoch;
    raw->thread = std::thread([raw, entry, pid, epoch] {
        // Must be set before the entry runs, or the first kernel call would register the thread as
        // an external process.
        t_self = {epoch, pid, true};
        Run(raw, entry);
    });
    return pid;
}

void Kernel::Start(PROCESS pid)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    Process& process = ProcessLocked(s, pid);
    process.started = true;
    process.arrived.notify_all();
}

// Another process is not interrupted: it ends at its next receive or when its entry returns, and
// the join waits for that. An external process has no thread here to join.
void Kernel::Kill(PROCESS pid)
{
    State& s = S();
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        Process& process = ProcessLocked(s, pid);
        process.ended = true;
        process.arrived.notify_all();
        // A thread cannot join itself. Its std::thread stays in the map until a Kill from another
        // thread, such as the one in Reset, joins it.
        if (process.thread.get_id() == std::this_thread::get_id())
            throw ProcessEnded{};
        // Moved out so that the join happens without the mutex, which the ending thread needs to
        // see that it has ended.
        thread = std::move(process.thread);
    }
    if (thread.joinable())
        thread.join();
}

void Kernel::Reset()
{
    State& s = S();
    std::vector<PROCESS> pids;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // The pids are copied because Kill takes the mutex itself.
        for (const auto& [pid, process] : s.processes)
            pids.push_back(pid);
    }
    for (PROCESS pid : pids)
        Kill(pid);
    std::lock_guard<std::mutex> lock(s.mutex);
    // Only after the joins, since the process threads use raw pointers into this map.
    s.processes.clear();
    s.buffers.clear();
    s.calls.clear();
    s.simulatedMs = 0;
    s.delayHook = nullptr;
    ++s.epoch;
}

bool Kernel::WaitUntilBlocked(PROCESS pid, std::chrono::milliseconds timeout)
{
    State& s = S();
    std::unique_lock<std::mutex> lock(s.mutex);
    Process& process = ProcessLocked(s, pid);
    return s.blocked.wait_for(lock, timeout, [&] {
        if (!process.waitingFor)
            return false;
        // waitingFor stays set from the arrival of a signal until the thread wakes, so a process
        // with an admitted signal queued does not count as blocked.
        for (uint8_t* bytes : process.queue)
            if (Admits(process.waitingFor, SignoOf(bytes)))
                return false;
        return true;
    });
}

bool Kernel::CallerIsModuleProcess()
{
    return t_self.created;
}

Kernel::ProcessInfo Kernel::Info(PROCESS pid)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return ProcessLocked(s, pid).info;
}

bool Kernel::Exists(PROCESS pid)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.processes.find(pid);
    return it != s.processes.end() && !it->second->ended;
}

union SIGNAL* Kernel::ReceiveWithin(const SIGSELECT* selection, std::chrono::milliseconds timeout)
{
    return Receive(selection, timeout, __FILE__, __LINE__);
}

std::vector<Kernel::SignalCall> Kernel::SignalCalls()
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.calls;
}

// Includes signals that are queued but not yet received.
size_t Kernel::LiveBuffers()
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.buffers.size();
}

void Kernel::DelayHookSet(std::function<void(OSTIME)> hook)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.delayHook = std::move(hook);
}

uint64_t Kernel::SimulatedMs()
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.simulatedMs;
}

} // namespace sim

using sim::KernelFault;

extern "C" union SIGNAL* alloc_dbg(OSBUFSIZE size, SIGSELECT signo, const char* file, int line)
{
    // The signal number takes the first four bytes.
    if (size < sizeof(uint32_t))
        throw KernelFault("alloc: a signal holds at least its number");
    sim::State& s = sim::S();
    std::lock_guard<std::mutex> lock(s.mutex);
    sim::Buffer buffer{std::make_unique<uint8_t[]>(size), size, sim::SelfLocked(s), 0};
    ByteOrder::StoreBe32(buffer.bytes.get(), signo);
    // Taken before the move. Moving the unique_ptr leaves the bytes where they are, so this
    // address serves as both map key and signal pointer.
    uint8_t* bytes = buffer.bytes.get();
    s.buffers.emplace(bytes, std::move(buffer));
    sim::Record(s, "alloc", signo, size, file, line, 0);
    return reinterpret_cast<union SIGNAL*>(bytes);
}

extern "C" void send_dbg(union SIGNAL** sig, PROCESS to, const char* file, int line)
{
    sim::State& s = sim::S();
    std::lock_guard<std::mutex> lock(s.mutex);
    sim::Buffer& buffer = sim::OwnedBufferLocked(s, sig, "send");
    // Looked up before anything changes, so an unknown addressee throws with the buffer still
    // owned by the caller.
    sim::Process& addressee = sim::ProcessLocked(s, to);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(*sig);
    sim::Record(s, "send", sim::SignoOf(bytes), buffer.size, file, line, to);
    *sig = nullptr;
    if (addressee.ended) {
        // As on OSE: a signal to a process that is gone is dropped.
        s.buffers.erase(bytes);
        return;
    }
    buffer.sender = sim::SelfLocked(s);
    buffer.owner = to;
    addressee.queue.push_back(bytes);
    addressee.arrived.notify_all();
}

extern "C" union SIGNAL* receive_dbg(const SIGSELECT* selection, const char* file, int line)
{
    return sim::Receive(selection, std::nullopt, file, line);
}

extern "C" PROCESS sender_dbg(union SIGNAL** sig, const char* file, int line)
{
    sim::State& s = sim::S();
    std::lock_guard<std::mutex> lock(s.mutex);
    sim::Buffer& buffer = sim::OwnedBufferLocked(s, sig, "sender");
    sim::Record(s, "sender", sim::SignoOf(buffer.bytes.get()), buffer.size, file, line, buffer.sender);
    return buffer.sender;
}

extern "C" void free_buf_dbg(union SIGNAL** sig, const char* file, int line)
{
    sim::State& s = sim::S();
    std::lock_guard<std::mutex> lock(s.mutex);
    sim::Buffer& buffer = sim::OwnedBufferLocked(s, sig, "free_buf");
    // Recorded first, because the signal number is read from the bytes that the erase releases.
    sim::Record(s, "free_buf", sim::SignoOf(buffer.bytes.get()), buffer.size, file, line, 0);
    s.buffers.erase(reinterpret_cast<uint8_t*>(*sig));
    *sig = nullptr;
}

extern "C" PROCESS current_process(void)
{
    sim::State& s = sim::S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return sim::SelfLocked(s);
}

extern "C" void stop(PROCESS pid)
{
    sim::Kernel::Kill(pid);
}

// Does not sleep; it only adds to the simulated time and tells the hook.
extern "C" void delay(OSTIME ms)
{
    sim::State& s = sim::S();
    std::function<void(OSTIME)> hook;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.simulatedMs += ms;
        // Copied so that it runs without the mutex; a hook that calls the kernel, for instance
        // SimulatedMs, would otherwise lock it twice.
        hook = s.delayHook;
    }
    if (hook)
        hook(ms);
}
