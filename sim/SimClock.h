// Simulated time of the programmer, in nanoseconds. Bus accesses advance it
// by their access time; the NAND parts' busy times, the controller's timers
// and the sequencer's waits all run on it.
#pragma once

#include <cstdint>

namespace sim {

class SimClock {
public:
    uint64_t Now() const { return m_ns; }
    void Advance(uint64_t ns) { m_ns += ns; }
    void AdvanceTo(uint64_t ns)
    {
        if (ns > m_ns)
            m_ns = ns;
    }

private:
    uint64_t m_ns = 0;
};

} // namespace sim
