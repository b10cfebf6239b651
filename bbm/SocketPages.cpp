#include "bbm/SocketPages.h"

#include <cstring>

#include "include/ProgAPI.h"

SocketPages::~SocketPages()
{
    for (uint8_t*& page : m_page)
        m_owner.HostBufFree(page);
}

void SocketPages::Allocate(const char* failure, std::source_location where)
{
    for (uint8_t*& page : m_page)
        if (!page) {
            page = static_cast<uint8_t*>(m_owner.m_prog_api_p->BufAlloc(m_owner.m_page_sz_bytes));
            if (!page) {
                m_owner.ReportError(553, failure, where);
                return;
            }
        }
}

void SocketPages::Fill(uint8_t value)
{
    for (uint8_t* page : m_page)
        if (page)
            std::memset(page, value, m_owner.m_page_sz_bytes);
}

void SocketPages::Serve(BadBlockMgr::DATA_MODE_E& mode, unsigned char** data) const
{
    mode = BadBlockMgr::DATA_MODE_SET;
    for (unsigned d = 0; d < 4; ++d)
        data[d] = m_page[d];
}
