#include "bbm/table/BBMgr_Straven_RBA.h"

#include <algorithm>
#include <cstring>

#include "bbm/Crc.h"
#include "bbm/EccGen.h"
#include "include/ByteOrder.h"
#include "include/ProgAPI.h"
#include "include/ose.h"
#include "platform/LM_Phapi.h"

namespace {
constexpr const char* kManufactoryID = "Svk: Manufactory ID";
constexpr const char* kDeviceID = "Svk: Device ID";
constexpr const char* kReservedBlocks = "Svk: Number of Reserved blocks";
constexpr const char* kNextReservedBlock = "Svk: Next Block of Reserved Area";
constexpr const char* kDataSwapMode = "Svk: Data Swap Mode";
constexpr uint32_t kIdsAt = 68;
constexpr uint32_t kBlockSizeAt = 72;
constexpr uint32_t kDeviceSizeAt = 76;
constexpr uint32_t kMaxBadAt = 104;
constexpr uint32_t kOffsetAt = 108;
constexpr uint32_t kPageBytesAt = 132;
constexpr uint32_t kTableAt = 176;
constexpr uint32_t kEntryBytes = 4;
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kProtectionBytes = 16;
} // namespace

BBMgrStravenRBA::BBMgrStravenRBA(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BadBlockMgr(params, bbmark_offset), m_dwReservedBlocks(params.blk_bad_max),
      m_dwNextReservedBlock(params.dev_blocks)
{
    dbgprintf("BBMgrStravenRBA: ctor\n");
}

BadBlockMgr* BBMgrStravenRBA::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgrStravenRBA>(params, 0);
}

uint32_t BBMgrStravenRBA::TableRoom() const
{
    const uint32_t header = (m_mainarea_sz_bytes - kTableAt) / kEntryBytes;
    const uint32_t copy = (m_mainarea_sz_bytes - CopyAt()) / kEntryBytes;
    return std::min(header, copy);
}

void BBMgrStravenRBA::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_prog_api_p->SpecialFeatureGet(kManufactoryID, &m_dwManufactoryID) == 0)
        ReportError(553, "Missed Special Feature 'Svk: Manufactory ID'");
    if (m_prog_api_p->SpecialFeatureGet(kDeviceID, &m_dwDeviceID) == 0)
        ReportError(553, "Missed Special Feature 'Svk: Device ID'");
    if (m_prog_api_p->SpecialFeatureGet(kReservedBlocks, &m_dwReservedBlocks) == 0)
        ReportError(553, "Missed Special Feature 'Svk: Number of Reserved blocks'");
    if (m_dwReservedBlocks > m_dev_blocks)
        ReportError(553, "the value of 'Svk: Number of Reserved blocks' is over range!");
    m_dwNextReservedBlock = OptionalFeatureGet(kNextReservedBlock, m_dwNextReservedBlock);
    m_dwDataSwapMode = OptionalFeatureGet(kDataSwapMode, m_dwDataSwapMode);
    // Replacements stay on the part and out of the blocks that the image fills.
    m_pool.CheckTop(kNextReservedBlock, m_dwNextReservedBlock, m_dwReservedBlocks, NumBlocksProgGet());
    m_pool.Bounds(m_dwNextReservedBlock - m_dwReservedBlocks, m_dwNextReservedBlock);

    // The table copy's place in block 0: page 30 of 512-byte pages, page 63
    // byte 1024 of 2048-byte ones.
    if (m_mainarea_sz_bytes == 512)
        m_dwTableOffset = 0x3C00;
    else if (m_mainarea_sz_bytes == 2048)
        m_dwTableOffset = 0x1FC00;
    else
        ReportError(552, "Only 512 and 2048 byte pages are supported by this BBM");
    if (CopyPage() >= m_pages_per_block)
        ReportError(552, Text("The table copy needs page %u of a block of %u pages", static_cast<unsigned>(CopyPage()),
                              static_cast<unsigned>(m_pages_per_block))
                             .c_str());
    // A socket lists at most R bad blocks, and at most the allowed ones.
    if (std::min(m_dwReservedBlocks, m_blk_bad_max) > TableRoom())
        ReportError(553, Text("Invalid setting for \"%s\": %u (at most %u)", kReservedBlocks,
                              static_cast<unsigned>(m_dwReservedBlocks), static_cast<unsigned>(TableRoom()))
                             .c_str());

    for (uint32_t block = m_dev_blocks - m_dwReservedBlocks; block < m_dev_blocks; ++block)
        m_prog_api_p->BlockFlagSet(1, block, 0);
    m_prog_api_p->BlockFlagsApply();
    m_pHeaderBuf.Allocate("No Enough memory allocated\n");
    m_pPageBuf.Allocate("No Enough memory allocated\n");
    if (m_BadBlockInfo_p == nullptr)
        m_BadBlockInfo_p = static_cast<uint8_t*>(m_prog_api_p->BufAlloc(m_dev_blocks));
    if (m_BadBlockInfo_p == nullptr)
        ReportError(32, "assert failed: m_BadBlockInfo_p");
}

// The entries and, where the table has room, one free entry that ends it.
uint32_t BBMgrStravenRBA::TableBytes(uint32_t dut) const
{
    return kEntryBytes * std::min(m_bad_blk_listed[dut] + 1, TableRoom());
}

uint32_t BBMgrStravenRBA::NumBlocksProgGet()
{
    return std::min(m_image_blocks, m_dev_blocks - m_dwReservedBlocks);
}

uint32_t BBMgrStravenRBA::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

void BBMgrStravenRBA::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    BlockNumTranslate(logical, phys, 0);
}

void BBMgrStravenRBA::BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t)
{
    m_pool.Translate(logical, phys);
}

void BBMgrStravenRBA::FieldStore(unsigned char* at, uint32_t value) const
{
    if (m_dwDataSwapMode == 2) {
        ByteOrder::StoreLe32(at, value);
    } else if (m_dwDataSwapMode == 1) {
        ByteOrder::StoreLe16(at, static_cast<uint16_t>(value >> 16));
        ByteOrder::StoreLe16(at + 2, static_cast<uint16_t>(value));
    } else {
        ByteOrder::StoreBe32(at, value);
    }
}

uint32_t BBMgrStravenRBA::FieldLoad(const unsigned char* at) const
{
    if (m_dwDataSwapMode == 2)
        return ByteOrder::LoadLe32(at);
    if (m_dwDataSwapMode == 1)
        return uint32_t{ByteOrder::LoadLe16(at)} << 16 | ByteOrder::LoadLe16(at + 2);
    return ByteOrder::LoadBe32(at);
}

bool BBMgrStravenRBA::BadBlocksReadNotify()
{
    m_pool.Restart();
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    return m_pool.ReplaceWithin(m_dwReservedBlocks, [this](uint32_t dut) { HeaderBuild(dut); });
}

void BBMgrStravenRBA::HeaderBuild(uint32_t dut)
{
    uint8_t* header = m_pHeaderBuf[dut];
    std::memset(header, 0xFF, m_page_sz_bytes);
    const uint32_t block_words = m_page_size * m_pages_per_block;
    FieldStore(header + kIdsAt, (m_dwManufactoryID & 0xFF) | (m_dwDeviceID & 0xFF) << 8);
    FieldStore(header + kBlockSizeAt, block_words);
    FieldStore(header + kDeviceSizeAt, m_dev_blocks * block_words);
    FieldStore(header + kMaxBadAt, m_blk_bad_max);
    FieldStore(header + kOffsetAt, m_dwTableOffset);
    FieldStore(header + kPageBytesAt, m_mainarea_sz_bytes);
    const BB_LIST_ENTRY* list = m_bad_blk_list[dut].get();
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
        const uint32_t replacement = list[k].block >= m_pool.Bottom(dut) ? 0xFFFF : list[k].value & 0xFFFF;
        FieldStore(header + kTableAt + kEntryBytes * k, replacement | list[k].block << 16);
    }
}

void BBMgrStravenRBA::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                  ImagePageInfo& info)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block != 0 || (page != 0 && page != CopyPage()))
        return;
    const unsigned char* image = data[0];
    m_pPageBuf.Serve(mode, data);
    for (uint32_t dut = 0; dut < 4; ++dut) {
        if (m_pool.Failed(dut)) {
            data[dut] = nullptr;
            continue;
        }
        uint8_t* buffer = m_pPageBuf[dut];
        const uint8_t* header = m_pHeaderBuf[dut];
        std::memcpy(buffer, image, m_page_sz_bytes);
        uint32_t sector = 0;
        if (page == 0) {
            std::memcpy(buffer + kIdsAt, header + kIdsAt, kDeviceSizeAt + 4 - kIdsAt);
            std::memcpy(buffer + kMaxBadAt, header + kMaxBadAt, kOffsetAt + 4 - kMaxBadAt);
            std::memcpy(buffer + kPageBytesAt, header + kPageBytesAt, 4);
            std::memcpy(buffer + kTableAt, header + kTableAt, TableBytes(dut));
        } else {
            std::memcpy(buffer + CopyAt(), header + kTableAt, TableBytes(dut));
            sector = CopyAt() / kSectorBytes;
        }
        GenerateECCandCRC_512(buffer + kSectorBytes * sector, buffer + m_mainarea_sz_bytes + kProtectionBytes * sector);
    }
}

void BBMgrStravenRBA::GenerateECCandCRC_512(const unsigned char* sector, unsigned char* spare)
{
    unsigned char words[kSectorBytes];
    for (uint32_t at = 0; at < kSectorBytes; ++at)
        words[at] = sector[at ^ 3];
    const auto crc = static_cast<uint8_t>(Crc::Compute(Crc::kMcrf4xx, words, kSectorBytes));
    // Lines L8..L0 over the bytes whose index bit is clear in bits 27-19,
    // the same with the bit set in bits 11-3; the column parities in the
    // bits below each.
    const HammingParities parities = ParitiesOfBytes(words, kSectorBytes);
    const uint32_t ecc = parities.ClearBits(0, 12) << 16 | parities.SetBits(0, 12);
    spare[0] = 0x00;
    for (unsigned i = 0; i < 3; ++i) {
        spare[1 + i] = crc;
        ByteOrder::StoreLe32(spare + 4 + 4 * i, ecc);
    }
}

// ---------------------------------------------------------------------------
// The table read at power-up

BadBlockMgr::BB_MARK_STYLE_E BBMgrStravenRBA::BB_QueryStyle()
{
    return BBMARK_TABLE;
}

int BBMgrStravenRBA::BB_InitialHandleBBMark()
{
    std::fill(std::begin(m_lTableFound), std::end(m_lTableFound), -1);
    std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgrStravenRBA::BB_TableGetNumPages()
{
    return 1;
}

int BBMgrStravenRBA::BB_TableQueryPage(int index, int& block, int& page)
{
    if (index != 0)
        return 0;
    block = 0;
    page = 0;
    return 1;
}

bool BBMgrStravenRBA::HeaderValid(const unsigned char* page) const
{
    const uint32_t block_words = m_page_size * m_pages_per_block;
    const struct {
        uint32_t at;
        uint32_t value;
    } fields[] = {
        {kIdsAt, (m_dwManufactoryID & 0xFF) | (m_dwDeviceID & 0xFF) << 8},
        {kBlockSizeAt, block_words},
        {kDeviceSizeAt, m_dev_blocks * block_words},
        {kOffsetAt, m_dwTableOffset},
        {kPageBytesAt, m_mainarea_sz_bytes},
    };
    for (const auto& field : fields)
        if (FieldLoad(page + field.at) != field.value)
            return false;
    unsigned char protection[kProtectionBytes];
    GenerateECCandCRC_512(page, protection);
    return std::memcmp(protection, page + m_mainarea_sz_bytes, kProtectionBytes) == 0;
}

// The page is taken in the byte order in which it was written. Entries are
// taken up to the first free one, within the table's room; block numbers
// past the part end the table.
int BBMgrStravenRBA::BB_TableAnalyzeResult(int index, uint16_t** buffers)
{
    if (index != 0)
        return 0;
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    const uint32_t room = std::min(m_dwReservedBlocks, TableRoom());
    for (uint32_t dut = 0; dut < 4; ++dut) {
        if ((active >> dut & 1) == 0)
            continue;
        uint8_t* page = m_pHeaderBuf[dut];
        std::memset(page, 0xFF, m_page_sz_bytes);
        BBTable_Flexmemcpy(page, reinterpret_cast<unsigned char*>(buffers[dut]), 0, 0);
        if (!HeaderValid(page))
            continue;
        for (uint32_t k = 0; k < room; ++k) {
            const uint32_t bad = FieldLoad(page + kTableAt + kEntryBytes * k) >> 16;
            if (bad >= m_dev_blocks)
                break;
            m_BadBlockInfo_p[bad] |= static_cast<uint8_t>(1u << dut);
        }
        m_lTableFound[dut] = 0;
    }
    return 1;
}

bool BBMgrStravenRBA::BB_GetBadBlockInfo(unsigned char* bad_block_info)
{
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    if (bad_block_info == nullptr)
        return false;
    for (uint32_t dut = 0; dut < 4; ++dut)
        if ((active >> dut & 1) != 0 && m_lTableFound[dut] != 0)
            return false;
    std::memcpy(bad_block_info, m_BadBlockInfo_p, m_dev_blocks);
    return true;
}

BBMgrStravenRBA::~BBMgrStravenRBA()
{
    HostBufFree(m_BadBlockInfo_p);
    dbgprintf("BBMgrStravenRBA: dtor\n");
}

bool BBMgrStravenRBA::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Straven RBA style", 0xDE, "..\\BBMgr_Straven_RBA.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
