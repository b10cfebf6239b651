/*
 * Redraws one terminal line in place by starting each write with a carriage return. Begin sets the
 * total, Step redraws the bar, and End zeroes the total, so a later Step draws nothing until the
 * next Begin.
 */
#include "tools/runner/Progress.h"

#include <unistd.h>

namespace runner {

Progress Progress::ForStderr()
{
    return Progress(stderr, isatty(STDERR_FILENO) == 1);
}

void Progress::Begin(const std::string& what, unsigned total)
{
    m_what = what;
    m_total = total;
    m_drawn = m_enabled;
    if (m_enabled && total == 0) {
        std::fprintf(m_out, "\r%-12s ...", m_what.c_str());
        std::fflush(m_out);
    }
    Step(0);
}

void Progress::Step(unsigned done)
{
    if (!m_enabled || m_total == 0)
        return;
    constexpr unsigned kWidth = 40;
    // Integer division rounds down: 1 of 3 steps fills 13 of 40 cells. done must not exceed the
    // total, or the padding length wraps.
    const unsigned filled = done * kWidth / m_total;
    std::fprintf(m_out, "\r%-12s [%s%s] %u/%u", m_what.c_str(), std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, ' ').c_str(), done, m_total);
    std::fflush(m_out);
}

void Progress::End()
{
    if (m_drawn)
        std::fprintf(m_out, "\r%*s\r", 80, "");
    m_drawn = false;
    m_total = 0;
}

} // namespace runner
