// Skip with Partition V21 style: the SMP partitions of Skip with Partition
// style, and a special range of logical blocks ("SWP: Special Range Start
// Block" to "... End Block", 509 to 3708 by default, an even count) placed
// two at a time on two consecutive good blocks inside a partition that
// holds the whole range.
#pragma once

#include "bbm/partition/SmpPartitions.h"

class BBMgr_SkipMPF_V21 : public SmpPartitions {
public:
    using SmpPartitions::SmpPartitions;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    ~BBMgr_SkipMPF_V21() override;

protected:
    PartitionWalk::Rules WalkRules() const override;

private:
    uint32_t m_dwSpecialRangeStart = 0;
    uint32_t m_dwSpecialRangeEnd = 0;
};
