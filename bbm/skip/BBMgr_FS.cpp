#include "bbm/skip/BBMgr_FS.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "include/ByteOrder.h"
#include "include/ose.h"

namespace {
// The map follows the image's own first bytes of page 0.
constexpr uint32_t kMapAt = 8;
constexpr uint32_t kEntryBytes = 4;
} // namespace

BadBlockMgr* BBMgrFS::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgrFS>(params, 0);
}

void BBMgrFS::Initialize()
{
    m_prog_api_p->EventLogPost("No image page get.\n");
    m_usRBABlkAmount = m_blk_bad_max;
    BadBlockMgr::Initialize();
    m_pMapPage.Allocate("Allocation of FS map Failed.");
    m_pMapPage.Fill(0xFF);
    m_pWorkPage.Allocate("Allocation of FS map page 0 Failed.");
    // The map lives in block 0, whatever the features say.
    m_needed_good_blk_start = 0;
    m_needed_good_blk_size = 1;
    for (uint32_t& listed : m_bad_blk_listed)
        listed = 0;
    m_usRBAStartNo = m_dev_blocks - m_blk_bad_max;
    PostEvent("m_usRBAStartNo=%d, m_usRBABlkAmount=%d", static_cast<int>(m_usRBAStartNo),
              static_cast<int>(m_usRBABlkAmount));
    PostEvent("m_usUBAStartNo=%d", 0);
    CheckReservedArea({0, m_usRBAStartNo, m_usRBABlkAmount, 0}, kAreaChecks);
    RequireTableRoom((m_page_sz_bytes - kMapAt) / kEntryBytes);
    // Parts of 4 GB and more hold any image size the host can give.
    const uint64_t userBytes = uint64_t{m_page_sz_bytes} * m_pages_per_block * (m_dev_blocks - m_usRBABlkAmount);
    const auto maxBytes = static_cast<uint32_t>(std::min<uint64_t>(userBytes, UINT32_MAX));
    PostEvent("Max user data size = %u bytes", static_cast<unsigned>(maxBytes));
    UserDataSizeCheck(maxBytes);
}

uint32_t BBMgrFS::NumBlocksProgGet()
{
    const uint32_t room = m_dev_blocks - m_usRBABlkAmount;
    return m_image_blocks < room ? m_image_blocks : room;
}

uint32_t BBMgrFS::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

void BBMgrFS::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    for (unsigned d = 0; d < 4; ++d)
        phys[d] = ReplacementOf(d, logical);
}

bool BBMgrFS::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    return BMPBufferGenerate();
}

// Replacements are the replacement area's blocks in ascending order, each bad
// one passed over; the count of those passed carries on from entry to entry.
bool BBMgrFS::BMPBufferGenerate()
{
    bool stop = false;
    for (unsigned d = 0; d < 4; ++d) {
        BB_LIST_ENTRY* list = m_bad_blk_list[d].get();
        const uint32_t listed = m_bad_blk_listed[d];
        for (uint32_t i = 0; i < listed; ++i)
            if (list[i].block == 0) {
                const Text message("Block 0 for map table is bad on DUT%d.", static_cast<int>(d + 1));
                if (FailSocket(d, message.c_str(), 0, 0))
                    stop = true;
                break;
            }
        uint16_t passed = 0;
        for (uint32_t j = 0; j < listed; ++j) {
            const uint32_t first = m_usRBAStartNo + j;
            for (uint32_t i = 0; i < listed; ++i)
                if (list[i].block == first + passed)
                    ++passed;
            list[j].value = first + passed;
        }
        // Map words low byte first, then in the bus order of the part.
        uint8_t* map = m_pMapPage[d];
        std::memset(map + kMapAt, 0xFF, m_page_sz_bytes - kMapAt);
        for (uint32_t j = 0; j < listed; ++j) {
            ByteOrder::StoreLe16(map + kMapAt + kEntryBytes * j, static_cast<uint16_t>(list[j].block));
            ByteOrder::StoreLe16(map + kMapAt + kEntryBytes * j + 2, static_cast<uint16_t>(list[j].value));
        }
        ExchangeForBus(map + kMapAt, kEntryBytes * listed);
    }
    return stop;
}

void BBMgrFS::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                          ImagePageInfo& info)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_GANG;
    if (block != 0 || page != 0)
        return;
    const unsigned char* image = data[0];
    for (unsigned d = 0; d < 4; ++d) {
        std::memcpy(m_pWorkPage[d], image, m_page_sz_bytes);
        std::memcpy(m_pWorkPage[d] + kMapAt, m_pMapPage[d] + kMapAt, m_page_sz_bytes - kMapAt);
    }
    m_pWorkPage.Serve(mode, data);
}

BBMgrFS::~BBMgrFS()
{
    dbgprintf("BBMgrFS: dtor\n");
}

bool BBMgrFS::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"File System style", 0x0B, "..\\BBMgr_FS.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
