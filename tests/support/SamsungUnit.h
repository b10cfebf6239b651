// The Samsung control-block schemes at unit level: a harness part of a
// golden configuration's geometry, its features set, bad blocks per socket,
// and the page a scheme serves a socket.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/SamsungGolden.h"
#include "tests/support/SchemeHarness.h"

// The scheme's construct function and source file.
using SchemeConstruct = BadBlockMgr* (*)(BadBlockMgr::BB_SCHEME_PARAMS*);
SchemeConstruct ConstructOf(uint32_t scheme);
const char* FileOf(uint32_t scheme);
// A scheme's configuration on 64 blocks of 8 pages (U = 2, S = 20, R = 48,
// M = 16, B = 4) of 2048 + 64 bytes (GBBM2: 512 + 16), with partitions
// 1 = {1, 0x10, 0, 20}, 2 = {2, 0x20, 20, 10} and, but for GBBM v2.2,
// 3 = {3, 0x31, 30, 14}.
SamsungGolden::Config DefaultConfig(uint32_t scheme);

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
// Bytes `at` to `at + count - 1` of a page.
PcbRef::Page Range(const PcbRef::Page& page, size_t at, size_t count);
// The bytes that `scheme` serves DUT dut for page `page` of logical block
// `block`; empty when it serves none.
PcbRef::Page Served(BadBlockMgr& scheme, ImagePageInfo& info, uint32_t block, uint32_t page, unsigned dut,
                    uint32_t bytes);
