// Stands in for the device binding while the build has none: the module
// then has no algorithm to create, as it would on a board with no part
// bound, and says so on its debug output.
#include "lm/lm_alg.h"

TWAlgorithm* AlgoCreate()
{
    return nullptr;
}
