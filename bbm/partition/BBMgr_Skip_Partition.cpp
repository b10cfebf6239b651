#include "bbm/partition/BBMgr_Skip_Partition.h"

#include "include/ose.h"

namespace {
constexpr uint32_t kPartitions = 28;
} // namespace

BadBlockMgr* BBMgr_SkipMPF::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_SkipMPF>(params, 0);
}

void BBMgr_SkipMPF::Initialize()
{
    BadBlockMgr::Initialize();
    ReadPartitions(kPartitions);
    SelectWithGapsAndMark();
}

BBMgr_SkipMPF::~BBMgr_SkipMPF()
{
    dbgprintf("BBMgr_SkipMPF: dtor\n");
}

bool BBMgr_SkipMPF::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip with Partition style", 0x42, "..\\BBMgr_Skip_Partition.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
