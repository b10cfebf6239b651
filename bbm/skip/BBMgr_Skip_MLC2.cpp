#include "bbm/skip/BBMgr_Skip_MLC2.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_Skip_MLC2::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_MLC2>(params, 0);
}

BBMgr_Skip_MLC2::~BBMgr_Skip_MLC2()
{
    dbgprintf("BBMgr_Skip_MLC2: dtor\n");
}

bool BBMgr_Skip_MLC2::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip bad blocks MLC2", 0x8A, "..\\BBMgr_Skip_MLC2.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
