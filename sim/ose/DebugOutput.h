// The simulated programmer console: everything the module writes with
// dbgprintf or dbgwrite is kept, so tests and the job runner can read it.
#pragma once

#include <string>

namespace sim {

class DebugOutput {
public:
    static std::string Text();
    static void Clear();
    // Also copy each write to standard error as it happens.
    static void EchoToStderr(bool on);
};

} // namespace sim
