// Runs a job as the programmer's host does: builds the simulated programmer
// with the job's parts, starts the load module, hands the host over
// (signal 3), calls the algorithm's operations at the host's operation
// boundary, destroys the algorithm (signal 4) and writes the outputs.
#pragma once

#include <string>

#include "tools/runner/Job.h"
#include "tools/runner/Progress.h"
#include "tools/runner/Report.h"

namespace runner {

// Runs the job and writes its outputs to job.output; answers the report.
// A job that cannot run is a JobError, thrown before anything runs where it
// can be known then.
Report JobRun(const Job& job, const std::string& jobName, Progress& progress);

} // namespace runner
