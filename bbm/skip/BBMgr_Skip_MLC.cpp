#include "bbm/skip/BBMgr_Skip_MLC.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_Skip_MLC::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_MLC>(params, 0);
}

BBMgr_Skip_MLC::~BBMgr_Skip_MLC()
{
    dbgprintf("BBMgr_Skip_MLC: dtor\n");
}

bool BBMgr_Skip_MLC::Block0PageLeftOut(uint32_t page) const
{
    return (page >= 2 && page <= 5) || page == 126 || page == 127;
}

bool BBMgr_Skip_MLC::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip Bad Blocks for MLC", 0x62, "..\\BBMgr_Skip_MLC.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
