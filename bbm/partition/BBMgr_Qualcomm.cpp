#include "bbm/partition/BBMgr_Qualcomm.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_Qualcomm::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Qualcomm>(params, 0);
}

BBMgr_Qualcomm::~BBMgr_Qualcomm()
{
    dbgprintf("BBMgr_Qualcomm: dtor\n");
}

bool BBMgr_Qualcomm::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Qualcomm MSM6100 style", 0x06, "..\\BBMgr_Qualcomm.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
