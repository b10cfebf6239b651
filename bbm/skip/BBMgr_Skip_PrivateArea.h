// Skip Bad Blocks within PrivateArea: the skip placement of the first
// "Blocks of Private Area" logical blocks only. Large-page parts only.
#pragma once

#include "bbm/skip/SkipPlacement.h"

class BBMgr_Skip_PRA : public SkipPlacement {
public:
    using SkipPlacement::SkipPlacement;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    uint32_t NumBlocksProgGet() override;
    ~BBMgr_Skip_PRA() override;

private:
    uint32_t m_dwPrivateBlocks = 33;
};
