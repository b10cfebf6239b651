// Tellurion2: the fixed-region layout. Logical 0 skipped from 0; 1 to 64
// from 1 up to 64; 65 to 78 on seven pair runs P1 to P7 and 79 to 81 on a
// triple run T, below block 192; 82 to 192 on block 192; 193 to 448, 449 to
// 512 and 513 to D - 1525 skipped from their first blocks up to their last;
// three groups of 398 blocks from D - 1524; D - 330 to D - 1 skipped from
// D - 330. Image block 79's address table (ECC words in block 80) moves into
// the block where logical 81 lies.
#pragma once

#include "bbm/partition/Tellurion2Layout.h"

class BBMgr_Tellurion2 : public Tellurion2Layout {
public:
    using Tellurion2Layout::Tellurion2Layout;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    ~BBMgr_Tellurion2() override;
};
