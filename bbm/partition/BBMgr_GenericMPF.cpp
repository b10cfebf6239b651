#include "bbm/partition/BBMgr_GenericMPF.h"

#include "bbm/partition/PartitionSelection.h"
#include "include/ose.h"

BadBlockMgr* BBMgr_GenericMPF::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_GenericMPF>(params, 0);
}

// The checks of every used partition come before the selection changes.
void BBMgr_GenericMPF::Initialize()
{
    BadBlockMgr::Initialize();
    SchemeServices services = Services();
    m_table.Read(services, kQmpNames, kPartitions);
    for (uint32_t i = 0; i < m_table.Count(); ++i)
        if (m_table.IsPartitionUsed(i))
            m_table.CheckStartAndLength(services, i);
    PartitionSelection::KeepOnlyData(*m_prog_api_p, m_dev_blocks, m_table);
    m_dwBlockMap.Allocate(services);
    BuildWords0And5Program();
}

bool BBMgr_GenericMPF::HasSpecialBBmark()
{
    return m_page_size <= 512 && PartitionList::HasSpecialBBmark();
}

BBMgr_GenericMPF::~BBMgr_GenericMPF()
{
    dbgprintf("BBMgr_GenericMPF: dtor\n");
}

bool BBMgr_GenericMPF::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Generic Multiple Partition", 0x74, "..\\BBMgr_GenericMPF.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
