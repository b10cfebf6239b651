// What the benchmarks share: the host's CPU time and peak memory, and a
// run of each of the two paths in a process of its own, so that each gets
// its own memory figures.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace bench {

inline double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Runs the register path, then the sequencer path, each in a child
// process; nonzero when either fails.
template <class RunPath>
int RunBothPaths(RunPath runPath)
{
    int status = 0;
    for (bool sequencer : {false, true}) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0)
            return runPath(sequencer);
        int childStatus = 0;
        waitpid(child, &childStatus, 0);
        status |= !WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0;
    }
    return status;
}

} // namespace bench
