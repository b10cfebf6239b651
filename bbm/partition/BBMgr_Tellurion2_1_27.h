// Tellurion2 with language groups: the Tellurion2 management page and
// groups, with "Tellurion2 - language cnt" (4 or 5) groups at the device's
// end. Logical 0 skipped from 0; 1 to 64 from 1 up to 64; 65 on the first
// good block B0; 66 to 79 on seven pair runs; 80 to 83 and 84 to 87 on two
// runs of four, Q1 and Q2, below block 128; 88 to 128 on block 128; 129 to
// 384, 385 to 448 and 449 to the groups skipped from their first blocks up
// to their last. Block 80's table (ECC words in 81) moves into the block of
// logical 82, block 84's (ECC in 85) into that of logical 86.
#pragma once

#include "bbm/partition/Tellurion2Layout.h"

class BBMgr_Tellurion2_1 : public Tellurion2Layout {
public:
    using Tellurion2Layout::Tellurion2Layout;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    ~BBMgr_Tellurion2_1() override;

private:
    uint32_t m_dwLanguageCnt = 0;
};
