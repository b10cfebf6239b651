#include "bbm/skip/BBMgr_Skip_Quillon.h"

#include <array>
#include <cstring>

#include "include/ByteOrder.h"
#include "include/ose.h"

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        table[i] = r;
    }
    return table;
}

constexpr std::array<uint32_t, 256> crctab = MakeCrcTable();

// The table page: start marker, count, entries, end marker.
constexpr uint32_t kEntriesAt = 8;
constexpr uint32_t kFixedBytes = 12;

} // namespace

BadBlockMgr* BBMgr_Skip_Quillon::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_Quillon>(params, 0);
}

uint32_t BBMgr_Skip_Quillon::calc_crc(const unsigned char* buf, int len)
{
    uint32_t r = ~ByteOrder::LoadBe32(buf);
    for (int i = 4; i < len; ++i)
        r = crctab[r >> 24] ^ ((r << 8) | buf[i]);
    return ~r;
}

void BBMgr_Skip_Quillon::Initialize()
{
    for (unsigned d = 0; d < 4; ++d) {
        m_dwTableCount[d] = 0;
        if (!m_pTablePage[d])
            m_pTablePage[d] = static_cast<uint8_t*>(m_prog_api_p->BufAlloc(m_page_sz_bytes));
        if (!m_pTablePage[d])
            ReportError(553, "Allocation of bad block table page Failed.");
        std::memset(m_pTablePage[d], 0xFF, m_page_sz_bytes);
    }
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
    mode = DATA_MODE_SET;
    for (unsigned d = 0; d < 4; ++d) {
        BuildTablePage(d);
        data[d] = m_pTablePage[d];
    }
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
    for (unsigned d = 0; d < 4; ++d) {
        m_dwTableCount[d] = 0;
        HostBufFree(m_pTablePage[d]);
    }
}

bool BBMgr_Skip_Quillon::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip Quillon", 0x27, "..\\BBMgr_Skip_Quillon.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
