// The image operations, blank check, erase, OTP pages and first-program
// extras that this build of StdNand does not offer yet. Each answers as the
// framework's default for an unsupported operation does: error 33, result 2.
#include "nand/StdNand.h"
#include "platform/LM_Phapi.h"

namespace {

constexpr const char* kSourceFile = "nand/StdNandPending.cpp";

uint32_t Unsupported(unsigned line)
{
    LM_Phapi::ExceptionThrow(33, static_cast<unsigned short>(line), kSourceFile, nullptr);
    return 2;
}

} // namespace

uint32_t StdNand::Program(ImagePageInfo&) { return Unsupported(__LINE__); }
uint32_t StdNand::Verify(ImagePageInfo&) { return Unsupported(__LINE__); }
uint32_t StdNand::Read(ImagePageInfo&) { return Unsupported(__LINE__); }
uint32_t StdNand::BlankCheck() { return Unsupported(__LINE__); }
uint32_t StdNand::Program_Std(ImagePageInfo&) { return Unsupported(__LINE__); }
uint32_t StdNand::Verify_Std(ImagePageInfo&) { return Unsupported(__LINE__); }
uint32_t StdNand::BlankCheck_Std() { return Unsupported(__LINE__); }
uint32_t StdNand::Program_SM(ImagePageInfo&) { return Unsupported(__LINE__); }
uint32_t StdNand::Verify_SM(ImagePageInfo&) { return Unsupported(__LINE__); }
uint32_t StdNand::BlankCheck_SM() { return Unsupported(__LINE__); }
uint32_t StdNand::ProgStatusCheck() { return Unsupported(__LINE__); }
uint32_t StdNand::GetProgResult(uint32_t, uint32_t*, uint32_t) { return Unsupported(__LINE__); }
uint32_t StdNand::EraseBlock(uint32_t, uint32_t*, uint32_t*) { return Unsupported(__LINE__); }
uint32_t StdNand::ProgramBlock_Std(ImagePageInfo&, uint32_t, uint32_t*) { return Unsupported(__LINE__); }
uint32_t StdNand::ProgramBlock_SM(ImagePageInfo&, uint32_t, uint32_t*) { return Unsupported(__LINE__); }
uint32_t StdNand::VerifyBlock_Std(ImagePageInfo&, uint32_t, uint32_t*) { return Unsupported(__LINE__); }
uint32_t StdNand::VerifyBlock_SM(ImagePageInfo&, uint32_t, uint32_t*) { return Unsupported(__LINE__); }
uint32_t StdNand::PreProgVeriBlocks() { return Unsupported(__LINE__); }
uint32_t StdNand::BlankCheckOTP() { return Unsupported(__LINE__); }
uint32_t StdNand::ProgramOTP(ImagePageInfo&) { return Unsupported(__LINE__); }
uint32_t StdNand::VerifyOTP(ImagePageInfo&) { return Unsupported(__LINE__); }
uint32_t StdNand::ReadOTP(ImagePageInfo&) { return Unsupported(__LINE__); }
uint32_t StdNand::EraseFullDevice() { return Unsupported(__LINE__); }
uint32_t StdNand::EraseUsingBBM() { return Unsupported(__LINE__); }
