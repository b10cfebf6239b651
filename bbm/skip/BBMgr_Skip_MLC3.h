// Skip bad blocks MLC3: the skip placement; during program, a page whose
// image data are all 0xFF is left unprogrammed.
#pragma once

#include "bbm/skip/BlankPageSkip.h"
#include "bbm/skip/SkipPlacement.h"

class BBMgr_Skip_MLC3 : public SkipPlacement {
public:
    BBMgr_Skip_MLC3(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    ~BBMgr_Skip_MLC3() override;

private:
    BlankPageSkip m_blankPages;
};
