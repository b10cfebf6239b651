// Skip with Specail Bad Block Mark: the skip placement, with a special-mark
// program built from "Bad Block Marker Offset" and "Bad Block Mark Masks".
#pragma once

#include "bbm/skip/MarkProgramSkip.h"

class BBMgr_Skip_BBMark : public MarkProgramSkip {
public:
    using MarkProgramSkip::MarkProgramSkip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    ~BBMgr_Skip_BBMark() override;

private:
    uint16_t MarkCode();
};
