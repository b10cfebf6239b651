#include "tests/support/SamsungUnit.h"

Geometry PartGeometry(const SamsungGolden::Config& config)
{
    Geometry g;
    const uint32_t word = config.geometry.bus16 ? 2 : 1;
    g.devBlocks = config.devBlocks;
    g.imageBlocks = config.imageBlocks;
    g.pagesPerBlock = config.pagesPerBlock;
    g.pageWords = config.geometry.mainBytes / word;
    g.spareWords = config.geometry.spareBytes / word;
    g.width = static_cast<uint8_t>(8 * word);
    return g;
}

SamsungUnit::SamsungUnit(const SamsungGolden::Config& c) : config(c), h(PartGeometry(c))
{
    h.Features(config.Features());
    h.host.HostFlagSet(8, config.geometry.swapped ? 1 : 0);
}

BadBlocks PerDut(const std::vector<std::vector<uint32_t>>& bad)
{
    BadBlocks table;
    for (size_t dut = 0; dut < bad.size(); ++dut)
        for (uint32_t b : bad[dut])
            table[b] |= static_cast<uint8_t>(1u << dut);
    return table;
}

PcbRef::Page Served(BadBlockMgr& scheme, ImagePageInfo& info, uint32_t block, uint32_t page, unsigned dut,
                    uint32_t bytes)
{
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    unsigned char* data[4] = {};
    scheme.PageDataGet(block, page, mode, data, info);
    return data[dut] == nullptr ? PcbRef::Page{} : PcbRef::Page(data[dut], data[dut] + bytes);
}
