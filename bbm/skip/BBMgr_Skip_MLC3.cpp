#include "bbm/skip/BBMgr_Skip_MLC3.h"

#include "include/ose.h"

BBMgr_Skip_MLC3::BBMgr_Skip_MLC3(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : SkipPlacement(params, bbmark_offset),
      m_blankPages(m_page_sz_bytes)
{
}

BadBlockMgr* BBMgr_Skip_MLC3::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_MLC3>(params, 0);
}

// The whole page, main and spare bytes, must be erased to be left out.
void BBMgr_Skip_MLC3::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                  ImagePageInfo& info)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    m_blankPages.Apply(*m_prog_api_p, block, page, mode, data);
}

BBMgr_Skip_MLC3::~BBMgr_Skip_MLC3()
{
    dbgprintf("BBMgr_Skip_MLC3: dtor\n");
}

bool BBMgr_Skip_MLC3::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip bad blocks MLC3", 0x8B, "..\\BBMgr_Skip_MLC3.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
