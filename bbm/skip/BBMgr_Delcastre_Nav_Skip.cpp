#include "bbm/skip/BBMgr_Delcastre_Nav_Skip.h"

#include "include/ose.h"

namespace {
constexpr uint32_t kMarkCodes = 64;
constexpr uint32_t kMarkByte = 5;
} // namespace

BadBlockMgr* BBMgr_Delcastre_Nav_Skip::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Delcastre_Nav_Skip>(params, 0);
}

void BBMgr_Delcastre_Nav_Skip::Initialize()
{
    if (!m_pSpecialBBmark) {
        if (m_dev_word_size != 1)
            BusWidthError();
        m_pSpecialBBmark = MarkProgramAlloc(kMarkCodes);
        if (m_pSpecialBBmark) {
            m_pSpecialBBmark[kMarkByte] = SPMARK_AND_LOW;
            m_pSpecialBBmark[kMarkCodes - 1] = SPMARK_END;
        }
    }
    BadBlockMgr::Initialize();
}

BBMgr_Delcastre_Nav_Skip::~BBMgr_Delcastre_Nav_Skip()
{
    dbgprintf("BBMgr_Delcastre_Nav_Skip: dtor\n");
}

bool BBMgr_Delcastre_Nav_Skip::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Delcastre Navigation large blocks", 0x96,
                                                "..\\BBMgr_Delcastre_Nav_Skip.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
