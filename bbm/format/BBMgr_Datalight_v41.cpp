#include "bbm/format/BBMgr_Datalight_v41.h"

#include "include/ose.h"

namespace {
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kCodeBytes = 3;
constexpr uint8_t kStatus = 0x0F;
} // namespace

BBMgrDatalight_v41::BBMgrDatalight_v41(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BBMgrDatalight_v3(params, bbmark_offset)
{
    dbgprintf("BBMgrDatalight_v41 construct\n");
}

BadBlockMgr* BBMgrDatalight_v41::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgrDatalight_v41>(params, 0);
}

BBMgrDatalight_v41::~BBMgrDatalight_v41()
{
    dbgprintf("BBMgrDatalight_v41 Destruct()\n");
}

// A code offset is taken only when all three bytes of sector 0 fit the spare area.
void BBMgrDatalight_v41::Initialize()
{
    BBMgrDatalight_v3::Initialize();
    dbgprintf("BBMgrDatalight_v41 Initialize()\n");
    const uint32_t last_code_at = m_spare_sz_bytes - kCodeBytes;
    uint32_t from = 0;
    if (m_prog_api_p->SpecialFeatureGet("ECC1 store from", &from) != 0 && from <= last_code_at)
        m_ecc1_from = static_cast<uint16_t>(from);
    if (m_prog_api_p->SpecialFeatureGet("ECC2 store from", &from) != 0 && from <= last_code_at)
        m_ecc2_from = static_cast<uint16_t>(from);
    m_status_pos = static_cast<uint16_t>(OptionalFeatureGet("Block Status Position", m_ecc2_from - 1u));
    PostEvent("Two copies of ECC result stored from #%d and #%d of spare area, 0 based.\n", m_ecc1_from,
              m_ecc2_from);
    if (m_status_pos < m_spare_sz_bytes)
        PostEvent("Block Status is stored at #%dth byte of spare area, 0 based. will be updated\n", m_status_pos);
}

void BBMgrDatalight_v41::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                     ImagePageInfo& info)
{
    BBMgrDatalight_v3::PageDataGet(block, page, mode, data, info);
    if (block < m_user_blocks || page != 0)
        return;
    for (uint32_t d = 0; d < 4; ++d)
        if (data[d])
            AddCodes(data[d]);
}

// The status byte goes in at its offset of the buffer as it stands, in bus
// order; the codes are computed and stored in the target's plain order.
void BBMgrDatalight_v41::AddCodes(unsigned char* page)
{
    unsigned char* spare = page + m_mainarea_sz_bytes;
    if (m_status_pos < m_spare_sz_bytes)
        spare[m_status_pos] = kStatus;
    BBMgr_SwapEndian(page, 0, nullptr, 0);
    for (uint32_t s = 0; s < m_mainarea_sz_bytes / kSectorBytes; ++s) {
        const uint32_t code = DclEccGenerate(page + kSectorBytes * s, kSectorBytes);
        const unsigned char bytes[kCodeBytes] = {static_cast<unsigned char>(code >> 14),
                                                 static_cast<unsigned char>(code >> 6),
                                                 static_cast<unsigned char>(code << 2 | 3)};
        for (uint32_t from : {m_ecc1_from, m_ecc2_from}) {
            const uint32_t at = from + kCodeBytes * s;
            if (at + kCodeBytes <= m_spare_sz_bytes)
                for (uint32_t i = 0; i < kCodeBytes; ++i)
                    spare[at + i] = bytes[i];
        }
    }
    BBMgr_SwapEndian(page, 0, nullptr, 0);
}

bool BBMgrDatalight_v41::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Datalight FlashFX Pro 4.1", 0xD2, "..\\BBMgr_Datalight_v41.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
