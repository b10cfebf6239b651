// Socket adapters of this build: the product data that the NAND algorithm
// needs about the adapter a part sits in. The values belong to the device
// binding.
#pragma once

#include <cstdint>

namespace Adapters {

// The TSOP48 adapter of this build.
extern const uint32_t kTsop48Adapter;

// Adapters driven in the FPGA's legacy NAND mode (fixed strobe lines A4-A7
// and per-DUT chip enables).
constexpr int kLegacyAdapterCount = 23;
extern const uint32_t kLegacyAdapters[kLegacyAdapterCount];

// The adapter whose SE line is wired to A9.
extern const uint32_t kSeOnA9Adapter;

// The adapter on which line A19 is not driven.
extern const uint32_t kNoA19Adapter;

bool IsLegacy(uint32_t adapter);

} // namespace Adapters
