// StdNand construction: the factories, the constructors and their shared
// defaults, the destructor and the object's place in the aligned-buffer pool.
#include <cstring>
#include <new>

#include "bbm/BadBlockMgr.h"
#include "devices/Adapters.h"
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
constexpr const char* kSourceFile = "nand/StdNandCreate.cpp";
template <typename T>
void GiveBack(FlashProgAPI* api, T*& buffer)
{
    if (buffer)
        api->BufFree(buffer);
    buffer = nullptr;
}

} // namespace

const char* const StdNand::strSFVerfiyAfterProg = "Verify After Programming";
const char* const StdNand::strSFVerfiyLevel = "Verify Level";

void* StdNand::operator new(size_t, void* place)
{
    return place;
}

void StdNand::operator delete(void*, void*) {}

void StdNand::operator delete(void* object)
{
    LM_Phapi::AlignedBufFree(object);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* params,
                            bool use8BitMarking)
{
    void* place = LM_Phapi::AlignedBufGet(sizeof(StdNand));
    return place ? new (place) StdNand(parms, pins, sectors, params, use8BitMarking) : nullptr;
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                            uint32_t dieAvailStart, uint32_t dieImageStart, uint32_t dieAvailEnd,
                            uint32_t dieImageEnd, uint32_t wholeMaxSize, bool use8BitMarking)
{
    return CreateObj(parms, pins, sectors, params, nullptr, nullptr, dieAvailStart, dieImageStart, dieAvailEnd,
                     dieImageEnd, wholeMaxSize, use8BitMarking);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, uint32_t dieAvailStart, uint32_t dieImageStart,
                            uint32_t dieAvailEnd, uint32_t dieImageEnd, uint32_t wholeMaxSize, bool use8BitMarking)
{
    return CreateObj(parms, pins, sectors, params, otp, nullptr, dieAvailStart, dieImageStart, dieAvailEnd,
                     dieImageEnd, wholeMaxSize, use8BitMarking);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, NandDieInfo* dies, uint32_t dieAvailStart,
                            uint32_t dieImageStart, uint32_t dieAvailEnd, uint32_t dieImageEnd,
                            uint32_t wholeMaxSize, bool use8BitMarking)
{
    void* place = LM_Phapi::AlignedBufGet(sizeof(StdNand));
    if (!place)
        return nullptr;
    return new (place) StdNand(parms, pins, sectors, params, otp, dies, dieAvailStart, dieImageStart, dieAvailEnd,
                               dieImageEnd, wholeMaxSize, use8BitMarking);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                            AlgorithmTypes::ALGO_TYPE_E type, uint64_t dieAvailStart, uint64_t dieImageStart,
                            uint64_t dieAvailEnd, uint64_t dieImageEnd, uint64_t wholeMaxSize,
                            bool use8BitMarking)
{
    void* place = LM_Phapi::AlignedBufGet(sizeof(StdNand));
    if (!place)
        return nullptr;
    return new (place) StdNand(parms, pins, groups, params, otp, dies, parms64, type, dieAvailStart, dieImageStart,
                               dieAvailEnd, dieImageEnd, wholeMaxSize, use8BitMarking);
}

// ---- Constructors ----------------------------------------------------------

// The obsolete record: no pins, so only a legacy adapter, with its fixed
// lines, can take it.
StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* params, bool use8BitMarking)
    : FlashAlg64(parms, pins, sectors, nullptr, nullptr, AlgorithmTypes::ALGO_TYPE_FLASH64)
{
    StdNandParamsPins full{};
    full.DevBlocks = params->DevBlocks;
    full.ImageBlocks = params->ImageBlocks;
    full.PagesPerBlock = params->PagesPerBlock;
    full.BlkBadMax = params->BlkBadMax;
    full.MainBytesPerPage = params->MainBytesPerPage;
    full.SpareBytesPerPage = params->SpareBytesPerPage;
    full.AleStyle = params->AleStyle;
    full.ReadTimeout = params->ReadTimeout;
    full.ResetTimeout = params->ResetTimeout;
    full.PinCE = PIN_DUT_CE;
    Setup(full, nullptr, nullptr, 0, 0, 0, 0, 0, use8BitMarking);
    if (m_bLegacyAdapter) {
        m_pinWE = PIN_A6;
        m_pinOE = PIN_A7;
        m_pinALE = PIN_A5;
        m_pinCLE = PIN_A4;
        m_pinSE = PIN_A9;
    } else {
        Error(552, __LINE__, kSourceFile, "Obsolete ctor used; please use Parameterset with Pins");
    }
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params, NAND_OTP_Info* otp,
                 NandDieInfo* dies, uint64_t dieAvailStart, uint64_t dieImageStart, uint64_t dieAvailEnd,
                 uint64_t dieImageEnd, uint64_t wholeMaxSize, bool use8BitMarking)
    : FlashAlg64(parms, pins, sectors, nullptr, nullptr, AlgorithmTypes::ALGO_TYPE_FLASH64)
{
    Setup(*params, otp, dies, dieAvailStart, dieImageStart, dieAvailEnd, dieImageEnd, wholeMaxSize, use8BitMarking);
    CheckSePin();
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
                 NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type,
                 uint64_t dieAvailStart, uint64_t dieImageStart, uint64_t dieAvailEnd, uint64_t dieImageEnd,
                 uint64_t wholeMaxSize, bool use8BitMarking)
    : FlashAlg64(parms, pins, nullptr, groups, parms64, type)
{
    Setup(*params, otp, dies, dieAvailStart, dieImageStart, dieAvailEnd, dieImageEnd, wholeMaxSize, use8BitMarking);
    CheckSePin();
}

// Steps shared by every constructor: copy the record, take the bus width,
// clear the state flags, then the defaults of CtorInit.
void StdNand::Setup(const StdNandParamsPins& params, NAND_OTP_Info* otp, NandDieInfo* dies, uint64_t dieAvailStart,
                    uint64_t dieImageStart, uint64_t dieAvailEnd, uint64_t dieImageEnd, uint64_t wholeMaxSize,
                    bool use8BitMarking)
{
    m_bb_mgr_p = nullptr;
    m_nand_hw_p = nullptr;
    m_AleStyle = params.AleStyle;
    m_DevBlocks = params.DevBlocks;
    m_ImageBlocks = params.ImageBlocks;
    m_BlkBadMax = params.BlkBadMax;
    m_PagesPerBlock = params.PagesPerBlock;
    m_MainWords = params.MainBytesPerPage;
    m_SpareWords = params.SpareBytesPerPage;
    m_read_timeout = params.ReadTimeout;
    m_ResetTimeout = params.ResetTimeout;
    m_pinWE = params.PinWE;
    m_pinOE = params.PinOE;
    m_pinALE = params.PinALE;
    m_pinCLE = params.PinCLE;
    m_pinCE = params.PinCE;
    m_pinSE = params.PinSE;
    m_BBSchemeFeature = params.BBSchemeFeature;
    m_BlockSelectOffset = params.BlockSelectOffset;
    m_WaitStates = params.WaitStates;
    m_DieAvailStart = dieAvailStart;
    m_DieImageStart = dieImageStart;
    m_DieAvailEnd = dieAvailEnd;
    m_DieImageEnd = dieImageEnd;
    m_WholeMaxSize = wholeMaxSize;
    m_pOtpInfo = otp;
    m_pDieInfo = dies;

    m_DataWidth = m_devParms->DataWidthBits();
    m_VerifyStride = 1;
    m_bUse8BitBadBlockMarking = use8BitMarking;
    m_bLegacyAdapter = false;
    m_bInitialized = false;
    m_bVerifyAfterProg = false;
    m_bImageMarkSeen = false;
    m_PrimaryBadBlockInfo_p = nullptr;
    m_SecondaryBadBlockInfo_p = nullptr;
    CtorInit();
    CheckAleStyle();
}

void StdNand::CtorInit()
{
    dbgprintf("StdNand CtorInit\n");
    m_algoType |= kInPoolBit;

    m_BBHandlingType = 0;
    m_bFill00InitialBB = false;
    m_pPageFreeStatus = nullptr;
    m_pBlockLastFreeSpaceBgnPage = nullptr;
    m_BBMarkStyle = 0;
    m_BBDetection = 0;
    m_pPreProgBuf = nullptr;
    m_PreProgBufBlocks = 0;
    m_bSafetyIdCheckOff = false;
    m_ChipEccState = 0xF0;

    m_DataCompMask = m_DataWidth == 8 ? 0xFF00 : 0;
    const uint32_t position = m_devParms->BbmarkPosition();
    if (position & DEVPARMS::kBbmarkGiven)
        m_BadBlkmarkOffset = static_cast<uint8_t>(position);
    else if (m_DataWidth == 8)
        m_BadBlkmarkOffset = 5;
    else
        m_BadBlkmarkOffset = m_bUse8BitBadBlockMarking ? 2 : 0;

    m_bResetBeforeProgram = (m_devParms->NandFlagsB() & NandFlagsB::NAND_RESET_BEFORE_PROGRAM) != 0;
    m_bResetBeforeRead = (m_devParms->NandFlagsB() & NandFlagsB::NAND_RESET_BEFORE_READ) != 0;
    m_bLegacyAdapter = Adapters::IsLegacy(m_devParms->AdapterNumber());

    m_PrimaryBadBlockInfo_p = nullptr;
    m_SecondaryBadBlockInfo_p = nullptr;
    m_ErrBitsAllowed = 0;
    m_NewBadCount = new int[kDuts]();
    m_NewBadList = new uint32_t*[kDuts]();

    m_PageWords = m_MainWords + m_SpareWords;
    m_PageBytes = m_PageWords * (m_DataWidth / 8);
    m_bReadDone = false;
    m_pBadInfoBeforeMarks = nullptr;
    m_uSdelayBusyPoll = 0;

    // Members that later steps set; cleared so that nothing starts undefined.
    m_BBMarkCompMask = m_DataCompMask;
    m_ReadyBitMask = 0x40;
    m_bCheckBBMarkInImage = true;
    m_bForceOtpBlankCheck = false;
    for (uint32_t& reg : m_DutDataReg)
        reg = 0;
    m_MarkBadAnswer = 2;
    m_pPageBuf = nullptr;
    m_MarkPageCount = 0;
    m_DisabledDuts = 0;
    m_FirstProgPending = 0;
    m_bSkipFreePages = false;
    m_bSkipLastFreeSpace = false;
    m_DefaultDieInfo = NandDieInfo{};
    m_CompareMask = 0;
    m_MarkPages = 0;
    m_LastAnalysedBlock = 0;
    m_bInitializeDone = false;
}

// On the one adapter whose SE line is wired to A9, another SE line cannot work.
void StdNand::CheckSePin()
{
    if (m_devParms->AdapterNumber() == Adapters::kSeOnA9Adapter && m_pinSE != PIN_A9)
        Error(552, __LINE__, kSourceFile, "SE pin must be A9 on this socket adapter");
}

StdNand::~StdNand()
{
    dbgprintf("StdNand dtor\n");
    // The pool gives its pieces back last in, first out: the scheme came
    // after the driver.
    if (m_bb_mgr_p) {
        m_bb_mgr_p->DeleteObj();
        m_bb_mgr_p = nullptr;
    }
    if (m_nand_hw_p) {
        NANDHardwareAPI::DeleteObj(m_nand_hw_p);
        m_nand_hw_p = nullptr;
    }
    GiveBack(m_flashApi, m_PrimaryBadBlockInfo_p);
    GiveBack(m_flashApi, m_SecondaryBadBlockInfo_p);
    GiveBack(m_flashApi, m_pPageBuf);
    GiveBack(m_flashApi, m_pPageFreeStatus);
    GiveBack(m_flashApi, m_pBlockLastFreeSpaceBgnPage);
    GiveBack(m_flashApi, m_pPreProgBuf);
    m_pOtpInfo = nullptr;
    delete[] m_pBadInfoBeforeMarks;
    delete[] m_NewBadList;
    delete[] m_NewBadCount;
}

uint32_t StdNand::AlgoTypeGet()
{
    return m_algoType & 0xFFFF;
}
