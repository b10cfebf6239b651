// Brondel Mode5 style: the skip placement after reserved good blocks, with
// the "NAND002GMODE5" bad-block table page.
#pragma once

#include "bbm/skip/BrondelTable.h"

class BBMgr_MODE5 : public BrondelTable {
public:
    using BrondelTable::BrondelTable;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    // Puts the table block into the program and erase selections: the image
    // has no data for it.
    void Initialize() override;
    ~BBMgr_MODE5() override;

protected:
    const Layout& TableLayout() const override;
};
