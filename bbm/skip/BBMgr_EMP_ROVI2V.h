// EMP File System for ROVI2V: the skip placement, with a special-mark program
// on spare words 0, 1 and 5; a socket fails when block 0 (MBBS) or block 1
// (IFBS) is bad.
#pragma once

#include "bbm/skip/MarkProgramSkip.h"

class BBMgr_EMP_ROVI2V : public MarkProgramSkip {
public:
    using MarkProgramSkip::MarkProgramSkip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_EMP_ROVI2V() override;

};
