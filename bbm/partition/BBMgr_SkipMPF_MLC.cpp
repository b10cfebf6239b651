#include "bbm/partition/BBMgr_SkipMPF_MLC.h"

#include "include/ose.h"

BBMgr_SkipMPF_MLC::BBMgr_SkipMPF_MLC(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : QmpPartitionList(params, bbmark_offset),
      m_blankPages(m_page_sz_bytes)
{
}

BadBlockMgr* BBMgr_SkipMPF_MLC::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_SkipMPF_MLC>(params, 0);
}

uint32_t BBMgr_SkipMPF_MLC::MarkCodes() const
{
    return 64;
}

void BBMgr_SkipMPF_MLC::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                    ImagePageInfo& info)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    m_blankPages.Apply(*m_prog_api_p, block, page, mode, data);
}

BBMgr_SkipMPF_MLC::~BBMgr_SkipMPF_MLC()
{
    dbgprintf("BBMgr_SkipMPF_MLC: dtor\n");
}

bool BBMgr_SkipMPF_MLC::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Multiple Parition Skip for MLC", 0x99, "..\\BBMgr_SkipMPF_MLC.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
