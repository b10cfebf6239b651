#include "bbm/format/BBMgr_Skip_MX51.h"

#include <cstring>

#include "bbm/format/ImxBchEcc.h"
#include "include/ByteOrder.h"
#include "include/ProgAPI.h"
#include "include/ose.h"
#include "platform/LM_Phapi.h"

namespace {

constexpr uint32_t kDpsPages = 4;
constexpr uint32_t kMarkCodes = 200;
// A BCH sector: 524 bytes covered, 14 parity bytes after them.
constexpr uint32_t kBchCovered = 524;
constexpr uint32_t kBchSector = 538;
constexpr uint8_t kTableSignature[4] = {'B', 'A', 'D', 'T'};
constexpr uint32_t kTableCountField = 4;
constexpr uint32_t kTableListField = 8;
constexpr const char* kWidthText = "device data width specified neither 16 nor 8!?";

} // namespace

BadBlockMgr* BBMgr_Skip_MX51::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_MX51>(params, 0);
}

BBMgr_Skip_MX51::BBMgr_Skip_MX51(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : DpsSkip(params, bbmark_offset, DpsBlock::kMx51), m_dwMainBytes(m_mainarea_sz_bytes),
      m_dwSpareBytes(m_spare_sz_bytes)
{
    dbgprintf("page pattern: %d + %d\n", static_cast<int>(m_dwMainBytes), static_cast<int>(m_dwSpareBytes));
    uint32_t offset = 0;
    if (!m_prog_api_p->SpecialFeatureGet("Bad Block Marker Offset", &offset))
        return;
    static constexpr struct {
        uint32_t value, markOffset;
    } kOffsets[] = {{0, 0}, {2, 96}, {3, 183}};
    for (const auto& o : kOffsets) {
        if (o.value != offset)
            continue;
        if (m_page_size == 4096)
            m_bbmark_offset = o.markOffset;
        else
            ReportError(553, "Invalid setting for \"BB Marker Offset\"");
    }
}

void BBMgr_Skip_MX51::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_dwMainBytes != 4096 || m_dwSpareBytes != 224) {
        dbgprintf("BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n");
        ReportError(40, "");
    }
    if (m_dev_word_size != 1)
        BusWidthError(kWidthText);
    AllocateMaps();
    // The padding from D - M - 4 on stays out, so that a socket with the
    // most allowed bad blocks puts no image block on the DPS block.
    for (uint32_t block = PaddingStart(); block < m_dev_blocks; ++block)
        if (block != m_dev_blocks - kDpsBlocks)
            m_prog_api_p->BlockFlagSet(1, block, block > m_dev_blocks - kDpsBlocks);
    m_prog_api_p->BlockFlagsApply();
    LoadDps();
    if (m_dps.SignatureMismatch() < 4) {
        m_prog_api_p->EventLogPost("Wrong DPS Signature in data file");
        dbgprintf("Wrong DPS Signature.\n");
        ReportError(40, "");
    }
    CheckEntries();
    FindTableBlock();
    BuildMarkProgram();
    m_pPageBuf.Allocate("No Enough memory allocated\n");
}

// The last entry with a block word whose next entry's block word is 0.
void BBMgr_Skip_MX51::FindTableBlock()
{
    m_BBTBlock = kNoBlock;
    for (uint32_t i = 1; i < DpsBlock::kEntries; ++i) {
        const uint32_t previous = m_dps.ImageEntry(i - 1).block;
        if (m_dps.ImageEntry(i).block == 0 && previous != 0)
            m_BBTBlock = previous;
    }
}

// Spare byte 0 (and 5 on 512-word pages) and, with "Special BB Mark
// Valid", the byte that "Bad Block Marker Offset" names, ANDed.
void BBMgr_Skip_MX51::BuildMarkProgram()
{
    if (m_pSpecialMark.Built())
        return;
    MarkProgram::Settings settings = MarkProgram::Settings::Read(*m_prog_api_p);
    settings.masks = 0;
    const uint32_t reach = MarkProgram::Reach(kMarkCodes, m_spare_sz);
    if (settings.valid != 0 && settings.offset >= reach)
        ReportError(553, Text("Invalid setting for \"%s\": %u (at most %u)", MarkProgram::Settings::kOffsetFeature,
                              static_cast<unsigned>(settings.offset), static_cast<unsigned>(reach - 1))
                             .c_str());
    std::vector<MarkProgram::Code> codes = MarkProgram::SettingCodes(settings, m_dev_word_size, m_page_size);
    codes.push_back({kMarkCodes - 1, SPMARK_END});
    m_pSpecialMark.Build(kMarkCodes, codes);
}

bool BBMgr_Skip_MX51::HasSpecialBBmark()
{
    return m_pSpecialMark.Built();
}

uint16_t* BBMgr_Skip_MX51::GetSpecialBBmark()
{
    return m_pSpecialMark.Codes();
}

void BBMgr_Skip_MX51::FinishCopy(unsigned dut)
{
    m_dps.PatchMx51(dut);
    uint8_t* copy = m_dps.Copy(dut);
    for (uint32_t sector = 0; sector < 2; ++sector) {
        uint8_t* at = copy + kBchSector * sector;
        ImxBchEcc::ECC_Skip_MX51_14BYTE(at, at + kBchCovered);
    }
}

void BBMgr_Skip_MX51::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                  ImagePageInfo& info)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block >= m_dev_blocks - kDpsBlocks) {
        if (page < kDpsPages) {
            mode = DATA_MODE_SET;
            for (unsigned dut = 0; dut < 4; ++dut)
                data[dut] = m_dps.Copy(dut) + page * m_dwPageBytes;
        }
        return;
    }
    if (block != m_BBTBlock || page != 0)
        return;
    const unsigned char* image = data[0];
    for (unsigned dut = 0; dut < 4; ++dut)
        std::memcpy(m_pPageBuf[dut], image, m_dwPageBytes);
    m_pPageBuf.Serve(mode, data);
    for (unsigned dut = 0; dut < 4; ++dut)
        if (FillTablePage(dut, m_pPageBuf[dut]))
            return;
}

// A socket without listed bad blocks keeps the image's page. The signature
// of a socket that is still served is checked byte by byte.
bool BBMgr_Skip_MX51::FillTablePage(unsigned dut, uint8_t* page)
{
    const uint32_t listed = m_bad_blk_listed[dut];
    if (listed == 0)
        return false;
    if (ActiveDUTMaskGet() >> dut & 1)
        for (uint32_t i = 0; i < sizeof kTableSignature; ++i)
            if (page[i] != kTableSignature[i] &&
                FailSocket(dut, Text("BBT Signature is not correct in SKT%d", static_cast<int>(SocketNumChange(dut + 1)))
                                    .c_str()))
                return true;
    ByteOrder::StoreLe32(page + kTableCountField, listed);
    for (uint32_t i = 0; i < listed && kTableListField + 4 * i + 4 <= kBchCovered; ++i)
        ByteOrder::StoreLe32(page + kTableListField + 4 * i, m_bad_blk_list[dut][i].block);
    ImxBchEcc::ECC_Skip_MX51_14BYTE(page, page + kBchCovered);
    return false;
}

BBMgr_Skip_MX51::~BBMgr_Skip_MX51()
{
    dbgprintf("BBMgr_Skip_MX51: dtor\n");
}

bool BBMgr_Skip_MX51::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip_MX51", 0xB1, "..\\BBMgr_Skip_MX51.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
