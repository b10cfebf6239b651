#include "bbm/format/BBMgr_Datalight_v33_BCM5892.h"

#include <cstring>

#include "bbm/EccGen.h"
#include "include/ProgAPI.h"
#include "include/ose.h"

namespace {
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kCodeBytes = 3;
constexpr unsigned char kTag[5] = {0x42, 0x64, 0xD9, 0x12, 0x0F};
} // namespace

BBMgrDatalight_v33_BCM5892::BBMgrDatalight_v33_BCM5892(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BBMgrDatalight_v33(params, bbmark_offset)
{
    dbgprintf("BBMgrDatalight_v33_BCM5892 construct\n");
}

BadBlockMgr* BBMgrDatalight_v33_BCM5892::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgrDatalight_v33_BCM5892>(params, 0);
}

BBMgrDatalight_v33_BCM5892::~BBMgrDatalight_v33_BCM5892()
{
    dbgprintf("BBMgrDatalight_v33_BCM5892 Destruct()\n");
}

uint32_t BBMgrDatalight_v33_BCM5892::NANDCalcSwEcc(const unsigned char* data, uint32_t length)
{
    const HammingParities parities = ParitiesOfBytes(data, length);
    return parities.SetBits(0, 12) | parities.ClearBits(0, 3) << 12 | parities.ClearBits(3, 9) << 15;
}

// The page layout is checked before any part is programmed. An "ECC store
// from" is taken only when the sector codes and the two bytes of the tag's
// code after them fit the spare area.
void BBMgrDatalight_v33_BCM5892::Initialize()
{
    BBMgrDatalight_v33::Initialize();
    const uint32_t sectors = m_mainarea_sz_bytes / kSectorBytes;
    auto fits = [&](uint32_t from) { return uint64_t{from} + kCodeBytes * sectors + 2 <= m_spare_sz_bytes; };
    m_ecc_from = m_mainarea_sz_bytes == kSectorBytes ? 8 : 32;
    if ((m_mainarea_sz_bytes != 512 && m_mainarea_sz_bytes != 2048) || !fits(m_ecc_from))
        ReportError(553, "Page size note supported yet!\n");
    uint32_t from = 0;
    if (m_prog_api_p->SpecialFeatureGet("ECC store from", &from) != 0) {
        if (fits(from))
            m_ecc_from = static_cast<uint16_t>(from);
        else
            PostEvent("WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n",
                      static_cast<int>(from), static_cast<int>(m_spare_sz_bytes - kCodeBytes * sectors - 2));
    }
    PostEvent("ECC result store from #%d byte of spare area, 0 based.\n", m_ecc_from);
}

void BBMgrDatalight_v33_BCM5892::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                             unsigned char** data, ImagePageInfo& info)
{
    BBMgrDatalight_v33::PageDataGet(block, page, mode, data, info);
    if (!IsHeaderPage(block, page))
        return;
    for (uint32_t d = 0; d < 4; ++d) {
        BBMgr_SwapEndian(data[d], 0, nullptr, 0);
        AddSpare(data[d]);
        BBMgr_SwapEndian(data[d], 0, nullptr, 0);
    }
}

// The page in plain byte order.
void BBMgrDatalight_v33_BCM5892::AddSpare(unsigned char* page) const
{
    unsigned char* spare = page + m_mainarea_sz_bytes;
    const bool small = m_mainarea_sz_bytes == kSectorBytes;
    if (small) {
        std::memcpy(spare, kTag, sizeof kTag);
    } else {
        spare[1] = kTag[4];
        std::memcpy(spare + 2, kTag, 4);
    }
    const uint32_t sectors = m_mainarea_sz_bytes / kSectorBytes;
    for (uint32_t s = 0; s < sectors; ++s) {
        const uint32_t code = ~NANDCalcSwEcc(page + kSectorBytes * s, kSectorBytes);
        for (uint32_t i = 0; i < kCodeBytes; ++i)
            spare[m_ecc_from + kCodeBytes * s + i] = static_cast<unsigned char>(code >> (8 * i));
    }
    const uint32_t tag_code = ~NANDCalcSwEcc(spare, small ? 8 : 32);
    unsigned char* tag_at = spare + m_ecc_from + kCodeBytes * sectors;
    tag_at[0] = static_cast<unsigned char>(tag_code);
    tag_at[1] = static_cast<unsigned char>((tag_code >> 12 & 0x0F) | (tag_code >> 16 & 0x0F) << 4);
}

bool BBMgrDatalight_v33_BCM5892::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"FlashFX Pro 3.3 with BCM5892", 0xD0,
                                                "..\\BBMgr_Datalight_v33_BCM5892.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
