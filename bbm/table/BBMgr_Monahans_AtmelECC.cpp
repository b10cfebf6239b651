#include "bbm/table/BBMgr_Monahans_AtmelECC.h"

#include <utility>

#include "bbm/EccGen.h"
#include "include/ose.h"

BBMgr_Monahans_AtmelECC::BBMgr_Monahans_AtmelECC(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : MonahansTable(params, bbmark_offset, "BBMgr_Monahans_AtmelECC")
{
}

BadBlockMgr* BBMgr_Monahans_AtmelECC::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Monahans_AtmelECC>(params, 0);
}

void BBMgr_Monahans_AtmelECC::CodeSettingsRead()
{
    m_bEccByteSwap = OptionalFeatureGet("ECC Byte Swap Enable") != 0 ? 1 : 0;
}

// A 16-bit part keeps the six bytes in plain order only when asked to.
void BBMgr_Monahans_AtmelECC::SectorCodeStore(const unsigned char* sector, unsigned char* code)
{
    ECC_Monahans_2_3BByte(sector, code);
    if (m_dev_word_size == 2 && m_bEccByteSwap == 0)
        for (unsigned i = 0; i < 6; i += 2)
            std::swap(code[i], code[i + 1]);
}

void BBMgr_Monahans_AtmelECC::ECC_Monahans_2_3BByte(const unsigned char* sector, unsigned char* ecc)
{
    for (unsigned h = 0; h < 2; ++h) {
        unsigned char half[256];
        for (unsigned i = 0; i < 256; ++i)
            half[i] = sector[256 * h + (i ^ 1)];
        Compute256(half, ecc + 3 * h);
    }
}

// The YAFFS code of the stream with its two line-parity bytes exchanged.
void BBMgr_Monahans_AtmelECC::Compute256(const unsigned char* data, unsigned char* code)
{
    unsigned char spare[16];
    yaffs_ECCCalculate(data, data, spare);
    code[0] = spare[9];
    code[1] = spare[8];
    code[2] = spare[10];
}

BBMgr_Monahans_AtmelECC::~BBMgr_Monahans_AtmelECC()
{
    dbgprintf("BBMgr_Monahans_AtmelECC: dtor\n");
}

bool BBMgr_Monahans_AtmelECC::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Monahans with AtmelECC", 0xC9, "..\\BBMgr_Monahans_AtmelECC.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
