// Whole jobs of the table schemes on the buses they serve: the FPGA path,
// the part's width and host flag 8.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/OpsJob.h"

struct JobBus {
    OpsPath path;
    unsigned width;
    int swapped;
};

// Both paths on an 8-bit part, and on a 16-bit part with the flag clear and set.
inline const JobBus kJobBuses[] = {{OpsPath::Registers, 8, 0},
                             {OpsPath::Sequencer, 8, 0},
                             {OpsPath::Registers, 16, 0},
                             {OpsPath::Sequencer, 16, 1}};

std::string BusName(const JobBus& bus);

// A part of `blocks` blocks of `pages` pages of 2048 + 64 bytes on the bus.
NandRecords Records(const JobBus& bus, uint32_t blocks, uint32_t pages);
