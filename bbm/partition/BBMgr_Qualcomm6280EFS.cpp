#include "bbm/partition/BBMgr_Qualcomm6280EFS.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_Qualcomm6280EFS::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Qualcomm6280EFS>(params, 0);
}

std::string BBMgr_Qualcomm6280EFS::FirstTest(uint32_t dut)
{
    if (m_bad_blk_listed[dut] <= m_dwFSPadding)
        return {};
    return Text("Reserved block array too small, need:%d blocks on DUT%d \n", static_cast<int>(m_bad_blk_listed[dut]),
                static_cast<int>(SocketNumChange(dut + 1)))
        .c_str();
}

BBMgr_Qualcomm6280EFS::~BBMgr_Qualcomm6280EFS()
{
    dbgprintf("BBMgr_Qualcomm6280EFS: dtor\n");
}

bool BBMgr_Qualcomm6280EFS::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Qualcomm MSM6280 EFS style", 0x38, "..\\BBMgr_Qualcomm6280EFS.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
