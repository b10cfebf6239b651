// The Samsung control-block schemes at unit level: a harness part of a
// golden configuration's geometry, its features set, bad blocks per socket,
// and the page a scheme serves a socket.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/SamsungGolden.h"
#include "tests/support/SchemeHarness.h"

// The harness geometry of a configuration.
Geometry PartGeometry(const SamsungGolden::Config& config);
// A harness of that geometry with the configuration's features.
struct SamsungUnit {
    explicit SamsungUnit(const SamsungGolden::Config& config);
    SamsungGolden::Config config;
    SchemeHarness h;
};
// The table of bad blocks that puts `bad[d]` on DUT d + 1.
BadBlocks PerDut(const std::vector<std::vector<uint32_t>>& bad);
// The bytes that `scheme` serves DUT dut for page `page` of logical block
// `block`; empty when it serves none.
PcbRef::Page Served(BadBlockMgr& scheme, ImagePageInfo& info, uint32_t block, uint32_t page, unsigned dut,
                    uint32_t bytes);
