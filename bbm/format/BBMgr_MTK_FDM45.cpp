#include "bbm/format/BBMgr_MTK_FDM45.h"

#include "include/ose.h"

BBMgr_MTK_FDM45::BBMgr_MTK_FDM45(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : MtkFileTrans(params, bbmark_offset)
{
    dbgprintf("BBMgr_MTK_FDM45: ctor\n");
    m_countBytes = 4;
    m_resbTags = true;
}

BadBlockMgr* BBMgr_MTK_FDM45::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_MTK_FDM45>(params, 0);
}

void BBMgr_MTK_FDM45::ReadFeatures()
{
    for (uint32_t i = 0; i < kPartitions; ++i)
        ReadPartition(i, {"CodeFlag", "MRFlag", "Max blocks"}, true);
    uint32_t version = 0;
    uint32_t features = 0;
    SFValueGetPrivate("Version", &version);
    SFValueGetPrivate("Feature set", &features);
    m_spare.version2 = version == 2;
    m_budgetLayout = (features & 1) == 0;
}

BBMgr_MTK_FDM45::~BBMgr_MTK_FDM45()
{
    dbgprintf("BBMgr_MTK_FDM45: dtor\n");
}

bool BBMgr_MTK_FDM45::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"MTK NAND FDM 4.5", 0x9D, "..\\BBMgr_MTK_FDM45.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
