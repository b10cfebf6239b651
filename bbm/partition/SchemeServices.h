// What the partition pieces use of the scheme that runs them. A scheme base
// fills it from its own services, so that an error a piece reports names
// the scheme's source file and a socket it fails is failed as the scheme's
// own failures are.
#pragma once

#include <cstdint>
#include <functional>
#include <source_location>

class BadBlockMgr;
class FlashProgAPI;

struct SchemeServices {
    // The scheme, whose public SFValueGetPrivate reads mandatory features.
    BadBlockMgr& scheme;
    // Selections and host buffers.
    FlashProgAPI& host;
    uint32_t devBlocks;
    // Error `code` with `text`, reported at `where`; it does not return.
    std::function<void(uint32_t code, const char* text, std::source_location where)> reportError;
    // DUT dut's listed bad blocks from first to last, both included.
    std::function<uint32_t(uint32_t dut, uint32_t first, uint32_t last)> countListed;
    // `logical` moved past DUT dut's listed bad blocks from `start` on.
    std::function<uint32_t(uint32_t dut, uint32_t logical, uint32_t start)> skipFrom;
    // Fails DUT dut's socket with `message`; true when the host said stop.
    std::function<bool(uint32_t dut, const char* message)> failSocket;
};
