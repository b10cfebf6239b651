// Skip_Ketterby: the skip placement on large-page parts; blocks 0 to 9 must
// be good, and a bad one fails its socket as soon as it is reported.
#pragma once

#include "bbm/skip/RangeSkip.h"

class BBMgr_Skip_Ketterby : public RangeSkip {
public:
    using RangeSkip::RangeSkip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    ~BBMgr_Skip_Ketterby() override;

protected:
    const char* ClassName() const override;
};
