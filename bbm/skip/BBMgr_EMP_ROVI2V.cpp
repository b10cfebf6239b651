#include "bbm/skip/BBMgr_EMP_ROVI2V.h"

#include "include/ose.h"

namespace {
constexpr uint32_t kMarkCodes = 9;
constexpr uint16_t kMarkProgram[] = {
    BadBlockMgr::SPMARK_AND_LOW, BadBlockMgr::SPMARK_AND_LOW, BadBlockMgr::SPMARK_SKIP, BadBlockMgr::SPMARK_SKIP,
    BadBlockMgr::SPMARK_SKIP,    BadBlockMgr::SPMARK_AND_LOW, BadBlockMgr::SPMARK_END,
};
} // namespace

BadBlockMgr* BBMgr_EMP_ROVI2V::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_EMP_ROVI2V>(params, 0);
}

void BBMgr_EMP_ROVI2V::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_pSpecialBBmark)
        return;
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        BusWidthError("device\tdata width specified niether 16\tnor\t8!?");
    m_pSpecialBBmark = MarkProgramAlloc(kMarkCodes);
    if (!m_pSpecialBBmark)
        return;
    for (uint32_t i = 0; i < sizeof kMarkProgram / sizeof kMarkProgram[0]; ++i)
        m_pSpecialBBmark[i] = kMarkProgram[i];
}

// Block 0 holds the MBBS and block 1 the IFBS of the target's file system.
bool BBMgr_EMP_ROVI2V::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    bool stop = false;
    for (unsigned d = 0; d < 4; ++d)
        for (uint32_t i = 0; i < m_bad_blk_listed[d]; ++i) {
            const uint32_t block = m_bad_blk_list[d][i].block;
            if (block > 1)
                continue;
            const Text message(block == 0 ? "\tMBBS block of DUT%d\tis bad\n" : "\tIFBS block of DUT%d\tis bad\n",
                               static_cast<int>(d + 1));
            if (FailSocket(d, message.c_str(), 0, 0))
                stop = true;
        }
    return stop;
}

BBMgr_EMP_ROVI2V::~BBMgr_EMP_ROVI2V()
{
    dbgprintf("BBMgr_EMP_ROVI2V:\tdtor\n");
}

bool BBMgr_EMP_ROVI2V::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"EMP File System for ROVI2V", 0x92,
                                                "..\\BBMgr_EMP_ROVI2V.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
