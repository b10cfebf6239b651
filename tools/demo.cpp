// Starts the load module on the simulated OSE, performs the host's hand-over
// and an Initialize on the simulated host, destroys the algorithm, and
// prints what the module carries and wrote: its signature block, its debug
// output, the event log, the host's error reports and each operation's
// outcome.
#include <cstdio>
#include <string>

#include "include/FlashAlg.h"
#include "lm/LoadModule.h"
#include "sim/host/Host.h"
#include "sim/programmer/Programmer.h"
#include "sim/ose/DebugOutput.h"
#include "sim/ose/Kernel.h"
#include "sim/ose/LoadModule.h"

using namespace std::chrono_literals;

namespace {

void PrintSection(const char* title)
{
    std::printf("\n== %s\n", title);
}

void PrintReport(const sim::Host& host)
{
    PrintSection("signature block");
    std::printf("%s\n%s\n", reinterpret_cast<const char*>(algo_signature.data()),
                reinterpret_cast<const char*>(algo_signature.data() + 40));
    PrintSection("debug output");
    std::fputs(sim::DebugOutput::Text().c_str(), stdout);
    PrintSection("event log");
    for (const std::string& line : host.EventLog())
        std::printf("%s%s", line.c_str(), !line.empty() && line.back() == '\n' ? "" : "\n");
    PrintSection("error reports");
    for (const sim::ErrorRecord& e : host.Errors())
        std::printf("error %u at %s line %u%s%s\n", e.code, e.file.c_str(), e.line, e.text.empty() ? "" : ": ",
                    e.text.c_str());
    PrintSection("operations");
    for (const sim::OperationOutcome& o : host.Outcomes()) {
        if (o.error)
            std::printf("%s: ended by error %u\n", o.name.c_str(), o.error->code);
        else
            std::printf("%s: %s\n", o.name.c_str(), o.result ? std::to_string(*o.result).c_str() : "done");
    }
}

} // namespace

int main()
{
    sim::Programmer programmer;
    Bus::Install(&programmer);
    sim::Kernel::DelayHookSet([&](OSTIME ms) { programmer.Clock().Advance(uint64_t{ms} * 1000000); });
    sim::Host host(programmer);
    // The job: scheme None, the identity placement of image blocks.
    host.FeatureSet("Bad block handling type", 0);

    std::printf("== hand-over\n");
    const PROCESS module = sim::LoadModuleStart();
    TWAlgorithm* algorithm = host.HandOver(module, 2s);
    if (algorithm) {
        std::printf("signal 3 answered: the module handed over its algorithm\n");
        host.RunOperation("Initialize", [&] { algorithm->Initialize(); });
    } else {
        std::printf("signal 3 not answered: the module has no algorithm\n");
    }
    const bool destroyed = host.Destroy(2s);
    std::printf("signal 4 %s\n", destroyed ? "answered" : "not answered");
    sim::LoadModuleStop();

    PrintReport(host);
    std::printf("\nhost buffers still held: %zu\n", host.LiveBuffers());
    return destroyed ? 0 : 1;
}
