#include "bbm/skip/BBMgr_Skip_BBMark.h"

#include <optional>

#include "include/ose.h"

namespace {
constexpr uint32_t kMarkCodes = 32;
constexpr const char* kOffsetFeature = "Bad Block Marker Offset";
constexpr const char* kMasksFeature = "Bad Block Mark Masks";
} // namespace

BadBlockMgr* BBMgr_Skip_BBMark::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_BBMark>(params, 0);
}

// The scan compares words 0 and 5 of the mark area and the word at the
// offset, all three as AND codes: a block is bad when all three are marked.
void BBMgr_Skip_BBMark::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_pSpecialBBmark)
        return;
    uint32_t offset = 0;
    SFValueGetPrivate(kOffsetFeature, &offset, __LINE__, "BBMgr_Skip_BBMark.cpp");
    if (offset >= kMarkCodes - 1)
        ReportError(553, Text("Invalid setting for \"%s\": %u (at most %u)", kOffsetFeature,
                              static_cast<unsigned>(offset), static_cast<unsigned>(kMarkCodes - 2))
                             .c_str());
    const uint16_t code = MarkCode();
    m_pSpecialBBmark = MarkProgramAlloc(kMarkCodes);
    if (!m_pSpecialBBmark)
        return;
    m_pSpecialBBmark[0] = code;
    m_pSpecialBBmark[5] = code;
    m_pSpecialBBmark[offset] = code;
    m_pSpecialBBmark[kMarkCodes - 1] = SPMARK_END;
}

uint16_t BBMgr_Skip_BBMark::MarkCode()
{
    if (m_dev_word_size == 1)
        return SPMARK_AND_LOW;
    if (m_dev_word_size != 2) {
        BusWidthError();
        return SPMARK_SKIP;
    }
    uint32_t masks = 0;
    m_prog_api_p->SpecialFeatureGet(kMasksFeature, &masks);
    if (const std::optional<uint16_t> code = MarkProgram::MaskedCode(masks))
        return *code;
    ReportError(553, Text("Invalid setting for \"%s\": %u (0 word, 1 low byte, 2 high byte)", kMasksFeature,
                          static_cast<unsigned>(masks))
                         .c_str());
    return SPMARK_SKIP;
}

BBMgr_Skip_BBMark::~BBMgr_Skip_BBMark()
{
    dbgprintf("BBMgr_Skip_BBMark: dtor\n");
}

bool BBMgr_Skip_BBMark::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip with Specail Bad Block Mark", 0x3C,
                                                "..\\BBMgr_Skip_BBMark.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
