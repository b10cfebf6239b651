// Monahans BBM: the "NR" relocation table with the Monahans 6-byte code of
// each sector.
#pragma once

#include "bbm/table/MonahansTable.h"

class BBMgr_Monahans : public MonahansTable {
public:
    BBMgr_Monahans(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_Monahans() override;

protected:
    void SectorCodeStore(const unsigned char* sector, unsigned char* code) override;
};
