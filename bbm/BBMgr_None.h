// Scheme ID 0: no bad-block handling. Image block n goes to device block n
// on every socket, bad or not, and no socket is failed for its bad blocks.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_None : public BadBlockMgr {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);

    BBMgr_None(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);

    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_None() override;
};
