#include "bbm/format/BBMgr_Skip_HCC_EFFS.h"

#include <cstring>

#include "bbm/Crc.h"
#include "bbm/EccGen.h"
#include "include/ByteOrder.h"
#include "include/ose.h"

namespace {
constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kSpareBytes = 12;
constexpr uint8_t kSignature[4] = {0x42, 0x23, 0x1A, 0xBB};
constexpr uint8_t kSpareSignature[4] = {0x53, 0x74, 0x98, 0x78};
constexpr uint32_t kCrcAt = 4;
constexpr uint32_t kCountAt = 8;
constexpr uint32_t kEntriesAt = 10;
constexpr uint32_t kCheckWordAt = 4; // in the spare area
constexpr uint32_t kSpareSignatureAt = 8;
} // namespace

BBMgr_Skip_HCC_EFFS::BBMgr_Skip_HCC_EFFS(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BBMgr_Skip(params, bbmark_offset), m_dwPageBytes(m_page_sz_bytes)
{
}

BadBlockMgr* BBMgr_Skip_HCC_EFFS::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_HCC_EFFS>(params, 0);
}

BBMgr_Skip_HCC_EFFS::~BBMgr_Skip_HCC_EFFS()
{
    dbgprintf("BBMgr_Skip_HCC_EFFS: dtor\n");
}

uint32_t BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(const unsigned char* data, uint32_t length)
{
    return Crc::Compute(Crc::kEffs, data, length);
}

// (g + 1) x 0xFFFF is g in the high half and ~g in the low one: the XOR of
// the set bits' addresses, and their clear parities.
uint32_t BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(const unsigned char* data, uint32_t length)
{
    const HammingParities parities = ParitiesOfBytes(data, length);
    return parities.Addresses() << 16 | parities.ClearBits(0, 16);
}

// The page is laid out for 2048 main bytes and a spare area of 12 bytes or
// more, and holds the list of a socket with the most allowed bad blocks.
void BBMgr_Skip_HCC_EFFS::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes < kSpareBytes)
        ReportError(552, Text("Page of %u + %u bytes not supported: the bad block list page needs %u + %u",
                              static_cast<unsigned>(m_mainarea_sz_bytes), static_cast<unsigned>(m_spare_sz_bytes),
                              static_cast<unsigned>(kMainBytes), static_cast<unsigned>(kSpareBytes))
                             .c_str());
    RequireTableRoom((kMainBytes - kEntriesAt) / 2);
    m_pListPage.Allocate("Allocation of bad block list page Failed.");
}

bool BBMgr_Skip_HCC_EFFS::BadBlocksReadNotify()
{
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    for (uint32_t d = 0; d < 4; ++d)
        BuildListPage(d);
    return stop;
}

void BBMgr_Skip_HCC_EFFS::BuildListPage(uint32_t dut)
{
    uint8_t* page = m_pListPage[dut];
    std::memset(page, 0xFF, m_dwPageBytes);
    std::memcpy(page, kSignature, sizeof kSignature);
    const uint32_t listed = m_bad_blk_listed[dut];
    ByteOrder::StoreLe16(page + kCountAt, static_cast<uint16_t>(listed));
    for (uint32_t k = 0; k < listed; ++k)
        ByteOrder::StoreLe16(page + kEntriesAt + 2 * k, static_cast<uint16_t>(m_bad_blk_list[dut][k].block));
    ByteOrder::StoreLe32(page + kCrcAt, CalculateECC_Page63_CRC32(page + kCountAt, kMainBytes - kCountAt));
    uint8_t* spare = page + kMainBytes;
    ByteOrder::StoreLe32(spare + kCheckWordAt, CalculateECC_SpareArea(page, kMainBytes));
    std::memcpy(spare + kSpareSignatureAt, kSpareSignature, sizeof kSpareSignature);
    ExchangeForBus(page, m_dwPageBytes);
}

void BBMgr_Skip_HCC_EFFS::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                      ImagePageInfo& info)
{
    if (block == 0 && page == m_pages_per_block - 1) {
        m_pListPage.Serve(mode, data);
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
}

bool BBMgr_Skip_HCC_EFFS::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip HCC EFFS", 0xA6, "..\\BBMgr_Skip_HCC_EFFS.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
