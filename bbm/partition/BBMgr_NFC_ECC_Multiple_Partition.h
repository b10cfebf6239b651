// NFC MPF: the Generic Multiple Partition scheme with its own mark program,
// offered for every page size, and the initial bad blocks filled with zeros
// at the first program.
#pragma once

#include <memory>

#include "bbm/partition/BBMgr_GenericMPF.h"

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
public:
    // Builds the program; a bus of neither 8 nor 16 bits is error 553.
    BBMgr_NFC_ECC_Multiple_Parition(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    int FillBadBlocksWithZeros() override;
    bool HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;

private:
    static constexpr uint32_t kMarkCodes = 64;
    std::unique_ptr<uint16_t[]> m_pNfcSpecialBBmark;
};
