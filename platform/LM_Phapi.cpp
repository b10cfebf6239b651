/*
 * Provides the module's shared platform services on top of the bus and the registered host
 * interface. LMRegisterAPI stores the host; the first service that needs a register then runs
 * Initialize, which asks the host for the addresses and finds the board type from the chip
 * selects. The socket and mode setters are read-modify-write cycles on those registers. The buffer
 * pool, the clock and the allocation list keep their own file-level state and work without a host.
 * Errors go to the host once it is registered, and to the debug output before that.
 */
#include "platform/LM_Phapi.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "include/ProgAPI.h"
#include "include/ose.h"
#include "platform/Bus.h"

namespace {

constexpr const char* kFile = "platform/LM_Phapi";
constexpr unsigned kPoolError = 31;
constexpr unsigned kBoardTypeError = 37;
constexpr unsigned kRangeError = 39;

// Host register ids.
constexpr uint32_t kCtrlRegId = 5, kStatusRegId = 6, kOscCtrlRegId = 8, kVersionRegId = 12, kOscFreqRegId = 21,
                   kModeRegId = 26;

// Controller: internal memory map register and the memory controller's
// base and option registers of chip selects 0 and 3.
constexpr uint32_t kImmrSpr = 638;
constexpr uint32_t kBr0 = 0x100, kOr0 = 0x104, kBr3 = 0x118, kOr3 = 0x11C;
// The compare uses the top 12 bits, so a base register reading 0xFA400801 still matches
// 0xFA400000.
constexpr uint32_t kFpgaChipSelectBase = 0xFA400000, kBaseMask = 0xFFF00000;
// Wait states sit in bits 4 to 7 of an option register: 0x85 masks to 0x80 and shifts down to 8.
constexpr uint32_t kScyShift = 4, kScyMask = 0xFu << kScyShift;

// Status register bits.
constexpr unsigned kSelectedDutShift = 8, kByteSwapBit = 11, kActiveDutShift = 12;
// Control register bits.
constexpr unsigned kGngWsBit = 7, kSingleSocketBit = 9, kOscEnableBit = 12;
// Mode register bits.
constexpr unsigned kAddressShiftBit = 1, kLegacyModeBit = 4, kAddressShift32Bit = 10;

constexpr size_t kEventLogPiece = 85;
constexpr uint32_t kWrapMs = 4294967; // 2^32 microseconds, in whole milliseconds

// Names the chip select that decodes the FPGA, and so the option register that holds its wait
// states.
enum BoardType : uint32_t { kBoardUnknown = 0, kBoardCs3 = 1, kBoardCs0 = 2 };

// Register addresses and settings filled in by Initialize. Preset puts back these defaults, so an
// address of 0 means that no host has been asked yet.
struct Services {
    uint32_t m_accessWS = 8;
    uint32_t m_boardType = kBoardUnknown;
    uint32_t m_socketStatusReg = 0;
    uint32_t m_socketCtrlReg = 0;
    uint32_t m_oscCtrlReg = 0;
    uint32_t m_oscFreqReg = 0;
    uint32_t m_fpgaModeReg = 0;
    uint32_t m_fpgaVersionReg = 0;
    uint32_t m_scopePinReg = 0;
    uint32_t m_singleSktBaseAddr = 0;
    uint32_t m_gangSktBaseAddr = 0;
    uint32_t m_baseAddr2 = 0;
    uint32_t m_baseAddr3 = 0;
    uint8_t m_bDebugMsgToEventLog = 0;
};
Services theLM_Phapi;

// The pool: entry 0 is the start offset, entry k the end of live block k.
static_assert(LM_Phapi::kPoolAlign >= 4 && (LM_Phapi::kPoolAlign & (LM_Phapi::kPoolAlign - 1)) == 0);
// Without this, a last block that fits by its size could be rounded up to an end beyond the pool.
static_assert(LM_Phapi::kPoolBytes % LM_Phapi::kPoolAlign == 0);
alignas(LM_Phapi::kPoolAlign) uint8_t PsHeapBuff[LM_Phapi::kPoolBytes];
uint32_t pPsElements[LM_Phapi::kPoolPieces + 1];
uint32_t pPSCurPtrNum = 0;

// The clock's last reading and the milliseconds gathered from earlier wraps. Preset leaves both
// alone, and the pool's counter too.
uint32_t clockLastUs = 0;
uint32_t clockOffsetMs = 0;

char fcPrintfBuffer[1000];

// Holds a copy of the file name, cut to 99 characters, so the caller's string need not outlive the
// entry.
struct MallocInfo {
    void* address;
    uint32_t line;
    char file[100];
};
std::vector<MallocInfo> mallocInfoList;

// As long as Initialize has not succeeded, whether for lack of a host or an unknown board, each
// call tries again.
void EnsureInitialized()
{
    if (!LM_Phapi::m_initialized)
        LM_Phapi::Initialize();
}

// Register accessors name the register by its member, so that the address
// is read after the services are initialised.
using RegisterMember = uint32_t Services::*;

// The host must be registered before any register accessor runs, because until then the member
// still holds 0.
uint32_t Address(RegisterMember reg)
{
    EnsureInitialized();
    return theLM_Phapi.*reg;
}

uint16_t Get16(RegisterMember member)
{
    return Bus::Get().Read16(Address(member));
}

void Put16(RegisterMember member, uint16_t value)
{
    Bus::Get().Write16(Address(member), value);
}

// Reads the register, changes the one bit and writes the rest back as read.
void SetBit16(RegisterMember member, unsigned bit, bool on)
{
    const uint32_t reg = Address(member);
    Bus& bus = Bus::Get();
    const uint16_t mask = static_cast<uint16_t>(1u << bit);
    const uint16_t value = bus.Read16(reg);
    bus.Write16(reg, static_cast<uint16_t>(on ? value | mask : value & ~mask));
}

void SetBit32(RegisterMember member, unsigned bit, bool on)
{
    const uint32_t reg = Address(member);
    Bus& bus = Bus::Get();
    const uint32_t mask = 1u << bit;
    const uint32_t value = bus.Read32(reg);
    bus.Write32(reg, on ? value | mask : value & ~mask);
}

// The upper 16 bits of the special-purpose register give the base of the internal memory map.
// Callers must know the board type first, since every type other than chip select 3 gets the
// register of chip select 0.
uint32_t ChipSelectOptionReg()
{
    const uint32_t immr = Bus::Get().ReadSpr(kImmrSpr) & 0xFFFF0000u;
    return immr + (theLM_Phapi.m_boardType == kBoardCs3 ? kOr3 : kOr0);
}

uint64_t RoundUpToPoolAlign(uint64_t offset)
{
    // The sum is 64 bits wide, so an offset plus a huge size cannot wrap to a small end. With an
    // alignment of 4, 5 becomes 8 and 8 stays 8.
    return (offset + LM_Phapi::kPoolAlign - 1) & ~uint64_t{LM_Phapi::kPoolAlign - 1};
}

// A line of 200 characters is posted as 85, 85 and 30; length 0 posts nothing. The caller checks
// that a host is registered.
void PostPieces(const char* line, size_t length)
{
    char piece[kEventLogPiece + 1];
    for (size_t at = 0; at < length; at += kEventLogPiece) {
        const size_t n = length - at < kEventLogPiece ? length - at : kEventLogPiece;
        std::memcpy(piece, line + at, n);
        piece[n] = '\0';
        LM_Phapi::m_flashapi_p->EventLogPost(piece);
    }
}

} // namespace

bool LM_Phapi::m_initialized = false;
FlashProgAPI* LM_Phapi::m_flashapi_p = nullptr;

void LM_Phapi::Preset()
{
    mallocInfoList.clear();
    theLM_Phapi = Services{};
    // A fresh start has no host and reads the registers again.
    m_initialized = false;
    // With the host gone as well, LMRegisterAPI has to be called again before the services can
    // initialise.
    m_flashapi_p = nullptr;
}

// Stores the pointer and reads nothing yet. Once the services are initialised, a different host
// does not change the stored addresses unless Preset runs first.
void LM_Phapi::LMRegisterAPI(FlashProgAPI* api)
{
    m_flashapi_p = api;
}

void LM_Phapi::Initialize()
{
    FlashProgAPI* host = m_flashapi_p;
    if (!host)
        return; // nothing to read the registers from before the hand-over
    Services& s = theLM_Phapi;
    s.m_socketStatusReg = host->HwRegAddrGet(kStatusRegId);
    s.m_socketCtrlReg = host->HwRegAddrGet(kCtrlRegId);
    s.m_fpgaModeReg = host->HwRegAddrGet(kModeRegId);
    s.m_fpgaVersionReg = host->HwRegAddrGet(kVersionRegId);
    // The scope pin register has no host id; it lies at offset 0xC of the status register's 64 KB
    // block, so a status register at 0xFA400006 gives 0xFA40000C.
    s.m_scopePinReg = (s.m_socketStatusReg & 0xFFFF0000u) + 0xC;
    s.m_singleSktBaseAddr = host->SingleSktBaseAddrGet();
    s.m_gangSktBaseAddr = host->GangSktBaseAddrGet();
    s.m_baseAddr2 = host->BaseAddr2Get();
    s.m_baseAddr3 = host->BaseAddr3Get();
    s.m_oscCtrlReg = host->HwRegAddrGet(kOscCtrlRegId);
    s.m_oscFreqReg = host->HwRegAddrGet(kOscFreqRegId);

    Bus& bus = Bus::Get();
    const uint32_t immr = bus.ReadSpr(kImmrSpr) & 0xFFFF0000u;
    // Chip select 3 is tried first, so it wins if both base registers match. The wait states found
    // here are what SetFPGAAccessWS(-1) later restores.
    if ((bus.Read32(immr + kBr3) & kBaseMask) == kFpgaChipSelectBase) {
        s.m_boardType = kBoardCs3;
        s.m_accessWS = (bus.Read32(immr + kOr3) & kScyMask) >> kScyShift;
    } else if ((bus.Read32(immr + kBr0) & kBaseMask) == kFpgaChipSelectBase) {
        s.m_boardType = kBoardCs0;
        s.m_accessWS = (bus.Read32(immr + kOr0) & kScyMask) >> kScyShift;
    } else {
        s.m_boardType = kBoardUnknown;
        // This must not go through ExcErrorMsg, which would call Initialize again and recurse. The
        // services stay uninitialised, so the next access repeats the detection.
        ExceptionThrow(kBoardTypeError, __LINE__, kFile, "unable to determine Controller Board type");
        return;
    }

    uint32_t debugToEventLog = 0;
    // If the host does not know the feature, the flag keeps its default of 0 and messages go to
    // the debug output.
    if (host->SpecialFeatureGet("Debug Messages in Eventlog", &debugToEventLog))
        s.m_bDebugMsgToEventLog = debugToEventLog != 0;
    // Set last, so that no early exit leaves the services marked as ready.
    m_initialized = true;
}

uint16_t LM_Phapi::ActiveDUTMaskGet()
{
    return (Get16(&Services::m_socketStatusReg) >> kActiveDutShift) & 0xF;
}

// Sockets are numbered in the reverse order of DUTs: DUTs 1 and 3 (mask 0x5) become sockets 4 and
// 2 (mask 0xA).
uint16_t LM_Phapi::ActiveSocketMaskGet()
{
    const uint16_t duts = ActiveDUTMaskGet();
    uint16_t sockets = 0;
    for (unsigned dut = 1; dut <= 4; ++dut)
        if (duts & (1u << (dut - 1)))
            sockets |= static_cast<uint16_t>(1u << (4 - dut)); // socket 5 - dut
    return sockets;
}

// Returns whether single-socket mode is on. The DUT number, 1 to 4, is stored in either mode, so
// callers must look at the result before relying on it.
bool LM_Phapi::ActiveReadDUTGet(uint16_t* dut)
{
    *dut = static_cast<uint16_t>(((Get16(&Services::m_socketStatusReg) >> kSelectedDutShift) & 3) + 1);
    return (Get16(&Services::m_socketCtrlReg) >> kSingleSocketBit) & 1;
}

bool LM_Phapi::ActiveReadSocketGet(uint16_t* socket)
{
    uint16_t dut = 0;
    const bool single = ActiveReadDUTGet(&dut);
    *socket = static_cast<uint16_t>(5 - dut);
    return single;
}

// The mask has one bit per DUT and replaces status bits 12 to 15; the lower 12 bits are kept. Mask
// 0x5 on a status of 0x0800 gives 0x5800.
void LM_Phapi::SetGangSktMode(uint16_t mask)
{
    if (mask > 15) {
        ExceptionThrow(kRangeError, __LINE__, kFile, nullptr);
        return;
    }
    SetBit16(&Services::m_socketCtrlReg, kSingleSocketBit, false);
    const uint16_t status = Get16(&Services::m_socketStatusReg);
    Put16(&Services::m_socketStatusReg, static_cast<uint16_t>((status & 0x0FFF) | (mask << kActiveDutShift)));
}

// DUT 0 is accepted and leaves no DUT active.
void LM_Phapi::SetSingleSktMode(uint16_t dut)
{
    if (dut > 4) {
        ExceptionThrow(kRangeError, __LINE__, kFile, nullptr);
        return;
    }
    SetBit16(&Services::m_socketCtrlReg, kSingleSocketBit, true);
    // Clears the selected-DUT field and the active mask but keeps the byte-swap bit. For DUT 3,
    // 0x0200 (index 2) and 0x4000 (active bit 14) are then added.
    uint16_t status = Get16(&Services::m_socketStatusReg) & 0x0CFF;
    if (dut > 0)
        status = static_cast<uint16_t>(status | ((dut - 1) << kSelectedDutShift) | (1u << (kActiveDutShift - 1 + dut)));
    Put16(&Services::m_socketStatusReg, status);
}

void LM_Phapi::SetGNGWSBit(bool on)
{
    SetBit16(&Services::m_socketCtrlReg, kGngWsBit, on);
}

void LM_Phapi::SetNandLegacyMode(bool on)
{
    SetBit16(&Services::m_fpgaModeReg, kLegacyModeBit, on);
}

void LM_Phapi::EnableHWByteSwap(bool on)
{
    SetBit16(&Services::m_socketStatusReg, kByteSwapBit, on);
}

// The bit's sense depends on the byte swap: with swap on it follows the argument, with swap off it
// is the inverse. EnableHWByteSwap therefore has to be called first, and this again after the swap
// changes.
void LM_Phapi::EnableAddressShift(bool on)
{
    const bool byteSwap = (Get16(&Services::m_socketStatusReg) >> kByteSwapBit) & 1;
    SetBit16(&Services::m_fpgaModeReg, kAddressShiftBit, byteSwap ? on : !on);
}

// Mode 0 sets the ordinary shift bit, mode 1 the 32-bit one, and any other mode clears both.
void LM_Phapi::Set32BitAddressShift(int mode)
{
    SetBit16(&Services::m_fpgaModeReg, kAddressShiftBit, mode == 0);
    SetBit16(&Services::m_fpgaModeReg, kAddressShift32Bit, mode == 1);
}

// Switching on loads the frequency code into bits 16 to 23 before the enable bit is set, so the
// oscillator is not enabled with an old code. Switching off undoes the steps in reverse order.
void LM_Phapi::OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E code)
{
    if (on) {
        SetBit32(&Services::m_oscCtrlReg, 31, false);
        Bus& bus = Bus::Get();
        const uint32_t freqReg = Address(&Services::m_oscFreqReg);
        bus.Write32(freqReg, (bus.Read32(freqReg) & ~0x00FF0000u) | (uint32_t{code} << 16));
        SetBit16(&Services::m_socketCtrlReg, kOscEnableBit, true);
    } else {
        SetBit16(&Services::m_socketCtrlReg, kOscEnableBit, false);
        SetBit32(&Services::m_oscCtrlReg, 31, true);
    }
}

void LM_Phapi::ScopePinSet(bool on)
{
    SetBit16(&Services::m_scopePinReg, 7, on);
}

uint16_t LM_Phapi::FPGAVerGet()
{
    return static_cast<uint16_t>(Bus::Get().Read32(Address(&Services::m_fpgaVersionReg)) & 0xFFFF);
}

// Takes 0 to 15, or -1 for the setting found at initialisation. A value of 3 puts 0x30 into the
// option register and keeps its other bits.
void LM_Phapi::SetFPGAAccessWS(int ws)
{
    EnsureInitialized();
    if (theLM_Phapi.m_boardType == kBoardUnknown) {
        ExceptionThrow(kBoardTypeError, __LINE__, kFile, "unknown Controller Board type");
        return;
    }
    // The saved setting is a 4-bit field.
    const int value = ws == -1 ? static_cast<int>(theLM_Phapi.m_accessWS) : ws;
    if (value < 0 || value > 15) {
        ExceptionThrow(kRangeError, __LINE__, kFile, nullptr);
        return;
    }
    Bus& bus = Bus::Get();
    const uint32_t optionReg = ChipSelectOptionReg();
    const uint32_t option = bus.Read32(optionReg);
    bus.Write32(optionReg, (option & ~kScyMask) | (static_cast<uint32_t>(value) << kScyShift));
}

uint32_t LM_Phapi::SingleSktBaseAddrGet()
{
    EnsureInitialized();
    return theLM_Phapi.m_singleSktBaseAddr;
}

uint32_t LM_Phapi::GangSktBaseAddrGet()
{
    EnsureInitialized();
    return theLM_Phapi.m_gangSktBaseAddr;
}

// Each block starts where the previous one ends. With an alignment of 4, requests for 10 and 4
// bytes return offsets 0 and 12 and leave the table as 0, 12, 16.
void* LM_Phapi::AlignedBufGet(unsigned size)
{
    if (pPSCurPtrNum == 0)
        pPsElements[0] = 0; // the pool itself is aligned
    if (pPSCurPtrNum == kPoolPieces) {
        ExceptionThrow(kPoolError, __LINE__, kFile, "too many elements allocated");
        return nullptr;
    }
    const uint32_t start = pPsElements[pPSCurPtrNum];
    // An empty request still takes one aligned unit, so no two live blocks share an address.
    if (size == 0)
        size = 1;
    const uint64_t end = RoundUpToPoolAlign(uint64_t{start} + size);
    if (end > kPoolBytes) {
        char text[48];
        std::snprintf(text, sizeof text, "unable to alloc %d bytes", static_cast<int>(size));
        ExceptionThrow(kPoolError, __LINE__, kFile, text);
        return nullptr;
    }
    pPsElements[++pPSCurPtrNum] = static_cast<uint32_t>(end);
    return PsHeapBuff + start;
}

void LM_Phapi::AlignedBufFree(void* p)
{
    // Blocks come back last in, first out; anything else would free a live
    // block or underflow the table, so it is refused.
    if (pPSCurPtrNum == 0 || p != PsHeapBuff + pPsElements[pPSCurPtrNum - 1]) {
        ExceptionThrow(kPoolError, __LINE__, kFile, "free without matching allocation");
        return;
    }
    // Lowering the count is enough: the entry now on top is the freed block's start, where the
    // next request begins.
    --pPSCurPtrNum;
}

// A reading below the last one counts as one wrap. After 4294000000, a reading of 1000000 adds
// 4294967 and returns 4295967. It must be called at least once per wrap, about every 71 minutes,
// or a wrap goes unseen.
uint32_t LM_Phapi::ClockMS()
{
    const uint32_t now = Bus::Get().MicrosecondsGet();
    if (now < clockLastUs)
        clockOffsetMs += kWrapMs;
    clockLastUs = now;
    return now / 1000 + clockOffsetMs;
}

void LM_Phapi::ExceptionThrow(unsigned code, unsigned short line, const char* file, const char* text)
{
    if (m_flashapi_p)
        m_flashapi_p->ErrorReport(code, line, file, text);
    else if (text)
        dbgprintf("Error at %s line %d: %s\n", file, line, text);
    else
        dbgprintf("Error at %s line %d\n", file, line);
}

uint16_t ActiveDUTMaskGet() { return LM_Phapi::ActiveDUTMaskGet(); }
uint16_t ActiveSocketMaskGet() { return LM_Phapi::ActiveSocketMaskGet(); }
void ScopePinSet(bool on) { LM_Phapi::ScopePinSet(on); }
uint32_t SingleSktBaseAddrGet() { return LM_Phapi::SingleSktBaseAddrGet(); }
uint32_t GangSktBaseAddrGet() { return LM_Phapi::GangSktBaseAddrGet(); }

// Text "a\r\n\nb" posts "a" and then "b". Without a registered host the text is dropped.
void Post2EvtLog(const char* text)
{
    EnsureInitialized();
    if (!LM_Phapi::m_flashapi_p)
        return;
    // Each run of line ends (LF or CR, in any mix) ends one line; empty
    // lines are not posted, so no line end reaches the event log.
    const std::string copy(text);
    size_t at = 0;
    while (at < copy.size()) {
        const size_t end = copy.find_first_of("\r\n", at);
        const size_t lineEnd = end == std::string::npos ? copy.size() : end;
        PostPieces(copy.data() + at, lineEnd - at);
        at = copy.find_first_not_of("\r\n", lineEnd);
        if (at == std::string::npos)
            break;
    }
}

// Unlike ExceptionThrow, this initialises the services first, so Initialize itself must not use
// it.
void ExcErrorMsg(unsigned code, unsigned short line, const char* file, const char* text)
{
    EnsureInitialized();
    LM_Phapi::ExceptionThrow(code, line, file, text);
}

int SysEvtChk()
{
    EnsureInitialized();
    return LM_Phapi::m_flashapi_p ? LM_Phapi::m_flashapi_p->AbortPoll() : 0;
}

// Text beyond 999 characters is cut, but the result is the length of the full text, as with
// printf.
int fc_printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(fcPrintfBuffer, sizeof fcPrintfBuffer, format, args);
    va_end(args);
    // Tests the flag instead of initialising, so printing works before the hand-over and from
    // within Initialize.
    if (LM_Phapi::m_initialized && theLM_Phapi.m_bDebugMsgToEventLog)
        Post2EvtLog(fcPrintfBuffer);
    else
        dbgwrite(fcPrintfBuffer, std::strlen(fcPrintfBuffer));
    return length;
}

void AddMallocInfo(void* address, unsigned line, const char* file)
{
    MallocInfo info{address, line, {}};
    std::snprintf(info.file, sizeof info.file, "%s", file);
    mallocInfoList.push_back(info);
}

// Drops the first entry with this address, so an address recorded twice needs two removals. An
// unknown address is reported and changes nothing.
void RemoveMallocInfo(void* address)
{
    for (auto it = mallocInfoList.begin(); it != mallocInfoList.end(); ++it) {
        if (it->address == address) {
            mallocInfoList.erase(it);
            return;
        }
    }
    dbgprintf("DynPtrArray::Remove: element not in list\n");
}

void DumpMallocInfo()
{
    dbgprintf("DumpMallocInfo:\n");
    for (const MallocInfo& info : mallocInfoList)
        dbgprintf("MALLOC: p=0x%" PRIXPTR ", %s line %d\n", reinterpret_cast<uintptr_t>(info.address), info.file,
                  static_cast<int>(info.line));
}
