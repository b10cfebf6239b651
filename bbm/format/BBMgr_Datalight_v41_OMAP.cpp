#include "bbm/format/BBMgr_Datalight_v41_OMAP.h"

#include "include/ose.h"

namespace {
constexpr uint32_t kMarkAt = 3;
} // namespace

BBMgrDatalight_v41_OMAP::BBMgrDatalight_v41_OMAP(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BBMgrDatalight_v3(params, bbmark_offset)
{
    dbgprintf("BBMgrDatalight_v41_OMAP construct\n");
}

BadBlockMgr* BBMgrDatalight_v41_OMAP::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgrDatalight_v41_OMAP>(params, 0);
}

BBMgrDatalight_v41_OMAP::~BBMgrDatalight_v41_OMAP()
{
    dbgprintf("BBMgrDatalight_v41_OMAP Destruct()\n");
}

// "ECC store from" is only reported: the controller writes its own code.
void BBMgrDatalight_v41_OMAP::Initialize()
{
    BBMgrDatalight_v3::Initialize();
    dbgprintf("BBMgrDatalight_v41_OMAP Initialize()\n");
    m_omap_ecc_blocks = OptionalFeatureGet("OMAP ECC Block Cnt", m_omap_ecc_blocks);
    const uint32_t limit = m_spare_sz_bytes - 3 * (m_mainarea_sz_bytes >> 9);
    uint32_t from = 0;
    if (m_prog_api_p->SpecialFeatureGet("ECC store from", &from) != 0) {
        if (from < limit)
            m_ecc_from = static_cast<uint16_t>(from);
        else
            PostEvent("WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n",
                      static_cast<int>(from), static_cast<int>(limit - 1));
    }
    PostEvent("OMAP ECC result store from #%d byte of spare area, 0 based.\n", m_ecc_from);
}

void BBMgrDatalight_v41_OMAP::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                          ImagePageInfo& info)
{
    BBMgrDatalight_v3::PageDataGet(block, page, mode, data, info);
    if (block < m_user_blocks || page != 0)
        return;
    // Byte 3 of the spare area as the target reads it.
    for (uint32_t d = 0; d < 4; ++d) {
        if (!data[d])
            continue;
        BBMgr_SwapEndian(data[d], 0, nullptr, 0);
        data[d][m_mainarea_sz_bytes + kMarkAt] = 0x00;
        BBMgr_SwapEndian(data[d], 0, nullptr, 0);
    }
}

int BBMgrDatalight_v41_OMAP::QueryExpOnChipECCState(int block)
{
    return block < static_cast<int>(m_omap_ecc_blocks) ? 0 : 15;
}

bool BBMgrDatalight_v41_OMAP::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"FlashFX Pro 4.1 with OMAP", 0xD4, "..\\BBMgr_Datalight_v41_OMAP.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
