#include "bbm/skip/BBMgr_1000_Logical_Block_Skip_2.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_2_1000_LogBlock_Skip::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_2_1000_LogBlock_Skip>(params, 0);
}

uint32_t BBMgr_2_1000_LogBlock_Skip::NumBlocksProgGet()
{
    const uint32_t room = m_dev_blocks - 24u * m_wZones;
    return m_image_blocks < room ? m_image_blocks : room;
}

void BBMgr_2_1000_LogBlock_Skip::ZoneOf(uint32_t logical, uint32_t& zone, uint32_t& candidate) const
{
    zone = logical / 1000;
    candidate = logical + 24 * zone;
}

uint32_t BBMgr_2_1000_LogBlock_Skip::ZoneBadMax() const
{
    return 24;
}

BBMgr_2_1000_LogBlock_Skip::~BBMgr_2_1000_LogBlock_Skip()
{
    dbgprintf("BBMgr_2_1000_LogBlock_Skip: dtor\n");
}

bool BBMgr_2_1000_LogBlock_Skip::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"1000 Logical Block Skip 2.0", 0x36,
                                                "..\\BBMgr_1000_Logical_Block_Skip_2.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
