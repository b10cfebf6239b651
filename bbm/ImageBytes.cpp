// Image data that schemes take from the host outside the window of an
// operation, and the bus order of the pages they build.
#include <cstdint>
#include <utility>

#include "bbm/BadBlockMgr.h"
#include "include/ProgAPI.h"

void BadBlockMgr::ImageBytesGet(uint64_t offset, unsigned char* buffer, uint32_t length,
                                std::source_location where) const
{
    // The host addresses the image with 32-bit offsets.
    unsigned char* dest = buffer;
    if (offset + length > UINT32_MAX ||
        m_prog_api_p->ImageBufGet(static_cast<uint32_t>(offset), &dest, length) < length)
        ReportError(552, "ImageBufGet Failed", where);
}

void BadBlockMgr::ImagePageGet(uint32_t block, uint32_t page, unsigned char* buffer,
                               std::source_location where) const
{
    const uint64_t offset = (uint64_t{block} * m_pages_per_block + page) * m_page_sz_bytes;
    ImageBytesGet(offset, buffer, m_page_sz_bytes, where);
}

void BadBlockMgr::ExchangeForBus(unsigned char* page, uint32_t bytes) const
{
    if (m_dev_word_size != 2 || m_prog_api_p->HostFlagGet(FlashProgAPI::kHostFlagSwapped) != 0)
        return;
    for (uint32_t at = 0; at + 1 < bytes; at += 2)
        std::swap(page[at], page[at + 1]);
}
