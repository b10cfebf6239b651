#include "bbm/partition/BBMgr_NFC_ECC_Multiple_Partition.h"

// 8-bit: bytes 0 and 53 ANDed, the end at 54; 16-bit: words 0 and 5 ANDed,
// the end at 6. The error is raised here, from the scheme's own file.
BBMgr_NFC_ECC_Multiple_Parition::BBMgr_NFC_ECC_Multiple_Parition(const BB_SCHEME_PARAMS& params,
                                                                 uint32_t bbmark_offset)
    : BBMgr_GenericMPF(params, bbmark_offset),
      m_pNfcSpecialBBmark(new uint16_t[kMarkCodes]())
{
    uint16_t* program = m_pNfcSpecialBBmark.get();
    if (m_dev_word_size == 1) {
        program[0] = program[53] = SPMARK_AND_LOW;
        program[54] = SPMARK_END;
    } else if (m_dev_word_size == 2) {
        program[0] = program[5] = SPMARK_AND_WORD;
        program[6] = SPMARK_END;
    } else {
        BusWidthError();
    }
}

BadBlockMgr* BBMgr_NFC_ECC_Multiple_Parition::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_NFC_ECC_Multiple_Parition>(params, 0);
}

int BBMgr_NFC_ECC_Multiple_Parition::FillBadBlocksWithZeros()
{
    return 1;
}

bool BBMgr_NFC_ECC_Multiple_Parition::HasSpecialBBmark()
{
    return true;
}

uint16_t* BBMgr_NFC_ECC_Multiple_Parition::GetSpecialBBmark()
{
    return m_pNfcSpecialBBmark.get();
}

bool BBMgr_NFC_ECC_Multiple_Parition::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"NFC MPF", 0x81, "..\\BBMgr_NFC_ECC_Multiple_Partition.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
