// 1000 Logical Block Skip: zone 0 holds logical blocks 0 to 1000, every
// further zone 1000 logical blocks; a socket with more than 22 bad blocks in
// a zone fails. "Bad Block Marker Offset" 1 moves the mark to word 53.
#pragma once

#include "bbm/skip/ZoneSkip.h"

class BBMgr_1000_Logical_Block_Skip : public ZoneSkip {
public:
    BBMgr_1000_Logical_Block_Skip(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    uint32_t NumBlocksProgGet() override;
    ~BBMgr_1000_Logical_Block_Skip() override;

protected:
    void ZoneOf(uint32_t logical, uint32_t& zone, uint32_t& candidate) const override;
    uint32_t ZoneBadMax() const override;
};
