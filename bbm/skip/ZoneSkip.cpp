#include "bbm/skip/ZoneSkip.h"

ZoneSkip::ZoneSkip(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : SkipPlacement(params, bbmark_offset),
      m_wZones(static_cast<uint16_t>(params.dev_blocks / kZoneBlocks))
{
}

void ZoneSkip::Initialize()
{
    if (m_wZones == 0)
        ReportError(553, "Device does not contain the correct number of blocks for this method");
    BadBlockMgr::Initialize();
}

void ZoneSkip::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    uint32_t zone = 0;
    uint32_t candidate = 0;
    ZoneOf(logical, zone, candidate);
    const uint32_t zoneEnd = (zone + 1) * kZoneBlocks;
    for (unsigned d = 0; d < 4; ++d) {
        phys[d] = SkipFrom(d, candidate, zone * kZoneBlocks);
        if (phys[d] >= zoneEnd && zoneEnd <= m_dev_blocks)
            phys[d] = 0xFFFFFFFF;
    }
    for (unsigned d = 0; d < 4; ++d)
        if (phys[d] != 0xFFFFFFFF && phys[d] >= m_dev_blocks) {
            ReportError(40, "");
            return;
        }
}

bool ZoneSkip::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    bool stop = false;
    for (unsigned d = 0; d < 4; ++d)
        for (uint32_t zone = 0; zone < m_wZones; ++zone) {
            const uint32_t count = CountListed(d, zone * kZoneBlocks, (zone + 1) * kZoneBlocks - 1);
            if (count <= ZoneBadMax())
                continue;
            const Text message("Too many bad blocks in DUT%d (Zone %d: %d blks)", static_cast<int>(d + 1),
                               static_cast<int>(zone), static_cast<int>(count));
            if (FailSocket(d, message.c_str()))
                stop = true;
            break;
        }
    return stop;
}
