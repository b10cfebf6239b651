// Qualcomm MSM6280 EFS style: the MSM6100 EFS layout, with a socket failed
// when it has more bad blocks in all than the padding holds.
#pragma once

#include "bbm/partition/BBMgr_QualcommEFS.h"

class BBMgr_Qualcomm6280EFS : public BBMgr_QualcommEFS {
public:
    using BBMgr_QualcommEFS::BBMgr_QualcommEFS;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_Qualcomm6280EFS() override;

protected:
    std::string FirstTest(uint32_t dut) override;
};
