// Qualcomm MSM6100 style: the Skip scheme unchanged. It is the base of the
// Qualcomm, generic and other partition schemes, which call its
// constructor and destructor; it adds no data and gives them the services
// that the partition pieces use.
#pragma once

#include "bbm/partition/SchemeServices.h"
#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
public:
    // The record and the scheme's bad-block mark offset.
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_Qualcomm() override;

protected:
    // The host, the lists, socket failures and error reports of this scheme.
    SchemeServices Services();
};
