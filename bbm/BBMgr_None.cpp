#include "bbm/BBMgr_None.h"

#include <algorithm>

#include "include/ose.h"

BadBlockMgr* BBMgr_None::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_None>(params, 0);
}

bool BBMgr_None::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"None", 0x00, "..\\BBMgr_None.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}

// "Bad Block Marker Offset" 1 moves the mark check of a 2048-word page to
// spare byte 48; no other part has that setting.
BBMgr_None::BBMgr_None(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BadBlockMgr(params, bbmark_offset)
{
    if (OptionalFeatureGet("Bad Block Marker Offset") != 1)
        return;
    if (m_page_size == 0x800)
        m_bbmark_offset = 0x30;
    else
        ReportError(553, "Invalid setting for \"BB Marker Offset\"");
}

BBMgr_None::~BBMgr_None()
{
    dbgprintf("BBMgr_None: dtor\n");
}

void BBMgr_None::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    std::fill_n(phys, 4, logical);
}

uint32_t BBMgr_None::NumBlocksProgGet()
{
    return std::min(m_image_blocks, m_dev_blocks);
}

// Reading is not cut to the device.
uint32_t BBMgr_None::NumBlocksReadGet()
{
    return m_image_blocks;
}

bool BBMgr_None::BadBlocksReadNotify()
{
    return false;
}
