#include "bbm/table/BBMgr_MTK_VNT.h"

#include <algorithm>
#include <cstring>

#include "bbm/EccGen.h"
#include "include/ByteOrder.h"
#include "include/ProgAPI.h"
#include "include/ose.h"

namespace {
constexpr const char* kFile = "BBMgr_MTK_VNT.cpp";
constexpr const char* kBBTSize = "Bad Block Table Size";
constexpr const char* kBitMaskSize = "Bit Mask Table Size";
constexpr uint32_t kNextAt = 12;
constexpr uint32_t kBitMaskPage = 3;
constexpr uint32_t kFirstTablePage = 4;
constexpr uint32_t kChunkBytes = 256;
constexpr uint32_t kChunks = 8;
} // namespace

BBMgr_MTK_VNT::BBMgr_MTK_VNT(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BadBlockMgr(params, bbmark_offset)
{
    dbgprintf("BBMgr_MTK_VNT::ctor\n");
}

BadBlockMgr* BBMgr_MTK_VNT::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_MTK_VNT>(params, 0);
}

uint32_t BBMgr_MTK_VNT::TablePages() const
{
    const uint32_t half = m_mainarea_sz_bytes / 2;
    return (m_usBBTSize + half - 1) / half;
}

void BBMgr_MTK_VNT::Initialize()
{
    SFValueGetPrivate(kBBTSize, &m_usBBTSize, __LINE__, kFile);
    dbgprintf("m_usBBTSize = %d\n", static_cast<int>(m_usBBTSize));
    SFValueGetPrivate(kBitMaskSize, &m_usBitMaskSize, __LINE__, kFile);
    dbgprintf("m_usBitMaskSize = %d\n", static_cast<int>(m_usBitMaskSize));
    // The tables must fit their pages of the table blocks.
    const uint32_t most_table = m_pages_per_block > kFirstTablePage
                                    ? (m_pages_per_block - kFirstTablePage) * (m_mainarea_sz_bytes / 2)
                                    : 0;
    if (m_usBBTSize > most_table)
        ReportError(553, Text("Invalid setting for \"%s\": %u (at most %u)", kBBTSize,
                              static_cast<unsigned>(m_usBBTSize), static_cast<unsigned>(most_table))
                             .c_str());
    if (m_usBitMaskSize > m_mainarea_sz_bytes)
        ReportError(553, Text("Invalid setting for \"%s\": %u (at most %u)", kBitMaskSize,
                              static_cast<unsigned>(m_usBitMaskSize), static_cast<unsigned>(m_mainarea_sz_bytes))
                             .c_str());
    // The chunk parities take 64 spare bytes over 2048 main bytes.
    if (m_page_size > 512 && (m_mainarea_sz_bytes < kChunks * kChunkBytes || m_spare_sz_bytes < 64))
        ReportError(553, "Only Large page devices supportted by this BBM now");

    m_dwRBASize = m_usBBTSize + 2;
    m_dwRBAStart = m_dev_blocks - m_dwRBASize;
    m_dwUBAStart = 0;
    m_blk_bad_max = m_usBBTSize;
    BadBlockMgr::Initialize();
    for (uint32_t dut = 0; dut < 4; ++dut) {
        m_pBBTable[dut].assign(m_usBBTSize, 0xFF);
        m_pBitMask[dut].assign(m_usBitMaskSize, 0xFF);
    }
    m_pPageBuf.Allocate("No Enough memory allocated\n");

    CheckReservedArea({m_dwUBAStart, m_dwRBAStart, m_dwRBASize, 0}, kAreaChecks | CHECK_RBA_AT_END);
    // The mask has a bit for every block below the RBA, where bad blocks
    // are replaced.
    const uint32_t least_mask = (m_dwRBAStart + 7) / 8;
    if (m_usBitMaskSize < least_mask)
        ReportError(553, Text("Invalid setting for \"%s\": %u (at least %u)", kBitMaskSize,
                              static_cast<unsigned>(m_usBitMaskSize), static_cast<unsigned>(least_mask))
                             .c_str());
    // The table blocks take their pages from the image's last two blocks.
    if (m_image_blocks < m_dev_blocks)
        ReportError(553, Text("The image of %u blocks does not cover the device's %u blocks",
                              static_cast<unsigned>(m_image_blocks), static_cast<unsigned>(m_dev_blocks))
                             .c_str());
    m_dwUserBlocks = m_image_blocks - m_dwRBASize;
    m_pool.Bounds(m_dwRBAStart, m_dev_blocks);

    for (uint32_t block = m_dwRBAStart; block + 2 < m_dev_blocks; ++block)
        m_prog_api_p->BlockFlagSet(1, block, 0);
    m_prog_api_p->BlockFlagSet(1, m_dev_blocks - 2, 1);
    m_prog_api_p->BlockFlagSet(1, m_dev_blocks - 1, 1);
    m_prog_api_p->BlockFlagsApply();
}

uint32_t BBMgr_MTK_VNT::NumBlocksProgGet()
{
    return m_dev_blocks;
}

uint32_t BBMgr_MTK_VNT::NumBlocksReadGet()
{
    return m_dev_blocks;
}

// The image's blocks of the RBA below the table blocks have no place.
void BBMgr_MTK_VNT::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    if (logical >= m_dev_blocks) {
        ReportError(40, "");
        return;
    }
    for (uint32_t dut = 0; dut < 4; ++dut) {
        if (logical < m_dwUserBlocks)
            phys[dut] = m_pool.Place(dut, logical + m_dwUBAStart);
        else if (logical + 2 >= m_dev_blocks && !m_pool.Failed(dut))
            phys[dut] = m_dwTableBlk[dut][m_dev_blocks - logical - 1];
        else
            phys[dut] = kNoBlock;
    }
}

bool BBMgr_MTK_VNT::BadBlocksReadNotify()
{
    m_pool.Restart();
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    return CalculateReplacementBlks();
}

bool BBMgr_MTK_VNT::CalculateReplacementBlks()
{
    bool stop = false;
    for (uint32_t dut = 0; dut < 4; ++dut) {
        std::fill(m_pBitMask[dut].begin(), m_pBitMask[dut].end(), 0xFF);
        // With no more bad blocks than replacement blocks, the RBA keeps two
        // good blocks above the replacements.
        m_dwTableBlk[dut][0] = NthGoodBelow(dut, m_dev_blocks, 1);
        m_dwTableBlk[dut][1] = NthGoodBelow(dut, m_dev_blocks, 2);
        m_pool.Assign(dut, m_dwRBAStart);
        const BB_LIST_ENTRY* list = m_bad_blk_list[dut].get();
        const uint32_t replaced = CountListed(dut, 0, m_dwRBAStart - 1);
        m_dwNextRepBlk[dut] = replaced == 0 ? m_dwRBAStart : list[replaced - 1].value + 1;
        // The bad-block table holds two bytes per replaced block.
        if (replaced > m_usBBTSize / 2 || m_dwNextRepBlk[dut] - 1 >= m_dwTableBlk[dut][1]) {
            const Text message("Bad block Table overflow : %d bad blocks on DUT%d \n",
                               static_cast<int>(m_bad_blk_listed[dut]), static_cast<int>(dut + 1));
            m_pool.Fail(dut);
            stop = FailSocket(dut, message.c_str()) || stop;
            continue;
        }
        std::fill(m_pBBTable[dut].begin(), m_pBBTable[dut].end(), 0xFF);
        for (uint32_t k = 0; k < replaced; ++k) {
            const uint32_t block = list[k].block;
            m_pBitMask[dut][block / 8] &= static_cast<uint8_t>(~(1u << (block % 8)));
            ByteOrder::StoreLe16(&m_pBBTable[dut][2 * k], static_cast<uint16_t>(block));
        }
    }
    return stop;
}

void BBMgr_MTK_VNT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                ImagePageInfo& info)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    const bool table_page =
        page == 0 || page == kBitMaskPage || (page >= kFirstTablePage && page < kFirstTablePage + TablePages());
    if (block + 2 < m_dev_blocks || !table_page)
        return;
    if (page == kBitMaskPage)
        dbgprintf("Make BitMaskTable : blk = %d, page = %d\n", static_cast<int>(block), static_cast<int>(page));
    else if (page != 0)
        dbgprintf("Make BadBlkTable : blk = %d, page = %d\n", static_cast<int>(block), static_cast<int>(page));
    const unsigned char* image = data[0];
    m_pPageBuf.Serve(mode, data);
    for (uint32_t dut = 0; dut < 4; ++dut) {
        if (m_pool.Failed(dut)) {
            data[dut] = nullptr;
            continue;
        }
        std::memcpy(m_pPageBuf[dut], image, m_page_sz_bytes);
        TablePageWrite(dut, page);
    }
}

void BBMgr_MTK_VNT::TablePageWrite(uint32_t dut, uint32_t page)
{
    uint8_t* buffer = m_pPageBuf[dut];
    if (m_dev_word_size == 2)
        BBMgr_SwapEndian(buffer, m_page_sz_bytes, nullptr, 16);
    if (page == 0) {
        ByteOrder::StoreLe16(buffer + kNextAt, static_cast<uint16_t>(m_dwNextRepBlk[dut]));
    } else if (page == kBitMaskPage) {
        std::copy(m_pBitMask[dut].begin(), m_pBitMask[dut].end(), buffer);
    } else {
        const uint32_t half = m_mainarea_sz_bytes / 2;
        const uint32_t from = (page - kFirstTablePage) * half;
        const uint32_t bytes = std::min(half, m_usBBTSize - from);
        std::copy_n(m_pBBTable[dut].begin() + from, bytes, buffer);
    }
    if (m_page_size > 512)
        UpdateECCLargeBlk(buffer);
    if (m_dev_word_size == 2)
        BBMgr_SwapEndian(buffer, m_page_sz_bytes, nullptr, 16);
}

void BBMgr_MTK_VNT::UpdateECCLargeBlk(unsigned char* page) const
{
    unsigned char* spare = page + m_mainarea_sz_bytes;
    for (uint32_t c = 0; c < kChunks; ++c) {
        const unsigned char* chunk = page + kChunkBytes * c;
        unsigned char* code = spare + (c - c % 2) * 8 + (c % 2) * 4 + 8;
        ByteOrder::StoreLe16(code, calculate_ecc1(chunk));
        ByteOrder::StoreLe16(code + 2, calculate_ecc2(chunk));
    }
}

uint16_t BBMgr_MTK_VNT::calculate_ecc1(const unsigned char* chunk)
{
    return static_cast<uint16_t>(ParitiesOfBytes(chunk, kChunkBytes).SetBits(0, 11));
}

uint16_t BBMgr_MTK_VNT::calculate_ecc2(const unsigned char* chunk)
{
    return static_cast<uint16_t>(ParitiesOfBytes(chunk, kChunkBytes).ClearBits(0, 11));
}

BBMgr_MTK_VNT::~BBMgr_MTK_VNT()
{
    dbgprintf("BBMgr_MTK_VNT: dtor\n");
}

bool BBMgr_MTK_VNT::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"VNT NAND Training", 0x94, "..\\BBMgr_MTK_VNT.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
