// The module's hand-over with the host: the entry of its static process and
// the routine that exchanges interface pointers and later destroys the
// algorithm on the host's signals.
#pragma once

class TWAlgorithm;

// Builds the module's algorithm object from the device binding; null when it
// cannot.
TWAlgorithm* AlgoCreate();

// Entry of the static process "lm_alg_main".
void lm_alg_main();
// Never returns.
void LmAlgInit();
