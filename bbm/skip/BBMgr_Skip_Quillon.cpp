#include "bbm/skip/BBMgr_Skip_Quillon.h"

#include <cstring>

#include "bbm/Crc.h"
#include "include/ByteOrder.h"
#include "include/ose.h"

namespace {

// The table page: start marker, count, entries, end marker.
constexpr uint32_t kEntriesAt = 8;
constexpr uint32_t kFixedBytes = 12;

} // namespace

BadBlockMgr* BBMgr_Skip_Quillon::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_Quillon>(params, 0);
}

// The register that starts with the first four bytes and shifts the others in
// at the bottom ends as the MPEG-2 CRC of all bytes but the last four, XORed
// with those four.
uint32_t BBMgr_Skip_Quillon::calc_crc(const unsigned char* buf, int len)
{
    const auto head = static_cast<std::size_t>(len - 4);
    return ~(Crc::Compute(Crc::kMpeg2, buf, head) ^ ByteOrder::LoadBe32(buf + head));
}

void BBMgr_Skip_Quillon::Initialize()
{
    for (uint32_t& count : m_dwTableCount)
        count = 0;
    m_pTablePage.Allocate("Allocation of bad block table page Failed.");
    m_pTablePage.Fill(0xFF);
    // Where the CRC goes: after the mark byte at spare byte 0 on 2048-byte
    // pages, at spare bytes 0 to 3 (before the mark at 5) otherwise.
    m_bbmark_offset = m_page_size == 2048 ? 0 : 5;
    RequireTableRoom((m_page_size - kFixedBytes) / 4);
    BadBlockMgr::Initialize();
}

bool BBMgr_Skip_Quillon::BadBlocksReadNotify()
{
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    return MapBlocks() || stop;
}

// True when the host, told of a failed socket, asked to stop.
bool BBMgr_Skip_Quillon::MapBlocks()
{
    bool stop = false;
    for (unsigned d = 0; d < 4; ++d) {
        uint32_t early = 0;
        for (uint32_t i = 0; i < m_bad_blk_listed[d]; ++i) {
            if (m_bad_blk_list[d][i].block >= 4 || ++early <= 2)
                continue;
            if (FailSocket(d, Text("Too many early bad blocks on Skt%d", static_cast<int>(SocketNumChange(d + 1))).c_str()))
                stop = true;
        }
        m_dwTableCount[d] = m_bad_blk_listed[d];
    }
    return stop;
}

void BBMgr_Skip_Quillon::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                     ImagePageInfo& info)
{
    if (block != 0 || page != kTablePage) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    for (unsigned d = 0; d < 4; ++d)
        BuildTablePage(d);
    m_pTablePage.Serve(mode, data);
}

void BBMgr_Skip_Quillon::BuildTablePage(unsigned dut)
{
    uint8_t* page = m_pTablePage[dut];
    const uint32_t count = m_dwTableCount[dut];
    std::memset(page, 0xFF, m_page_sz_bytes);
    ByteOrder::StoreLe32(page, kTableStartMark);
    ByteOrder::StoreLe32(page + 4, count);
    for (uint32_t i = 0; i < count; ++i)
        ByteOrder::StoreLe32(page + kEntriesAt + 4 * i, m_bad_blk_list[dut][i].block & 0xFFFF);
    ByteOrder::StoreLe32(page + kEntriesAt + 4 * count, kTableEndMark);
    const uint32_t crcAt = m_bbmark_offset == 0 ? m_page_size + 1 : m_page_size / 4 * 4;
    ByteOrder::StoreLe32(page + crcAt, calc_crc(page, static_cast<int>(m_page_size)));
}

BBMgr_Skip_Quillon::~BBMgr_Skip_Quillon()
{
    dbgprintf("BBMgr_Skip_Quillon: dtor\n");
    for (uint32_t& count : m_dwTableCount)
        count = 0;
}

bool BBMgr_Skip_Quillon::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip Quillon", 0x27, "..\\BBMgr_Skip_Quillon.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
