// Four host buffers of one page (main and spare bytes), one per DUT, for the
// pages that a scheme builds per socket and supplies in DATA_MODE_SET. A
// scheme makes them in its Initialize; they go back to the host when the
// scheme is destroyed.
#pragma once

#include <cstdint>
#include <source_location>

#include "bbm/BadBlockMgr.h"

class SocketPages {
public:
    explicit SocketPages(BadBlockMgr& owner) : m_owner(owner) {}
    ~SocketPages();
    SocketPages(const SocketPages&) = delete;
    SocketPages& operator=(const SocketPages&) = delete;

    // Takes each page that does not exist yet from the host; error 553 with
    // the scheme's own text when the host has no memory.
    void Allocate(const char* failure, std::source_location where = std::source_location::current());
    // Fills every page that exists with `value`.
    void Fill(uint8_t value);
    uint8_t* operator[](unsigned dut) const { return m_page[dut]; }
    // Supplies the four pages, one per DUT.
    void Serve(BadBlockMgr::DATA_MODE_E& mode, unsigned char** data) const;

private:
    BadBlockMgr& m_owner;
    uint8_t* m_page[4] = {};
};
