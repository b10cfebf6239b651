// Samsung GBBM2: the GBBM2 control blocks; on 1024-word parts the LPCB's
// header page keeps the second half of the image's page.
#pragma once

#include "bbm/table/Gbbm2Scheme.h"

class BBMgr_GBBM2 : public Gbbm2Scheme {
public:
    BBMgr_GBBM2(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    // Read jobs read the user blocks only.
    uint32_t NumBlocksReadGet() override;
    ~BBMgr_GBBM2() override;

protected:
    void PreparePages() override;
    void PcbPageGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& info) override;
};
