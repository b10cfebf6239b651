#include "bbm/partition/BBMgr_QualcommMPF_21.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_QualcommMPF_21::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_QualcommMPF_21>(params, 0);
}

uint32_t BBMgr_QualcommMPF_21::MarkPositionPerCode() const
{
    return m_dev_word_size;
}

BBMgr_QualcommMPF_21::~BBMgr_QualcommMPF_21()
{
    dbgprintf("BBMgr_QualcommMPF_21: dtor\n");
}

bool BBMgr_QualcommMPF_21::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Qualcomm Multiple Partition v2.1", 0x73,
                                                "..\\BBMgr_QualcommMPF_21.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
