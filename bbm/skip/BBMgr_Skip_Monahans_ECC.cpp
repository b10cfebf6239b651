#include "bbm/skip/BBMgr_Skip_Monahans_ECC.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_Skip_Monahans_ECC::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_Monahans_ECC>(params, 0);
}

BBMgr_Skip_Monahans_ECC::~BBMgr_Skip_Monahans_ECC()
{
    dbgprintf("BBMgr_Skip_Monahans_ECC: dtor\n");
}

bool BBMgr_Skip_Monahans_ECC::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip With Monahans ECC", 0xC0,
                                                "..\\BBMgr_Skip_Monahans_ECC.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
