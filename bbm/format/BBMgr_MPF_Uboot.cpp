#include "bbm/format/BBMgr_MPF_Uboot.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "bbm/format/BbtPage.h"
#include "bbm/format/ImxRsEcc.h"
#include "include/ProgAPI.h"
#include "include/ose.h"

namespace {

constexpr uint32_t kPageBytes = 2048 + 64;
constexpr uint32_t kSectorData = 512;
constexpr uint32_t kSectorSpare = 16;
constexpr uint32_t kFreeSpare = 7;
constexpr uint32_t kTableBlocks = 2;
constexpr uint32_t kTableAreaBlocks = 4;
// The page byte the scan compares with 0xFF, the low byte of its bus word:
// spare byte 0, where the part's maker marks a bad block. Bytes 512 and 517
// hold data in the part's plain layout (and a signature byte in the table
// pages), so they decide nothing; every other word is left out.
constexpr uint32_t kMarkWord = 2048;
constexpr uint16_t kComparedByte = 0xFF00;
constexpr uint16_t kNotCompared = 0xFFFF;
// The signature with version, fill and the text's terminating zero.
constexpr unsigned char kMainSignature[8] = {'B', 'b', 't', '0', 0x01, 0xFF, 0xFF, 0x00};
constexpr unsigned char kMirrorSignature[8] = {'1', 't', 'b', 'B', 0x01, 0xFF, 0xFF, 0x00};

} // namespace

BadBlockMgr* BBMgr_MPF_Uboot::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_MPF_Uboot>(params, 0);
}

BBMgr_MPF_Uboot::BBMgr_MPF_Uboot(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BBMgr_GenericMPF(params, bbmark_offset),
      m_pbyBlankPage(new (std::nothrow) uint8_t[m_page_sz_bytes]),
      m_pusMarkData(new (std::nothrow) uint16_t[m_page_sz_bytes]),
      m_pusMarkMask(new (std::nothrow) uint16_t[m_page_sz_bytes]),
      m_BadBlockInfo_p(new (std::nothrow) uint8_t[m_dev_blocks]())
{
    for (auto& page : m_ppbyBbtPage)
        page.reset(new (std::nothrow) uint8_t[m_page_sz_bytes]);
    if (!m_pusMarkData || !m_pusMarkMask || !m_BadBlockInfo_p)
        m_prog_api_p->ErrorReport(553, __LINE__, "Not Enough Available memory.", nullptr);
    if (m_pbyBlankPage)
        std::fill_n(m_pbyBlankPage.get(), m_page_sz_bytes, 0xFF);
    std::fill_n(m_pusMarkData.get(), m_page_sz_bytes, 0x00FF);
    std::fill_n(m_pusMarkMask.get(), m_page_sz_bytes, kNotCompared);
    if (kMarkWord < m_page_sz_bytes)
        m_pusMarkMask[kMarkWord] = kComparedByte;
}

void BBMgr_MPF_Uboot::Initialize()
{
    BBMgr_GenericMPF::Initialize();
    if (m_dev_word_size != 1)
        BusWidthError();
    if (m_page_sz_bytes != kPageBytes)
        ReportError(552, Text("Pages of %u bytes are not served: the table pages are four sectors of 528 bytes",
                              static_cast<unsigned>(m_page_sz_bytes))
                             .c_str());
    if ((m_dev_blocks + 3) / 4 > m_mainarea_sz_bytes)
        m_prog_api_p->ErrorReport(553, __LINE__, "Bad block manager does not support creating tables larger than 1 page.",
                                  nullptr);
    SchemeServices services = Services();
    for (uint32_t i = 0; i < m_table.Count(); ++i)
        if (m_table.IsPartitionUsed(i) && m_table[i].DataEnd() > m_dev_blocks - kTableBlocks)
            PartitionTable::Refuse(services, m_table.FeatureName(i, PartitionTable::kLength), m_table[i].length,
                                   "its image blocks would reach the two table blocks");
    for (uint32_t block = m_dev_blocks - kTableBlocks; block < m_dev_blocks; ++block) {
        m_prog_api_p->BlockFlagSet(1, block, 1);
        m_prog_api_p->BlockFlagsApply();
    }
}

void BBMgr_MPF_Uboot::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    if (logical < m_dev_blocks - kTableBlocks) {
        BBMgr_GenericMPF::BlockNumTranslate(logical, phys);
        return;
    }
    std::fill_n(phys, 4, logical);
}

void BBMgr_MPF_Uboot::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                  ImagePageInfo& info)
{
    if (block < m_dev_blocks - kTableBlocks)
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
    else if (page != 0)
        GetBlankPage(mode, data);
    else
        GetBBTable(static_cast<int>(m_dev_blocks - block), mode, data);
}

void BBMgr_MPF_Uboot::GetBlankPage(DATA_MODE_E& mode, unsigned char** data)
{
    mode = DATA_MODE_GANG;
    std::fill_n(data, 4, m_pbyBlankPage.get());
}

// Type 1 the main table, 2 the mirror.
void BBMgr_MPF_Uboot::GetBBTable(int type, DATA_MODE_E& mode, unsigned char** data)
{
    mode = DATA_MODE_SET;
    for (unsigned dut = 0; dut < 4; ++dut) {
        unsigned char* page = m_ppbyBbtPage[dut].get();
        GenerateBBTable(type, page, m_bad_blk_list[dut].get(), static_cast<int>(m_bad_blk_listed[dut]));
        InsertECCInPage(page);
        data[dut] = page;
    }
}

// In the 2048 + 64 layout: the table from byte 0, the signature from the
// first spare byte.
void BBMgr_MPF_Uboot::GenerateBBTable(int type, unsigned char* page, const BadBlkTable* list, int count)
{
    std::fill_n(page, m_page_sz_bytes, 0xFF);
    std::memcpy(page + m_mainarea_sz_bytes, type == 1 ? kMainSignature : kMirrorSignature, sizeof kMainSignature);
    BbtPage::WriteList(page, m_mainarea_sz_bytes, list, static_cast<uint32_t>(count));
}

// Each 512-byte sector with the first 7 bytes of its spare section gets its
// parity into the rest of that section; then the sectors are interleaved.
void BBMgr_MPF_Uboot::InsertECCInPage(unsigned char* page)
{
    for (uint32_t sector = 0; sector < m_mainarea_sz_bytes / kSectorData; ++sector) {
        unsigned char work[ImxRsEcc::kSectorBytes];
        unsigned char spare[kSectorSpare];
        PopulateSubPageBuffer(static_cast<int>(sector), page, work);
        ImxRsEcc::calc_ecc(work, spare);
        CopyECCToPageBuffer(static_cast<int>(sector), page, spare);
    }
    RearrangePageBuffer(page);
}

void BBMgr_MPF_Uboot::PopulateSubPageBuffer(int sector, const unsigned char* page, unsigned char* work)
{
    const auto s = static_cast<uint32_t>(sector);
    std::memcpy(work, page + kSectorData * s, kSectorData);
    std::memcpy(work + kSectorData, page + m_mainarea_sz_bytes + kSectorSpare * s, kFreeSpare);
}

void BBMgr_MPF_Uboot::CopyECCToPageBuffer(int sector, unsigned char* page, const unsigned char* spare)
{
    const auto s = static_cast<uint32_t>(sector);
    std::memcpy(page + m_mainarea_sz_bytes + kSectorSpare * s + kFreeSpare, spare + kFreeSpare,
                ImxRsEcc::kParityBytes);
}

// All main bytes then four spare sections become four sectors of 512 main
// and 16 spare bytes, moved from the last sector down.
void BBMgr_MPF_Uboot::RearrangePageBuffer(unsigned char* page)
{
    const uint32_t sectors = m_mainarea_sz_bytes / kSectorData;
    unsigned char spare[4 * kSectorSpare];
    std::memcpy(spare, page + m_mainarea_sz_bytes, sizeof spare);
    for (uint32_t s = sectors; s-- > 0;) {
        std::memmove(page + ImxRsEcc::kSectorBytes * s, page + kSectorData * s, kSectorData);
        std::memcpy(page + ImxRsEcc::kSectorBytes * s + kSectorData, spare + kSectorSpare * s, kSectorSpare);
    }
}

bool BBMgr_MPF_Uboot::BadBlocksReadNotify()
{
    bool stop = BBMgr_GenericMPF::BadBlocksReadNotify();
    for (unsigned dut = 0; dut < 4; ++dut)
        if (FailTableArea(dut) || FailDataOnTables(dut))
            stop = true;
    return stop;
}

bool BBMgr_MPF_Uboot::FailTableArea(unsigned dut)
{
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
        const uint32_t block = m_bad_blk_list[dut][k].block;
        if (block >= m_dev_blocks - kTableAreaBlocks)
            return FailSocket(dut,
                              Text("Device failed due to bad block in table area: skt:%d blkNum:%d",
                                   static_cast<int>(dut), static_cast<int>(block))
                                  .c_str(),
                              0, 0, AlgorithmTypes::BB_MARK);
    }
    return false;
}

// An image block that skipping puts on a table block has no place.
bool BBMgr_MPF_Uboot::FailDataOnTables(unsigned dut)
{
    for (uint32_t i = 0; i < m_table.Count(); ++i) {
        const PartitionTable::Partition& p = m_table[i];
        if (!p.Used())
            continue;
        for (uint64_t logical = p.dataStart; logical < p.DataEnd(); ++logical) {
            const uint32_t block = m_dwBlockMap[dut][logical];
            if (block < m_dev_blocks - kTableBlocks || block >= m_dev_blocks)
                continue;
            return FailSocket(dut, Text("Partition %d has no place for image block %u on Skt%d\n", static_cast<int>(i),
                                        static_cast<unsigned>(logical), static_cast<int>(SocketNumChange(dut + 1)))
                                       .c_str());
        }
    }
    return false;
}

// ---- The page-check scan --------------------------------------------------

BadBlockMgr::BB_MARK_STYLE_E BBMgr_MPF_Uboot::BB_QueryStyle()
{
    return BBMARK_PAGECHECK;
}

int BBMgr_MPF_Uboot::BB_InitialHandleBBMark()
{
    std::fill_n(m_BadBlockInfo_p.get(), m_dev_blocks, 0);
    return 1;
}

int BBMgr_MPF_Uboot::BB_MarkGetNumPages(int)
{
    return 1;
}

int BBMgr_MPF_Uboot::BB_MarkQueryPage(int index, int, int& page, uint16_t* data, uint16_t* mask)
{
    page = index;
    std::copy_n(m_pusMarkData.get(), m_page_sz_bytes, data);
    std::copy_n(m_pusMarkMask.get(), m_page_sz_bytes, mask);
    return 1;
}

// A block is bad on a socket when its mark byte differs from 0xFF there.
uint16_t BBMgr_MPF_Uboot::BB_MarkAnalyzePageResult(int, int block, uint16_t* results)
{
    const uint16_t bad = results[kMarkWord];
    if (bad != 0)
        m_BadBlockInfo_p[block] = static_cast<uint8_t>(bad);
    return 0;
}

bool BBMgr_MPF_Uboot::BB_GetBadBlockInfo(unsigned char* bad_block_info)
{
    std::copy_n(m_BadBlockInfo_p.get(), m_dev_blocks, bad_block_info);
    return true;
}

BBMgr_MPF_Uboot::~BBMgr_MPF_Uboot()
{
    dbgprintf("BBMgr_MPF_Uboot: dtor\n");
}

bool BBMgr_MPF_Uboot::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Multiple Partition Uboot", 0xB8, "..\\BBMgr_MPF_Uboot.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
