/*
 * Drives the NAND devices of four DUTs through the FPGA, either one bus cycle at a time or with
 * the FPGA's page sequencer. Initialize collects the register addresses and decides from the FPGA
 * version whether the sequencer may be used; InitPins then sets the latch bits and switch masks
 * that later calls depend on. For a sequencer page, SM_InitNandParameters and SM_SetSwitchMask
 * come first, data and address go into block RAM, a start call writes the control register, and a
 * GetResult call polls it. The destructor puts the hardware back to its defaults.
 */
#include "platform/NANDAPI.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "include/ByteOrder.h"
#include "include/ProgAPI.h"
#include "include/ose.h"
#include "platform/Bus.h"
#include "platform/LM_Phapi.h"

namespace {

const char kFile[] = "platform/NANDAPI";

// Control-register bit 6 drives line A6 while line-enable bit 6 is set.
constexpr uint32_t kDataPinsBit = 0x40;
constexpr uint16_t kModeLegacy = 0x100;
constexpr uint16_t kSocketCtrlExtPinsOn = 0x4000;

constexpr uint32_t kSmReset = 0x10000;
constexpr uint32_t kSmRelease = 0;
constexpr uint32_t kSmProgram = 0x100;
constexpr uint32_t kSmCompare = 0x200;
constexpr uint32_t kSmCompareAlt = 0x400;
constexpr uint32_t kSmInterleavedVerify = 0x20;
constexpr uint32_t kSmSecondBuffer = uint32_t{1} << 29;
// These limits count register reads, not time, so a change in bus wait states also changes how
// long a timeout takes.
constexpr uint32_t kProgramWaitReads = 1000001;
constexpr uint32_t kVerifyWaitReads = 100001;

constexpr uint32_t kRamWords = 2048;     // 8 KB page buffers
constexpr uint32_t kRam2TestWords = 16;
constexpr uint32_t kBramTestBytes = 16384;

Bus& bus()
{
    return Bus::Get();
}

uint16_t Read16(uint32_t a) { return bus().Read16(a); }
void Write16(uint32_t a, uint16_t v) { bus().Write16(a, v); }
uint32_t Read32(uint32_t a) { return bus().Read32(a); }
void Write32(uint32_t a, uint32_t v) { bus().Write32(a, v); }

// The four bytes of a 32-bit word, most significant first: the order in
// which a big-endian load hands them out.
uint32_t LoadWord(const uint8_t* p)
{
    return ByteOrder::LoadBe32(p);
}

// Bytes past `bytes` read as erased, so a partial last word never reads
// beyond the caller's buffer.
uint32_t LoadPartialWord(const uint8_t* p, uint32_t bytes)
{
    uint8_t word[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    for (uint32_t i = 0; i < bytes; ++i)
        word[i] = p[i];
    return ByteOrder::LoadBe32(word);
}

// The count is in the caller's elements, bytes or 16-bit words, and decides whether they can be
// taken in groups of four. A count of 0 passes, and the loops then do nothing.
bool WordAligned(const void* p, uint32_t n)
{
    return n % 4 == 0 && reinterpret_cast<uintptr_t>(p) % 4 == 0;
}

} // namespace

// The object lives in the shared pool, not on the heap. If the pool is exhausted, AlignedBufGet
// has reported it and the result is null.
NANDHardwareAPI* NANDHardwareAPI::CreateObj()
{
    void* memory = LM_Phapi::AlignedBufGet(sizeof(NANDHardwareAPI));
    return memory ? new (memory) NANDHardwareAPI() : nullptr;
}

// The destructor runs while the block is still owned. The object must be the newest live pool
// block, since AlignedBufFree refuses any other.
void NANDHardwareAPI::DeleteObj(NANDHardwareAPI* obj)
{
    if (obj == nullptr)
        return;
    obj->~NANDHardwareAPI();
    LM_Phapi::AlignedBufFree(obj);
}

NANDHardwareAPI::NANDHardwareAPI() = default;

NANDHardwareAPI::~NANDHardwareAPI()
{
    // A driver that never saw the host has nothing to restore. An error
    // raised while restoring has been reported to the host already; it must
    // not leave a destructor.
    if (m_api == nullptr)
        return;
    try {
        RestoreHWDefaults();
    } catch (...) {
    }
}

void NANDHardwareAPI::ExceptionThrow(unsigned code, unsigned short line, const char* file, const char* text)
{
    m_api->ErrorReport(code, line, file, text);
}

// Returns 1 for a missing host and 0 otherwise, even after a reported version error, so callers
// learn of a wrong FPGA through the host's error path. Nothing else in the class may be used
// before this has stored the addresses.
int NANDHardwareAPI::Initialize(FlashProgAPI* api, bool legacyMode)
{
    if (api == nullptr)
        return 1;
    m_api = api;
    m_bLegacyMode = legacyMode;
    // Stays 0 unless an accelerated FPGA is recognised below. It guards the sequencer registers in
    // RestoreHWDefaults, so it needs a value before any error can end this call.
    m_bSpeedUp = 0;

    m_singleSktBaseAddr = api->SingleSktBaseAddrGet();
    m_gangSktBaseAddr = api->GangSktBaseAddrGet();
    m_cmpValueReg = api->BaseAddr2Get();
    m_controlReg = api->HwRegAddrGet(4);
    for (uint32_t d = 0; d < 4; ++d)
        m_perDutDataReg[d] = api->HwRegAddrGet(d);
    for (uint32_t d = 0; d < 4; ++d)
        m_dutDataReg[d] = api->HwRegAddrGet(13 + d);
    m_perDutEnableReg = api->HwRegAddrGet(7);
    m_modeReg = api->HwRegAddrGet(26);
    m_strobeRoutingReg = api->HwRegAddrGet(21);
    m_lineEnableReg = api->HwRegAddrGet(8);
    m_reg9 = api->HwRegAddrGet(9);
    m_socketCtrlReg = api->HwRegAddrGet(5);

    const uint32_t base = FpgaBase();
    // From here on the addresses are fixed offsets from the FPGA base instead of host register
    // ids.
    m_extPinReg = base + kExtPinOffset;
    m_ram[0] = base + kRam1Offset;
    m_ram[1] = base + kRam2Offset;
    m_ram[2] = base + kRam3Offset;
    m_smCtrlReg = base + kSmCtrlOffset;
    m_smCountReg = base + kSmCountOffset;
    m_smStartAddrReg = base + kSmStartAddrOffset;
    m_smCompQReg = base + kSmCompQOffset;
    m_smSwitchMaskReg[0] = base + kSmSwitchMask1Offset;
    m_smSwitchMaskReg[1] = base + kSmSwitchMask2Offset;
    m_smSwitchMaskReg[2] = base + kSmSwitchMask3Offset;
    m_pinControlReg = base + kPinControlOffset;
    m_smBitErrReg = base + kSmBitErrOffset;
    m_smBusyWaitReg = base + kSmBusyWaitOffset;

    // The low half is the version and the top byte the revision: 0x0300F110 is version 0xF110,
    // revision 3.
    const uint32_t version = Read32(api->HwRegAddrGet(12));
    m_fpgaVersion = static_cast<uint16_t>(version);
    m_fpgaRevision = static_cast<uint8_t>(version >> 24);

    char text[128];
    std::snprintf(text, sizeof text, "FPGA version (0x%X; revision %d)\n", m_fpgaVersion, m_fpgaRevision);
    api->EventLogPost(text);

    // A zero top digit marks a standard FPGA. Versions that match none of the branches are
    // accepted without a log line and run without the sequencer.
    if ((m_fpgaVersion & 0xF000) == 0) {
        if (m_fpgaVersion < 8) {
            std::snprintf(text, sizeof text,
                          "I expect to see a standard FPGA version 8 or higher, but this is version 0x%X\n",
                          m_fpgaVersion);
            api->EventLogPost(text);
            api->ErrorReport(553, __LINE__, kFile, "wrong FPGA version");
            return 0;
        }
        std::snprintf(text, sizeof text, "Using standard FPGA (0x%X)\n", m_fpgaVersion);
        api->EventLogPost(text);
    } else if (m_fpgaVersion == 0xF019) {
        std::snprintf(text, sizeof text, "Using Nandx16 TSOP FPGA (0x%X)\n", m_fpgaVersion);
        api->EventLogPost(text);
    } else if (m_fpgaVersion == 0xF110 || m_fpgaVersion == 0xF111) {
        std::snprintf(text, sizeof text, "Using Nand accelerated FPGA (0x%X; revision %d)\n", m_fpgaVersion,
                      m_fpgaRevision);
        api->EventLogPost(text);
        m_bSpeedUp = 1;
        if (m_fpgaRevision < 3) {
            std::snprintf(text, sizeof text, "obsolete FPGA revision 0x%X", m_fpgaRevision);
            dbgprintf("%s", text);
            // Cleared before the report, because the report may not come back and the destructor
            // would otherwise work on the sequencer of an obsolete revision.
            m_bSpeedUp = 0;
            ExcErrorMsg(32, __LINE__, kFile, text);
            return 0;
        }
    }

    // The test overwrites block RAM, so Initialize must not be run while a page is waiting there.
    if (m_bSpeedUp)
        FPGARegisterTest();
    return 0;
}

// Clears first and then sets, so a bit named in both masks ends up set. All other bits are written
// back as read.
void NANDHardwareAPI::ModifyControl(uint32_t set, uint32_t clear)
{
    Write32(m_controlReg, (Read32(m_controlReg) & ~clear) | set);
}

// Turns the pin choice into the control-register bits for ALE and CLE and into the masks that
// SM_SetSwitchMask later loads. It must run before SetALE, SetCLE or any sequencer operation. A
// pin that the current mode cannot use is reported as an error.
void NANDHardwareAPI::InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle)
{
    m_pinCE = ce;
    m_pinWE = we;
    m_pinOE = oe;
    m_pinALE = ale;
    m_pinCLE = cle;
    // The masks are built up with OR below, so bits from an earlier pin assignment must go first.
    m_switchMask = 0;
    m_strobeMask = 0;
    Write32(m_pinControlReg, 0);
    m_api->NandPinsAssign(16, we, oe, ale, cle);

    if (m_bLegacyMode) {
        LM_Phapi::SetNandLegacyMode(true);
        Write32(m_lineEnableReg, (Read32(m_lineEnableReg) | 0x3F) & ~0xC0u);
        Write16(m_reg9, Read16(m_reg9) & ~0x3);
        m_cleBit = GetAdxRegValue(PIN_A4);
        m_aleBit = GetAdxRegValue(PIN_A5);
        Write16(m_modeReg, Read16(m_modeReg) | kModeLegacy);
        m_switchMask = 0xF0;
        m_strobeMask = 0;
        // Legacy mode has fixed pins: the latch bits above are taken from A4 and A5 whatever was
        // passed, so a different assignment is reported.
        if (we != PIN_A6 || oe != PIN_A7 || ale != PIN_A5 || cle != PIN_A4)
            ExcErrorMsg(32, __LINE__, kFile, nullptr);
    } else {
        uint32_t pinControl = Read32(m_pinControlReg);
        if (oe == PIN_RD_STROBE_1 || oe == PIN_RD_STROBE_2) {
            // In the strobe mask, bit 0 stands for OE on a read strobe and bit 1 for WE on a write
            // strobe. An OE or WE on an address line goes into the switch mask instead.
            m_strobeMask |= 0x1;
        } else if (oe == PIN_A27) {
            Write16(m_strobeRoutingReg, (Read16(m_strobeRoutingReg) & 0xF000) | 0x0800);
            m_switchMask |= uint32_t{1} << 27;
            pinControl |= uint32_t{1} << 22;
        } else {
            ExceptionThrow(33, __LINE__, kFile, "unsupported setting for OE pin");
        }
        if (we == PIN_WR_STROBE_1 || we == PIN_WR_STROBE_2) {
            m_strobeMask |= 0x2;
        } else if (we == PIN_A26) {
            Write16(m_strobeRoutingReg, (Read16(m_strobeRoutingReg) & 0xFC00) | 0x0100);
            m_switchMask |= uint32_t{1} << 26;
        } else {
            ExceptionThrow(33, __LINE__, kFile, "unsupported setting for WE pin");
        }

        if (!m_bSpeedUp) {
            m_aleBit = GetAdxRegValue(ale);
            // A pin without a bit in the address register yields 0, and SetALE with an empty mask
            // would change nothing.
            if (m_aleBit == 0)
                ExceptionThrow(33, __LINE__, kFile, "unsupported setting for ALE pin");
            m_cleBit = GetAdxRegValue(cle);
            if (m_cleBit == 0)
                ExceptionThrow(33, __LINE__, kFile, "unsupported setting for CLE pin");
        } else {
            // The accelerated FPGA takes ALE on A18, A28 or A30 and CLE on A17 or A29. The higher
            // lines also need bits in the pin control register.
            if (ale == PIN_A18) {
                m_aleBit = GetAdxRegValue(PIN_A18);
            } else if (ale == PIN_A28) {
                m_aleBit = GetAdxRegValue(PIN_A28);
                pinControl |= uint32_t{1} << 25;
            } else if (ale == PIN_A30) {
                m_aleBit = GetAdxRegValue(PIN_A30);
                pinControl |= uint32_t{1} << 29;
            } else {
                ExceptionThrow(33, __LINE__, kFile, "unsupported setting for ALE pin");
            }
            if (cle == PIN_A17) {
                m_cleBit = GetAdxRegValue(PIN_A17);
            } else if (cle == PIN_A29) {
                m_cleBit = GetAdxRegValue(PIN_A29);
                pinControl |= uint32_t{3} << 26;
            } else {
                ExceptionThrow(33, __LINE__, kFile, "unsupported setting for CLE pin");
            }
        }
        m_switchMask |= m_aleBit | m_cleBit;
        // Written once after all choices are known, so the register does not pass through partial
        // settings.
        Write32(m_pinControlReg, pinControl);
        m_api->PinConfigure(ale, 1, 0);
        m_api->PinConfigure(cle, 1, 0);
        m_api->PinConfigure(ce, 1, 1);
        m_api->PinConfigure(we, 4, 1);
        m_api->PinConfigure(oe, 4, 1);
    }

    // Both latches start low in either mode, so the first data cycle is not taken as a command or
    // address.
    ModifyControl(0, m_cleBit | m_aleBit);
}

// In legacy mode the chip enables are control-register bits 0 to 3. Low selects just the active
// DUTs, so a mask of 0x5 clears bits 0 and 2, while high deselects all four, including DUTs that
// have since become inactive. Other pins go through the host.
void NANDHardwareAPI::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level)
{
    if (m_bLegacyMode && pin == PIN_DUT_CE) {
        if (level == PIN_LOW)
            ModifyControl(0, ActiveDUTMaskGet() & 0xFu);
        else if (level == PIN_HIGH)
            ModifyControl(0xF, 0);
        else
            m_api->ErrorReport(553, __LINE__, kFile, nullptr);
        return;
    }
    m_api->PinDrive(pin, level, 0, 0);
}

void NANDHardwareAPI::SetCLE(bool on)
{
    on ? ModifyControl(m_cleBit, 0) : ModifyControl(0, m_cleBit);
}

void NANDHardwareAPI::SetALE(bool on)
{
    on ? ModifyControl(m_aleBit, 0) : ModifyControl(0, m_aleBit);
}

// One bus cycle in which every DUT takes its own value.
void NANDHardwareAPI::PerDutCycle(const uint16_t* values, bool address)
{
    // The values must be in place before the cycle, since the single write below goes to all DUTs
    // at once.
    for (uint32_t d = 0; d < 4; ++d)
        Write16(m_perDutDataReg[d], values[d]);
    // Saved and put back after the cycle, so that ordinary gang writes again send one common
    // value.
    const uint16_t enable = Read16(m_perDutEnableReg);
    Write16(m_perDutEnableReg, 0xFFFF);
    if (address)
        SetALE(true);
    // This write supplies the strobe; the 0 is not what the DUTs receive, because each one takes
    // its own data register.
    Write16(m_gangSktBaseAddr, 0);
    if (address)
        SetALE(false);
    Write16(m_perDutEnableReg, enable);
    for (uint32_t d = 0; d < 4; ++d)
        Write16(m_perDutDataReg[d], 0);
}

void NANDHardwareAPI::AddrWriteSet(const uint16_t* values)
{
    PerDutCycle(values, true);
}

void NANDHardwareAPI::DataWriteSet(const uint16_t* values)
{
    PerDutCycle(values, false);
}

// Puts a value on the data pins, or does a read cycle, without a write pulse reaching the device:
// legacy mode has WE on A6, which is held by the control register meanwhile. Outside legacy mode
// it does nothing.
void NANDHardwareAPI::SetDataPins(uint16_t value, bool write)
{
    if (!m_bLegacyMode)
        return;
    // The level is set before the line is switched over, so A6 does not briefly take an old
    // control value.
    ModifyControl(kDataPinsBit, 0);
    Write32(m_lineEnableReg, Read32(m_lineEnableReg) | kDataPinsBit);
    if (write)
        Write16(m_gangSktBaseAddr, value);
    else
        Read16(m_gangSktBaseAddr);
    Write32(m_lineEnableReg, Read32(m_lineEnableReg) & ~kDataPinsBit);
}

void NANDHardwareAPI::DataWriteBuff8(const uint8_t* buf, uint32_t bytes)
{
    const uint32_t port = m_gangSktBaseAddr;
    Bus& b = bus();
    // The fast path loads four bytes at once but puts the same cycles on the bus. Bytes 12 34 56
    // 78 load as 0x12345678 and go out as 0x12, 0x34, 0x56, 0x78.
    if (WordAligned(buf, bytes)) {
        for (uint32_t i = 0; i < bytes; i += 4) {
            const uint32_t w = LoadWord(buf + i);
            b.Write16(port, static_cast<uint16_t>(w >> 24));
            b.Write16(port, static_cast<uint16_t>((w >> 16) & 0xFF));
            b.Write16(port, static_cast<uint16_t>((w >> 8) & 0xFF));
            b.Write16(port, static_cast<uint16_t>(w & 0xFF));
        }
        return;
    }
    for (uint32_t i = 0; i < bytes; ++i)
        b.Write16(port, buf[i]);
}

// Each 16-bit word goes to the bus as its value; the caller has built the
// words from its bytes in bus order.
void NANDHardwareAPI::DataWriteBuff16(const uint16_t* buf, uint32_t words)
{
    const uint32_t port = m_gangSktBaseAddr;
    Bus& b = bus();
    // Here the count is in 16-bit words, so a pass of this loop sends eight bytes. Both paths
    // write the same values in the same order.
    if (WordAligned(buf, words)) {
        for (uint32_t i = 0; i < words; i += 4) {
            b.Write16(port, buf[i]);
            b.Write16(port, buf[i + 1]);
            b.Write16(port, buf[i + 2]);
            b.Write16(port, buf[i + 3]);
        }
        return;
    }
    for (uint32_t i = 0; i < words; ++i)
        b.Write16(port, buf[i]);
}

// Returns one flag bit per DUT, gathered over the whole buffer. If one byte gives 0x2 and another
// 0x8, the result is 0xA, with no record of where the errors were.
uint16_t NANDHardwareAPI::DataCompareBuff8(const uint8_t* buf, uint32_t bytes)
{
    const uint32_t port = m_gangSktBaseAddr;
    const uint32_t value = m_cmpValueReg;
    uint16_t flags = 0;
    Bus& b = bus();
    auto compare = [&](uint16_t expected) {
        // The expected value must be written before the read, because the read of the port returns
        // the outcome of the comparison and not the data.
        b.Write16(value, expected);
        flags |= b.Read16(port);
    };
    if (WordAligned(buf, bytes)) {
        for (uint32_t i = 0; i < bytes; i += 4) {
            const uint32_t w = LoadWord(buf + i);
            compare(static_cast<uint16_t>(w >> 24));
            compare(static_cast<uint16_t>((w >> 16) & 0xFF));
            compare(static_cast<uint16_t>((w >> 8) & 0xFF));
            compare(static_cast<uint16_t>(w & 0xFF));
        }
        return flags;
    }
    for (uint32_t i = 0; i < bytes; ++i)
        compare(buf[i]);
    return flags;
}

// The same comparison with full 16-bit values; 0 means that all words matched, and an empty buffer
// also gives 0.
uint16_t NANDHardwareAPI::DataCompareBuff16(const uint16_t* buf, uint32_t words)
{
    const uint32_t port = m_gangSktBaseAddr;
    const uint32_t value = m_cmpValueReg;
    uint16_t flags = 0;
    Bus& b = bus();
    auto compare = [&](uint16_t expected) {
        b.Write16(value, expected);
        flags |= b.Read16(port);
    };
    if (WordAligned(buf, words)) {
        for (uint32_t i = 0; i < words; i += 4) {
            compare(buf[i]);
            compare(buf[i + 1]);
            compare(buf[i + 2]);
            compare(buf[i + 3]);
        }
        return flags;
    }
    for (uint32_t i = 0; i < words; ++i)
        compare(buf[i]);
    return flags;
}

namespace {

// Counts bit errors per DUT over a sequence of compared elements.
class BitErrorCounter {
public:
    BitErrorCounter(int limit, uint32_t* out, uint16_t width) : m_limit(limit), m_out(out), m_width(width) {}

    // Must be called right after the compare read, while the value register still holds the
    // expected data and the DUT data registers hold what that cycle read.
    void Element(uint32_t k, uint16_t flags, uint32_t valueReg, const uint32_t* dutDataReg)
    {
        if (flags == 0)
            return;
        for (uint32_t d = 0; d < 4; ++d) {
            // A DUT already over its limit is skipped, so its entry in the output keeps the
            // element at which the limit was first passed.
            if ((flags & (1u << d)) == 0 || m_count[d] > m_limit)
                continue;
            // The width mask keeps the upper byte of the 16-bit registers out of the count for an
            // 8-bit device. Expected 0xF0 against 0xF3 differs in two bits.
            const uint16_t diff = (Read16(valueReg) ^ Read16(dutDataReg[d])) & m_width;
            m_count[d] += std::popcount(diff);
            // Packs the element index into the low 24 bits and the error count into the top byte:
            // element 0x210 with 5 errors is stored as 0x05000210. The index must therefore stay
            // below 2^24.
            if (m_out != nullptr && m_count[d] > m_limit)
                m_out[d] = k | (static_cast<uint32_t>(m_count[d]) << 24);
        }
    }

    // A count equal to the limit still passes. With a limit of 0, a single wrong bit sets the
    // DUT's flag.
    uint16_t OverLimit() const
    {
        uint16_t mask = 0;
        for (uint32_t d = 0; d < 4; ++d)
            if (m_count[d] > m_limit)
                mask |= static_cast<uint16_t>(1u << d);
        return mask;
    }

private:
    int m_count[4] = {};
    int m_limit;
    uint32_t* m_out;
    uint16_t m_width;
};

} // namespace

// Unlike the overload without a limit, this tolerates up to `limit` wrong bits per DUT over the
// buffer. `out` may be null; otherwise it needs four entries, and those of passing DUTs are left
// untouched.
uint16_t NANDHardwareAPI::DataCompareBuff8(const uint8_t* buf, uint32_t bytes, int limit, uint32_t* out)
{
    BitErrorCounter counter(limit, out, 0x00FF);
    for (uint32_t k = 0; k < bytes; ++k) {
        Write16(m_cmpValueReg, buf[k]);
        counter.Element(k, Read16(m_gangSktBaseAddr), m_cmpValueReg, m_dutDataReg);
    }
    return counter.OverLimit();
}

uint16_t NANDHardwareAPI::DataCompareBuff16(const uint16_t* buf, uint32_t words, int limit, uint32_t* out)
{
    BitErrorCounter counter(limit, out, 0xFFFF);
    for (uint32_t k = 0; k < words; ++k) {
        Write16(m_cmpValueReg, buf[k]);
        counter.Element(k, Read16(m_gangSktBaseAddr), m_cmpValueReg, m_dutDataReg);
    }
    return counter.OverLimit();
}

// Switches the comparison for one read from the common value register to the per-DUT data
// registers. The saved control value goes back at once, since the buffer compares rely on the
// common value.
uint16_t NANDHardwareAPI::CompareWithDutDataRead()
{
    const uint32_t compareControl = FpgaBase() + kCompareControlOffset;
    const uint16_t saved = Read16(compareControl);
    Write16(compareControl, saved | kCompareWithDutData);
    const uint16_t flags = Read16(m_gangSktBaseAddr);
    Write16(compareControl, saved);
    return flags;
}

uint16_t NANDHardwareAPI::DataCompareSet(const uint16_t* expected)
{
    // Each DUT gets its own expected value. The registers are zeroed again afterwards, as
    // PerDutCycle does too.
    for (uint32_t d = 0; d < 4; ++d)
        Write16(m_perDutDataReg[d], expected[d]);
    const uint16_t flags = CompareWithDutDataRead();
    for (uint32_t d = 0; d < 4; ++d)
        Write16(m_perDutDataReg[d], 0);
    return flags;
}

bool NANDHardwareAPI::ExtPinsSupported()
{
    if (IsDUTSpecificCESupported())
        return true;
    ExcErrorMsg(32, __LINE__, kFile, "assert failed: IsDUTSpecificCESupported()==true");
    return false;
}

// Sets or clears one extended pin on the DUTs whose bits are in `duts` and leaves the others as
// they are. PIN_DUT_CE on DUT mask 0x3, for instance, touches bits 0x30000.
void NANDHardwareAPI::ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint8_t duts)
{
    if (!ExtPinsSupported())
        return;
    // The register's six 4-bit fields, one bit per DUT.
    static constexpr struct {
        PIN_NAME_E pin;
        uint32_t shift;
    } kFields[] = {{PIN_EXT_225, 0}, {PIN_EXT_226, 4}, {PIN_EXT_227, 8}, {PIN_EXT_228, 12},
                   {PIN_DUT_CE, 16}, {PIN_EXT_4, 16},  {PIN_EXT_26, 20}};
    const auto field = std::find_if(std::begin(kFields), std::end(kFields), [pin](const auto& f) { return f.pin == pin; });
    if (field == std::end(kFields))
        ExcErrorMsg(39, __LINE__, kFile, nullptr);
    const uint32_t shift = field == std::end(kFields) ? 0 : field->shift;
    const uint32_t bits = uint32_t{duts} << shift;
    const uint32_t value = Read32(m_extPinReg);
    if (level == PIN_LOW)
        Write32(m_extPinReg, value & ~bits);
    else if (level == PIN_HIGH)
        Write32(m_extPinReg, value | bits);
    else
        ExcErrorMsg(39, __LINE__, kFile, nullptr);
}

// Switching off clears just the enable bit and keeps the pin register's contents.
void NANDHardwareAPI::ExtPinEnable(bool on)
{
    if (!ExtPinsSupported())
        return;
    const uint16_t socketCtrl = Read16(m_socketCtrlReg);
    if (!on) {
        Write16(m_socketCtrlReg, socketCtrl & ~kSocketCtrlExtPinsOn);
        return;
    }
    // Presence bit of each extended pin's adapter line, by field.
    static constexpr uint16_t kPresenceBit[6] = {3, 4, 5, 6, 2, 15};
    // Each line found present gets all four of its DUT bits. If control bits 2 and 3 are set,
    // fields 4 and 0 are filled and the value is 0x000F000F.
    uint32_t fields = 0;
    for (uint32_t f = 0; f < 6; ++f)
        if (socketCtrl & (1u << kPresenceBit[f]))
            fields |= uint32_t{0xF} << (4 * f);
    // The levels are written before the outputs are enabled, so the pins that are present start
    // high instead of at an old level.
    Write32(m_extPinReg, fields);
    Write16(m_socketCtrlReg, socketCtrl | kSocketCtrlExtPinsOn);
}

// Undoes what Initialize and InitPins may have changed: legacy mode, wait states, host mode and
// sequencer masks. It needs the stored host, which is why the destructor checks for one first.
void NANDHardwareAPI::RestoreHWDefaults()
{
    LM_Phapi::SetNandLegacyMode(false);
    LM_Phapi::SetFPGAAccessWS(-1);
    m_api->HwModeSet(0);
    Write16(m_modeReg, Read16(m_modeReg) & ~kModeLegacy);
    // The sequencer is touched just when Initialize accepted an accelerated FPGA.
    if (m_bSpeedUp) {
        SM_ResetSwitchMask();
        SM_Clear();
    }
}

// ---- Sequencer ----

void NANDHardwareAPI::SM_InitNandParameters(const NAND_API_PARMS* parms)
{
    // Stays 0 if the data width is rejected, so that no mask from an earlier device remains.
    m_dataBusMask = 0;
    // Packs the cycle settings into one word. Five address bytes, a two-byte read command, 8-bit
    // data and 2 wait states give 0x5 + 0x10 + 0x300 + 0x2000 = 0x2315.
    uint32_t config = (parms->NumAddrBytes & 7) | (parms->TwoByteReadCmd ? 0x10u : 0u);
    // From revision 4 the second page buffer is RAM3 of its own; the start
    // field then counts from RAM3's first word, so it fits its bits 16-28.
    if (parms->DataWidth == 8) {
        config |= 0x300;
        m_dataBusMask = 0xFF;
        m_secondBufStart = m_fpgaRevision < 4 ? 0x1000 : 0;
    } else if (parms->DataWidth == 16) {
        config |= 0x400;
        m_dataBusMask = 0xFFFF;
        // The start field counts elements of the data width: 0x800 words of 16 bits are the same
        // 4096 bytes as the 0x1000 used for 8-bit data. It must agree with SecondBuffer.
        m_secondBufStart = m_fpgaRevision < 4 ? 0x800 : 0;
    } else {
        ExcErrorMsg(32, __LINE__, kFile, "unsupported data width");
        return;
    }
    config |= (parms->WaitStates & 7) << 12;

    Write32(m_smCountReg, config);
    // Puts another value on the bus before the read-back, so that a match comes from the register
    // itself. It overwrites the first word of the page buffer, so CopyData2BRAM has to come after
    // this method.
    Write32(m_ram[0], 0);
    const uint32_t count = Read32(m_smCountReg);
    if (count != config) {
        ExcErrorMsg(32, __LINE__, kFile, "SM_COUNT_REG verify fail");
        return;
    }
    const uint32_t start = parms->PageSize & 0xFFFF;
    Write32(m_smStartAddrReg, start);
    Write32(m_ram[0], 0);
    const uint32_t startRead = Read32(m_smStartAddrReg);
    if (startRead != start) {
        ExcErrorMsg(32, __LINE__, kFile, "m_SM_START_ADDR_REG verify fail");
        return;
    }
    dbgprintf("NandAPI params: PageSize=%d\tNumAddrBytes=%d\tTwoByteReadCmd=%d\tWaitStates=%d\n",
              static_cast<int>(startRead & 0xFFFF), static_cast<int>(count & 7), static_cast<int>((count >> 4) & 1),
              static_cast<int>((count >> 12) & 7));

    if (m_bSpeedUp && m_fpgaRevision >= 6) {
        // The delay is given in microseconds and the register counts 48 MHz clocks, so 10 becomes
        // 480. Revisions before 6 log a warning instead if a delay is asked for.
        Write32(m_smBusyWaitReg, parms->uSdelayBusyPoll * 48);
        dbgprintf("*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n", static_cast<int>(Read32(m_smBusyWaitReg)));
    } else if (parms->uSdelayBusyPoll != 0) {
        dbgprintf("*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #%d!!!!!\n",
                  static_cast<int>(parms->uSdelayBusyPoll));
    }
}

// Stores the five address words of one page in RAM2. The second set starts 0x20 bytes, or eight
// words, later, so both pages' addresses can be loaded together. The caller must pass five valid
// entries.
void NANDHardwareAPI::SM_SetNandAddr(const uint32_t* five, bool second)
{
    const uint32_t set = m_ram[1] + (second ? 0x20 : 0);
    for (uint32_t i = 0; i < 5; ++i)
        Write32(set + 4 * i, five[i]);
}

// Changes one bit of the word that SM_InitNandParameters writes, so it has to be called after that
// method, which would clear the bit again.
void NANDHardwareAPI::SM_SetInterleavedVerify(bool on)
{
    const uint32_t count = Read32(m_smCountReg);
    Write32(m_smCountReg, on ? count | kSmInterleavedVerify : count & ~kSmInterleavedVerify);
}

// Loads the masks prepared earlier: the data bus mask comes from SM_InitNandParameters, the other
// two from InitPins. Both must have run, or old or empty masks are loaded.
void NANDHardwareAPI::SM_SetSwitchMask()
{
    Write32(m_smSwitchMaskReg[0], m_dataBusMask);
    Write32(m_smSwitchMaskReg[1], m_switchMask);
    Write32(m_smSwitchMaskReg[2], m_strobeMask);
}

void NANDHardwareAPI::SM_ResetSwitchMask()
{
    for (uint32_t reg : m_smSwitchMaskReg)
        Write32(reg, 0);
}

// Before revision 4 the second page shares RAM1 and starts halfway through its 8 KB, so each page
// is then limited to 4096 bytes. Later revisions use RAM3.
uint32_t NANDHardwareAPI::SecondBuffer() const
{
    return m_fpgaRevision < 4 ? m_ram[0] + 0x1000 : m_ram[2];
}

// Block-RAM byte k is page byte k: each 32-bit word carries four page bytes,
// the first in its most significant byte.
void NANDHardwareAPI::CopyData2BRAM(const uint8_t* data, bool second, uint32_t bytes)
{
    const uint32_t dest = second ? SecondBuffer() : m_ram[0];
    // Six bytes 11 22 33 44 55 66 become 0x11223344 and 0x5566FFFF. The padding equals erased
    // flash, so it asks for no bits to be programmed.
    const uint32_t whole = bytes / 4;
    for (uint32_t i = 0; i < whole; ++i)
        Write32(dest + 4 * i, LoadWord(data + 4 * i));
    if (bytes % 4)
        Write32(dest + 4 * whole, LoadPartialWord(data + 4 * whole, bytes % 4));
}

// Combines the page length with the choice of buffer. For 2048 bytes the first buffer gives
// 0x00000800; the second gives 0x30000800 on 8-bit data before revision 4, and 0x20000800 from
// revision 4 on.
uint32_t NANDHardwareAPI::StartValue(uint32_t bytes, bool second) const
{
    uint32_t value = bytes & 0xFFFF;
    if (second)
        value |= kSmSecondBuffer | (m_secondBufStart << 16);
    return value;
}

// Starts programming and returns at once. Buffer, address and masks must be ready beforehand,
// because the control write sets the sequencer going; SM_ProgData_GetResult collects the outcome.
void NANDHardwareAPI::SM_DataWriteBuff8(uint32_t bytes, bool second)
{
    Write32(m_smStartAddrReg, StartValue(bytes, second));
    Write32(m_smCtrlReg, kSmProgram);
}

// Starts the comparison and returns 0 without waiting, so the 0 says nothing about the data. The
// result comes from SM_VerData_GetResult.
int NANDHardwareAPI::SM_DataCompareBuff8(uint32_t bytes, bool second, bool mode)
{
    Write32(m_smStartAddrReg, StartValue(bytes, second));
    Write32(m_smCtrlReg, mode ? kSmCompare : kSmCompareAlt);
    return 0;
}

// Answers 0 once the sequencer is idle, else its last control value.
uint32_t NANDHardwareAPI::WaitSequencerIdle(uint32_t reads)
{
    uint32_t ctrl = 0;
    for (uint32_t i = 0; i < reads; ++i) {
        ctrl = Read32(m_smCtrlReg);
        // Idle is judged by the low byte alone; higher control bits may still be set.
        if ((ctrl & 0xFF) == 0)
            return 0;
    }
    return ctrl;
}

// Turns a stuck control value into a nonzero result. Bit 0 means the sequencer itself timed out
// and takes precedence over the DUT mask in bits 4 to 7; anything else also fails every DUT with
// 0xFF.
uint8_t NANDHardwareAPI::SequencerFailure(uint32_t ctrl, const char* prefix)
{
    if (ctrl & 1) {
        dbgprintf("%sSM timeout\n", prefix);
        return 0xFF;
    }
    const uint32_t m = (ctrl >> 4) & 0xF;
    if (m != 0) {
        dbgprintf("%sDUT timeout, mask 0x%X\n", prefix, m);
        // The mask is copied into both halves of the byte, so a control value of 0x20 gives 0x22.
        return static_cast<uint8_t>(m | (m << 4));
    }
    dbgprintf("%sunexpected failure \n", prefix);
    return 0xFF;
}

void NANDHardwareAPI::SequencerResetPulse()
{
    Write32(m_smCtrlReg, kSmReset);
    Write32(m_smCtrlReg, kSmRelease);
}

// Returns 0 for success, or the failure mask. It blocks until the sequencer is idle or the read
// limit is reached.
uint8_t NANDHardwareAPI::SM_ProgData_GetResult()
{
    const uint32_t ctrl = WaitSequencerIdle(kProgramWaitReads);
    if (ctrl == 0)
        return 0;
    const uint8_t result = SequencerFailure(ctrl, "ProgData_GetResult: ");
    // A sequencer that timed out is still busy, so it is reset before the next start call.
    SequencerResetPulse();
    return result;
}

// Returns 0 if all data matched. Otherwise the byte holds the compare result, combined with the
// timeout mask if the sequencer did not finish.
uint8_t NANDHardwareAPI::SM_VerData_GetResult()
{
    const uint32_t ctrl = WaitSequencerIdle(kVerifyWaitReads);
    uint32_t result = 0;
    if (ctrl == 0) {
        result = Read32(m_smCompQReg);
    } else {
        result = SequencerFailure(ctrl, "VerData_GetResult: ");
        // The compare register is read both before and after the reset, so a mismatch visible at
        // either moment is kept.
        result |= Read32(m_smCompQReg);
        SequencerResetPulse();
        result |= Read32(m_smCompQReg);
    }
    // Checked before the cast, which would drop the upper bits and could turn a bad reading such
    // as 0x100 into a pass.
    if (result > 0xFF) {
        dbgprintf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", result);
        ExcErrorMsg(32, __LINE__, kFile, "VerData_GetResult: invalid SM_COMP_Q_REG");
    }
    return static_cast<uint8_t>(result);
}

uint32_t NANDHardwareAPI::SM_BitErrorsGet()
{
    return Read32(m_smBitErrReg);
}

// Resets the sequencer and checks that its status and results really read 0. Each check reports
// its own message and ends the method, so the first failure is the one seen.
void NANDHardwareAPI::SM_Clear()
{
    Write32(m_smCtrlReg, kSmReset);
    // Holds the reset until timer 1 has moved on, which gives the pulse a minimum length
    // independent of processor speed. The timer has to be running.
    const uint16_t start = Read16(kTimer1Address);
    while (Read16(kTimer1Address) == start) {
    }
    Write32(m_smCtrlReg, kSmRelease);

    const uint32_t ctrl = Read32(m_smCtrlReg);
    if (ctrl & 1)
        return ExcErrorMsg(32, __LINE__, kFile, "Clear: SM busy fail");
    if (ctrl != 0)
        return ExcErrorMsg(32, __LINE__, kFile, "Clear: SM reset failed");
    if (Read32(m_smCompQReg) != 0)
        return ExcErrorMsg(32, __LINE__, kFile, "Clear: Compare result reset failed");
    if (Read32(m_smBitErrReg) != 0)
        return ExcErrorMsg(32, __LINE__, kFile, "Clear: BitError result reset failed");
}

// Clears the sequencer setup and pin control, so InitPins, SM_InitNandParameters and
// SM_SetSwitchMask must be called again before the next sequencer operation.
void NANDHardwareAPI::SetFPGADefaults()
{
    const uint32_t regs[] = {m_smCountReg, m_smStartAddrReg, m_smSwitchMaskReg[0], m_smSwitchMaskReg[1],
                             m_smSwitchMaskReg[2], m_pinControlReg};
    for (uint32_t reg : regs)
        Write32(reg, 0);
    SM_Clear();
    // ExtPinEnable reports an error where the pins are not supported, so earlier revisions skip
    // it.
    if (m_bSpeedUp && m_fpgaRevision >= 5)
        ExtPinEnable(false);
    // Read back after the reset, so the check also shows that SM_Clear left the registers at 0.
    for (uint32_t reg : regs)
        if (Read32(reg) != 0)
            return ExcErrorMsg(32, __LINE__, kFile, "SetFPGADefaults: Register reset fail");
}

void NANDHardwareAPI::FPGARegisterTest()
{
    // The test values carry on from one call to the next.
    static uint16_t s_values[7] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA, 0x00FF};

    dbgprintf("FPGARegisterTest\n");
    const uint32_t regs[7] = {m_cmpValueReg,    m_perDutDataReg[0], m_perDutDataReg[1], m_perDutDataReg[2],
                              m_perDutDataReg[3], m_perDutEnableReg,  m_reg9};
    // The test runs on live registers, so their contents are kept and written back before any
    // error is reported.
    uint16_t saved[7];
    for (uint32_t r = 0; r < 7; ++r)
        saved[r] = Read16(regs[r]);

    int code = 0;
    for (int pass = 0; pass < 1000; ++pass) {
        for (uint32_t r = 0; r < 7; ++r)
            Write16(regs[r], s_values[r]);
        // All seven are written before any is read, so two registers that share an address show up
        // as a mismatch.
        for (uint32_t r = 0; r < 7; ++r) {
            // Just the low byte of the last register is compared. The code is the register's
            // position plus one: code 3 points to the second per-DUT data register.
            const uint16_t compared = r == 6 ? 0x00FF : 0xFFFF;
            if ((Read16(regs[r]) ^ s_values[r]) & compared)
                code = static_cast<int>(r) + 1;
        }
        // Each pass uses new values, and 0xFFFF wraps to 0.
        for (uint16_t& value : s_values)
            ++value;
    }

    for (uint32_t r = 0; r < 7; ++r)
        Write16(regs[r], saved[r]);
    if (code != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "FPGARegisterTest failed - code %d\n", code);
        ExcErrorMsg(32, __LINE__, kFile, text);
        return;
    }
    FPGATest_BRAM();
}

// Tests the page buffers in two stages: first with values computed from the address, then with
// changing data from a host buffer. Codes 1 and 2 come from the first stage for RAM1 and RAM3; 50,
// 51 and 52 come from the second for RAM1, RAM2 and RAM3. All tested RAM is left at 0.
void NANDHardwareAPI::FPGATest_BRAM()
{
    static constexpr uint32_t kPattern[8] = {0x12345678, 0,          0xFFFFFFFF, 0x55555555,
                                             0xAAAAAAAA, 0x55AA55AA, 0x00FF00FF, 0xFF00FF00};
    dbgprintf("FPGATest_BRAM\n");
    const bool ram3 = m_fpgaRevision >= 4;
    // The 16384 bytes are 4096 words: the first 2048 go to RAM1 and the rest to RAM3, while RAM2
    // gets the first 16.
    uint32_t* buffer = static_cast<uint32_t*>(m_api->BufAlloc(kBramTestBytes));
    if (buffer != nullptr)
        for (uint32_t i = 0; i < kBramTestBytes / 4; ++i)
            buffer[i] = kPattern[i % 8];

    auto word = [](uint32_t ram, uint32_t i) { return ram + 4 * i; };
    int code = 0;
    for (uint32_t r = 0; r < 1000 && code == 0; ++r) {
        for (uint32_t i = 0; i < kRamWords; ++i) {
            // The two RAMs get different values, such as 15 and 18 for word 3 in round 5, so a
            // write that lands in the wrong RAM is noticed from the first round on.
            Write32(word(m_ram[0], i), i * r);
            if (ram3)
                Write32(word(m_ram[2], i), i * (r + 1));
        }
        // Reading starts after both RAMs are full; checking each word right after its write would
        // miss addresses that overlap.
        for (uint32_t i = 0; i < kRamWords && code == 0; ++i)
            if (Read32(word(m_ram[0], i)) != i * r)
                code = 1;
        for (uint32_t i = 0; ram3 && i < kRamWords && code == 0; ++i)
            if (Read32(word(m_ram[2], i)) != i * (r + 1))
                code = 2;
    }

    // Skipped without a buffer or after a failure in the first stage, so the first error code is
    // kept.
    for (uint32_t pass = 0; buffer != nullptr && pass < 1000 && code == 0; ++pass) {
        for (uint32_t i = 0; i < kRamWords; ++i)
            Write32(word(m_ram[0], i), buffer[i]);
        for (uint32_t i = 0; i < kRam2TestWords; ++i)
            Write32(word(m_ram[1], i), buffer[i]);
        for (uint32_t i = 0; ram3 && i < kRamWords; ++i)
            Write32(word(m_ram[2], i), buffer[kRamWords + i]);
        for (uint32_t i = 0; i < kRamWords && code == 0; ++i)
            if (Read32(word(m_ram[0], i)) != buffer[i])
                code = 50;
        for (uint32_t i = 0; i < kRam2TestWords && code == 0; ++i)
            if (Read32(word(m_ram[1], i)) != buffer[i])
                code = 51;
        for (uint32_t i = 0; ram3 && i < kRamWords && code == 0; ++i)
            if (Read32(word(m_ram[2], i)) != buffer[kRamWords + i])
                code = 52;
        // Adds a random amount to each word, so later passes use new data while the buffer still
        // holds what the next pass must read back.
        for (uint32_t i = 0; i < kBramTestBytes / 4; ++i)
            buffer[i] += static_cast<uint32_t>(std::rand());
    }

    // Runs after a failure too, so no test pattern remains in the page buffers or the address
    // words.
    for (uint32_t i = 0; i < kRamWords; ++i) {
        Write32(word(m_ram[0], i), 0);
        if (ram3)
            Write32(word(m_ram[2], i), 0);
    }
    for (uint32_t i = 0; i < kRam2TestWords; ++i)
        Write32(word(m_ram[1], i), 0);
    // Released before the report, because the error call may not return here and the buffer would
    // stay allocated.
    if (buffer != nullptr)
        m_api->BufFree(buffer);

    char text[64];
    if (code != 0) {
        std::snprintf(text, sizeof text, "FPGATest_BRAM failed - code %d", code);
        ExcErrorMsg(32, __LINE__, kFile, text);
    } else if (buffer == nullptr) {
        // Without the host's buffer the data test cannot run; the block RAM
        // is then not known to be good.
        ExcErrorMsg(32, __LINE__, kFile, "FPGATest_BRAM failed - no buffer");
    }
}
