// Skip Bad Blocks: image block L lands on the L-th good block of each socket,
// counted from block 0. Also the base of many other schemes.
#pragma once

#include "bbm/skip/SkipPlacement.h"

class BBMgr_Skip : public SkipPlacement {
public:
    using SkipPlacement::SkipPlacement;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_Skip() override;
};
