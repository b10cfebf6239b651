// Delcastre Navigation large blocks: the skip placement, with a special-mark
// program that judges each block by spare byte 5 alone (8-bit parts only).
#pragma once

#include "bbm/skip/SkipPlacement.h"

class BBMgr_Delcastre_Nav_Skip : public SkipPlacement {
public:
    using SkipPlacement::SkipPlacement;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    bool HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;
    ~BBMgr_Delcastre_Nav_Skip() override;

private:
    uint16_t* m_pSpecialBBmark = nullptr;
};
