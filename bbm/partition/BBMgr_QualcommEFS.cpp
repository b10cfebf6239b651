#include "bbm/partition/BBMgr_QualcommEFS.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_QualcommEFS::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_QualcommEFS>(params, 0);
}

std::string BBMgr_QualcommEFS::FirstTest(uint32_t dut)
{
    if (CountListed(dut, m_dwDeviceFSStartBlock, m_dwDeviceFSStartBlock) == 0)
        return {};
    return Text("Device FS Start block is bad on DUT %d.", static_cast<int>(SocketNumChange(dut + 1))).c_str();
}

BBMgr_QualcommEFS::~BBMgr_QualcommEFS()
{
    dbgprintf("BBMgr_QualcommEFS: dtor\n");
}

bool BBMgr_QualcommEFS::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Qualcomm MSM6100 EFS style", 0x09, "..\\BBMgr_QualcommEFS.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
