#include "bbm/MarkProgram.h"

#include <algorithm>

#include "bbm/BadBlockMgr.h"
#include "include/ProgAPI.h"

namespace {

uint32_t OptionalFeature(FlashProgAPI& host, const char* name)
{
    uint32_t value = 0;
    return host.SpecialFeatureGet(name, &value) != 0 ? value : 0;
}

} // namespace

MarkProgram::Settings MarkProgram::Settings::Read(FlashProgAPI& host)
{
    Settings settings;
    settings.valid = OptionalFeature(host, kValidFeature);
    settings.offset = OptionalFeature(host, kOffsetFeature);
    settings.masks = OptionalFeature(host, kMasksFeature);
    return settings;
}

MarkProgram::~MarkProgram()
{
    if (m_codes)
        m_host->BufFree(m_codes);
}

void MarkProgram::Build(uint32_t length, const std::vector<Code>& codes)
{
    m_codes = static_cast<uint16_t*>(m_host->BufAlloc(length * 2));
    if (!m_codes)
        return;
    std::fill_n(m_codes, length, uint16_t{BadBlockMgr::SPMARK_SKIP});
    for (const Code& c : codes)
        m_codes[c.position] = c.code;
}

std::optional<uint16_t> MarkProgram::MaskedCode(uint32_t masks)
{
    switch (masks) {
    case 0:
        return BadBlockMgr::SPMARK_AND_WORD;
    case 1:
        return BadBlockMgr::SPMARK_AND_LOW;
    case 2:
        return BadBlockMgr::SPMARK_AND_HIGH;
    }
    return std::nullopt;
}

std::vector<MarkProgram::Code> MarkProgram::SettingCodes(const Settings& settings, uint32_t word_bytes,
                                                         uint32_t page_words)
{
    uint16_t code = BadBlockMgr::SPMARK_AND_LOW;
    if (word_bytes == 2)
        code = settings.valid != 0 ? MaskedCode(settings.masks).value_or(BadBlockMgr::SPMARK_AND_WORD)
                                   : uint16_t{BadBlockMgr::SPMARK_AND_WORD};
    std::vector<Code> codes{{0, code}};
    if (page_words * word_bytes == 512)
        codes.push_back({5, code});
    if (settings.valid != 0)
        codes.push_back({settings.offset, code});
    return codes;
}

uint32_t MarkProgram::Reach(uint32_t length, uint32_t spare_words)
{
    return std::min(length - 1, spare_words);
}

void BadBlockMgr::SettingMarkProgramBuild(MarkProgram& program, uint32_t length, std::source_location where)
{
    if (program.Built())
        return;
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
        BusWidthError("device data width specified niether 16 nor 8!?", where);
        return;
    }
    const MarkProgram::Settings settings = MarkProgram::Settings::Read(*m_prog_api_p);
    const uint32_t reach = MarkProgram::Reach(length, m_spare_sz);
    if (settings.valid != 0 && settings.offset >= reach) {
        ReportError(553,
                    Text("Invalid setting for \"%s\": %u (at most %u)", MarkProgram::Settings::kOffsetFeature,
                         static_cast<unsigned>(settings.offset), static_cast<unsigned>(reach - 1))
                        .c_str(),
                    where);
        return;
    }
    std::vector<MarkProgram::Code> codes = MarkProgram::SettingCodes(settings, m_dev_word_size, m_page_size);
    codes.push_back({length - 1, SPMARK_END});
    program.Build(length, codes);
}
