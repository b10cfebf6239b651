#include "include/FlashAlg.h"

#include "include/FlashAlg64.h"
#include "include/ose.h"
#include "platform/LM_Phapi.h"

namespace {
constexpr uint32_t kUnsupported = 33;
constexpr uint32_t kCommandFailure = 2;
constexpr const char* kFile = "include/FlashAlg";
} // namespace

TWAlgorithm::TWAlgorithm(DEVPARMS* parms, DEVPINS* pins)
    : TWAlgorithm(parms, pins, ALGO_TYPE_GENERIC, PROG_API_BASIC)
{
}

TWAlgorithm::TWAlgorithm(DEVPARMS* parms, DEVPINS* pins, ALGO_TYPE_E kind, PROG_API_TYPE_E apiType)
    : m_devParms(parms), m_devPins(pins), m_algoType(kind), m_apiType(apiType)
{
    dbgprintf("TWAlgorithm Constructed\n");
}

void TWAlgorithm::ProgApiPtrSet(ProgAPI* api)
{
    m_progApi = api;
    if (APITypeGet() == PROG_API_FLASH)
        LM_Phapi::LMRegisterAPI(static_cast<FlashProgAPI*>(api));
}

void TWAlgorithm::Initialize()
{
    if (!m_progApi)
        return;
    FlashProgAPI* host = Host();
    m_baseAddr = m_baseAddrCopy1 = m_baseAddrCopy2 = host->BaseAddrGet();
    m_gangSktBaseAddr = m_gangSktBaseAddrCopy1 = m_gangSktBaseAddrCopy2 = host->GangSktBaseAddrGet();
    m_baseAddr2 = host->BaseAddr2Get();
    m_baseAddr3 = host->BaseAddr3Get();
    dbgprintf("TWAlgorithm Initialized\n");
}

DEVPARMS* TWAlgorithm::GetDevParms() { return m_devParms; }
DEVPINS* TWAlgorithm::GetDevPins() { return m_devPins; }
uint32_t TWAlgorithm::AlgoTypeGet() { return m_algoType; }
AlgorithmTypes::PROG_API_TYPE_E TWAlgorithm::APITypeGet() { return m_apiType; }

void TWAlgorithm::PowerUp()
{
    FlashProgAPI* host = Host();
    host->Supply1Set(m_devParms->Supply1Level(), 1);
    host->Supply2Set(m_devParms->Supply2Level(), 1);
    host->Supply3Set(m_devParms->Supply3Level(), 1);
}

void TWAlgorithm::PowerDown()
{
    FlashProgAPI* host = Host();
    host->Supply1Set(0, 1);
    host->Supply2Set(0, 1);
    host->Supply3Set(0, 1);
}

void TWAlgorithm::AlgorithmDestruct(TWAlgorithm* p)
{
    if (!p)
        return;
    // The full object of the image-paging kinds starts with its AlgImagePaging part.
    AlgImagePaging* full = nullptr;
    switch (p->AlgoTypeGet()) {
    case 3:
    case 4:
        delete static_cast<FlashAlg*>(p);
        return;
    case 5:
    case 8:
    case 9:
        full = static_cast<FlashAlg64*>(static_cast<FlashAlg*>(p));
        if (p->m_algoType & kInPoolBit) {
            dbgprintf("TWAlg Destruct: manual delete from LM_Phapi buffer\n");
            void* storage = dynamic_cast<void*>(full);
            full->~AlgImagePaging();
            LM_Phapi::AlignedBufFree(storage);
            return;
        }
        delete full;
        return;
    case 6:
        full = static_cast<FlashAlg64*>(static_cast<FlashAlg*>(p));
        delete full;
        return;
    default:
        return;
    }
}

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors)
    : FlashAlg(parms, pins, sectors, ALGO_TYPE_FLASH, PROG_API_FLASH)
{
}

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, ALGO_TYPE_E kind,
                   PROG_API_TYPE_E apiType)
    : TWAlgorithm(parms, pins, kind, apiType), m_devSectors(sectors)
{
}

void FlashAlg::ProgApiPtrSet(ProgAPI* api)
{
    TWAlgorithm::ProgApiPtrSet(api);
    m_flashApi = static_cast<FlashProgAPI*>(api);
}

void FlashAlg::ReportUnsupported(uint16_t line, const char* file)
{
    if (m_flashApi)
        m_flashApi->ErrorReport(kUnsupported, line, file, nullptr);
}

void FlashAlg::PowerUp() { ReportUnsupported(__LINE__, kFile); }
void FlashAlg::PowerDown() { ReportUnsupported(__LINE__, kFile); }
uint32_t FlashAlg::IDCheck() { ReportUnsupported(__LINE__, kFile); return 0; }
uint32_t FlashAlg::BlankCheck() { ReportUnsupported(__LINE__, kFile); return kCommandFailure; }
uint32_t FlashAlg::Erase() { ReportUnsupported(__LINE__, kFile); return kCommandFailure; }
uint32_t FlashAlg::Program() { ReportUnsupported(__LINE__, kFile); return kCommandFailure; }
uint32_t FlashAlg::Protect() { ReportUnsupported(__LINE__, kFile); return kCommandFailure; }
uint32_t FlashAlg::Verify() { ReportUnsupported(__LINE__, kFile); return kCommandFailure; }
DEVSECTORS* FlashAlg::GetDevSectors() { return m_devSectors; }
uint32_t FlashAlg::GetNumSectors() { return m_devParms->NumSectors(); }
uint32_t FlashAlg::Read() { ReportUnsupported(__LINE__, kFile); return kCommandFailure; }
uint32_t FlashAlg::Function1(void*, int) { ReportUnsupported(__LINE__, kFile); return 0; }
uint32_t FlashAlg::Function2(void*, int) { ReportUnsupported(__LINE__, kFile); return 0; }
uint32_t FlashAlg::Function3(void*, int) { ReportUnsupported(__LINE__, kFile); return 0; }
uint32_t FlashAlg::Op1(void*, int) { ReportUnsupported(__LINE__, kFile); return 0; }
uint32_t FlashAlg::Op2(void*, int) { ReportUnsupported(__LINE__, kFile); return 0; }
uint32_t FlashAlg::Op3(void*, int) { ReportUnsupported(__LINE__, kFile); return 0; }
uint32_t FlashAlg::EraseBlock(int) { ReportUnsupported(__LINE__, kFile); return 0; }
uint32_t FlashAlg::ProgramBlock(int) { ReportUnsupported(__LINE__, kFile); return 0; }
uint32_t FlashAlg::ProtectBlock(int) { ReportUnsupported(__LINE__, kFile); return 0; }
