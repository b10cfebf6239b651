#include "bbm/format/BBMgr_Skip_MX31.h"

#include "bbm/EccGen.h"
#include "include/ProgAPI.h"
#include "include/ose.h"

namespace {

constexpr uint32_t kPageBytes = 2048 + 64;
constexpr uint32_t kDpsPages = 8;
constexpr uint32_t kSectors = 12;
constexpr uint32_t kSectorData = 512;

void StoreCode(unsigned char* at, uint32_t code, unsigned bytes)
{
    for (unsigned i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(code >> (8 * i));
}

} // namespace

BadBlockMgr* BBMgr_Skip_MX31::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_MX31>(params, 0);
}

BBMgr_Skip_MX31::BBMgr_Skip_MX31(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : DpsSkip(params, bbmark_offset, DpsBlock::kMx31)
{
    if (OptionalFeatureGet("Bad Block Marker Offset") != 1)
        return;
    if (m_page_size == 2048)
        m_bbmark_offset = 48;
    else
        ReportError(553, "Invalid setting for \"BB Marker Offset\"");
}

void BBMgr_Skip_MX31::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_dev_word_size != 1)
        BusWidthError();
    if (m_page_sz_bytes != kPageBytes)
        ReportError(552, Text("Pages of %u bytes are not served: the DPS block is eight pages of 2112 bytes",
                              static_cast<unsigned>(m_page_sz_bytes))
                             .c_str());
    AllocateMaps();
    // The padding between the image area and the last four blocks stays out.
    for (uint32_t block = 0; block < m_dev_blocks; ++block)
        m_prog_api_p->BlockFlagSet(1, block, block < PaddingStart() || block >= m_dev_blocks - kDpsBlocks);
    m_prog_api_p->BlockFlagsApply();
    LoadDps();
    if (m_dps.SignatureMismatch() < 4)
        ReportError(40, "");
    CheckEntries();
}

void BBMgr_Skip_MX31::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                  ImagePageInfo& info)
{
    if (block < m_dev_blocks - kDpsBlocks || page >= kDpsPages) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    mode = DATA_MODE_SET;
    for (unsigned dut = 0; dut < 4; ++dut)
        data[dut] = m_dps.Copy(dut) + page * m_dwPageBytes;
}

// Sector l at 528 l: the code of its 512 data bytes at 518 to 520, that of
// its spare bytes 512 to 514 at 521 and 522.
void BBMgr_Skip_MX31::FinishCopy(unsigned dut)
{
    uint8_t* copy = m_dps.Copy(dut);
    for (uint32_t l = 0; l < kSectors; ++l) {
        uint8_t* sector = copy + l * m_dwPageBytes / 4;
        StoreCode(sector + 518, make_ecc_512byte(sector), 3);
        StoreCode(sector + 521, make_ecc_3byte(sector + kSectorData), 2);
    }
}

BBMgr_Skip_MX31::~BBMgr_Skip_MX31()
{
    dbgprintf("BBMgr_Skip_MX31: dtor\n");
}

bool BBMgr_Skip_MX31::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip_MX31", 0x86, "..\\BBMgr_Skip_MX31.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
