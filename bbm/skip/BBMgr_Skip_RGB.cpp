#include "bbm/skip/BBMgr_Skip_RGB.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_Skip_RGB::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_RGB>(params, 0);
}

bool BBMgr_Skip_RGB::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip with Required Good Blocks", 0x5E,
                                                "..\\BBMgr_Skip_RGB.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}

// The base has read the same range for its own check after the scan.
void BBMgr_Skip_RGB::Initialize()
{
    BadBlockMgr::Initialize();
    RequireLargePage();
    if (!m_prog_api_p->SpecialFeatureGet(m_spec_func_needed_good_blk_start, &m_dwForbidStart))
        ReportError(553, "Missed Special Feature 'Required good block area: Start block'");
    if (!m_prog_api_p->SpecialFeatureGet(m_spec_func_needed_good_blk_size, &m_dwForbidCount))
        ReportError(553, "Missed Special Feature 'Required good block area: Number of blocks'");
    dbgprintf("RequiredGood Block start=#%d, Number of Required good block=#%d\n",
              static_cast<int>(m_dwForbidStart), static_cast<int>(m_dwForbidCount));
    BuildSpareProgram({5}, SPMARK_AND_LOW);
}

BBMgr_Skip_RGB::~BBMgr_Skip_RGB()
{
    dbgprintf("BBMgr_Skip_RGB: dtor\n");
}

const char* BBMgr_Skip_RGB::ClassName() const
{
    return "BBMgr_Skip_RGB";
}
