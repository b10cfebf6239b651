// Initialisation before every job: host buffers, the hardware driver, the
// settings the job's special features give, and on the first call the
// bad-block scheme.
#include <cstdio>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "include/ose.h"
#include "nand/StdNand.h"
#include "nand/StdNandDefs.h"
#include "platform/LM_Phapi.h"
#include "platform/NANDAPI.h"

using namespace stdnand;
using namespace NandFlagsA;
using namespace NandFlagsB;
using namespace NandFlagsC;

namespace {

constexpr const char* kSourceFile = "nand/StdNandInit.cpp";

// The OR and AND codes of the default mark program after "BB: mark mask":
// {mask, OR code, AND code}.
struct MaskKinds {
    uint16_t mask;
    uint16_t orCode;
    uint16_t andCode;
};
constexpr MaskKinds kMaskKinds[] = {
    {0x0000, BadBlockMgr::SPMARK_OR_WORD, BadBlockMgr::SPMARK_AND_WORD},
    {0xFF00, BadBlockMgr::SPMARK_OR_LOW, BadBlockMgr::SPMARK_AND_LOW},
    {0x00FF, BadBlockMgr::SPMARK_OR_HIGH, BadBlockMgr::SPMARK_AND_HIGH},
};

// Highest mark position that the default program can hold.
constexpr uint32_t kLastMarkPosition = kDefaultMarkCodes - 2;

} // namespace

void StdNand::Error(uint32_t code, unsigned line, const char* file, const char* text)
{
    LM_Phapi::ExceptionThrow(code, static_cast<unsigned short>(line), file, text);
}

void StdNand::CheckAleStyle()
{
    if (m_AleStyle > kMaxAleStyle)
        Error(552, __LINE__, kSourceFile, "m_AleStyle invalid");
}

void StdNand::InitAPIParams(NAND_API_PARMS* parms)
{
    *parms = NAND_API_PARMS{};
    parms->PageSize = m_MainWords + m_SpareWords;
    CheckAleStyle();
    parms->NumAddrBytes = AddressCycles();
    parms->DataWidth = m_DataWidth;
    parms->WaitStates = m_WaitStates;
    parms->TwoByteReadCmd = LargePage() ? 1 : 0;
    parms->uSdelayBusyPoll = m_uSdelayBusyPoll;
}

void StdNand::Initialize()
{
    dbgprintf("*******StdNand was built at %s*******************\n", __TIME__);
    m_bInitializeDone = false;
    AllocateTables();
    FlashAlg64::Initialize();
    CheckAleStyle();
    if (!m_nand_hw_p)
        m_nand_hw_p = NANDHardwareAPI::CreateObj();
    if (m_nand_hw_p->Initialize(m_flashApi, m_bLegacyAdapter))
        Error(552, __LINE__, kSourceFile, "NandAPI initialize failed");
    ReadMarkSettings();
    const uint32_t delayField = (FlagsB() & NAND_BUSY_POLL_DELAY_MASK) >> NAND_BUSY_POLL_DELAY_SHIFT;
    m_uSdelayBusyPoll = delayField ? 50u * (1u << delayField) - 50u : 0;
    dbgprintf("m_uSdelayBusyPoll = #%d(uS)\n", static_cast<int>(m_uSdelayBusyPoll));
    if (m_nand_hw_p->SpeedUpInstalled()) {
        NAND_API_PARMS parms;
        InitAPIParams(&parms);
        m_nand_hw_p->SetFPGADefaults();
        m_nand_hw_p->SM_InitNandParameters(&parms);
    }
    m_nand_hw_p->InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);
    BadBlockMgr::GetAllBBSchemes();
    if (!m_bb_mgr_p)
        ConstructScheme();
    if (!m_bInitialized)
        Error(553, __LINE__, kSourceFile, "Initialization failed");
    m_flashApi->HostStringGet(19);
    ReadJobFeatures();
    ReadVerifyFeatures();
    if (!m_pPageBuf) {
        m_pPageBuf = static_cast<uint8_t*>(m_flashApi->BufAlloc(m_PageBytes));
        if (!m_pPageBuf)
            Error(553, __LINE__, kSourceFile, "No enough memory m_pPageBuf");
    }
    std::memset(m_pPageBuf, 0xFF, m_PageBytes);
    AllocateFreePageTables();
    ReadMarkStyle();
    BuildDefaultDieTable();
    AnnounceSettings();
    AllocatePreProgBuffer();
    m_flashApi->EventLogPost("While an addressed error report, The address is formatted as:\n");
    m_flashApi->EventLogPost("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n");
    ReadSafetyIdCheck();
    m_bInitializeDone = true;
}

bool StdNand::NotInitialized()
{
    if (m_bInitializeDone)
        return false;
    Error(553, __LINE__, kSourceFile, "Algorithm not initialized");
    return true;
}

void StdNand::AllocateTables()
{
    if (!m_PrimaryBadBlockInfo_p) {
        m_PrimaryBadBlockInfo_p = static_cast<uint8_t*>(m_flashApi->BufAlloc(m_DevBlocks));
        if (!m_PrimaryBadBlockInfo_p)
            Error(553, __LINE__, kSourceFile, "No enough memory m_PrimaryBadBlockInfo_p");
    }
    if (!m_SecondaryBadBlockInfo_p) {
        m_SecondaryBadBlockInfo_p = static_cast<uint8_t*>(m_flashApi->BufAlloc(m_DevBlocks));
        if (!m_SecondaryBadBlockInfo_p)
            Error(553, __LINE__, kSourceFile, "No enough memory m_SecondaryBadBlockInfo_p");
    }
}

// "BB: max allowed", "BB: mark position" and "BB: mark mask", with the
// rewrites of the default mark program of 16-bit small-page parts.
void StdNand::ReadMarkSettings()
{
    const bool smallPage16 = m_DataWidth == 16 && m_MainWords < 1024;
    uint32_t value = 0;
    if (m_flashApi->SpecialFeatureGet("BB: max allowed", &value) && value < m_DevBlocks)
        m_BlkBadMax = value;
    if (m_flashApi->SpecialFeatureGet("BB: mark position", &value) && value < m_SpareWords) {
        m_BadBlkmarkOffset = static_cast<uint8_t>(value);
        if (smallPage16 && value <= kLastMarkPosition) {
            for (uint32_t i = 0; i < kDefaultMarkCodes - 1; i++)
                default_BBmark_16bitsmallpage[i] = BadBlockMgr::SPMARK_SKIP;
            default_BBmark_16bitsmallpage[value] = BadBlockMgr::SPMARK_OR_WORD;
            default_BBmark_16bitsmallpage[kDefaultMarkCodes - 1] = BadBlockMgr::SPMARK_END;
        }
    }
    m_BBMarkCompMask = m_DataCompMask;
    if (m_flashApi->SpecialFeatureGet("BB: mark mask", &value) && m_DataWidth == 16 && !m_bUse8BitBadBlockMarking &&
        value != 0xFFFF) {
        m_BBMarkCompMask = static_cast<uint16_t>(value);
        for (const MaskKinds& kinds : kMaskKinds) {
            if (!smallPage16 || kinds.mask != m_BBMarkCompMask)
                continue;
            for (uint32_t i = 0; i < kDefaultMarkCodes - 1; i++) {
                uint16_t& code = default_BBmark_16bitsmallpage[i];
                if (IsComparing(code))
                    code = IsAnd(code) ? kinds.andCode : kinds.orCode;
            }
        }
    }
    dbgprintf("m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n", static_cast<int>(m_BlkBadMax),
              m_BadBlkmarkOffset, m_BBMarkCompMask);
}

void StdNand::ConstructScheme()
{
    BadBlockMgr::BB_SCHEME_PARAMS params{};
    params.dev_blocks = m_DevBlocks;
    params.image_blocks = m_ImageBlocks;
    params.pages_per_block = m_PagesPerBlock;
    params.blk_bad_max = m_BlkBadMax;
    params.page_size = m_MainWords;
    params.spare_size = m_SpareWords;
    params.prog_api_p = m_flashApi;
    params.data_width = m_devParms->DataWidthBits();
    params.die_avail_start = static_cast<uint32_t>(m_DieAvailStart);
    params.die_image_start = static_cast<uint32_t>(m_DieImageStart);
    params.die_avail_end = static_cast<uint32_t>(m_DieAvailEnd);
    params.die_image_end = static_cast<uint32_t>(m_DieImageEnd);
    params.whole_max_size = static_cast<uint32_t>(m_WholeMaxSize);
    BadBlockMgr* scheme = BadBlockMgr::Construct(&params, m_BBSchemeFeature);
    if (!scheme)
        return;
    m_bb_mgr_p = scheme;
    const uint32_t offset = scheme->GetBadBlockMarkOffset();
    if (offset)
        m_BadBlkmarkOffset = static_cast<uint8_t>(offset);
    scheme->Initialize();
    scheme->NewImageDataNotify();
    m_bInitialized = true;
}

// Steps of every call: the image-mark check, bit errors, OTP blank check,
// handling type, zero fill, data registers and the ready bit.
void StdNand::ReadJobFeatures()
{
    uint32_t value = 0;
    m_bCheckBBMarkInImage = true;
    if (m_flashApi->SpecialFeatureGet("Check BB Marker In DataFile", &value) && value == 0)
        m_bCheckBBMarkInImage = false;
    m_ErrBitsAllowed = 0;
    if (m_flashApi->SpecialFeatureGet("Error bits allowed in one page", &value)) {
        m_ErrBitsAllowed = value;
        char text[64];
        std::snprintf(text, sizeof text, "Error bits allowed in one page=%d", static_cast<int>(value));
        m_flashApi->EventLogPost(text);
        if (value > 16)
            Error(553, __LINE__, kSourceFile, "Error bits allowed in one page exceeds maximum of 16");
    }
    m_bForceOtpBlankCheck = false;
    if (m_flashApi->SpecialFeatureGet("Force OTP Blank Check", &value) && value) {
        m_bForceOtpBlankCheck = true;
        dbgprintf("Force OTP Blank Check Enabled \n");
    }
    m_BBHandlingType = 1;
    if (m_flashApi->SpecialFeatureGet("Bad block handling type", &value)) {
        m_BBHandlingType = value;
        if (value == 0)
            dbgprintf("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n");
    }
    m_bFill00InitialBB = false;
    if (m_flashApi->SpecialFeatureGet("Fill00 to Initial BB", &value) && value) {
        m_bFill00InitialBB = true;
        dbgprintf("For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n");
    }
    for (int d = 0; d < kDuts; d++)
        m_DutDataReg[d] = m_flashApi->HwRegAddrGet(kDutDataRegId + d);
    m_ReadyBitMask = 0x40;
    if (FlagsA() & NAND_READY_BIT_GIVEN) {
        m_ReadyBitMask = static_cast<uint16_t>(1u << ((FlagsA() & NAND_READY_BIT_MASK) >> NAND_READY_BIT_SHIFT));
        dbgprintf("Ready Bit status is 0x%X\n", m_ReadyBitMask);
    }
}

void StdNand::ReadVerifyFeatures()
{
    uint32_t value = 0;
    char text[128];
    if (m_flashApi->SpecialFeatureGet(strSFVerfiyAfterProg, &value)) {
        std::snprintf(text, sizeof text, "%s=%d", strSFVerfiyAfterProg, static_cast<int>(value));
        m_flashApi->EventLogPost(text);
        if (value > 1) {
            std::snprintf(text, sizeof text, "Unexpected setting for %s", strSFVerfiyAfterProg);
            Error(553, __LINE__, kSourceFile, text);
        }
        m_bVerifyAfterProg = value == 1;
    }
    m_VerifyStride = 1;
    if (m_flashApi->SpecialFeatureGet(strSFVerfiyLevel, &value)) {
        std::snprintf(text, sizeof text, "%s=%d", strSFVerfiyLevel, static_cast<int>(value));
        m_flashApi->EventLogPost(text);
        switch (value) {
        case 100:
            m_VerifyStride = 1;
            break;
        case 50:
            m_VerifyStride = 2;
            break;
        case 25:
            m_VerifyStride = 4;
            break;
        case 10:
            m_VerifyStride = 10;
            break;
        default:
            std::snprintf(text, sizeof text, "Unexpected setting for %s", strSFVerfiyLevel);
            Error(553, __LINE__, kSourceFile, text);
        }
    }
}

void StdNand::AllocateFreePageTables()
{
    uint32_t value = 0;
    m_bSkipFreePages = m_flashApi->SpecialFeatureGet("Skip Free Pages", &value) && value;
    m_bSkipLastFreeSpace = m_flashApi->SpecialFeatureGet("Skip Last Free Space", &value) && value;
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace)
        return;
    if (m_bSkipFreePages)
        dbgprintf("Within a block, Free Pages which is filled with all 0xFF will skip programming\n");
    if (m_bSkipLastFreeSpace)
        dbgprintf("Within a block, The last Free spaces which all pages are filled with all 0xFF will skip "
                  "programming\n");
    const uint32_t bitmapBytes = (m_ImageBlocks * m_PagesPerBlock + 7) / 8;
    const uint32_t tableBytes = m_ImageBlocks * 2;
    if (!m_pPageFreeStatus) {
        m_pPageFreeStatus = static_cast<uint8_t*>(m_flashApi->BufAlloc(bitmapBytes));
        if (!m_pPageFreeStatus)
            Error(553, __LINE__, kSourceFile, "No enough space for m_pPageFreeStatus");
    }
    if (!m_pBlockLastFreeSpaceBgnPage) {
        m_pBlockLastFreeSpaceBgnPage = static_cast<uint16_t*>(m_flashApi->BufAlloc(tableBytes));
        if (!m_pBlockLastFreeSpaceBgnPage)
            Error(553, __LINE__, kSourceFile, "No enough space for m_pBlockLastFreeSpaceBgnPage");
    }
    std::memset(m_pPageFreeStatus, 0, bitmapBytes);
    std::memset(m_pBlockLastFreeSpaceBgnPage, 0xFF, tableBytes);
}

void StdNand::ReadMarkStyle()
{
    static const char* const kStyleNames[] = {
        "BBM Use BBMARK_DEFAULT BB mark style\n",
        "BBM Use BBMARK_PAGECHECK BB mark style\n",
        "BBM Use BBMARK_TABLE BB mark style\n",
    };
    uint32_t value = 0;
    m_BBMarkStyle = BadBlockMgr::BBMARK_DEFAULT;
    m_BBDetection = 0;
    if (!m_flashApi->SpecialFeatureGet("bad block detection", &value) || value == 0)
        return;
    m_BBDetection = value;
    m_BBMarkStyle = m_bb_mgr_p->BB_QueryStyle();
    m_flashApi->EventLogPost(
        "WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n");
    m_flashApi->EventLogPost("Please NOT put on programmed chips and blank chips together!\n");
    if (m_BBMarkStyle > BadBlockMgr::BBMARK_TABLE) {
        Error(553, __LINE__, kSourceFile, "Error: Unknown BB MARK STYLE");
        return;
    }
    m_flashApi->EventLogPost(kStyleNames[m_BBMarkStyle]);
}

void StdNand::BuildDefaultDieTable()
{
    if (m_pDieInfo)
        return;
    if (DieCount() > 1) {
        Error(553, __LINE__, kSourceFile, "Error: No die info while die numbers > 1");
        return;
    }
    m_DefaultDieInfo = NandDieInfo{DeviceId(), m_pinCE, 0, m_DevBlocks - 1, {}};
    m_pDieInfo = &m_DefaultDieInfo;
}

void StdNand::AnnounceSettings()
{
    dbgprintf("bad block detection is #%d\n", static_cast<int>(m_BBDetection));
    dbgprintf("StdNand::Initialize DieNumber = #%d\n", static_cast<int>(DieCount()));
    if (FlagsC() & SUBTRACT_STARTBLK)
        dbgprintf("SUBTRACT_STARTBLK for die block translate = true\n");
    if (FlagsC() & NAND_FORCE_STD_MODE)
        dbgprintf("Force FCII to use std mode\n");
    if (m_PageBytes % 4)
        dbgprintf("Warnning, pagesize = #%dB not 4bytes aligned!\n", static_cast<int>(m_PageBytes));
    if (m_bb_mgr_p->BBMDisturbBlankCheck())
        dbgprintf("BBMDisturbBlankCheck return true, Please note it might not work properly while multi-die "
                  "supportted!\n");
}

// One flag byte per pre-program block (and five more), cleared.
void StdNand::AllocatePreProgBuffer()
{
    const uint32_t blocks = m_bb_mgr_p->GetNumBlocksPreProg();
    if (blocks == 0)
        return;
    if (m_pPreProgBuf)
        m_flashApi->BufFree(m_pPreProgBuf);
    m_pPreProgBuf = static_cast<uint8_t*>(m_flashApi->BufAlloc(blocks + 5));
    m_PreProgBufBlocks = m_pPreProgBuf ? blocks : 0;
    if (!m_pPreProgBuf) {
        Error(553, __LINE__, kSourceFile, "No Enough Memory!");
        return;
    }
    std::memset(m_pPreProgBuf, 0, blocks + 5);
    dbgprintf("#%d blocks needs to be pre-programmed!\n", static_cast<int>(blocks));
}

void StdNand::ReadSafetyIdCheck()
{
    uint32_t value = 0;
    m_bSafetyIdCheckOff = false;
    if (m_flashApi->SpecialFeatureGet("forcely close safety ID check", &value) && value) {
        m_bSafetyIdCheckOff = true;
        m_flashApi->EventLogPost("safety ID check(what is designed to make sure the chip is properly working "
                                 "while detect BB) had been forcely closed, NOT recommend!\n");
    }
}
