// Skip_Ketterby: the skip placement on large-page parts; blocks 0 to 9 must
// be good, and a bad one fails its socket as soon as it is reported.
#pragma once

#include "bbm/skip/SkipPlacement.h"

class BBMgr_Skip_Ketterby : public SkipPlacement {
public:
    using SkipPlacement::SkipPlacement;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    int ReportBadBlock(uint16_t dut_mask, uint32_t block) override;
    uint16_t* GetSpecialBBmark() override;
    ~BBMgr_Skip_Ketterby() override;

private:
    uint32_t m_dwForbidStart = 0;
    uint32_t m_dwForbidCount = 0;
    // Built but not offered to the scan, which keeps its own mark test.
    uint16_t* m_pSpecialBBmark = nullptr;
};
