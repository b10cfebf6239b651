// Qualcomm MSM EFS Skip: the EFS layout whose padding blocks follow the
// boot/code data past the socket's bad blocks; a padding block that would
// reach the file system has no device block.
#pragma once

#include "bbm/partition/EfsLayout.h"

class BBMgr_QualcommSkipEFS : public EfsLayout {
public:
    using EfsLayout::EfsLayout;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_QualcommSkipEFS() override;

protected:
    uint32_t PaddingPlace(uint32_t dut, uint32_t logical) override;
};
