#include "bbm/skip/BBMgr_Skip_Ketterby.h"

#include <initializer_list>

#include "include/ose.h"

BadBlockMgr* BBMgr_Skip_Ketterby::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_Ketterby>(params, 0);
}

void BBMgr_Skip_Ketterby::Initialize()
{
    dbgprintf("BBMgr_QuillonMP::Initialize ()\n");
    BadBlockMgr::Initialize();
    RequireLargePage();
    m_dwForbidStart = 0;
    m_dwForbidCount = 10;
    if (m_pSpecialBBmark)
        return;
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        BusWidthError();
    m_pSpecialBBmark = MarkProgramAlloc(m_spare_sz);
    if (!m_pSpecialBBmark)
        return;
    if (m_dev_word_size == 1)
        for (uint32_t code : {5, 21, 37, 53})
            m_pSpecialBBmark[code] = SPMARK_OR_LOW;
    else
        m_pSpecialBBmark[0] = SPMARK_AND_WORD;
    m_pSpecialBBmark[m_spare_sz - 1] = SPMARK_END;
}

int BBMgr_Skip_Ketterby::ReportBadBlock(uint16_t dut_mask, uint32_t block)
{
    return ReportBadBlockOutside(dut_mask, block, m_dwForbidStart, m_dwForbidCount, "BBMgr_Skip_Ketterby");
}

uint16_t* BBMgr_Skip_Ketterby::GetSpecialBBmark()
{
    return m_pSpecialBBmark;
}

BBMgr_Skip_Ketterby::~BBMgr_Skip_Ketterby()
{
    dbgprintf("BBMgr_Skip_Ketterby: dtor\n");
    HostBufFree(m_pSpecialBBmark);
}


bool BBMgr_Skip_Ketterby::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip_Ketterby", 0x58, "..\\BBMgr_Skip_Ketterby.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
