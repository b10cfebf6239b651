#include "bbm/table/BBMgr_SamMS.h"

#include <algorithm>
#include <cstring>

#include "bbm/EccGen.h"
#include "include/ByteOrder.h"
#include "include/ProgAPI.h"
#include "include/ose.h"

namespace {
constexpr uint32_t kCodeAt = 8;
constexpr uint32_t kFree = 0xFFFF;
} // namespace

BadBlockMgr* BBMgr_SamMS::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_SamMS>(params, 2);
}

void BBMgr_SamMS::Initialize()
{
    m_dwSpareBytes = m_spare_sz * m_dev_word_size;
    m_dwBBFISize = (m_pages_per_block > 0 ? m_pages_per_block - 1 : 0) * m_page_sz_bytes;
    // The table block needs a page after its first.
    if (m_pages_per_block < 2)
        ReportError(553, "Bad pBFFI");
    // Slot 0 and one slot per device block, in 16 bits each.
    const uint64_t room = uint64_t{m_pages_per_block - 1} * MainSlots();
    if (m_dev_blocks > kFree || m_dev_blocks + 1 > room)
        ReportError(552, Text("A fix-up table of %u blocks does not fit the %llu entries of a table block",
                              static_cast<unsigned>(m_dev_blocks), static_cast<unsigned long long>(room - 1))
                             .c_str());
    // The table block takes the highest good block of a reserve of M + 1.
    if (m_blk_bad_max == 0 || m_blk_bad_max >= m_dev_blocks)
        ReportError(553, Text("Invalid setting for \"BB: max allowed\": %u (at least 1, below %u)",
                              static_cast<unsigned>(m_blk_bad_max), static_cast<unsigned>(m_dev_blocks))
                             .c_str());
    // The last image page of the blocks below the table block is the first
    // page of the table block's own image block.
    if (m_image_blocks < m_dev_blocks - m_blk_bad_max)
        ReportError(553, Text("The image of %u blocks does not reach the table block %u",
                              static_cast<unsigned>(m_image_blocks), static_cast<unsigned>(TableLogical()))
                             .c_str());
    auto allocate = [this](uint8_t*& buffer, uint32_t bytes) {
        if (buffer == nullptr)
            buffer = static_cast<uint8_t*>(m_prog_api_p->BufAlloc(bytes));
        if (buffer == nullptr)
            ReportError(553, "No Enough memory allocated\n");
    };
    allocate(m_pbyFirstPage, m_page_sz_bytes);
    allocate(m_pbyLastPage, m_page_sz_bytes);
    allocate(m_pbySpareTemplate, m_dwSpareBytes);
    for (Socket& socket : m_socket)
        allocate(socket.m_pbyBBFI, m_dwBBFISize);
    BadBlockMgr::Initialize();
}

uint32_t BBMgr_SamMS::NumBlocksProgGet()
{
    return std::min(m_image_blocks, m_dev_blocks - m_blk_bad_max);
}

uint32_t BBMgr_SamMS::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

void BBMgr_SamMS::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    m_pool.Translate(logical, phys);
    if (logical != TableLogical())
        return;
    for (uint32_t dut = 0; dut < 4; ++dut)
        if (!m_pool.Failed(dut))
            phys[dut] = m_socket[dut].m_dwTableBlock;
}

bool BBMgr_SamMS::TooMany(uint32_t dut)
{
    const Text message("Number of bad blocks exceeds maximum on dut%d", static_cast<int>(SocketNumChange(dut + 1)));
    m_pool.Fail(dut);
    return FailSocket(dut, message.c_str());
}

// Each socket's table follows the image as it is at this power-up.
bool BBMgr_SamMS::BadBlocksReadNotify()
{
    m_pool.Restart();
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    ImagePageGet(0, 0, m_pbyFirstPage);
    std::memcpy(m_pbySpareTemplate, m_pbyFirstPage + m_mainarea_sz_bytes, m_dwSpareBytes);
    const uint32_t last = m_dev_blocks - 1;
    bool stop = false;
    for (uint32_t dut = 0; dut < 4; ++dut) {
        Socket& socket = m_socket[dut];
        socket = Socket{0, 0, 0, socket.m_pbyBBFI};
        std::memset(socket.m_pbyBBFI, 0xFF, m_dwBBFISize);
        uint32_t table = last;
        while (CountListed(dut, table, table) != 0 && uint64_t{table} + m_blk_bad_max + 1 > last) {
            ++socket.m_dwBadCount;
            --table;
        }
        socket.m_dwTableBlock = table;
        if (socket.m_dwBadCount >= m_blk_bad_max) {
            stop = TooMany(dut) || stop;
            continue;
        }
        socket.m_dwBadCount = TableBuild(dut);
        if (socket.m_dwBadCount >= m_blk_bad_max)
            stop = TooMany(dut) || stop;
    }
    return stop;
}

uint32_t BBMgr_SamMS::SlotAt(uint32_t main_slot) const
{
    const uint32_t page = main_slot / MainSlots();
    return 2 * (page * PageSlots() + main_slot % MainSlots());
}

// Replacements go down from T - 1 past the listed blocks. The count takes
// the top bad blocks, each listed block and each listed block passed over.
uint32_t BBMgr_SamMS::TableBuild(uint32_t dut)
{
    Socket& socket = m_socket[dut];
    socket.m_dwFirstReplacement = socket.m_dwTableBlock - 1;
    m_pool.Bounds(dut, 0, socket.m_dwTableBlock);
    m_pool.Assign(dut, kNoBlock);
    const BB_LIST_ENTRY* list = m_bad_blk_list[dut].get();
    const uint32_t listed = m_bad_blk_listed[dut];
    uint8_t* bbfi = socket.m_pbyBBFI;
    // The slots of the blocks that are not listed keep FFFF.
    for (uint32_t k = 0; k < listed; ++k)
        ByteOrder::StoreLe16(bbfi + SlotAt(list[k].block + 1), static_cast<uint16_t>(list[k].value));
    uint32_t count = socket.m_dwBadCount + listed;
    if (listed != 0 && list[listed - 1].value != kNoBlock)
        count += CountListed(dut, list[listed - 1].value, socket.m_dwTableBlock - 1);
    ByteOrder::StoreLe16(bbfi + SlotAt(0), static_cast<uint16_t>(count));
    // Pages whose main slots are all filled: the spare template and the code.
    for (uint32_t page = 0; (page + 1) * MainSlots() <= m_dev_blocks + 1; ++page) {
        uint8_t* at = bbfi + page * m_page_sz_bytes;
        std::memcpy(at + m_mainarea_sz_bytes, m_pbySpareTemplate, m_dwSpareBytes);
        make_ecc_512(at);
        std::copy_n(ecc_gen, 3, at + m_mainarea_sz_bytes + kCodeAt);
    }
    return count;
}

void BBMgr_SamMS::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                              ImagePageInfo& info)
{
    if (block == TableLogical()) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        mode = DATA_MODE_SET;
        for (uint32_t dut = 0; dut < 4; ++dut)
            data[dut] = m_pool.Failed(dut) ? nullptr
                        : page == 0       ? m_pbyFirstPage
                                          : m_socket[dut].m_pbyBBFI + (page - 1) * m_page_sz_bytes;
        return;
    }
    if (page + 1 < m_pages_per_block) {
        BadBlockMgr::PageDataGet(block, page + 1, mode, data, info);
        return;
    }
    if (block + 1 == info.firstBlock + info.blockCount) {
        ImagePageGet(block + 1, 0, m_pbyLastPage);
        mode = DATA_MODE_GANG;
        std::fill_n(data, 4, m_pbyLastPage);
        return;
    }
    BadBlockMgr::PageDataGet(block + 1, 0, mode, data, info);
}

BBMgr_SamMS::~BBMgr_SamMS()
{
    dbgprintf("BBMgr_SamMS: dtor\n");
    for (Socket& socket : m_socket)
        HostBufFree(socket.m_pbyBBFI);
    HostBufFree(m_pbyFirstPage);
    HostBufFree(m_pbyLastPage);
    HostBufFree(m_pbySpareTemplate);
}

bool BBMgr_SamMS::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Samsung Windows CE style", 0x10, "..\\BBMgr_SamMS.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
