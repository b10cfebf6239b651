// FlashFX Pro 3.0 with MarvelECC: the FlashFX Pro 3.0 layout whose map comes
// from the top scan, with the 6-byte Monahans code of each 512-byte sector
// at spare byte 40 + 6s of both copies.
#pragma once

#include <cstdint>

#include "bbm/format/FlashFxBmp.h"

class BBMgrDatalight_v3MVECC : public FlashFxBmp {
public:
    using FlashFxBmp::FlashFxBmp;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    // Refuses a spare area that cannot hold the codes of every sector.
    void Initialize() override;
    ~BBMgrDatalight_v3MVECC() override;

protected:
    uint32_t MapSocket(uint32_t dut, uint32_t* map) override;
    void AddSpareBytes(unsigned char* page) override;
};
