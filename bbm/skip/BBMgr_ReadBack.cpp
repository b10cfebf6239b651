#include "bbm/skip/BBMgr_ReadBack.h"

#include <algorithm>
#include <string>

#include "include/ProgAPI.h"
#include "include/ose.h"

BadBlockMgr* BBMgr_ReadBack::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_ReadBack>(params, 0);
}

bool BBMgr_ReadBack::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"BBM_ReadBack", 0x8C, "..\\BBMgr_ReadBack.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}

BBMgr_ReadBack::BBMgr_ReadBack(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BadBlockMgr(params, bbmark_offset)
{
}

BBMgr_ReadBack::~BBMgr_ReadBack()
{
    dbgprintf("BBMgr_ReadBack: dtor\n");
    HostBufFree(m_pSpecialBBmark);
}

void BBMgr_ReadBack::Initialize()
{
    const std::string bangs(58, '!');
    m_prog_api_p->EventLogPost("BBMgr_ReadBack::Initialize()\n");
    m_prog_api_p->EventLogPost(("\n" + bangs + "\n").c_str());
    m_prog_api_p->EventLogPost("This BBM can only be used for 'Load Master' or 'Read Job'\n");
    m_prog_api_p->EventLogPost("If you machine get dead while read or verify, Please ask Velquor Algo Engineer\n");
    m_prog_api_p->EventLogPost(
        "wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() properly\n");
    m_prog_api_p->EventLogPost("\nAnd, it's prefered to close the 'partial download' feature\n");
    m_prog_api_p->EventLogPost((bangs + "\n\n").c_str());

    BadBlockMgr::Initialize();

    m_bReadBadBlocks = false;
    m_bMoveReadBlocks = false;
    m_bDefaultMarkStyle = true;
    RangeRead();
    uint32_t style = 0;
    if (m_prog_api_p->SpecialFeatureGet("BBM RB: BB Mark Style", &style) != 0 && style != 0)
        MarkProgramBuild(style);
    SummaryPost();
}

void BBMgr_ReadBack::RangeRead()
{
    const uint32_t chipBlocks = std::min(m_image_blocks, m_dev_blocks);
    m_ReadStartBlock = 0;
    m_ReadBlockCount = chipBlocks;
    uint32_t v = 0;
    if (m_prog_api_p->SpecialFeatureGet("BBM RB: Read Bad Blocks", &v) != 0)
        m_bReadBadBlocks = v != 0;
    if (m_prog_api_p->SpecialFeatureGet("BBM RB: Move Read Blocks", &v) != 0)
        m_bMoveReadBlocks = v != 0;
    if (m_prog_api_p->SpecialFeatureGet("BBM RB: Read Chip Blocks From", &v) != 0)
        m_ReadStartBlock = v < (m_bMoveReadBlocks ? m_dev_blocks : m_ReadBlockCount) ? v : 0;
    if (m_prog_api_p->SpecialFeatureGet("BBM RB: Total Read Blocks", &v) != 0) {
        if (!m_bMoveReadBlocks)
            m_ReadBlockCount = v != 0 && v + m_ReadStartBlock <= m_ReadBlockCount ? v : m_ReadBlockCount - m_ReadStartBlock;
        else
            m_ReadBlockCount = v != 0 && v <= m_image_blocks && v + m_ReadStartBlock <= m_dev_blocks
                                   ? v
                                   : m_dev_blocks - m_ReadStartBlock;
    }
    // Moved blocks end with the device and fit the image. Without moving a
    // read walks only the blocks that image and device share, so the count
    // (and the summary that shows it) stays as the settings give it.
    if (m_bMoveReadBlocks)
        m_ReadBlockCount = std::min({m_ReadBlockCount, m_dev_blocks - m_ReadStartBlock, m_image_blocks});
}

// A one-word mark program: spare word `location` judged by code `style`.
void BBMgr_ReadBack::MarkProgramBuild(uint32_t style)
{
    if (style < SPMARK_AND_WORD || style > SPMARK_OR_HIGH)
        ReportError(553, "'BBM RB: BB Mark Style' has bad value");
    uint32_t location = 0;
    if (m_prog_api_p->SpecialFeatureGet("BBM RB: BB Mark Location", &location) == 0)
        ReportError(553, "'BBM RB: BB Mark Location' missed");
    if (location >= m_spare_sz)
        ReportError(553, "'BBM RB: BB Mark Location' has bad value");
    m_pSpecialBBmark = MarkProgramAlloc(m_spare_sz + 10);
    if (m_pSpecialBBmark == nullptr)
        ReportError(553, "No Enough Memory!");
    m_pSpecialBBmark[location] = uint16_t(style);
    std::fill(m_pSpecialBBmark + location + 1, m_pSpecialBBmark + m_spare_sz + 1, uint16_t{SPMARK_END});
    m_bDefaultMarkStyle = false;
    PostEvent("BB mark located at #%uth of spare area, style is 0x%X\n", unsigned(location), unsigned(style));
}

void BBMgr_ReadBack::SummaryPost()
{
    m_prog_api_p->EventLogPost("\nAccording the default settings and/or the special feature settings, \n");
    m_prog_api_p->EventLogPost("This BBM will work as below information: \n");
    if (m_bReadBadBlocks) {
        m_prog_api_p->EventLogPost("As enabled to read the bad block, Please pay attention to the below settings:\n");
        m_prog_api_p->EventLogPost(
            "___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n");
        m_prog_api_p->EventLogPost("___2nd, Verify may have errors because of the error-bits;\n\n");
    }
    // Without moving the count keeps its default whatever the start, so the
    // range it gives may run past the device: the summary ends with the
    // device's last block.
    const int first = int(m_ReadStartBlock);
    const int last = int(std::min(m_ReadStartBlock + m_ReadBlockCount, m_dev_blocks)) - 1;
    PostEvent("Only blocks #%dth ~ #%dth of the chip will be read and other location of the image file is "
              "meaningless\n",
              first, last);
    if (m_bMoveReadBlocks)
        PostEvent("#%dth ~ #%dth blocks of the chip will located from 0th ~ #%dth blocks of the image file.\n", first,
                  last, int(m_ReadBlockCount) - 1);
    else
        PostEvent("#%dth ~ #%dth blocks of the chip will located at the same location of the image file.\n", first,
                  last);
    m_prog_api_p->EventLogPost(
        "\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over "
        "range!\n");
}

uint32_t BBMgr_ReadBack::NumBlocksProgGet()
{
    return m_bMoveReadBlocks ? m_ReadBlockCount : std::min(m_image_blocks, m_dev_blocks);
}

uint32_t BBMgr_ReadBack::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

int BBMgr_ReadBack::BadOnDut(uint32_t b, int from) const
{
    for (int d = from; d < 4; ++d) {
        for (uint32_t i = 0; i < m_bad_blk_listed[d]; ++i) {
            if (m_bad_blk_list[d][i].block == b)
                return d;
        }
    }
    return -1;
}

void BBMgr_ReadBack::BlockNumTranslate(uint32_t n, uint32_t* phys)
{
    const uint32_t chip = ChipBlock(n);
    std::fill_n(phys, 4, chip);
    if (m_bReadBadBlocks)
        return;
    for (int d = BadOnDut(chip); d >= 0; d = BadOnDut(chip, d + 1))
        dbgprintf("BlockNumTranslate Bad block at dut #%d, block #%u\n", d, unsigned(chip));
}

// The page's place in the host window, or null for a block outside the
// range or bad on any socket. Bad blocks are looked up by the chip block
// that the image block is read from.
void BBMgr_ReadBack::PageDataGetRead(uint32_t n, uint32_t page, unsigned char*& data, ImagePageInfo& info)
{
    data = WindowPage(n, page, info);

    if (!m_bMoveReadBlocks && (n < m_ReadStartBlock || n >= m_ReadStartBlock + m_ReadBlockCount)) {
        if (page == 0)
            dbgprintf("PageDataGetRead Block #%u over range A\n", unsigned(n));
        data = nullptr;
        return;
    }
    if (m_bMoveReadBlocks && n >= m_ReadBlockCount) {
        if (page == 0)
            dbgprintf("PageDataGetRead Block #%u over range B\n", unsigned(n));
        data = nullptr;
        return;
    }
    if (m_bReadBadBlocks)
        return;
    const int dut = BadOnDut(ChipBlock(n));
    if (dut >= 0) {
        if (page == 0)
            dbgprintf("PageDataGetRead Bad block at dut #%d, block #%u\n", dut, unsigned(ChipBlock(n)));
        data = nullptr;
    }
}

void BBMgr_ReadBack::PageDataGet(uint32_t n, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                 ImagePageInfo& info)
{
    mode = DATA_MODE_GANG;
    unsigned char* p = nullptr;
    PageDataGetRead(n, page, p, info);
    std::fill_n(data, 4, p);
}

bool BBMgr_ReadBack::BadBlocksReadNotify()
{
    return false;
}

bool BBMgr_ReadBack::HasSpecialBBmark()
{
    return !m_bDefaultMarkStyle;
}

uint16_t* BBMgr_ReadBack::GetSpecialBBmark()
{
    return m_pSpecialBBmark;
}
