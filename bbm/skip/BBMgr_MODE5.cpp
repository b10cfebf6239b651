#include "bbm/skip/BBMgr_MODE5.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_MODE5::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_MODE5>(params, 0);
}

void BBMgr_MODE5::Initialize()
{
    BrondelTable::Initialize();
    const uint32_t tableBlock = NumBlocksProgGet() - 1;
    m_prog_api_p->BlockFlagSet(1, tableBlock, 1);
    m_prog_api_p->BlockFlagSet(0, tableBlock, 1);
    m_prog_api_p->BlockFlagsApply();
}

BBMgr_MODE5::~BBMgr_MODE5()
{
    dbgprintf("BBMgr_MODE5: dtor\n");
}

const BrondelTable::Layout& BBMgr_MODE5::TableLayout() const
{
    static constexpr Layout kLayout{"NAND002GMODE5", 2, 20};
    return kLayout;
}

bool BBMgr_MODE5::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Brondel Mode5 style", 0x48, "..\\BBMgr_MODE5.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
