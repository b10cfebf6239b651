#include "bbm/table/BBMgr_GBBM22_Corvell.h"

#include "include/ose.h"

BBMgr_GBBM22_Corvell::BBMgr_GBBM22_Corvell(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : Gbbm22Scheme(params, bbmark_offset)
{
    dbgprintf("BBMgr_GBBM22_Corvell::ctor\n");
}

BadBlockMgr* BBMgr_GBBM22_Corvell::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_GBBM22_Corvell>(params, 0);
}

// The rebuild fails again the sockets that the power-up failed; a host that
// answers "stop" to one of them ends the pass.
void BBMgr_GBBM22_Corvell::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                       ImagePageInfo& info)
{
    if (block == 0 && page == 0 && PCBBufferGenerate()) {
        ReportError(553, "unexpected number or position of bad blocks see eventlog");
        return;
    }
    Gbbm22Scheme::PageDataGet(block, page, mode, data, info);
}

BBMgr_GBBM22_Corvell::~BBMgr_GBBM22_Corvell()
{
    dbgprintf("BBMgr_GBBM22_Corvell: dtor\n");
}

bool BBMgr_GBBM22_Corvell::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Corvell GBBM v2.2", 0x70, "..\\BBMgr_GBBM22_Corvell.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
