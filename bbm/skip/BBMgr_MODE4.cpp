#include "bbm/skip/BBMgr_MODE4.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_MODE4::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_MODE4>(params, 0);
}

BBMgr_MODE4::~BBMgr_MODE4()
{
    dbgprintf("BBMgr_MODE4: dtor\n");
}

const BrondelTable::Layout& BBMgr_MODE4::TableLayout() const
{
    static constexpr Layout kLayout{"NAND128MMODE4", 1, 19};
    return kLayout;
}

bool BBMgr_MODE4::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Brondel Mode4 style", 0x35, "..\\BBMgr_MODE4.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
