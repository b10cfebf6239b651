// FlashFX Pro 3.3 with BCM5892: the FlashFX Pro 3.3 header, whose pages also
// carry in their spare area a tag, the software Hamming code of each
// 512-byte sector from "ECC store from" on, and a code of the tag's bytes.
#pragma once

#include <cstdint>

#include "bbm/format/BBMgr_Datalight_v33.h"

class BBMgrDatalight_v33_BCM5892 : public BBMgrDatalight_v33 {
public:
    BBMgrDatalight_v33_BCM5892(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    // Refuses pages other than 512 and 2048 main bytes.
    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    ~BBMgrDatalight_v33_BCM5892() override;

    // The 24-bit Hamming code of `length` bytes: the parities of the bits
    // whose address (8 x byte + bit) has bit b set, b = 0 to 11, in bits 0
    // to 11, and of those with bit b clear in bits 12 to 23 (b = 0 to 2,
    // then the byte-index bits 3 to 11).
    static uint32_t NANDCalcSwEcc(const unsigned char* data, uint32_t length);

private:
    void AddSpare(unsigned char* page) const;

    uint16_t m_ecc_from = 8;
};
