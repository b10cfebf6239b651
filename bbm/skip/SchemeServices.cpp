#include "bbm/skip/SchemeServices.h"

#include <cstdarg>
#include <cstdio>

SchemeServices::Text::Text(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(m_text, sizeof m_text, format, args);
    va_end(args);
}

void SchemeServices::PostEvent(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_prog_api_p->EventLogPost(text);
}

bool SchemeServices::FailDut(unsigned dut, uint32_t address, uint16_t value)
{
    return m_prog_api_p->MiscompareReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << dut), address, value) == 0;
}

void SchemeServices::BusWidthError(std::source_location where)
{
    ReportError(553, "device data width specified niether 16 nor 8!?", where);
}

void SchemeServices::RequireLargePage(std::source_location where)
{
    if (m_spare_sz != 64)
        ReportError(553, "Only Large page devices supportted by this BBM now", where);
}

void SchemeServices::RequireTableRoom(uint32_t room, std::source_location where)
{
    if (m_blk_bad_max > room)
        ReportError(553,
                    Text("\"BB: max allowed\" %u exceeds the %u bad blocks that the table page holds",
                         static_cast<unsigned>(m_blk_bad_max), static_cast<unsigned>(room))
                        .c_str(),
                    where);
}
