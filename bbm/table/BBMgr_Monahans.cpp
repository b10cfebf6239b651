#include "bbm/table/BBMgr_Monahans.h"

#include <utility>

#include "bbm/EccGen.h"
#include "include/ose.h"

BBMgr_Monahans::BBMgr_Monahans(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : MonahansTable(params, bbmark_offset, "BBMgr_Monahans")
{
}

BadBlockMgr* BBMgr_Monahans::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Monahans>(params, 0);
}

// The code of a 16-bit part's words, each pair in bus order.
void BBMgr_Monahans::SectorCodeStore(const unsigned char* sector, unsigned char* code)
{
    ECC_Monahans_6BYTE(sector, code, m_dev_word_size);
    if (m_dev_word_size == 2)
        for (unsigned i = 0; i < 6; i += 2)
            std::swap(code[i], code[i + 1]);
}

BBMgr_Monahans::~BBMgr_Monahans()
{
    dbgprintf("BBMgr_Monahans: dtor\n");
}

bool BBMgr_Monahans::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Monahans BBM", 0x6C, "..\\BBMgr_Monahans.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
