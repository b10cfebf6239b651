// Corvell GBBM v2.2: the GBBM v2.2 control blocks, rebuilt at the start of
// every pass that asks for page 0 of logical block 0.
#pragma once

#include "bbm/table/Gbbm22Scheme.h"

class BBMgr_GBBM22_Corvell : public Gbbm22Scheme {
public:
    BBMgr_GBBM22_Corvell(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    ~BBMgr_GBBM22_Corvell() override;
};
