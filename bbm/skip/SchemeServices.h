// Services that the skip schemes share on top of the scheme interface:
// formatted texts, event-log lines, socket failures with the scheme's own
// address and value, host buffers, and the setting checks of table and mark
// schemes.
#pragma once

#include <cstdint>
#include <source_location>

#include "bbm/BadBlockMgr.h"
#include "include/ProgAPI.h"

class SchemeServices : public BadBlockMgr {
public:
    SchemeServices(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset) : BadBlockMgr(params, bbmark_offset) {}

protected:
    // A formatted text for an error report or an event-log line.
    class Text {
    public:
        explicit Text(const char* format, ...) __attribute__((format(printf, 2, 3)));
        const char* c_str() const { return m_text; }

    private:
        char m_text[256];
    };

    // Posts one formatted line to the event log.
    void PostEvent(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Reports DUT d (0 to 3) to the host as failed, with the address and
    // value that the scheme names; true when the host asks to stop.
    bool FailDut(unsigned dut, uint32_t address, uint16_t value);

    // Gives a host buffer back and clears the pointer.
    template <class T>
    void HostBufFree(T*& buffer)
    {
        if (buffer)
            m_prog_api_p->BufFree(buffer);
        buffer = nullptr;
    }

    // Error 553 for a bus width that the scheme does not serve.
    void BusWidthError(std::source_location where = std::source_location::current());
    // Error 553 unless the spare area is 64 words.
    void RequireLargePage(std::source_location where = std::source_location::current());
    // Error 553 when a socket with the most allowed bad blocks would not fit
    // a table page with room for `room` entries.
    void RequireTableRoom(uint32_t room, std::source_location where = std::source_location::current());
};
