// The base's check that every image block the host will program has a
// place on every socket that is served, where the image holds data.
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "include/ProgAPI.h"
#include "platform/LM_Phapi.h"

bool BadBlockMgr::FailUnplacedBlocks(const std::function<std::string(uint32_t logical, uint32_t dut)>& describe,
                                     uint8_t skip)
{
    uint32_t done = skip | (~ActiveDUTMaskGet() & 0xF);
    const uint32_t blocks = NumBlocksProgGet() < m_image_blocks ? NumBlocksProgGet() : m_image_blocks;
    bool stop = false;
    for (uint32_t logical = 0; logical < blocks && done != 0xF; ++logical) {
        if (!m_prog_api_p->BlockSelectedGet(1, logical))
            continue;
        uint32_t phys[4];
        BlockNumTranslate(logical, phys);
        uint32_t unplaced = 0;
        for (uint32_t dut = 0; dut < 4; ++dut)
            if ((done >> dut & 1) == 0 && phys[dut] >= m_dev_blocks)
                unplaced |= 1u << dut;
        if (unplaced == 0 || ImageBlockErased(logical))
            continue;
        for (uint32_t dut = 0; dut < 4; ++dut) {
            if ((unplaced >> dut & 1) == 0)
                continue;
            done |= 1u << dut;
            if (FailSocket(dut, describe(logical, dut).c_str()))
                stop = true;
        }
    }
    return stop;
}

bool BadBlockMgr::ImageBlockErased(uint32_t block) const
{
    std::vector<unsigned char> page(m_page_sz_bytes);
    for (uint32_t p = 0; p < m_pages_per_block; ++p) {
        ImagePageGet(block, p, page.data());
        for (unsigned char byte : page)
            if (byte != 0xFF)
                return false;
    }
    return true;
}
