// The page skip of the MLC schemes: during the program operation a page
// whose image data, main and spare area, are all 0xFF is left unprogrammed
// on every socket; verify and read serve it as any other page.
#pragma once

#include <cstdint>
#include <memory>

#include "bbm/BadBlockMgr.h"

class BlankPageSkip {
public:
    // A pattern of one erased page of `page_bytes` bytes.
    explicit BlankPageSkip(uint32_t page_bytes);

    // Applied to the scheme's answer to PageDataGet: one page for every
    // socket, and none at all for a blank page while the host programs.
    void Apply(FlashProgAPI& host, uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
               unsigned char** data) const;

private:
    uint32_t m_page_bytes;
    std::unique_ptr<unsigned char[]> m_pBlankPage;
};
