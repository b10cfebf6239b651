#include "bbm/skip/BlankPageSkip.h"

#include <cstring>

#include "include/ProgAPI.h"
#include "include/ose.h"

namespace {
constexpr uint32_t kProgramOperation = 3;
} // namespace

BlankPageSkip::BlankPageSkip(uint32_t page_bytes)
    : m_page_bytes(page_bytes),
      m_pBlankPage(new unsigned char[page_bytes])
{
    std::memset(m_pBlankPage.get(), 0xFF, page_bytes);
}

void BlankPageSkip::Apply(FlashProgAPI& host, uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                          unsigned char** data) const
{
    mode = BadBlockMgr::DATA_MODE_GANG;
    if (*host.OperationGet() != kProgramOperation || std::memcmp(data[0], m_pBlankPage.get(), m_page_bytes) != 0)
        return;
    for (unsigned d = 0; d < 4; ++d)
        data[d] = nullptr;
    dbgprintf("Page Skip on Blk = %d, Page = %d\n", static_cast<int>(block), static_cast<int>(page));
}
