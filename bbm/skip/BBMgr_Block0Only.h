// Block 0 Only: the skip placement, with the host's program selection cut
// down to block 0 (and the last block when the host selects it), and no
// bad-block reserve in the block count.
#pragma once

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_Block0OnlyType : public BBMgr_Skip {
public:
    BBMgr_Block0OnlyType(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    uint32_t NumBlocksProgGet() override;
    ~BBMgr_Block0OnlyType() override;
    using BBMgr_Skip::BlockNumTranslate;
    // A logical block whose place lies past the device end on a DUT is not
    // placed there (0xFFFFFFFF): the count keeps no reserve for bad blocks.
    void BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t start) override;
};
