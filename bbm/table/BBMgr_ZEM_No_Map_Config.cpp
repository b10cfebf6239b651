#include "bbm/table/BBMgr_ZEM_No_Map_Config.h"

#include "include/ose.h"

BBMgrZEM_No_Map_Config::BBMgrZEM_No_Map_Config(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : ZemNoMapCore(params, bbmark_offset), m_dwAllowedBadBlocks(m_dwNumReserveBlocks)
{
    if (!RowFound())
        ReportError(40, "Device with these parameters is not found in table");
}

BadBlockMgr* BBMgrZEM_No_Map_Config::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgrZEM_No_Map_Config>(params, 0);
}

void BBMgrZEM_No_Map_Config::Initialize()
{
    ZemNoMapCore::Initialize();
    m_dwAllowedBadBlocks = OptionalFeatureGet("# of Allowable Bad Blocks in Boot Area", m_dwAllowedBadBlocks);
}

uint32_t BBMgrZEM_No_Map_Config::CountedBadBlocks(uint32_t dut) const
{
    return CountListed(dut, 0, m_dwNumBootBlocks - 1);
}

bool BBMgrZEM_No_Map_Config::FailTooMany(uint32_t dut, uint32_t count)
{
    const Text message("Too many bad blocks in Boot Storage Area of SKT%d (%d bad blks)",
                       static_cast<int>(SocketNumChange(dut + 1)), static_cast<int>(count));
    return FailSocket(dut, message.c_str());
}

BBMgrZEM_No_Map_Config::~BBMgrZEM_No_Map_Config()
{
    dbgprintf("BBMgrZEM_No_Map_Config: dtor\n");
}

bool BBMgrZEM_No_Map_Config::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"ZEM No Map Config style", 0xA9, "..\\BBMgr_ZEM_No_Map_Config.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
