// The OSE load-module start-up as the simulated kernel runs it.
#pragma once

#include "include/ose.h"

namespace sim {

// Starts the load module: relocates its configuration record, creates its
// static process, runs its static initialisers and starts the process.
// Answers the process's id.
PROCESS LoadModuleStart();
// Ends the module's process and forgets every kernel state, so that the next
// start begins afresh.
void LoadModuleStop();

} // namespace sim
