// Runs a job as the programmer's host does: builds the simulated programmer
// with the job's parts, starts the load module, hands the host over
// (signal 3), calls the algorithm's operations at the host's operation
// boundary, destroys the algorithm (signal 4) and writes the outputs.
#pragma once

#include <string>

#include "sim/host/Host.h"
#include "tools/runner/Job.h"
#include "tools/runner/Progress.h"
#include "tools/runner/Report.h"

namespace runner {

// Runs the job and writes its outputs to job.output; answers the report.
// A job that cannot run is a JobError, thrown before anything runs where it
// can be known then.
Report JobRun(const Job& job, const std::string& jobName, Progress& progress);

// Gives the host what the job sets besides the image: the special features
// (numbers and texts), the host's flag 8, the sockets that hold a part and
// the answer to a miscompare.
void HostJobSet(sim::Host& host, const Job& job);

// The module's own listing of its registered bad-block schemes, as its
// registry writes it to the debug output: one line per scheme with its
// display name, ID and source file.
std::string SchemeListing();

} // namespace runner
