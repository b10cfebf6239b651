// 1000 Logical Block Skip 2.0: every zone holds exactly 1000 logical blocks
// and keeps 24 blocks for its bad blocks; a socket with more in one zone fails.
#pragma once

#include "bbm/skip/ZoneSkip.h"

class BBMgr_2_1000_LogBlock_Skip : public ZoneSkip {
public:
    using ZoneSkip::ZoneSkip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    uint32_t NumBlocksProgGet() override;
    ~BBMgr_2_1000_LogBlock_Skip() override;

protected:
    void ZoneOf(uint32_t logical, uint32_t& zone, uint32_t& candidate) const override;
    uint32_t ZoneBadMax() const override;
};
