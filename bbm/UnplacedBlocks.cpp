// The base's check that every image block the host will program has a
// place on every socket that is served.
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
        for (uint32_t dut = 0; dut < 4; ++dut) {
            if ((done >> dut & 1) != 0 || phys[dut] < m_dev_blocks)
                continue;
            done |= 1u << dut;
            if (FailSocket(dut, describe(logical, dut).c_str()))
                stop = true;
        }
    }
    return stop;
}
