// Pieces that the tests of the file-system format schemes share on the
// scheme harness: part geometries by their byte sizes, bad blocks on some
// sockets, a generated page as served, and block map entries.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "tests/support/FlashFxCodes.h"
#include "tests/support/SchemeHarness.h"

// Every block in the image; page sizes in bytes on a bus of `width` bits.
Geometry FormatPart(uint32_t blocks, uint32_t pages = 64, uint32_t mainBytes = 2048, uint32_t spareBytes = 64,
                    uint8_t width = 8);

// The blocks, bad on the sockets of `mask`.
BadBlocks BadOn(uint8_t mask, const std::vector<uint32_t>& blocks);

// Page 0 of logical block `block` as served to DUT d, one page per socket.
Bytes ServedPage0(BadBlockMgr& scheme, const SchemeHarness& h, uint32_t block, unsigned d);

// Block map entries: `head` from entry 0, `at` at its indices, the rest free.
std::vector<uint32_t> MapEntries(std::vector<uint32_t> head, uint32_t count,
                                 const std::map<uint32_t, uint32_t>& at = {});
