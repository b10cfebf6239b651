#include "bbm/skip/BBMgr_Skip_MLC5.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_Skip_MLC5::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_MLC5>(params, 0);
}

BBMgr_Skip_MLC5::~BBMgr_Skip_MLC5()
{
    dbgprintf("BBMgr_Skip_MLC5: dtor\n");
}

bool BBMgr_Skip_MLC5::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip bad blocks MLC5", 0xBA, "..\\BBMgr_Skip_MLC5.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
