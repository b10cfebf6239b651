#include "bbm/format/BBMgr_NFC_GMPF_LinBBT.h"

#include <cstring>

#include "bbm/format/BbtPage.h"
#include "bbm/format/ImxRsEcc.h"
#include "bbm/partition/PartitionWalk.h"
#include "include/ProgAPI.h"
#include "include/ose.h"

namespace {

constexpr uint32_t kPartitions = 16;
constexpr PartitionTable::Naming kNames{"QMP Partition", 1};
constexpr uint32_t kMarkCodes = 64;
// The table page: fields of 2048 blocks, then "Bbt0", 0x01, 0xFF, 0xFF (on a
// 16-bit bus the signature's bytes exchanged in pairs), then the parity.
constexpr uint32_t kTableBytes = 512;
constexpr uint8_t kSignature8[] = {'B', 'b', 't', '0', 0x01, 0xFF, 0xFF};
constexpr uint8_t kSignature16[] = {'b', 'B', '0', 't', 0xFF, 0x01, 0xFF};

} // namespace

BadBlockMgr* BBMgr_NFC_GMPF_LinBBT::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_NFC_GMPF_LinBBT>(params, 0);
}

// The mark program: spare bytes 0 and 53 ANDed on an 8-bit bus, words 0
// and 5 on a 16-bit bus.
BBMgr_NFC_GMPF_LinBBT::BBMgr_NFC_GMPF_LinBBT(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BBMgr_Qualcomm(params, bbmark_offset)
{
    if (m_dev_word_size == 1)
        m_pusSpecialBBmark.Build(kMarkCodes, {{0, SPMARK_AND_LOW}, {53, SPMARK_AND_LOW}, {54, SPMARK_END}});
    else if (m_dev_word_size == 2)
        m_pusSpecialBBmark.Build(kMarkCodes, {{0, SPMARK_AND_WORD}, {5, SPMARK_AND_WORD}, {6, SPMARK_END}});
    else
        BusWidthError();
}

void BBMgr_NFC_GMPF_LinBBT::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_dev_blocks > 4 * kTableBytes)
        ReportError(552, Text("Parts of %u blocks are not served: the table page holds 2048 blocks",
                              static_cast<unsigned>(m_dev_blocks))
                             .c_str());
    SchemeServices services = Services();
    m_table.Read(services, kNames, kPartitions);
    FlashProgAPI& host = *m_prog_api_p;
    for (uint32_t block = 0; block < m_dev_blocks; ++block)
        host.BlockFlagSet(1, block, 0);
    m_dwBbtFirstBlock = m_dwBbtLastBlock = m_dev_blocks;
    for (uint32_t i = 0; i < m_table.Count(); ++i) {
        const PartitionTable::Partition& p = m_table[i];
        if (!p.Used())
            continue;
        m_table.CheckStartAndLength(services, i);
        for (uint32_t block = p.start; block < p.start + p.length; ++block)
            host.BlockFlagSet(1, block, 1);
        m_dwBbtFirstBlock = p.start;
        m_dwBbtLastBlock = p.end;
    }
    if (m_dwBbtFirstBlock == m_table[0].start)
        m_dwBbtFirstBlock = m_dev_blocks;
    host.BlockFlagsApply();
    m_dwBlockMap.Allocate(services);
    m_pbyBbtPage.Allocate("No Enough memory allocated\n");
}

void BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    BlockNumTranslate(logical, phys, 0);
}

void BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t)
{
    if (logical >= m_dev_blocks)
        ReportError(40, "");
    m_dwBlockMap.Translate(logical, phys);
}

uint32_t BBMgr_NFC_GMPF_LinBBT::NumBlocksProgGet()
{
    return m_dev_blocks;
}

bool BBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    for (unsigned dut = 0; dut < 4; ++dut)
        BuildTable(dut);
    SchemeServices services = Services();
    return PartitionWalk(services, m_table, m_dwBlockMap, {}).MapAll();
}

void BBMgr_NFC_GMPF_LinBBT::BuildTable(unsigned dut)
{
    uint8_t* page = m_pbyBbtPage[dut];
    std::memset(page, 0xFF, m_page_sz_bytes);
    const uint8_t* signature = m_dev_word_size == 2 ? kSignature16 : kSignature8;
    std::memcpy(page + kTableBytes, signature, sizeof kSignature8);
    BbtPage::WriteList(page, kTableBytes, m_bad_blk_list[dut].get(), m_bad_blk_listed[dut]);
    ImxRsEcc::EncodeSector(page);
    dbgprintf("\n ECC for Socket# %d: ", static_cast<int>(4 - dut));
    for (uint32_t i = 0; i < ImxRsEcc::kParityBytes; ++i)
        dbgprintf("%02X ", page[ImxRsEcc::kCoveredBytes + i]);
    dbgprintf("\n");
}

// Page 0 of the last used partition's blocks is the socket's table.
void BBMgr_NFC_GMPF_LinBBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                        ImagePageInfo& info)
{
    if (block >= NumBlocksProgGet() || page >= m_pages_per_block)
        ReportError(40, "");
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (page != 0 || block < m_dwBbtFirstBlock || block > m_dwBbtLastBlock)
        return;
    dbgprintf("\n Location of BBT is Block# %d; page %d\n", static_cast<int>(block), static_cast<int>(page));
    m_pbyBbtPage.Serve(mode, data);
}

int BBMgr_NFC_GMPF_LinBBT::FillBadBlocksWithZeros()
{
    return 1;
}

bool BBMgr_NFC_GMPF_LinBBT::HasSpecialBBmark()
{
    return m_pusSpecialBBmark.Built();
}

uint16_t* BBMgr_NFC_GMPF_LinBBT::GetSpecialBBmark()
{
    return m_pusSpecialBBmark.Codes();
}

BBMgr_NFC_GMPF_LinBBT::~BBMgr_NFC_GMPF_LinBBT()
{
    dbgprintf("BBMgr_NFC_GMPF_LinBBT: dtor\n");
}

bool BBMgr_NFC_GMPF_LinBBT::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Multi-Partition w NFC an BBT", 0xA0, "..\\BBMgr_NFC_GMPF_LinBBT.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
