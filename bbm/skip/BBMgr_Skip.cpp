#include "bbm/skip/BBMgr_Skip.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_Skip::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip>(params, 0);
}

BBMgr_Skip::~BBMgr_Skip()
{
    dbgprintf("BBMgr_Skip: dtor\n");
}

bool BBMgr_Skip::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip Bad Blocks", 0x01, "..\\BBMgr_Skip.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}

