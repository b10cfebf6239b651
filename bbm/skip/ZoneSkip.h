// Base of the 1000 Logical Block Skip schemes: the device is divided into
// zones of 1024 blocks, each zone holds a fixed share of the logical blocks,
// and a bad block moves data only inside its own zone.
#pragma once

#include "bbm/skip/SkipPlacement.h"

class ZoneSkip : public SkipPlacement {
public:
    static constexpr uint32_t kZoneBlocks = 1024;

    ZoneSkip(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);

    void Initialize() override;
    using SkipPlacement::BlockNumTranslate;
    // The logical block's first candidate in its zone, moved past the zone's
    // listed bad blocks. A place that leaves its zone on a socket with more
    // bad blocks than the zone has room for is not placed (0xFFFFFFFF), so no
    // two logical blocks share a device block.
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    bool BadBlocksReadNotify() override;

protected:
    // The zone of a logical block and its place when the zone has no bad blocks.
    virtual void ZoneOf(uint32_t logical, uint32_t& zone, uint32_t& candidate) const = 0;
    // Most bad blocks a zone may hold on a socket.
    virtual uint32_t ZoneBadMax() const = 0;

    uint16_t m_wZones;
};
