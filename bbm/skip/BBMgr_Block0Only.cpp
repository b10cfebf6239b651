#include "bbm/skip/BBMgr_Block0Only.h"

#include "include/ose.h"

BBMgr_Block0OnlyType::BBMgr_Block0OnlyType(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BBMgr_Skip(params, bbmark_offset)
{
    dbgprintf("BBMgr_Block0OnlyType: construct\n");
}

BadBlockMgr* BBMgr_Block0OnlyType::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Block0OnlyType>(params, 0);
}

void BBMgr_Block0OnlyType::Initialize()
{
    dbgprintf("*******StdNand was built at %s*******************\n", __TIME__);
    BadBlockMgr::Initialize();
    m_prog_api_p->BlockFlagSet(1, 0, 1);
    for (uint32_t block = 1; block + 1 < m_dev_blocks; ++block)
        m_prog_api_p->BlockFlagSet(1, block, 0);
    m_prog_api_p->BlockFlagsApply();
}

uint32_t BBMgr_Block0OnlyType::NumBlocksProgGet()
{
    return m_image_blocks < m_dev_blocks ? m_image_blocks : m_dev_blocks;
}

void BBMgr_Block0OnlyType::BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t start)
{
    for (unsigned d = 0; d < 4; ++d) {
        phys[d] = SkipFrom(d, logical, start);
        if (phys[d] >= m_dev_blocks)
            phys[d] = 0xFFFFFFFF;
    }
}

BBMgr_Block0OnlyType::~BBMgr_Block0OnlyType()
{
    dbgprintf("BBMgr_Block0OnlyType: dtor\n");
}

bool BBMgr_Block0OnlyType::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Block 0 Only", 0xD1, "..\\BBMgr_Block0Only.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
