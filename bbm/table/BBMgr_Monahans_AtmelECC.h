// Monahans with AtmelECC: the "NR" relocation table with two 3-byte codes
// per sector, one per 256-byte half, which a 16-bit part may store in plain
// order.
#pragma once

#include "bbm/table/MonahansTable.h"

class BBMgr_Monahans_AtmelECC : public MonahansTable {
public:
    BBMgr_Monahans_AtmelECC(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_Monahans_AtmelECC() override;

    // The codes of the two halves of a 512-byte sector, each half coded
    // with the bytes of every pair exchanged.
    static void ECC_Monahans_2_3BByte(const unsigned char* sector, unsigned char* ecc);
    // The complemented 3-byte Hamming code of 256 bytes: the parities of
    // the byte index bits 7 to 4, then 3 to 0, set and clear in pairs, and
    // of the bit positions.
    static void Compute256(const unsigned char* data, unsigned char* code);

protected:
    void CodeSettingsRead() override;
    void SectorCodeStore(const unsigned char* sector, unsigned char* code) override;

private:
    uint8_t m_bEccByteSwap = 0;
};
