// Skip With Monahans ECC: the plain skip placement.
#pragma once

#include "bbm/skip/SkipPlacement.h"

class BBMgr_Skip_Monahans_ECC : public SkipPlacement {
public:
    using SkipPlacement::SkipPlacement;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_Skip_Monahans_ECC() override;
};
