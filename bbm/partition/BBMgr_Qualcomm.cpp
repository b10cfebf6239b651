#include "bbm/partition/BBMgr_Qualcomm.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_Qualcomm::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Qualcomm>(params, 0);
}

BBMgr_Qualcomm::~BBMgr_Qualcomm()
{
    dbgprintf("BBMgr_Qualcomm: dtor\n");
}

SchemeServices BBMgr_Qualcomm::Services()
{
    return {*this,
            *m_prog_api_p,
            m_dev_blocks,
            [this](uint32_t code, const char* text, std::source_location where) { ReportError(code, text, where); },
            [this](uint32_t dut, uint32_t first, uint32_t last) { return CountListed(dut, first, last); },
            [this](uint32_t dut, uint32_t logical, uint32_t start) { return SkipFrom(dut, logical, start); },
            [this](uint32_t dut, const char* message) { return FailSocket(dut, message); }};
}

bool BBMgr_Qualcomm::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Qualcomm MSM6100 style", 0x06, "..\\BBMgr_Qualcomm.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
