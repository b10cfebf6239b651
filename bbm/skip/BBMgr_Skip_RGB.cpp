#include "bbm/skip/BBMgr_Skip_RGB.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_Skip_RGB::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_RGB>(params, 0);
}

void BBMgr_Skip_RGB::Initialize()
{
    BadBlockMgr::Initialize();
    RequireLargePage();
    if (!m_prog_api_p->SpecialFeatureGet("Required good block area: Start block", &m_dwRequiredStart))
        ReportError(553, "Missed Special Feature 'Required good block area: Start block'");
    if (!m_prog_api_p->SpecialFeatureGet("Required good block area: Number of blocks", &m_dwRequiredCount))
        ReportError(553, "Missed Special Feature 'Required good block area: Number of blocks'");
    dbgprintf("RequiredGood Block start=#%d, Number of Required good block=#%d\n",
              static_cast<int>(m_dwRequiredStart), static_cast<int>(m_dwRequiredCount));
    if (m_pSpecialBBmark)
        return;
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        BusWidthError();
    m_pSpecialBBmark = MarkProgramAlloc(m_spare_sz);
    if (!m_pSpecialBBmark)
        return;
    if (m_dev_word_size == 1)
        m_pSpecialBBmark[5] = SPMARK_AND_LOW;
    else
        m_pSpecialBBmark[0] = SPMARK_AND_WORD;
    m_pSpecialBBmark[m_spare_sz - 1] = SPMARK_END;
}

int BBMgr_Skip_RGB::ReportBadBlock(uint16_t dut_mask, uint32_t block)
{
    return ReportBadBlockOutside(dut_mask, block, m_dwRequiredStart, m_dwRequiredCount, "BBMgr_Skip_RGB");
}

uint16_t* BBMgr_Skip_RGB::GetSpecialBBmark()
{
    return m_pSpecialBBmark;
}

BBMgr_Skip_RGB::~BBMgr_Skip_RGB()
{
    dbgprintf("BBMgr_Skip_RGB: dtor\n");
    HostBufFree(m_pSpecialBBmark);
}


bool BBMgr_Skip_RGB::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip with Required Good Blocks", 0x5E,
                                                "..\\BBMgr_Skip_RGB.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
