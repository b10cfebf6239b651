#include "bbm/partition/BBMgr_InfinionMPF.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_InfinionMPF::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_InfinionMPF>(params, 0);
}

void BBMgr_InfinionMPF::Initialize()
{
    InitializeWithGaps({"IMP Partition", 1}, true);
    BuildFixedProgram(55, {{0, SPMARK_AND_LOW}, {52, SPMARK_AND_LOW}, {53, SPMARK_AND_LOW}, {54, SPMARK_END}},
                      {{0, SPMARK_AND_WORD}, {26, SPMARK_AND_WORD}, {27, SPMARK_AND_WORD}, {28, SPMARK_END}});
}

bool BBMgr_InfinionMPF::HasSpecialBBmark()
{
    return m_page_size > 512 && PartitionList::HasSpecialBBmark();
}

BBMgr_InfinionMPF::~BBMgr_InfinionMPF()
{
    dbgprintf("BBMgr_InfinionMPF: dtor\n");
}

bool BBMgr_InfinionMPF::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Infinion Multiple Partitions style", 0x88,
                                                "..\\BBMgr_InfinionMPF.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
