#include "bbm/skip/BBMgr_1000_Logical_Block_Skip.h"

#include "include/ose.h"

BBMgr_1000_Logical_Block_Skip::BBMgr_1000_Logical_Block_Skip(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : ZoneSkip(params, bbmark_offset)
{
    uint32_t markOffset = 0;
    if (!m_prog_api_p->SpecialFeatureGet("Bad Block Marker Offset", &markOffset) || markOffset != 1)
        return;
    if (m_page_size != 2048)
        ReportError(553, "Invalid setting for \"BB Marker Offset\"");
    m_bbmark_offset = 53;
}

BadBlockMgr* BBMgr_1000_Logical_Block_Skip::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_1000_Logical_Block_Skip>(params, 0);
}

uint32_t BBMgr_1000_Logical_Block_Skip::NumBlocksProgGet()
{
    const uint32_t room = m_dev_blocks - (24u * m_wZones - 1);
    return m_image_blocks < room ? m_image_blocks : room;
}

void BBMgr_1000_Logical_Block_Skip::ZoneOf(uint32_t logical, uint32_t& zone, uint32_t& candidate) const
{
    if (logical == 0) {
        zone = 0;
        candidate = 0;
        return;
    }
    zone = (logical - 1) / 1000;
    candidate = zone == 0 ? logical : logical + 24 * zone - 1;
}

uint32_t BBMgr_1000_Logical_Block_Skip::ZoneBadMax() const
{
    return 22;
}

BBMgr_1000_Logical_Block_Skip::~BBMgr_1000_Logical_Block_Skip()
{
    dbgprintf("BBMgr_1000_Logical_Block_Skip: dtor\n");
}

bool BBMgr_1000_Logical_Block_Skip::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"1000 Logical Block Skip", 0x15,
                                                "..\\BBMgr_1000_Logical_Block_Skip.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
