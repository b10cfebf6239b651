#include "bbm/skip/BBMgr_Marrowin_Nav_Skip.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_Marrowin_Nav_Skip::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Marrowin_Nav_Skip>(params, 0);
}

BBMgr_Marrowin_Nav_Skip::~BBMgr_Marrowin_Nav_Skip()
{
    dbgprintf("BBMgr_Marrowin_Nav_Skip: dtor\n");
}

bool BBMgr_Marrowin_Nav_Skip::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Marrowin Navigation Skip", 0x17,
                                                "..\\BBMgr_Marrowin_Nav_Skip.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
