#include "bbm/format/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

#include <cstring>

#include "bbm/EccGen.h"
#include "bbm/format/BbtPage.h"
#include "include/ose.h"

namespace {

constexpr uint8_t kSignature[6] = {'B', 'b', 't', '0', 0x01, 0xFF};
// The codes' bytes after the signature: the 24-bit code of bytes 0 to 511,
// the 10-bit code of the signature's first three bytes.
constexpr uint32_t kSectorCodeAt = 6;
constexpr uint32_t kSignatureCodeAt = 9;

} // namespace

BadBlockMgr* BBMgr_GMPF_NFC_IMX_ECC_BBT::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_GMPF_NFC_IMX_ECC_BBT>(params, 0);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::Initialize()
{
    PostEvent("BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s", __DATE__, __TIME__);
    GmpfImxBbt::Initialize();
}

// The 512 bytes that the sector code covers must lie before the codes.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::CheckGeometry()
{
    if (SignatureAt() < 512)
        ReportError(552, Text("Pages of %u main-area words are not served: the table page needs 2048",
                              static_cast<unsigned>(m_page_size))
                             .c_str());
    if (m_dev_blocks > 4 * SignatureAt())
        ReportError(552, Text("Parts of %u blocks are not served: the table page holds %u blocks",
                              static_cast<unsigned>(m_dev_blocks), static_cast<unsigned>(4 * SignatureAt()))
                             .c_str());
}

uint32_t BBMgr_GMPF_NFC_IMX_ECC_BBT::TableBlocks() const
{
    return 1;
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::ServeTables(uint32_t, DATA_MODE_E& mode, unsigned char** data)
{
    const unsigned char* image = data[0];
    for (unsigned dut = 0; dut < 4; ++dut)
        std::memcpy(m_pbyBbtPage[dut], image, m_page_sz_bytes);
    ExchangeForBus(m_pbyBbtPage[0], m_page_sz_bytes);
    if (std::memcmp(m_pbyBbtPage[0], kSignature, sizeof kSignature) != 0) {
        PostEvent("BB-TABLE not found in image.bin - %d", 0);
        ReportError(552, "Bbt0 Signature not found in image.bin");
    }
    ExchangeForBus(m_pbyBbtPage[0], m_page_sz_bytes);
    for (unsigned dut = 0; dut < 4; ++dut)
        BuildTable(dut, m_pbyBbtPage[dut]);
    m_pbyBbtPage.Serve(mode, data);
}

// Built in the byte order the target reads, put in bus order, and then
// given its codes, as the target's controller computes them.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::BuildTable(unsigned dut, uint8_t* page)
{
    const uint32_t at = SignatureAt();
    ExchangeForBus(page, m_page_sz_bytes);
    std::memset(page, 0xFF, at);
    BbtPage::WriteList(page, at, m_bad_blk_list[dut].get(), m_bad_blk_listed[dut]);
    std::memcpy(page + at, kSignature, sizeof kSignature);
    ExchangeForBus(page, m_page_sz_bytes);
    const uint32_t sector = make_ecc_512byte(page);
    for (uint32_t i = 0; i < 3; ++i)
        page[at + kSectorCodeAt + i] = static_cast<uint8_t>(sector >> (8 * i));
    const uint32_t signature = make_ecc_3byte(page + at);
    page[at + kSignatureCodeAt] = static_cast<uint8_t>(signature);
    page[at + kSignatureCodeAt + 1] = static_cast<uint8_t>(signature >> 8);
}

bool BBMgr_GMPF_NFC_IMX_ECC_BBT::HoldsTable(const uint8_t* page) const
{
    return std::memcmp(page + SignatureAt(), kSignature, sizeof kSignature) == 0;
}

uint32_t BBMgr_GMPF_NFC_IMX_ECC_BBT::TableByteAt(uint32_t i) const
{
    return i;
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::PostSearch(int index)
{
    if (index == 0)
        PostEvent("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#%d %x", index, static_cast<unsigned>(m_page_size));
}

bool BBMgr_GMPF_NFC_IMX_ECC_BBT::PostsTableFound(uint32_t level) const
{
    return level > 1;
}

BBMgr_GMPF_NFC_IMX_ECC_BBT::~BBMgr_GMPF_NFC_IMX_ECC_BBT()
{
    dbgprintf("BBMgr_GMPF_NFC_IMX_ECC_BBT: dtor\n");
}

bool BBMgr_GMPF_NFC_IMX_ECC_BBT::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Generic MPF NFC_IMX_ECC & BBT", 0xAD,
                                                "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
