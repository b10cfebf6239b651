/*
 * Brings the load module up on the simulated kernel and takes it down again. The starting thread
 * patches the configuration record, creates the main process from the record's text and waits on a
 * promise; the main process does the start-up on its own thread and fulfils that promise.
 */
#include "sim/ose/LoadModule.h"

#include <cstdlib>
#include <future>
#include <map>
#include <string>

#include "include/ByteOrder.h"
#include "lm/LoadModule.h"
#include "sim/ose/Kernel.h"

namespace sim {
namespace {

PROCESS g_main = 0;
// Points at a local of LoadModuleStart, so it is valid only while that call waits.
std::promise<void>* g_started = nullptr;

// The configuration text's "KEY=value" lines.
std::map<std::string, std::string> ConfigurationKeys()
{
    const uint32_t length = ByteOrder::LoadBe32(&lm_configuration[8]);
    const std::string text(reinterpret_cast<const char*>(&lm_configuration[kLmConfigurationTextOffset]), length);
    std::map<std::string, std::string> keys;
    // A line without '=' is skipped and a repeated key keeps its last value: the lines A=1, B, A=2
    // leave just A with 2.
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(begin, end - begin);
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
        begin = end + 1;
    }
    return keys;
}

uint32_t Number(const std::string& text)
{
    // Base 0 takes decimal, 0x hexadecimal and leading-zero octal; an absent key arrives here as
    // empty text and gives 0.
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 0));
}

// The main process: the start-up, then nothing more to do.
void MainProcess()
{
    const OSE_STATIC_PROCESS& record = lm_alg_main_process;
    const PROCESS pid = Kernel::Create({record.name, record.priority, record.stackSize}, record.entry);
    *record.pid = pid;
    // The id is stored and the initialisers have run before Start, so the process's entry can rely
    // on both.
    LmStaticInitialisers();
    Kernel::Start(pid);
    g_started->set_value();

    static const SIGSELECT kAny[] = {0};
    // Signals that reach this process are freed unread; Kill unwinds the loop.
    for (;;) {
        union SIGNAL* sig = receive_dbg(kAny, __FILE__, __LINE__);
        free_buf_dbg(&sig, __FILE__, __LINE__);
    }
}

} // namespace

PROCESS LoadModuleStart()
{
    // The loader's relocation of the record's self address: the address on
    // the 32-bit target, its low 32 bits elsewhere.
    ByteOrder::StoreBe32(&lm_configuration[kLmConfigurationSelfOffset],
                         static_cast<uint32_t>(reinterpret_cast<uintptr_t>(lm_configuration.data())));

    std::map<std::string, std::string> keys = ConfigurationKeys();
    const Kernel::ProcessInfo main{keys["OSE_LM_MAIN_NAME"],
                                   static_cast<OSPRIORITY>(Number(keys["OSE_LM_MAIN_PRIORITY"])),
                                   Number(keys["OSE_LM_MAIN_STACK_SIZE"])};
    std::promise<void> started;
    g_started = &started;
    g_main = Kernel::Create(main, MainProcess);
    Kernel::Start(g_main);
    started.get_future().wait();
    g_started = nullptr;
    return *lm_alg_main_process.pid;
}

PROCESS LoadModuleMainProcess()
{
    return g_main;
}

void LoadModuleStop()
{
    Kernel::Reset();
    *lm_alg_main_process.pid = 0;
    g_main = 0;
}

} // namespace sim
