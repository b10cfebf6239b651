// Skip with Required Good Blocks: the skip placement; a bad block inside the
// required range fails its socket as soon as it is reported. Large-page parts
// only.
#pragma once

#include "bbm/skip/SkipPlacement.h"

class BBMgr_Skip_RGB : public SkipPlacement {
public:
    using SkipPlacement::SkipPlacement;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    int ReportBadBlock(uint16_t dut_mask, uint32_t block) override;
    uint16_t* GetSpecialBBmark() override;
    ~BBMgr_Skip_RGB() override;

private:
    uint32_t m_dwRequiredStart = 0;
    uint32_t m_dwRequiredCount = 0;
    // Built for the part's mark position but not offered to the scan.
    uint16_t* m_pSpecialBBmark = nullptr;
};
