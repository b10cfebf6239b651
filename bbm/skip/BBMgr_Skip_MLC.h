// Skip Bad Blocks for MLC: the skip placement, with pages 2 to 5, 126 and 127 of image block 0 left unprogrammed.
#pragma once

#include "bbm/skip/MlcPageSkip.h"

class BBMgr_Skip_MLC : public MlcPageSkip {
public:
    using MlcPageSkip::MlcPageSkip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_Skip_MLC() override;

protected:
    bool Block0PageLeftOut(uint32_t page) const override;
};
