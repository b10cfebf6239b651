// ZEM No Map Config style: a socket fails with more bad blocks in the boot
// storage area than "# of Allowable Bad Blocks in Boot Area" allows (the
// pool's size when the feature is absent).
#pragma once

#include "bbm/table/ZemNoMapCore.h"

class BBMgrZEM_No_Map_Config : public ZemNoMapCore {
public:
    BBMgrZEM_No_Map_Config(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    ~BBMgrZEM_No_Map_Config() override;

protected:
    uint32_t CountedBadBlocks(uint32_t dut) const override;
    uint32_t AllowedBadBlocks() const override { return m_dwAllowedBadBlocks; }
    bool FailTooMany(uint32_t dut, uint32_t count) override;

private:
    uint32_t m_dwAllowedBadBlocks;
};
