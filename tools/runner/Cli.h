// The job runner's command line: a job file, or none for the built-in demo.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace runner {

// Exit statuses.
constexpr int kExitPassed = 0;
constexpr int kExitSocketFailed = 1;
constexpr int kExitCannotRun = 2;

// Runs the command line `args` (without the program name); the report goes
// to `out`, messages to `err`. Answers the exit status.
int CliMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace runner
