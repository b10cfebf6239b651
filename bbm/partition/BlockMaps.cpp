#include "bbm/partition/BlockMaps.h"

#include <algorithm>

#include "include/ProgAPI.h"

BlockMaps::~BlockMaps()
{
    for (uint32_t*& map : m_maps)
        if (map) {
            m_host->BufFree(map);
            map = nullptr;
        }
}

void BlockMaps::Allocate(SchemeServices& s)
{
    if (!Allocate(s.devBlocks))
        s.reportError(553, "No Enough memory allocated\n", std::source_location::current());
}

bool BlockMaps::Allocate(uint32_t blocks)
{
    for (uint32_t dut = 0; dut < 4; ++dut) {
        if (m_maps[dut])
            continue;
        m_blocks = blocks;
        m_maps[dut] = static_cast<uint32_t*>(m_host->BufAlloc(m_blocks * 4));
        if (!m_maps[dut])
            return false;
        Clear(dut);
    }
    return true;
}

void BlockMaps::Clear(uint32_t dut)
{
    std::fill_n(m_maps[dut], m_blocks, kNone);
}

void BlockMaps::Translate(uint32_t logical, uint32_t* phys) const
{
    for (uint32_t dut = 0; dut < 4; ++dut)
        phys[dut] = m_maps[dut][logical];
}
