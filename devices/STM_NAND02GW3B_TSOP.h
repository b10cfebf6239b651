// Device binding of this build: the STMicroelectronics NAND02GW3B (2 Gbit,
// 8-bit bus, 2048 blocks of 64 pages of 2048 + 64 bytes) in its TSOP48
// package, and the factory that builds the algorithm from its records.
#pragma once

#include <array>

#include "include/DevRecords.h"

class TWAlgorithm;

namespace STM_NAND02GW3B_TSOP {

constexpr uint32_t kBlocks = 2048;
constexpr uint32_t kPagesPerBlock = 64;
constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kSpareBytes = 64;
constexpr uint32_t kSectorBytes = kPagesPerBlock * (kMainBytes + kSpareBytes);
constexpr uint32_t kPins = 48;

} // namespace STM_NAND02GW3B_TSOP

// The records. The algorithm keeps them as its own: it rewrites the device
// ID of the parameter record when it switches dies.
extern DEVPARMS _parms;
extern std::array<DEVPINS, STM_NAND02GW3B_TSOP::kPins> _pins;
extern std::array<DEVSECTORS, STM_NAND02GW3B_TSOP::kBlocks> _sects;
extern StdNandParamsPins alg_params;

// Builds the algorithm from the records; null when no object results.
TWAlgorithm* AlgoCreate();
