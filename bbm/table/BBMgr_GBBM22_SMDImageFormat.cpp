#include "bbm/table/BBMgr_GBBM22_SMDImageFormat.h"

#include "include/ose.h"

BBMgr_GBBM22_SMDImageFormat::BBMgr_GBBM22_SMDImageFormat(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : Gbbm22Scheme(params, bbmark_offset)
{
    dbgprintf("BBMgr_GBBM22_SMDImageFormat::ctor\n");
}

BadBlockMgr* BBMgr_GBBM22_SMDImageFormat::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_GBBM22_SMDImageFormat>(params, 0);
}

BBMgr_GBBM22_SMDImageFormat::~BBMgr_GBBM22_SMDImageFormat()
{
    dbgprintf("BBMgr_GBBM22_SMDImageFormat: dtor\n");
}

bool BBMgr_GBBM22_SMDImageFormat::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"GBBM v2.2 for SMD Image Format", 0x5F,
                                                "..\\BBMgr_GBBM22_SMDImageFormat.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
