#include "bbm/partition/BBMgr_Skip_Partition_NO_OMAP_boot.h"

#include "bbm/partition/PartitionSelection.h"
#include "include/ose.h"

namespace {
constexpr uint32_t kPartitions = 16;
} // namespace

BadBlockMgr* BBMgr_SkipMPF_No_OMAP::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_SkipMPF_No_OMAP>(params, 0);
}

void BBMgr_SkipMPF_No_OMAP::Initialize()
{
    BadBlockMgr::Initialize();
    ReadPartitions(kPartitions);
    PartitionSelection::TakeOutPadding(*m_prog_api_p, m_table, 1);
    ApplyAndAllocateMaps();
}

BBMgr_SkipMPF_No_OMAP::~BBMgr_SkipMPF_No_OMAP()
{
    dbgprintf("BBMgr_SkipMPF_No_OMAP: dtor\n");
}

bool BBMgr_SkipMPF_No_OMAP::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip with Partition style", 0x95,
                                                "..\\BBMgr_Skip_Partition_NO_OMAP_boot.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
