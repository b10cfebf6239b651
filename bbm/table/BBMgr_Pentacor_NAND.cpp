#include "bbm/table/BBMgr_Pentacor_NAND.h"

#include <algorithm>
#include <cstring>

#include "bbm/EccGen.h"
#include "bbm/format/BbtPage.h"
#include "include/ByteOrder.h"
#include "include/ProgAPI.h"
#include "include/ose.h"

namespace {
constexpr const char* NFI_MARKER = "fN0i";
constexpr const char* BBT0_MARKER = "bB0t";
constexpr const char* BBT1_MARKER = "t1Bb";
constexpr const char* BBM0_MARKER = "bB0m";
constexpr const char* BBM1_MARKER = "m1Bb";
constexpr const char* kMarkers[] = {NFI_MARKER, BBT0_MARKER, BBT1_MARKER, BBM0_MARKER, BBM1_MARKER};
constexpr uint32_t kMarkCodes = 64;
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kCodeAt = 40;
constexpr uint32_t kMostBlocks = 8192;
} // namespace

BadBlockMgr* BBMgr_Pentacor_NAND::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Pentacor_NAND>(params, 0);
}

void BBMgr_Pentacor_NAND::Initialize()
{
    BadBlockMgr::Initialize();
    const uint32_t area = m_mainarea_sz_bytes;
    m_dwBBTPages = (m_dev_blocks + 4 * area - 1) / (4 * area);
    // Two bytes per block; a page more than the whole ones on large pages.
    const uint32_t whole = 2 * m_dev_blocks / area;
    m_dwBBMPages = std::max(whole + (whole < 1024 && m_page_size > 512 ? 1 : 0), (2 * m_dev_blocks + area - 1) / area);
    if (m_image_blocks > m_dev_blocks)
        ReportError(553, "Image blks exceed device blks");
    // The tables take their places from an image as large as the part.
    if (m_image_blocks < m_dev_blocks)
        ReportError(553, Text("The image of %u blocks does not cover the device's %u blocks",
                              static_cast<unsigned>(m_image_blocks), static_cast<unsigned>(m_dev_blocks))
                             .c_str());
    if (uint64_t{m_blk_bad_max} + kTableBlocks > m_dev_blocks)
        ReportError(553, Text("Invalid setting for \"BB: max allowed\": %u (at most %u)",
                              static_cast<unsigned>(m_blk_bad_max), static_cast<unsigned>(m_dev_blocks - kTableBlocks))
                             .c_str());
    if (m_spare_sz_bytes < kCodeAt + 3 * area / kSectorBytes || area < kSectorBytes)
        ReportError(552, Text("The table codes need %u spare bytes, the part has %u",
                              static_cast<unsigned>(kCodeAt + 3 * area / kSectorBytes),
                              static_cast<unsigned>(m_spare_sz_bytes))
                             .c_str());
    m_pbyBlankPage.assign(m_page_sz_bytes, 0xFF);
    for (uint32_t dut = 0; dut < 4; ++dut) {
        m_pbyBBM[dut].assign(size_t{m_dwBBMPages} * m_page_sz_bytes, 0xFF);
        m_pbyBBT[dut].assign(size_t{m_dwBBTPages} * m_page_sz_bytes, 0xFF);
    }
    m_pbyWorkPage.Allocate("Unable to allocate Blank Page memory");
    m_pool.Bounds(PoolStart(), m_dev_blocks);
    SettingMarkProgramBuild(m_pwSpecialMark, kMarkCodes);
}

uint32_t BBMgr_Pentacor_NAND::NumBlocksProgGet()
{
    return std::min(m_image_blocks, m_dev_blocks - m_blk_bad_max);
}

uint32_t BBMgr_Pentacor_NAND::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

bool BBMgr_Pentacor_NAND::HasSpecialBBmark()
{
    return m_pwSpecialMark.Built();
}

uint16_t* BBMgr_Pentacor_NAND::GetSpecialBBmark()
{
    return m_pwSpecialMark.Codes();
}

void BBMgr_Pentacor_NAND::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    const uint32_t first = TableStart();
    for (uint32_t dut = 0; dut < 4; ++dut) {
        if (logical < first)
            phys[dut] = m_pool.Place(dut, logical);
        else if (logical < first + kTableBlocks)
            phys[dut] = NthGoodBelow(dut, m_dev_blocks, logical - first + 1);
        else
            phys[dut] = logical;
    }
}

bool BBMgr_Pentacor_NAND::BadBlocksReadNotify()
{
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) {
        for (uint32_t block = TableStart(); block < TableStart() + kTableBlocks; ++block)
            m_prog_api_p->BlockFlagSet(1, block, 1);
        for (uint32_t block = m_dev_blocks - m_blk_bad_max; block < m_dev_blocks; ++block) {
            m_prog_api_p->BlockFlagSet(0, block, 1);
            m_prog_api_p->BlockFlagSet(1, block, 0);
        }
        MapTableGenerate();
    }
    m_prog_api_p->BlockFlagsApply();
    return stop;
}

void BBMgr_Pentacor_NAND::MapTableGenerate()
{
    if (m_dev_blocks > kMostBlocks || m_dwBBMPages > m_pages_per_block || m_dwBBTPages > m_pages_per_block)
        ReportError(553, "BBM table is larger than one block");
    // With no more bad blocks than allowed, the pool keeps the five highest
    // good blocks above the replacements.
    for (uint32_t dut = 0; dut < 4; ++dut) {
        std::fill(m_pbyBBM[dut].begin(), m_pbyBBM[dut].end(), 0xFF);
        std::fill(m_pbyBBT[dut].begin(), m_pbyBBT[dut].end(), 0xFF);
        BB_LIST_ENTRY* list = m_bad_blk_list[dut].get();
        for (uint32_t j = 0; j < m_bad_blk_listed[dut]; ++j) {
            UPDATE_BBT(list[j].block, m_pbyBBT[dut].data());
            list[j].value = list[j].block;
            if (list[j].block >= PoolStart())
                continue;
            list[j].value = FindReplacement(list[j].block, static_cast<uint16_t>(j), static_cast<int>(dut));
            UPDATE_BBM(list[j].block, m_pbyBBM[dut].data(), list[j].value);
        }
    }
}

uint32_t BBMgr_Pentacor_NAND::FindReplacement(uint32_t, uint16_t j, int dut)
{
    return m_pool.NthGood(static_cast<uint32_t>(dut), j);
}

void BBMgr_Pentacor_NAND::UPDATE_BBT(uint32_t block, unsigned char* table)
{
    const uint32_t per_page = 4 * m_mainarea_sz_bytes;
    BbtPage::SetField(table + size_t{block / per_page} * m_page_sz_bytes, m_mainarea_sz_bytes, block % per_page,
                      BbtPage::kBad);
}

void BBMgr_Pentacor_NAND::UPDATE_BBM(uint32_t block, unsigned char* table, uint32_t replacement)
{
    const uint32_t per_page = m_mainarea_sz_bytes / 2;
    ByteOrder::StoreLe16(table + size_t{block / per_page} * m_page_sz_bytes + 2 * (block % per_page),
                         static_cast<uint16_t>(replacement - PoolStart()));
}

void BBMgr_Pentacor_NAND::InsertTableMarker(uint32_t block, unsigned char* page)
{
    page[m_mainarea_sz_bytes + 1] = 0x00;
    std::memcpy(page + m_page_sz_bytes - m_wMarkerLen, kMarkers[block - TableStart()], m_wMarkerLen);
}

unsigned char* BBMgr_Pentacor_NAND::TablePage(uint32_t dut, const std::vector<uint8_t>& table, uint32_t pages,
                                              uint32_t page)
{
    uint8_t* work = m_pbyWorkPage[dut];
    if (page >= pages) {
        std::copy(m_pbyBlankPage.begin(), m_pbyBlankPage.end(), work);
        return work;
    }
    std::copy_n(table.begin() + size_t{page} * m_page_sz_bytes, m_page_sz_bytes, work);
    if (m_dev_word_size == 2)
        BBMgr_SwapEndian(work, m_mainarea_sz_bytes, nullptr, 16);
    unsigned char* codes = work + m_mainarea_sz_bytes + kCodeAt;
    const uint32_t sectors = m_mainarea_sz_bytes / kSectorBytes;
    for (uint32_t s = 0; s < sectors; ++s)
        ECC_Hamming_3BYTE(work + kSectorBytes * s, codes + 3 * s, m_dev_word_size);
    // The little-endian view of a 16-bit part holds the codes in 8-bit order.
    if (m_dev_word_size == 2)
        BBMgr_SwapEndian(codes, 3 * sectors, nullptr, 16);
    return work;
}

void BBMgr_Pentacor_NAND::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                      ImagePageInfo& info)
{
    const uint32_t first = TableStart();
    if (block < first || block >= first + kTableBlocks) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    const bool map = block - first >= 3;
    mode = DATA_MODE_SET;
    for (uint32_t dut = 0; dut < 4; ++dut) {
        data[dut] = map ? TablePage(dut, m_pbyBBM[dut], m_dwBBMPages, page)
                        : TablePage(dut, m_pbyBBT[dut], m_dwBBTPages, page);
        if (page == 0)
            InsertTableMarker(block, data[dut]);
    }
}

void BBMgr_Pentacor_NAND::ECC_Hamming_3BYTE(const unsigned char* sector, unsigned char* ecc, uint32_t type)
{
    uint16_t words[256];
    for (unsigned k = 0; k < 256; ++k)
        words[k] = type == 2 ? ByteOrder::LoadBe16(sector + 2 * k) : ByteOrder::LoadLe16(sector + 2 * k);
    // Address bits 0 to 3 are the bit positions, 4 to 11 the word index.
    const HammingParities parities = ParitiesOfWords(words, 256);
    ecc[0] = static_cast<unsigned char>(parities.ClearBits(0, 4) | parities.ClearBits(4, 4) << 4);
    ecc[1] = static_cast<unsigned char>(parities.SetBits(0, 4) | parities.SetBits(4, 4) << 4);
    ecc[2] = static_cast<unsigned char>(parities.ClearBits(8, 4) | parities.SetBits(8, 4) << 4);
}

BBMgr_Pentacor_NAND::~BBMgr_Pentacor_NAND()
{
    dbgprintf("BBMgr_Pentacor_NAND: dtor\n");
}

bool BBMgr_Pentacor_NAND::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Pentacor NAND", 0xAE, "..\\BBMgr_Pentacor_NAND.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
