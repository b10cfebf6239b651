// ZEM No Map style: a socket fails with more bad blocks than the pool holds,
// wherever on the part they lie.
#pragma once

#include "bbm/table/ZemNoMapCore.h"

class BBMgrZEM_No_Map : public ZemNoMapCore {
public:
    BBMgrZEM_No_Map(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgrZEM_No_Map() override;

protected:
    uint32_t CountedBadBlocks(uint32_t dut) const override;
    uint32_t AllowedBadBlocks() const override { return m_dwNumReserveBlocks; }
    bool FailTooMany(uint32_t dut, uint32_t count) override;
};
