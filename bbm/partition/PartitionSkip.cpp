#include "bbm/partition/PartitionSkip.h"

#include <vector>

SchemeServices PartitionSkip::Services()
{
    return {*this,
            *m_prog_api_p,
            m_dev_blocks,
            [this](uint32_t code, const char* text, std::source_location where) { ReportError(code, text, where); },
            [this](uint32_t dut, uint32_t first, uint32_t last) { return CountListed(dut, first, last); },
            [this](uint32_t dut, uint32_t logical, uint32_t start) { return SkipFrom(dut, logical, start); },
            [this](uint32_t dut, const char* message) { return FailSocket(dut, message); }};
}
