#include "bbm/format/BBMgr_Datalight_v3_MVECC.h"

#include "bbm/EccGen.h"
#include "include/ose.h"

namespace {
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kCodeAt = 40;
constexpr uint32_t kCodeBytes = 6;
// The plain byte order: 16-bit words low byte first.
constexpr uint32_t kPlainOrder = 1;
} // namespace

BadBlockMgr* BBMgrDatalight_v3MVECC::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgrDatalight_v3MVECC>(params, 0);
}

BBMgrDatalight_v3MVECC::~BBMgrDatalight_v3MVECC()
{
    dbgprintf("BBMgrDatalight_v3MVECC: dtor\n");
}

void BBMgrDatalight_v3MVECC::Initialize()
{
    FlashFxBmp::Initialize();
    const uint32_t sectors = m_mainarea_sz_bytes / kSectorBytes;
    if (kCodeAt + kCodeBytes * sectors > m_spare_sz_bytes)
        ReportError(553, Text("Spare area of %u bytes cannot hold the ECC of %u sectors from byte %u",
                              static_cast<unsigned>(m_spare_sz_bytes), static_cast<unsigned>(sectors),
                              static_cast<unsigned>(kCodeAt))
                             .c_str());
}

uint32_t BBMgrDatalight_v3MVECC::MapSocket(uint32_t dut, uint32_t* map)
{
    return PlaceByTopScan(dut, map, 0);
}

// The code of the plain page equals the code of the bus-order page of a
// 16-bit part read high byte first; the bus exchange then puts its bytes in
// the order 1, 0, 3, 2, 5, 4.
void BBMgrDatalight_v3MVECC::AddSpareBytes(unsigned char* page)
{
    for (uint32_t s = 0; s < m_mainarea_sz_bytes / kSectorBytes; ++s)
        ECC_Monahans_6BYTE(page + kSectorBytes * s, page + m_mainarea_sz_bytes + kCodeAt + kCodeBytes * s,
                           kPlainOrder);
}

bool BBMgrDatalight_v3MVECC::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"FlashFX Pro 3.0 with MarvelECC", 0x8E,
                                                "..\\BBMgr_Datalight_v3_MVECC.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
