#include "bbm/partition/BBMgr_QualcommMPF.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_QualcommMPF::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_QualcommMPF>(params, 0);
}

// Whatever the page size; on a 16-bit bus that is two codes per spare word,
// and the scan ends at the last spare word.
uint32_t BBMgr_QualcommMPF::MarkCodes() const
{
    return m_spare_sz_bytes;
}

const char* BBMgr_QualcommMPF::NotEnoughMessage() const
{
    return "Not enough blocks in partition %d on SKT %d \n";
}

BBMgr_QualcommMPF::~BBMgr_QualcommMPF()
{
    dbgprintf("BBMgr_QualcommMPF: dtor\n");
}

bool BBMgr_QualcommMPF::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Qualcomm Multiple Partition style", 0x1A,
                                                "..\\BBMgr_QualcommMPF.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
