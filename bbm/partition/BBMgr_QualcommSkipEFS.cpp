#include "bbm/partition/BBMgr_QualcommSkipEFS.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_QualcommSkipEFS::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_QualcommSkipEFS>(params, 0);
}

// Padding blocks are out of the program selection; with a block to stand
// on they are erased with the boot/code area. One that reaches the file
// system gets no block, so this socket's erase leaves it to the file
// system; the erase selection, which every socket shares, is not changed.
uint32_t BBMgr_QualcommSkipEFS::PaddingPlace(uint32_t dut, uint32_t logical)
{
    const uint32_t place = SkipFrom(dut, logical, 0);
    return place < m_dwDeviceFSStartBlock ? place : BlockMaps::kNone;
}

BBMgr_QualcommSkipEFS::~BBMgr_QualcommSkipEFS()
{
    dbgprintf("BBMgr_QualcommSkipEFS: dtor\n");
}

bool BBMgr_QualcommSkipEFS::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Qualcomm MSM EFS Skip", 0x2B, "..\\BBMgr_QualcommSkipEFS.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
