/*
 * Turns a JobBus into a readable test name and into part records matching its bus width.
 */
#include "tests/support/BusJob.h"

std::string BusName(const JobBus& bus)
{
    return PathName(bus.path) + std::to_string(bus.width) + (bus.swapped ? "Swapped" : "");
}

NandRecords Records(const JobBus& bus, uint32_t blocks, uint32_t pages)
{
    return bus.width == 8 ? NandRecords::Sized(blocks, pages) : NandRecords::LargePage16(1024, blocks, pages);
}
