// FlashFX Pro 4.1 with OMAP: the FlashFX Pro 3.0 block map with spare byte 3
// of both copies 0x00, for a controller whose own ECC owns the spare area of
// the blocks from "OMAP ECC Block Cnt" on.
#pragma once

#include <cstdint>

#include "bbm/format/BBMgr_Datalight_v3.h"

class BBMgrDatalight_v41_OMAP : public BBMgrDatalight_v3 {
public:
    BBMgrDatalight_v41_OMAP(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    // 0 below "OMAP ECC Block Cnt", 15 from there on: verify then leaves
    // out the spare area.
    int QueryExpOnChipECCState(int block) override;
    ~BBMgrDatalight_v41_OMAP() override;

private:
    uint16_t m_ecc_from = 2;
    uint32_t m_omap_ecc_blocks = 4;
};
