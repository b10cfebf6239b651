#include "include/FlashAlg64.h"

namespace {
constexpr uint32_t kCommandFailure = 2;
constexpr const char* kFile = "include/FlashAlg64";
} // namespace

bool AlgImagePaging::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out)
{
    if (out)
        *out = nullptr;
    return query == AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING;
}

uint32_t FlashAlg64::Program(ImagePageInfo&) { ReportUnsupported(__LINE__, kFile); return kCommandFailure; }
uint32_t FlashAlg64::Verify(ImagePageInfo&) { ReportUnsupported(__LINE__, kFile); return kCommandFailure; }
uint32_t FlashAlg64::VerifySecProt() { ReportUnsupported(__LINE__, kFile); return kCommandFailure; }
uint32_t FlashAlg64::Read(ImagePageInfo&) { ReportUnsupported(__LINE__, kFile); return kCommandFailure; }
uint32_t FlashAlg64::ReadSecProt() { ReportUnsupported(__LINE__, kFile); return kCommandFailure; }
void FlashAlg64::PowerUp() { ReportUnsupported(__LINE__, kFile); }
void FlashAlg64::PowerDown() { ReportUnsupported(__LINE__, kFile); }
uint32_t FlashAlg64::IDCheck() { ReportUnsupported(__LINE__, kFile); return 0; }
uint32_t FlashAlg64::BlankCheck() { ReportUnsupported(__LINE__, kFile); return kCommandFailure; }
uint32_t FlashAlg64::Erase() { ReportUnsupported(__LINE__, kFile); return kCommandFailure; }
uint32_t FlashAlg64::Protect() { ReportUnsupported(__LINE__, kFile); return kCommandFailure; }
uint32_t FlashAlg64::Function1(void*, int) { ReportUnsupported(__LINE__, kFile); return 0; }
uint32_t FlashAlg64::Function2(void*, int) { ReportUnsupported(__LINE__, kFile); return 0; }
uint32_t FlashAlg64::Function3(void*, int) { ReportUnsupported(__LINE__, kFile); return 0; }
uint32_t FlashAlg64::Op1(void*, int) { ReportUnsupported(__LINE__, kFile); return 0; }
uint32_t FlashAlg64::Op2(void*, int) { ReportUnsupported(__LINE__, kFile); return 0; }
uint32_t FlashAlg64::Op3(void*, int) { ReportUnsupported(__LINE__, kFile); return 0; }
uint32_t FlashAlg64::EraseBlock(int) { ReportUnsupported(__LINE__, kFile); return 0; }
uint32_t FlashAlg64::ProgramBlock(int) { ReportUnsupported(__LINE__, kFile); return 0; }
uint32_t FlashAlg64::ProtectBlock(int) { ReportUnsupported(__LINE__, kFile); return 0; }
