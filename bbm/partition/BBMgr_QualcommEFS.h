// Qualcomm MSM6100 EFS style: a socket whose device file-system start block
// is bad fails; the padding blocks carry no data.
#pragma once

#include "bbm/partition/EfsLayout.h"

class BBMgr_QualcommEFS : public EfsLayout {
public:
    using EfsLayout::EfsLayout;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_QualcommEFS() override;

protected:
    std::string FirstTest(uint32_t dut) override;
};
