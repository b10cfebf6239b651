// The OSE load-module start-up as the simulated kernel runs it.
#pragma once

#include "include/ose.h"

namespace sim {

// Loads and starts the load module: relocates its configuration record and
// starts the main process that the record's text names. That process runs
// the start-up (creates the static process, runs the static initialisers,
// starts the process) and then idles. Answers once the static process runs,
// with its id.
PROCESS LoadModuleStart();
// The main process of the started module.
PROCESS LoadModuleMainProcess();
// Ends the module's processes and forgets every kernel state, so that the
// next start begins afresh.
void LoadModuleStop();

} // namespace sim
