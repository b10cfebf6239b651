#include "bbm/partition/BBMgr_X-Loader_Skip.h"

BadBlockMgr* BBMgr_XLoader_Skip::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_XLoader_Skip>(params, 0);
}

bool BBMgr_XLoader_Skip::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"X-Loader Skip", 0x72, "..\\BBMgr_X-Loader_Skip.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
