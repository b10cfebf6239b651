// Marrowin Navigation Skip: the plain skip placement.
#pragma once

#include "bbm/skip/SkipPlacement.h"

class BBMgr_Marrowin_Nav_Skip : public SkipPlacement {
public:
    using SkipPlacement::SkipPlacement;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_Marrowin_Nav_Skip() override;
};
