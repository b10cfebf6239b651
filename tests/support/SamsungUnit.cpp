/*
 * Gives each scheme number its constructor, source name and default configuration, and turns a
 * configuration into a harness that a scheme can be built on. The harness's host has the features
 * set before a scheme can be constructed from it. Bad blocks listed per socket go in through
 * PerDut, and the scheme's pages come back as copies through Served and can be cut with Range.
 */
#include "tests/support/SamsungUnit.h"

#include "bbm/table/BBMgr_ADI_XSR.h"
#include "bbm/table/BBMgr_GBBM22_Corvell.h"
#include "bbm/table/BBMgr_GBBM22_SMDImageFormat.h"
#include "bbm/table/BBMgr_GBBM2.h"
#include "bbm/table/BBMgr_GBBM2_PIA_RFS121.h"
#include "bbm/table/BBMgr_GBBM2_UPCB.h"

using namespace SamsungGolden;

SchemeConstruct ConstructOf(uint32_t scheme)
{
    switch (scheme) {
    case kGbbm22: return &BBMgr_GBBM22_SMDImageFormat::Construct;
    case kCorvell: return &BBMgr_GBBM22_Corvell::Construct;
    case kXsr: return &BBMgr_ADI_XSR::Construct;
    case kGbbm2: return &BBMgr_GBBM2::Construct;
    case kGbbm2Upcb: return &BBMgr_GBBM2_UPCB::Construct;
    // A number without a case of its own, such as kPia, takes this scheme, so a mistyped number is
    // not reported.
    default: return &BBMgr_GBBM2_PIA_RFS121::Construct;
    }
}

const char* FileOf(uint32_t scheme)
{
    switch (scheme) {
    case kGbbm22: return "BBMgr_GBBM22_SMDImageFormat.cpp";
    case kCorvell: return "BBMgr_GBBM22_Corvell.cpp";
    case kXsr: return "BBMgr_ADI_XSR.cpp";
    case kGbbm2: return "BBMgr_GBBM2.cpp";
    case kGbbm2Upcb: return "BBMgr_GBBM2_UPCB.cpp";
    default: return "BBMgr_GBBM2_PIA_RFS121.cpp";
    }
}

Config DefaultConfig(uint32_t scheme)
{
    Config c;
    c.scheme = scheme;
    // Pages of 512 + 16 bytes make SmallPages() true; the default of 2048 + 64 does not.
    if (scheme == kGbbm2)
        c.geometry = {512, 16, false, false};
    c.partitions = {{1, 0x10, 0, 20}, {2, 0x20, 20, 10}};
    if (scheme != kGbbm22 && scheme != kCorvell)
        c.partitions.push_back({3, 0x31, 30, 14});
    return c;
}

Geometry PartGeometry(const SamsungGolden::Config& config)
{
    Geometry g;
    // The harness counts page sizes in bus words: on a 16-bit bus 2048 + 64 bytes become 1024 + 32
    // words of width 16.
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
    // A block bad on several sockets gets one entry with their bits combined: {{5}, {5, 9}} gives
    // 5 -> 3 and 9 -> 2.
    for (size_t dut = 0; dut < bad.size(); ++dut)
        for (uint32_t b : bad[dut])
            table[b] |= static_cast<uint8_t>(1u << dut);
    return table;
}

PcbRef::Page Served(BadBlockMgr& scheme, ImagePageInfo& info, uint32_t block, uint32_t page, unsigned dut,
                    uint32_t bytes)
{
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    // The slots start as null, so one that the scheme leaves alone reads as no page. The mode it
    // answers is dropped.
    unsigned char* data[4] = {};
    scheme.PageDataGet(block, page, mode, data, info);
    return data[dut] == nullptr ? PcbRef::Page{} : PcbRef::Page(data[dut], data[dut] + bytes);
}

PcbRef::Page Range(const PcbRef::Page& page, size_t at, size_t count)
{
    // The caller keeps at + count within the page, as the iterators are not checked.
    return PcbRef::Page(page.begin() + static_cast<long>(at), page.begin() + static_cast<long>(at + count));
}
