#include "bbm/skip/BBMgr_Skip_MLC4.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_Skip_MLC4::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_MLC4>(params, 0);
}

BBMgr_Skip_MLC4::~BBMgr_Skip_MLC4()
{
    dbgprintf("BBMgr_Skip_MLC4: dtor\n");
}

bool BBMgr_Skip_MLC4::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip bad blocks MLC4", 0xB0, "..\\BBMgr_Skip_MLC4.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
