#include "bbm/skip/BBMgr_Skip_PrivateArea.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_Skip_PRA::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_PRA>(params, 0);
}

void BBMgr_Skip_PRA::Initialize()
{
    BadBlockMgr::Initialize();
    RequireLargePage();
    m_dwPrivateBlocks = 33;
    if (!m_prog_api_p->SpecialFeatureGet("Blocks of Private Area", &m_dwPrivateBlocks))
        ReportError(553, "Missed Special Feature 'Blocks of Private Area'");
    if (m_dev_blocks - m_blk_bad_max < m_dwPrivateBlocks)
        ReportError(553, "the value of 'Blocks of Private Area' is over range!");
    dbgprintf("Blocks of Private Area=#%d\n", static_cast<int>(m_dwPrivateBlocks));
}

uint32_t BBMgr_Skip_PRA::NumBlocksProgGet()
{
    return m_image_blocks < m_dwPrivateBlocks ? m_image_blocks : m_dwPrivateBlocks;
}

BBMgr_Skip_PRA::~BBMgr_Skip_PRA()
{
    dbgprintf("BBMgr_Skip_PRA: dtor\n");
}

bool BBMgr_Skip_PRA::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip Bad Blocks within PrivateArea", 0x6B,
                                                "..\\BBMgr_Skip_PrivateArea.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
