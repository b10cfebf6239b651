#include "bbm/partition/BBMgr_Marvell.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_Marvell::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Marvell>(params, 0);
}

// The host's flags take effect as they are set, so no apply follows them.
void BBMgr_Marvell::Initialize()
{
    InitializeWithGaps(kQmpNames, false);
    BuildWords0And5Program();
}

BBMgr_Marvell::~BBMgr_Marvell()
{
    dbgprintf("BBMgr_Marvell: dtor\n");
}

bool BBMgr_Marvell::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Marvell File System", 0x69, "..\\BBMgr_Marvell.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
