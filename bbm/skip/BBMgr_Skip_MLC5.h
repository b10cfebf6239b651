// Skip bad blocks MLC5: the skip placement, with pages 4 to 9, 126 and 127 of image block 0 left unprogrammed.
#pragma once

#include "bbm/skip/MlcPageSkip.h"

class BBMgr_Skip_MLC5 : public MlcPageSkip4To9 {
public:
    using MlcPageSkip4To9::MlcPageSkip4To9;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_Skip_MLC5() override;
};
