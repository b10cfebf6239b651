#include "bbm/partition/BBMgr_OlbrechtMPF.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_OlbrechtMPF::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_OlbrechtMPF>(params, 0);
}

uint32_t BBMgr_OlbrechtMPF::MarkCodes() const
{
    return 64;
}

BBMgr_OlbrechtMPF::~BBMgr_OlbrechtMPF()
{
    dbgprintf("BBMgr_OlbrechtMPF: dtor\n");
}

bool BBMgr_OlbrechtMPF::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Olbrecht Multiple Partition style", 0xBE,
                                                "..\\BBMgr_OlbrechtMPF.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
