#include "bbm/skip/BBMgr_Skip_Ketterby.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_Skip_Ketterby::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_Ketterby>(params, 0);
}

bool BBMgr_Skip_Ketterby::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip_Ketterby", 0x58, "..\\BBMgr_Skip_Ketterby.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}

void BBMgr_Skip_Ketterby::Initialize()
{
    dbgprintf("BBMgr_QuillonMP::Initialize ()\n");
    BadBlockMgr::Initialize();
    RequireLargePage();
    m_dwForbidStart = 0;
    m_dwForbidCount = 10;
    BuildSpareProgram({5, 21, 37, 53}, SPMARK_OR_LOW);
}

BBMgr_Skip_Ketterby::~BBMgr_Skip_Ketterby()
{
    dbgprintf("BBMgr_Skip_Ketterby: dtor\n");
}

const char* BBMgr_Skip_Ketterby::ClassName() const
{
    return "BBMgr_Skip_Ketterby";
}
