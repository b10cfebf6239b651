// Brondel Mode4 style: the skip placement after reserved good blocks, with
// the "NAND128MMODE4" bad-block table page.
#pragma once

#include "bbm/skip/BrondelTable.h"

class BBMgr_MODE4 : public BrondelTable {
public:
    using BrondelTable::BrondelTable;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_MODE4() override;

protected:
    const Layout& TableLayout() const override;
};
