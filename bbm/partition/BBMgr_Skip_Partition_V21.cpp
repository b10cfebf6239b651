#include "bbm/partition/BBMgr_Skip_Partition_V21.h"

#include "include/ose.h"

namespace {
constexpr uint32_t kPartitions = 28;
constexpr const char* kRangeStartFeature = "SWP: Special Range Start Block";
constexpr const char* kRangeEndFeature = "SWP: Special Range End Block";
} // namespace

BadBlockMgr* BBMgr_SkipMPF_V21::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_SkipMPF_V21>(params, 0);
}

void BBMgr_SkipMPF_V21::Initialize()
{
    BadBlockMgr::Initialize();
    m_dwSpecialRangeStart = OptionalFeatureGet(kRangeStartFeature, 509);
    m_dwSpecialRangeEnd = OptionalFeatureGet(kRangeEndFeature, 3708);
    if (((m_dwSpecialRangeEnd - m_dwSpecialRangeStart + 1) & 1) != 0) {
        ReportError(553, "The special Range must have even number of blocks!");
        return;
    }
    ReadPartitions(kPartitions);
    SelectWithGapsAndMark();
}

PartitionWalk::Rules BBMgr_SkipMPF_V21::WalkRules() const
{
    PartitionWalk::Rules rules = SmpPartitions::WalkRules();
    rules.pairs = {m_dwSpecialRangeStart, m_dwSpecialRangeEnd};
    return rules;
}

BBMgr_SkipMPF_V21::~BBMgr_SkipMPF_V21()
{
    dbgprintf("BBMgr_SkipMPF_V21: dtor\n");
}

bool BBMgr_SkipMPF_V21::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip with Partition V21 style", 0xD7,
                                                "..\\BBMgr_Skip_Partition_V21.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
