#include "bbm/format/BBMgr_MTK.h"

#include "include/ose.h"

BBMgr_MTK::BBMgr_MTK(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset) : MtkFileTrans(params, bbmark_offset)
{
    dbgprintf("BBMgr_MTK: ctor\n");
}

BadBlockMgr* BBMgr_MTK::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_MTK>(params, 0);
}

void BBMgr_MTK::ReadFeatures()
{
    for (uint32_t i = 0; i < kPartitions; ++i)
        ReadPartition(i, {"CodeFlag", "MFlag", nullptr}, true);
}

BBMgr_MTK::~BBMgr_MTK()
{
    dbgprintf("BBMgr_MTK: dtor\n");
}

bool BBMgr_MTK::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"MTK File Trans format", 0x63, "..\\BBMgr_MTK.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
