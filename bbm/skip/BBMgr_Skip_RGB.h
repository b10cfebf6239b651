// Skip with Required Good Blocks: the skip placement; a bad block inside the
// required range fails its socket as soon as it is reported. Large-page parts
// only.
#pragma once

#include "bbm/skip/RangeSkip.h"

class BBMgr_Skip_RGB : public RangeSkip {
public:
    using RangeSkip::RangeSkip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    ~BBMgr_Skip_RGB() override;

protected:
    const char* ClassName() const override;
};
