#include "bbm/format/BBMgr_GMPF_NFC_IMX35_BBT.h"

#include <cstring>

#include "bbm/format/BbtPage.h"
#include "bbm/format/ImxRsEcc.h"
#include "include/ose.h"
#include "platform/LM_Phapi.h"

namespace {

constexpr uint32_t kPageBytesMin = 1584;
constexpr uint32_t kBlocksMax = 4096;
// Sector 0's spare bytes: signature, version, 0xFF 0xFF and the parity of a
// sector whose data are 0xFF.
constexpr uint32_t kSignatureAt = 512;
constexpr uint8_t kMainSpare[16] = {'B', 'b', 't', '0', 0x01, 0xFF, 0xFF, 0xC8,
                                    0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
constexpr uint8_t kMirrorSpare[16] = {'1', 't', 'b', 'B', 0x01, 0xFF, 0xFF, 0xC8,
                                      0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};
constexpr uint32_t kSector1 = 528;
constexpr uint32_t kSector2 = 1056;

} // namespace

BadBlockMgr* BBMgr_GMPF_NFC_IMX35_BBT::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_GMPF_NFC_IMX35_BBT>(params, 0);
}

void BBMgr_GMPF_NFC_IMX35_BBT::Initialize()
{
    if (DebugLevel() > 0)
        PostEvent("BBMgr_GMPF_NFC_IMX35_BBT was built on %s %s", __DATE__, __TIME__);
    GmpfImxBbt::Initialize();
}

void BBMgr_GMPF_NFC_IMX35_BBT::CheckGeometry()
{
    if (m_page_sz_bytes < kPageBytesMin)
        ReportError(552, Text("Pages of %u bytes are not served: the table page needs 1584 bytes",
                              static_cast<unsigned>(m_page_sz_bytes))
                             .c_str());
    if (m_dev_blocks > kBlocksMax)
        ReportError(552, Text("Parts of %u blocks are not served: the table page holds 4096 blocks",
                              static_cast<unsigned>(m_dev_blocks))
                             .c_str());
}

uint32_t BBMgr_GMPF_NFC_IMX35_BBT::TableBlocks() const
{
    return 2;
}

void BBMgr_GMPF_NFC_IMX35_BBT::ServeTables(uint32_t block, DATA_MODE_E& mode, unsigned char** data)
{
    PostEvent("GMPF_NFC_IMX35_BBT PageDataGet %d Page:%d Size:%d", static_cast<int>(block), 0,
              static_cast<int>(m_page_sz_bytes));
    const uint32_t level = DebugLevel();
    const unsigned char* image = data[0];
    mode = DATA_MODE_SET;
    const uint16_t active = ActiveDUTMaskGet();
    for (unsigned dut = 0; dut < 4; ++dut) {
        if (!(active >> dut & 1))
            continue;
        uint8_t* page = m_pbyBbtPage[dut];
        std::memcpy(page, image, m_page_sz_bytes);
        BuildTable(dut, block, page, level);
        data[dut] = page;
    }
    if (level > 0)
        PostEvent("Added BB-TABLE in image.bin %d %d %x %x", static_cast<int>(block), 0,
                  static_cast<unsigned>(data[0][kSignatureAt]), static_cast<unsigned>(data[0][kSignatureAt + 1]));
}

// The page is built and its parities checked and computed in the byte
// order the target reads, then put in bus order.
void BBMgr_GMPF_NFC_IMX35_BBT::BuildTable(unsigned dut, uint32_t block, uint8_t* page, uint32_t level)
{
    ExchangeForBus(page, m_page_sz_bytes);
    std::memcpy(page + kSignatureAt, block == m_dev_blocks - 1 ? kMainSpare : kMirrorSpare, sizeof kMainSpare);
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
        const uint32_t bad = m_bad_blk_list[dut][k].block;
        const uint32_t at = TableByteAt(BbtPage::FieldByte(bad));
        page[at] &= BbtPage::ClearMask(bad);
        if (level > 0)
            PostEvent("Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x", static_cast<unsigned>(4 - dut),
                      static_cast<unsigned>(m_dev_blocks - block), static_cast<int>(bad), static_cast<unsigned>(at),
                      static_cast<unsigned>(page[at]), static_cast<unsigned>(bad % 4));
    }
    uint8_t parity[ImxRsEcc::kParityBytes];
    ImxRsEcc::Parity(page, parity);
    for (uint32_t i = 0; i < ImxRsEcc::kParityBytes; ++i) {
        const uint32_t at = ImxRsEcc::kCoveredBytes + i;
        if (page[at] != parity[i]) {
            PostEvent("BB-TABLE ECC Calculation Error! %X %X %X ", static_cast<unsigned>(at),
                      static_cast<unsigned>(page[at]), static_cast<unsigned>(parity[i]));
            ReportError(552, "Bbt0 Signature has wrong ECC value.");
        }
    }
    ImxRsEcc::EncodeSector(page + kSector1);
    ImxRsEcc::EncodeSector(page + kSector2);
    if (level > 0) {
        PostParity("ecc-SanityChk", parity);
        PostParity("ecc-tbl0Check", page + kSector1 + ImxRsEcc::kCoveredBytes);
        PostParity("ecc-tbl1Check", page + kSector2 + ImxRsEcc::kCoveredBytes);
    }
    ExchangeForBus(page, m_page_sz_bytes);
}

void BBMgr_GMPF_NFC_IMX35_BBT::PostParity(const char* what, const uint8_t* p)
{
    PostEvent("%s %X %X %X %X %X %X %X %X %X", what, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
}

bool BBMgr_GMPF_NFC_IMX35_BBT::HoldsTable(const uint8_t* page) const
{
    return std::memcmp(page + kSignatureAt, kMainSpare, 6) == 0;
}

// Blocks 0 to 2047 in sector 1's data, blocks 2048 to 4095 in sector 2's.
uint32_t BBMgr_GMPF_NFC_IMX35_BBT::TableByteAt(uint32_t i) const
{
    return i < 512 ? kSector1 + i : kSector2 - 512 + i;
}

void BBMgr_GMPF_NFC_IMX35_BBT::PostSearch(int index)
{
    const uint32_t level = DebugLevel();
    if ((level > 0 && index == 0) || (level > 2 && index < 10))
        PostEvent("GMPF_NFC_IMX_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X", index,
                  static_cast<unsigned>(m_dev_blocks - kSearchedBlocks) + static_cast<unsigned>(index),
                  static_cast<unsigned>(m_page_size));
}

bool BBMgr_GMPF_NFC_IMX35_BBT::PostsTableFound(uint32_t level) const
{
    return level > 0;
}

BBMgr_GMPF_NFC_IMX35_BBT::~BBMgr_GMPF_NFC_IMX35_BBT()
{
    dbgprintf("BBMgr_GMPF_NFC_IMX35_BBT: dtor\n");
}

bool BBMgr_GMPF_NFC_IMX35_BBT::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Generic MPF NFC_IMX35_ECC & BBT", 0xDC,
                                                "..\\BBMgr_GMPF_NFC_IMX35_BBT.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
