// Datalight FlashFX Pro 4.1: the FlashFX Pro 3.0 block map, whose two copies
// carry in their spare area a block-status byte and two copies of the 3-byte
// SmartMedia Hamming code of each 512-byte sector.
#pragma once

#include <cstdint>

#include "bbm/format/BBMgr_Datalight_v3.h"

class BBMgrDatalight_v41 : public BBMgrDatalight_v3 {
public:
    BBMgrDatalight_v41(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    // Adds the status byte and the codes to the copy each time it is asked
    // for; the page depends only on itself, so repeated requests agree.
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    ~BBMgrDatalight_v41() override;

private:
    void AddCodes(unsigned char* page);

    uint16_t m_ecc1_from = 12;
    uint16_t m_ecc2_from = 8;
    uint16_t m_status_pos = 7;
};
