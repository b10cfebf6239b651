// GBBM v2.2 for SMD Image Format: the GBBM v2.2 control blocks.
#pragma once

#include "bbm/table/Gbbm22Scheme.h"

class BBMgr_GBBM22_SMDImageFormat : public Gbbm22Scheme {
public:
    BBMgr_GBBM22_SMDImageFormat(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_GBBM22_SMDImageFormat() override;
};
