// Delcastre Navigation large blocks: the skip placement, with a special-mark
// program that judges each block by spare byte 5 alone (8-bit parts only).
#pragma once

#include "bbm/skip/MarkProgramSkip.h"

class BBMgr_Delcastre_Nav_Skip : public MarkProgramSkip {
public:
    using MarkProgramSkip::MarkProgramSkip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    ~BBMgr_Delcastre_Nav_Skip() override;

};
