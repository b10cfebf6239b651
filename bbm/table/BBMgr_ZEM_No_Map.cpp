#include "bbm/table/BBMgr_ZEM_No_Map.h"

#include "include/ose.h"

BBMgrZEM_No_Map::BBMgrZEM_No_Map(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : ZemNoMapCore(params, bbmark_offset)
{
    if (!RowFound())
        ReportError(40, "Device with these parameters is not found in table");
}

BadBlockMgr* BBMgrZEM_No_Map::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgrZEM_No_Map>(params, 0);
}

uint32_t BBMgrZEM_No_Map::CountedBadBlocks(uint32_t dut) const
{
    return m_bad_blk_listed[dut];
}

bool BBMgrZEM_No_Map::FailTooMany(uint32_t dut, uint32_t count)
{
    const Text message("Too many bad blocks in SKT%d (%d bad blks)", static_cast<int>(SocketNumChange(dut + 1)),
                       static_cast<int>(count));
    return FailSocket(dut, message.c_str());
}

BBMgrZEM_No_Map::~BBMgrZEM_No_Map()
{
    dbgprintf("BBMgrZEM_No_Map: dtor\n");
}

bool BBMgrZEM_No_Map::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"ZEM No Map style", 0x7F, "..\\BBMgr_ZEM_No_Map.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
