// A progress bar on standard error for operations that take long, drawn
// only when standard error is a terminal.
#pragma once

#include <cstdio>
#include <string>

namespace runner {

class Progress {
public:
    // Draws on `out` when `enabled`; otherwise does nothing.
    Progress(std::FILE* out, bool enabled) : m_out(out), m_enabled(enabled) {}
    // Enabled when standard error is a terminal.
    static Progress ForStderr();

    // An operation of `total` steps; 0: one that shows no steps.
    void Begin(const std::string& what, unsigned total);
    void Step(unsigned done);
    void End();

private:
    std::FILE* m_out;
    bool m_enabled;
    std::string m_what;
    unsigned m_total = 0;
    bool m_drawn = false;
};

} // namespace runner
