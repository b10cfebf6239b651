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

void PartitionSkip::BuildSettingProgram(MarkProgram& program, uint32_t length)
{
    if (program.Built())
        return;
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
        BusWidthError();
        return;
    }
    const MarkProgram::Settings settings = MarkProgram::Settings::Read(*m_prog_api_p);
    const uint32_t reach = MarkProgram::Reach(length, m_spare_sz);
    if (settings.valid != 0 && settings.offset >= reach) {
        ReportError(553, Text("Invalid setting for \"%s\": %u (at most %u)", MarkProgram::Settings::kOffsetFeature,
                              static_cast<unsigned>(settings.offset), static_cast<unsigned>(reach - 1))
                             .c_str());
        return;
    }
    std::vector<MarkProgram::Code> codes = MarkProgram::SettingCodes(settings, m_dev_word_size, m_page_size);
    codes.push_back({length - 1, SPMARK_END});
    program.Build(length, codes);
}
