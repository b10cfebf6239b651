// Qualcomm MSM6100 style: the Skip scheme unchanged. It is the base of the
// Qualcomm, generic and other partition schemes, which call its
// constructor and destructor; it adds no data.
#pragma once

#include "bbm/partition/PartitionSkip.h"

class BBMgr_Qualcomm : public PartitionSkip {
public:
    // The record and the scheme's bad-block mark offset.
    using PartitionSkip::PartitionSkip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_Qualcomm() override;
};
