/*
 * Models the programmer's FPGA, bus controller and sockets in simulated time, in front of four
 * NAND parts. Bus accesses are decoded into register, block RAM or port accesses; the gang port
 * passes cycles on to the parts that take part and answers a read with one mismatch flag per DUT.
 * Register, pin, power and socket changes go through Decode, which caches the front end's state
 * for the port paths. The sequencer programs and compares pages by itself and is moved on from
 * Tick once the clock reaches its next event. Misuse is mostly recorded as a diagnostic, and the
 * access still gets an answer.
 */
#include "sim/programmer/Programmer.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "include/ByteOrder.h"
#include "sim/ose/Kernel.h"

namespace sim {

namespace {

constexpr uint64_t kBusClockNs = 20;      // 50 MHz local bus
constexpr uint64_t kControllerAccessNs = 2 * kBusClockNs;
// One turn of the controller's idle loop: a load, an add, a store and a
// branch at 50 MHz. With it a status poll of the module takes about a
// microsecond, as on the programmer, so the device records' poll counts
// cover the parts' datasheet busy times.
constexpr uint64_t kIdleTurnNs = 80;
constexpr uint32_t kSpecialPurposeImmr = 638;
constexpr uint32_t kBr0 = Programmer::kImmr + 0x100;
constexpr uint32_t kOr0 = Programmer::kImmr + 0x104;
constexpr uint32_t kBr3 = Programmer::kImmr + 0x118;
constexpr uint32_t kOr3 = Programmer::kImmr + 0x11C;
constexpr uint32_t kTimer1Counter = 0xFA20099C;
// Compared with a whole base register, so a chip select counts as the FPGA's only when base and
// low bit both match.
constexpr uint32_t kFpgaChipSelect = Programmer::kFpgaBase | 1;
constexpr uint32_t kFpgaWindow = 0x20000;

constexpr uint16_t kLegacyDataPins = 0x40;
constexpr uint16_t kPresenceBits = 0x807C;   // socket control bits 2-6 and 15
constexpr uint16_t kCompareWithDutData = 0x0008;

constexpr uint8_t kCmdRead = 0x00;
constexpr uint8_t kCmdReadConfirm = 0x30;
constexpr uint8_t kCmdStatus = 0x70;
constexpr uint8_t kCmdProgram = 0x80;
constexpr uint8_t kCmdProgramConfirm = 0x10;

// Status that passes a program: ready, not write-protected, no FAIL.
constexpr uint8_t kStatusChecked = 0xC1;
// Status 0xE0 masked with 0xC1 gives 0xC0 and passes; 0xE1 gives 0xC1 and 0x60 gives 0x40, and
// both fail.
constexpr uint8_t kStatusPass = 0xC0;

uint32_t Bit(unsigned d) { return 1u << d; }

} // namespace

// The page sequencer. A run starts at its control write and proceeds on the
// simulated clock: the transfer of its command, address and data cycles,
// the busy waits of the parts, and for compares the read-back. Each bus
// access lets it catch up to the current time.
class Programmer::Sequencer {
public:
    explicit Sequencer(Programmer& p) : m_p(p) {}

    bool Running() const { return m_phase != Phase::Idle; }

    // The bits are tested in the order reset, program, compare, and the first one set wins:
    // 0x10100 only resets. A value with none of them leaves a run as it is.
    void Write(uint32_t value)
    {
        if (value & 0x10000) {
            Reset();
        } else if (value & 0x100) {
            Start(Kind::Program);
        } else if (value & 0x600) {
            Start(Kind::Compare);
        }
        Publish();
    }

    // A running sequencer reads as 2. When idle, bits 4 to 7 name the failed DUTs, so a failure of
    // the second DUT alone reads as 0x20. The fault bits taken at the last reset are added in both
    // states.
    uint32_t Control() const
    {
        if (Running())
            return 0x02 | m_stuckCtrl;
        return m_ctrl | m_stuckCtrl;
    }

    uint32_t CompareResultRead()
    {
        // The latched result is cleared by reading it, but only while idle, so a poll during a run
        // loses nothing. The extra fault bits are not part of the latch and come back with each
        // read.
        const uint32_t value = m_compQ | m_p.m_fpgaFaults.compQExtra;
        if (!Running())
            m_compQ = 0;
        return value;
    }

    uint32_t BitErrors() const { return m_bitErr; }

    void CatchUp()
    {
        // Each step times its successor from the present clock, not from when the step was due.
        // After a long delay the remaining phases therefore still take their full time from this
        // access on.
        while (Running() && m_p.m_clock.Now() >= m_next)
            Step();
        Publish();
    }

private:
    enum class Kind { Program, Compare };

    // Must follow any change of phase or m_next: Tick looks only at the event time stored here.
    // The remembered gang-port flags are dropped too, because a step may have sent commands to the
    // parts.
    void Publish()
    {
        m_p.m_sequencerEvent = Running() ? m_next : kNoEvent;
        m_p.m_poll.valid = false;
    }
    enum class Phase { Idle, Transfer, ProgramWait, ReadTransfer, ReadWait, ReadData };

    // Drops the run without telling the parts, so an operation they have already begun goes on.
    // The configured register faults are copied here and therefore show from the next reset, not
    // from the moment they are set.
    void Reset()
    {
        m_phase = Phase::Idle;
        m_stuckCtrl = m_p.m_fpgaFaults.ctrlAfterReset;
        m_ctrl = 0;
        m_compQ = m_p.m_fpgaFaults.compQAfterReset;
        m_bitErr = m_p.m_fpgaFaults.bitErrAfterReset;
    }

    uint32_t Reg(uint32_t offset) const { return m_p.Word(offset); }
    bool Wide() const { return (m_count & 0x400) != 0; }
    uint32_t AddressBytes() const { return m_count & 7; }
    uint64_t CyclesNs(uint64_t cycles) const
    {
        // Bits 12 to 14 lengthen the bus cycle from 2 to at most 9 clocks. A count register of
        // 0x1000 gives 3 clocks, so 16 cycles take 48 clocks or 1000 ns. Multiplying before
        // dividing keeps the rounding loss below one nanosecond.
        const uint64_t clocks = 2 + ((m_count >> 12) & 7);   // 48 MHz clocks per bus cycle
        return cycles * clocks * 1000 / 48;
    }
    uint64_t PollIntervalNs() const
    {
        // From revision 6 on, a register sets the wait in 48 MHz clocks: 48 means 1000 ns. Two bus
        // cycles are the lower limit, which also keeps the interval above zero so that a wait
        // always moves forward in time.
        const uint64_t delay = m_p.m_config.fpgaRevision >= 6 ? uint64_t{Reg(kSmBusyWait)} * 1000 / 48 : 0;
        return std::max<uint64_t>(delay, CyclesNs(2));
    }

    // Copies count, masks, page data and addresses, so the module may refill the registers and
    // block RAMs for the next page while this run goes on. Only the busy-wait register is read
    // again later. A diagnostic here does not stop the run, and a start during a run replaces it.
    void Start(Kind kind)
    {
        if (Running())
            m_p.Diagnostic("sequencer started while a run is going");
        if (Reg(kSmSwitchMask1) == 0 && Reg(kSmSwitchMask2) == 0 && Reg(kSmSwitchMask3) == 0)
            m_p.Diagnostic("sequencer run started with all switch masks clear");
        m_kind = kind;
        m_count = Reg(kSmCount);
        // The start word holds the byte count in bits 0 to 15, the second buffer's offset in bits
        // 16 to 28 and its selection in bit 29. On a 16-bit bus 0x20100800 means 2048 bytes, so
        // 1024 cycles, from offset 16 words, which is 32 bytes.
        const uint32_t start = Reg(kSmStart);
        // The count field counts bytes: on a 16-bit bus two per cycle.
        const uint32_t bytes = start & 0xFFFF;
        if (Wide() && bytes % 2)
            m_p.Diagnostic("sequencer byte count odd on a 16-bit bus");
        m_cycles = Wide() ? bytes / 2 : bytes;
        m_compQ = 0;
        m_bitErr = 0;
        m_ctrl = 0;
        m_failed = 0;
        m_duts = m_p.ParticipatingDuts();
        m_active = m_p.ActiveDuts();
        // A data line is compared when its bit is clear in the compare mask, set in the first
        // switch mask and within the bus width.
        m_compared = ~m_p.Half(kCompareMask) & Reg(kSmSwitchMask1) & (Wide() ? 0xFFFF : 0xFF);
        TakeBuffer(start);
        TakeAddresses((start >> 29) & 1);
        if (kind == Kind::Program) {
            m_phase = Phase::Transfer;
            // Two command cycles, the address cycles and the data. The parts see none of it until
            // this time has passed.
            m_next = m_p.m_clock.Now() + CyclesNs(2 + AddressBytes() + m_cycles);
        } else {
            BeginRead(m_duts);
        }
    }

    void TakeBuffer(uint32_t start)
    {
        const uint32_t wordBytes = Wide() ? 2 : 1;
        const bool second = (start >> 29) & 1;
        if (start & 0xC0000000)
            m_p.Diagnostic("sequencer second-buffer start beyond its field");
        uint32_t ram = kRam1;
        uint32_t offset = 0;
        if (second) {
            offset = ((start >> 16) & 0x1FFF) * wordBytes;
            // Earlier revisions keep the second buffer in RAM1 behind the first one, reached by
            // the offset alone.
            if (m_p.m_config.fpgaRevision >= 4)
                ram = kRam3;
        }
        uint32_t bytes = m_cycles * wordBytes;
        if (offset + bytes > kRamBytes) {
            m_p.Diagnostic("sequencer page runs beyond its block RAM");
            bytes = offset < kRamBytes ? kRamBytes - offset : 0;
        }
        // Whatever part of the page lies beyond the RAM reads as 0xFF. The buffer still ends up
        // with its full length, which BufferWord and the burst calls need because they index by
        // m_cycles without a check.
        m_buffer.assign(bytes, 0xFF);
        if (bytes)
            std::memcpy(m_buffer.data(), m_p.Ram(ram + offset, bytes), bytes);
        m_buffer.resize(m_cycles * wordBytes, 0xFF);
    }

    void TakeAddresses(bool second)
    {
        const uint8_t* words = m_p.Ram(kRam2 + (second ? 0x20 : 0), 20);
        for (uint32_t i = 0; i < 5; ++i) {
            const uint32_t word = ByteOrder::LoadBe32(words + 4 * i);
            // Each RAM word carries one address cycle for all four DUTs, the first DUT in the
            // lowest byte: 0x44332211 gives 0x11 to the first and 0x44 to the fourth.
            for (unsigned d = 0; d < 4; ++d)
                m_address[d][i] = static_cast<uint8_t>(word >> (8 * d));
        }
    }

    uint16_t BufferWord(uint32_t i) const
    {
        return Wide() ? ByteOrder::LoadBe16(&m_buffer[2 * i]) : m_buffer[i];
    }

    void SendAddress(NandPart& part, unsigned d)
    {
        // The count field can ask for up to 7 address cycles but five are held; the surplus takes
        // bus time and sends nothing.
        for (uint32_t i = 0; i < AddressBytes() && i < 5; ++i)
            part.Address(m_address[d][i]);
    }

    void Step()
    {
        switch (m_phase) {
        case Phase::Transfer: ProgramPages(); break;
        case Phase::ProgramWait: WaitStep(Phase::ProgramWait); break;
        case Phase::ReadTransfer: ReadCommands(); break;
        case Phase::ReadWait: WaitStep(Phase::ReadWait); break;
        case Phase::ReadData: ComparePages(); break;
        case Phase::Idle: break;
        }
    }

    // Plays the whole transfer into the parts at the moment it ends, so their busy time starts
    // here. The closing status command makes the DataOut calls in WaitStep return status instead
    // of page data.
    void ProgramPages()
    {
        for (unsigned d = 0; d < 4; ++d) {
            if (!(m_duts & Bit(d)))
                continue;
            NandPart& part = *m_p.m_parts[d];
            part.Command(kCmdProgram);
            SendAddress(part, d);
            if (Wide()) {
                for (uint32_t i = 0; i < m_cycles; ++i)
                    part.DataIn(BufferWord(i));
            } else {
                part.DataInBurst(m_buffer.data(), m_cycles);
            }
            part.Command(kCmdProgramConfirm);
            part.Command(kCmdStatus);
        }
        // Floating lines keep this byte. An active DUT that cannot drive is read as 0x70, which
        // masked with 0xC1 gives 0x40, so it fails the status check. That is why the wait covers
        // m_active and not just m_duts.
        m_p.m_lastDriven = kCmdStatus;
        BeginWait(Phase::ProgramWait, m_active, 4'000'000);
    }

    void BeginWait(Phase phase, uint16_t duts, uint64_t limitNs)
    {
        m_phase = phase;
        m_waiting = duts;
        m_deadline = m_p.m_clock.Now() + limitNs;
        ScheduleWait();
    }

    // Skips the polls that would only find the parts busy: the next step falls on the earliest
    // ready time, but at least one poll interval from now and at most at the deadline. With an
    // interval of 83 ns and a part ready in 200000 ns, the next step comes after 200000 ns.
    void ScheduleWait()
    {
        uint64_t next = m_p.m_clock.Now() + PollIntervalNs();
        uint64_t readyAt = UINT64_MAX;
        for (unsigned d = 0; d < 4; ++d)
            if ((m_waiting & Bit(d)) && (m_duts & Bit(d)))
                readyAt = std::min(readyAt, m_p.m_parts[d]->BusyUntil());
        if (readyAt != UINT64_MAX)
            next = std::max(next, readyAt);
        m_next = std::min(next, m_deadline);
    }

    // One busy poll of every DUT still waiting.
    void WaitStep(Phase phase)
    {
        const bool timedOut = m_p.m_clock.Now() >= m_deadline;
        for (unsigned d = 0; d < 4; ++d) {
            if (!(m_waiting & Bit(d)))
                continue;
            NandPart& part = *m_p.m_parts[d];
            // A DUT that cannot drive is not waited for; it drops straight through to the status
            // check with the floating level.
            const bool drives = m_duts & Bit(d);
            if (drives && !part.Ready()) {
                // A part still busy at the deadline is failed and removed from the wait, so the
                // run ends even if a part never becomes ready.
                if (timedOut) {
                    Fail(d, phase == Phase::ReadWait);
                    m_waiting &= ~Bit(d);
                }
                continue;
            }
            m_waiting &= ~Bit(d);
            if (phase == Phase::ProgramWait) {
                const uint32_t out = drives ? part.DataOut() : NandPart::kNotDriven;
                const uint8_t status = out > 0xFFFF ? static_cast<uint8_t>(m_p.m_lastDriven) : static_cast<uint8_t>(out);
                if ((status & kStatusChecked) != kStatusPass)
                    Fail(d, false);
            }
        }
        if (m_waiting != 0) {
            ScheduleWait();
            return;
        }
        if (phase == Phase::ReadWait) {
            m_phase = Phase::ReadData;
            m_next = m_p.m_clock.Now() + CyclesNs(1 + m_cycles);
        } else if (m_count & 0x20) {
            BeginRead(m_duts & ~m_failed);
        } else {
            Finish();
        }
    }

    // A read timeout also sets both result bits of the DUT, the same pair that a saturated error
    // count sets: 0x44 for the third DUT.
    void Fail(unsigned d, bool unforgiven)
    {
        m_failed |= static_cast<uint16_t>(Bit(d));
        if (unforgiven)
            m_compQ |= Bit(d) | Bit(d + 4);
    }

    void BeginRead(uint16_t duts)
    {
        m_readDuts = duts;
        m_phase = Phase::ReadTransfer;
        m_next = m_p.m_clock.Now() + CyclesNs(2 + AddressBytes());
    }

    void ReadCommands()
    {
        // With count bit 0x10 the read ends in a confirm command and the parts' busy time is
        // waited for, up to 1 ms. Without it the data cycles follow the address directly.
        const bool confirm = m_count & 0x10;
        for (unsigned d = 0; d < 4; ++d) {
            if (!(m_readDuts & Bit(d)))
                continue;
            NandPart& part = *m_p.m_parts[d];
            part.Command(kCmdRead);
            SendAddress(part, d);
            if (confirm)
                part.Command(kCmdReadConfirm);
        }
        m_p.m_lastDriven = confirm ? kCmdReadConfirm : m_address[0][AddressBytes() ? AddressBytes() - 1 : 0];
        if (confirm) {
            BeginWait(Phase::ReadWait, m_readDuts, 1'000'000);
        } else {
            m_phase = Phase::ReadData;
            m_next = m_p.m_clock.Now() + CyclesNs(m_cycles);
        }
    }

    void ComparePages()
    {
        const bool confirm = m_count & 0x10;
        // Compared: the DUTs read back, and active DUTs that cannot drive.
        const uint16_t compared = (m_readDuts | (m_active & ~m_duts)) & ~m_failed;
        for (unsigned d = 0; d < 4; ++d) {
            if (!(compared & Bit(d)))
                continue;
            NandPart& part = *m_p.m_parts[d];
            const bool drives = m_readDuts & Bit(d);
            if (drives && confirm)
                part.Command(kCmdRead);   // back from status to data output
            const uint32_t errors = drives && !Wide() ? part.CompareBurst(m_buffer.data(), m_cycles, static_cast<uint8_t>(m_compared), m_p.m_lastDriven)
                                                     : CompareCycles(part, drives);
            if (errors == 0)
                continue;
            m_compQ |= Bit(d);
            // Each DUT has four bits for its error count, which stops at 15. For the second DUT, 3
            // errors set 0x30 in m_bitErr and 0x02 in m_compQ; 20 errors set 0xF0 and 0x22.
            const uint32_t nibble = std::min<uint32_t>(errors, 15);
            m_bitErr |= nibble << (4 * d);
            if (nibble == 15)
                m_compQ |= Bit(d + 4);
            // Only a program run turns a mismatch into a failure in the control register; a
            // compare run reports it through the compare result and error counts alone.
            if (m_kind == Kind::Program)
                m_failed |= static_cast<uint16_t>(Bit(d));
        }
        Finish();
    }

    // Counts differing bits, not words: 0xF0 against 0xF3 with all lines compared adds 2. A DUT
    // that does not drive is judged by the level last driven.
    uint32_t CompareCycles(NandPart& part, bool drives) const
    {
        uint32_t errors = 0;
        for (uint32_t i = 0; i < m_cycles; ++i) {
            const uint32_t out = drives ? part.DataOut() : NandPart::kNotDriven;
            const uint16_t value = out > 0xFFFF ? m_p.m_lastDriven : static_cast<uint16_t>(out);
            errors += std::popcount(static_cast<uint16_t>((value ^ BufferWord(i)) & m_compared));
        }
        return errors;
    }

    void Finish()
    {
        // m_next keeps its old value; Publish, called after the steps, replaces it with kNoEvent
        // because the phase is idle.
        m_phase = Phase::Idle;
        m_ctrl = uint32_t{m_failed} << 4;
    }

    Programmer& m_p;
    Kind m_kind = Kind::Program;
    Phase m_phase = Phase::Idle;
    // Meaningful only while a run is going.
    uint64_t m_next = 0;
    uint64_t m_deadline = 0;
    uint32_t m_count = 0;
    uint32_t m_cycles = 0;
    uint32_t m_compared = 0;
    // The DUT sets below use bits 0 to 3, one per socket. This one holds the DUTs able to answer
    // at the start; m_active also holds selected ones that cannot.
    uint16_t m_duts = 0;
    uint16_t m_active = 0;
    uint16_t m_readDuts = 0;
    uint16_t m_waiting = 0;
    uint16_t m_failed = 0;
    uint32_t m_ctrl = 0;
    uint32_t m_stuckCtrl = 0;
    uint32_t m_compQ = 0;
    uint32_t m_bitErr = 0;
    std::vector<uint8_t> m_buffer;
    // Indexed by DUT, then by address cycle.
    uint8_t m_address[4][5] = {};
};

Programmer::Programmer(const ProgrammerConfig& config)
    : m_config(config), m_present(config.socketsPresent & 0xF), m_ram(3 * kRamBytes, 0)
{
    // Runs first because it fills m_part, from which Decode builds the driver list.
    PartsReplace();
    const uint32_t option = 0xFFFF8000u | ((config.waitStates & 0xF) << 4);
    // Board type 2 has the FPGA on chip select 0 and type 1 on chip select 3, which is kept at
    // index 1.
    m_br[0] = config.boardType == 2 ? kFpgaChipSelect : kOtherChipSelect;
    m_br[1] = config.boardType == 1 ? kFpgaChipSelect : kOtherChipSelect;
    m_or[0] = option;
    m_or[1] = option;
    // Stored directly, since the register write paths refuse the version register. The revision
    // fills the top byte.
    m_regs[kVersion / 4] = (uint32_t{config.fpgaRevision} << 24) | config.fpgaVersion;
    m_sequencer = std::make_unique<Sequencer>(*this);
    UpdateAccessTime();
}

Programmer::~Programmer()
{
    // The hook holds a pointer to this object, so it must go before the object does. It is removed
    // only if this object set it.
    if (m_delayAttached)
        Kernel::DelayHookSet(nullptr);
}

void Programmer::OseDelayAttach()
{
    // Moves the clock and nothing else; a sequencer event that falls within the delay is handled
    // at the next Tick.
    Kernel::DelayHookSet([this](OSTIME ms) { m_clock.Advance(uint64_t{ms} * 1'000'000); });
    m_delayAttached = true;
}

void Programmer::Diagnostic(std::string text)
{
    m_diagnostics.push_back(std::move(text));
}

// The raw pointers in m_part and m_drivers refer to the parts being destroyed, so both must be
// refilled before any port access; Decode does the latter. New parts also need the current
// write-protect level passed on.
void Programmer::PartsReplace()
{
    m_parts.clear();
    for (unsigned d = 0; d < 4; ++d) {
        m_parts.push_back(std::make_unique<NandPart>(m_config.geometry, m_clock));
        m_parts.back()->WriteProtectPin(m_wpHigh);
        m_part[d] = m_parts.back().get();
    }
    Decode();
}

void Programmer::SocketPresentSet(unsigned dut, bool present)
{
    // Sockets count from 1 here while the masks start at bit 0, so socket 3 is bit 2.
    present ? m_present |= Bit(dut - 1) : m_present &= ~Bit(dut - 1);
    Decode();
}

// ---- Time ----

uint32_t Programmer::FpgaChipSelectOption() const
{
    // Chip select 3 is looked at first and also serves as the fallback, so there is an access time
    // even when neither base register matches.
    if (m_br[1] == kFpgaChipSelect)
        return m_or[1];
    if (m_br[0] == kFpgaChipSelect)
        return m_or[0];
    return m_or[1];
}

void Programmer::UpdateAccessTime()
{
    // The wait states sit in bits 4 to 7 of the option register: 0xFFFF8030 gives 3, so an access
    // takes 5 clocks or 100 ns.
    const uint32_t waitStates = (FpgaChipSelectOption() >> 4) & 0xF;
    m_fpgaAccessNs = (2 + waitStates) * kBusClockNs;
}

uint64_t Programmer::FpgaAccessNs() const
{
    return m_fpgaAccessNs;
}

// The clock moves before the sequencer catches up, so the access that follows sees the state at
// its own end. While the sequencer is idle the event time is kNoEvent and this costs one
// comparison.
void Programmer::Tick(uint64_t ns)
{
    m_clock.Advance(ns);
    ++m_accesses;
    if (m_clock.Now() >= m_sequencerEvent)
        SequencerCatchUp();
}

void Programmer::SequencerCatchUp()
{
    m_sequencer->CatchUp();
}

uint32_t Programmer::ReadSpr(uint32_t spr)
{
    return spr == kSpecialPurposeImmr ? kImmr : 0;
}

uint32_t Programmer::MicrosecondsGet()
{
    // Reading the time takes time itself, so a loop that only polls this clock still comes to an
    // end. The result wraps after 2^32 microseconds, about 71 simulated minutes.
    Tick(kControllerAccessNs);
    return static_cast<uint32_t>(m_clock.Now() / 1000);
}

void Programmer::ExtIrqRestore()
{
    // An unmatched restore is recorded and the depth stays at 0 instead of wrapping round.
    if (m_irqMaskDepth == 0) {
        Diagnostic("external interrupts restored without a mask");
        return;
    }
    --m_irqMaskDepth;
}

void Programmer::IdleLoop(uint32_t turns)
{
    Tick(uint64_t{turns} * kIdleTurnNs);
}

// ---- Register file ----

uint16_t Programmer::Half(uint32_t offset) const
{
    // Registers are big-endian: with the word 0x11223344, offset 0 gives 0x1122 and offset 2 gives
    // 0x3344. HalfStore merges the same way, so storing 0xAAAA at offset 2 leaves 0x1122AAAA.
    const uint32_t word = Word(offset & ~3u);
    return static_cast<uint16_t>(offset & 2 ? word : word >> 16);
}

// Bits that a faulty register fails to keep, looked up by word offset. WordStore clears them, so a
// read-back shows the fault.
uint32_t Programmer::Dropped(uint32_t wordOffset) const
{
    if (m_fpgaFaults.droppedBits.empty())
        return 0;
    const auto it = m_fpgaFaults.droppedBits.find(wordOffset);
    return it == m_fpgaFaults.droppedBits.end() ? 0 : it->second;
}

void Programmer::WordStore(uint32_t offset, uint32_t value)
{
    m_regs[offset / 4] = value & ~Dropped(offset);
}

void Programmer::HalfStore(uint32_t offset, uint16_t value)
{
    const uint32_t word = Word(offset & ~3u);
    const uint32_t merged = offset & 2 ? (word & 0xFFFF0000u) | value : (word & 0xFFFFu) | (uint32_t{value} << 16);
    WordStore(offset & ~3u, merged);
}

uint8_t* Programmer::Ram(uint32_t offset, uint32_t bytes)
{
    // One array holds the block RAMs from kRam1 on; a range that passes its end throws and is not
    // cut short.
    const uint32_t index = offset - kRam1;
    if (index + bytes > m_ram.size())
        throw std::out_of_range("block RAM access beyond its end");
    return &m_ram[index];
}

uint16_t Programmer::RegisterRead16(uint32_t offset)
{
    switch (offset) {
    case kGangPort: return GangRead();
    case kSinglePort: return SingleRead();
    case kDutData:
    case kDutData + 2:
    case kDutData + 4:
    case kDutData + 6: return m_dutData[(offset - kDutData) / 2];
    // The presence bits come from the configured adapter, whatever was written: a stored 0xFFFF
    // with presence 0x0004 reads as 0x7F87.
    case kSocketControl: return static_cast<uint16_t>((Half(offset) & ~kPresenceBits) | (m_config.adapterPresence & kPresenceBits));
    default: return Half(offset);
    }
}

void Programmer::RegisterWrite16(uint32_t offset, uint16_t value)
{
    switch (offset) {
    case kGangPort: GangWrite(value); return;
    case kVersion:
    case kVersion + 2:
    case kSinglePort:
    case kDutData:
    case kDutData + 2:
    case kDutData + 4:
    case kDutData + 6:
        Diagnostic("write to a read-only FPGA register");
        return;
    case kSocketStatus:
        // A DUT the host failed stays out of the active mask.
        HalfStore(offset, value & ~static_cast<uint16_t>(m_failedDuts << 12));
        break;
    default:
        HalfStore(offset, value);
    }
    // The port paths use the cached state, so a store without this would leave them working with
    // the old register values.
    Decode();
}

uint32_t Programmer::RegisterRead32(uint32_t offset)
{
    switch (offset) {
    // These three live in the sequencer, not in m_regs, and reading the compare result may clear
    // it.
    case kSmCtrl: return m_sequencer->Control();
    case kSmCompQ: return m_sequencer->CompareResultRead();
    case kSmBitErr: return m_sequencer->BitErrors();
    default: return Word(offset);
    }
}

void Programmer::RegisterWrite32(uint32_t offset, uint32_t value)
{
    switch (offset) {
    // A control write acts at once and is not stored; reads of the register come from the
    // sequencer's state.
    case kSmCtrl: m_sequencer->Write(value); return;
    case kVersion:
    case kSmCompQ:
    case kSmBitErr: Diagnostic("write to a read-only FPGA register"); return;
    default: WordStore(offset, value);
    }
    Decode();
}

// ---- Bus ----

uint16_t Programmer::Read16(uint32_t addr)
{
    FpgaAccess();
    // A shortcut for the gang port; the general decode would reach the same GangRead.
    if (addr == kFpgaBase + kGangPort)
        return GangRead();
    return OtherRead16(addr);
}

uint16_t Programmer::OtherRead16(uint32_t addr)
{
    // The subtraction is unsigned, so an address below the base becomes a large offset and the
    // upper bounds reject it as well.
    const uint32_t offset = addr - kFpgaBase;
    if (offset < kRegisterSpace && offset % 2 == 0)
        return RegisterRead16(offset);
    if (offset >= kRam1 && offset < kRam1 + 3 * kRamBytes && offset % 2 == 0)
        return ByteOrder::LoadBe16(Ram(offset, 2));
    // The low 16 bits of the microsecond count, which wrap every 65536 microseconds; differences
    // must be taken in 16 bits.
    if (addr == kTimer1Counter)
        return static_cast<uint16_t>(m_clock.Now() / 1000);
    Diagnostic("16-bit read of unmapped address " + std::to_string(addr));
    return 0xFFFF;
}

void Programmer::Write16(uint32_t addr, uint16_t value)
{
    FpgaAccess();
    if (addr == kFpgaBase + kGangPort)
        GangWrite(value);
    else if (addr == kFpgaBase + kCompareValue)
        CompareValueStore(value);
    else
        OtherWrite16(addr, value);
}

void Programmer::OtherWrite16(uint32_t addr, uint16_t value)
{
    const uint32_t offset = addr - kFpgaBase;
    if (offset < kRegisterSpace && offset % 2 == 0) {
        RegisterWrite16(offset, value);
    } else if (offset >= kRam1 && offset < kRam1 + 3 * kRamBytes && offset % 2 == 0) {
        ByteOrder::StoreBe16(Ram(offset, 2), value);
    } else {
        Diagnostic("16-bit write of unmapped address " + std::to_string(addr));
    }
}

uint32_t Programmer::Read32(uint32_t addr)
{
    // Tested before the FPGA access is charged, because controller registers have a fixed access
    // time of their own.
    if (addr >= kImmr && addr < kImmr + 0x10000)
        return ControllerRead32(addr);
    FpgaAccess();
    const uint32_t offset = addr - kFpgaBase;
    if (offset < kRegisterSpace && offset % 4 == 0)
        return RegisterRead32(offset);
    if (offset >= kRam1 && offset < kRam1 + 3 * kRamBytes && offset % 4 == 0) {
        if (offset >= kRam3 && m_config.fpgaRevision < 4)
            Diagnostic("RAM3 read on an FPGA without it");
        // Dropped bits are masked on the way out here, while the RAM keeps the full value; the
        // 8-bit and 16-bit RAM reads do not mask.
        return ByteOrder::LoadBe32(Ram(offset, 4)) & ~Dropped(offset);
    }
    Diagnostic("32-bit read of unmapped address " + std::to_string(addr));
    return 0xFFFFFFFF;
}

void Programmer::Write32(uint32_t addr, uint32_t value)
{
    if (addr >= kImmr && addr < kImmr + 0x10000)
        return ControllerWrite32(addr, value);
    FpgaAccess();
    const uint32_t offset = addr - kFpgaBase;
    if (offset < kRegisterSpace && offset % 4 == 0) {
        RegisterWrite32(offset, value);
    } else if (offset >= kRam1 && offset < kRam1 + 3 * kRamBytes && offset % 4 == 0) {
        if (offset >= kRam3 && m_config.fpgaRevision < 4)
            Diagnostic("RAM3 write on an FPGA without it");
        ByteOrder::StoreBe32(Ram(offset, 4), value);
    } else {
        Diagnostic("32-bit write of unmapped address " + std::to_string(addr));
    }
}

uint8_t Programmer::Read8(uint32_t addr)
{
    FpgaAccess();
    const uint32_t offset = addr - kFpgaBase;
    if (offset >= kRam1 && offset < kRam1 + 3 * kRamBytes)
        return *Ram(offset, 1);
    // Offset 0 within a word is its top byte. The stored word is used as it is, so a byte read
    // neither strobes a port nor shows the sequencer's live registers.
    if (offset < kRegisterSpace)
        return static_cast<uint8_t>(Word(offset & ~3u) >> (8 * (3 - offset % 4)));
    Diagnostic("8-bit read of unmapped address " + std::to_string(addr));
    return 0xFF;
}

void Programmer::Write8(uint32_t addr, uint8_t value)
{
    FpgaAccess();
    const uint32_t offset = addr - kFpgaBase;
    // Only block RAM takes byte writes; a byte write to a register is recorded and dropped.
    if (offset >= kRam1 && offset < kRam1 + 3 * kRamBytes)
        *Ram(offset, 1) = value;
    else
        Diagnostic("8-bit write of unmapped address " + std::to_string(addr));
}

uint32_t Programmer::ControllerRead32(uint32_t addr)
{
    Tick(kControllerAccessNs);
    switch (addr) {
    case kBr0: return m_br[0];
    case kOr0: return m_or[0];
    case kBr3: return m_br[1];
    case kOr3: return m_or[1];
    default: Diagnostic("read of an unmodelled controller register " + std::to_string(addr)); return 0;
    }
}

void Programmer::ControllerWrite32(uint32_t addr, uint32_t value)
{
    Tick(kControllerAccessNs);
    switch (addr) {
    case kBr0: m_br[0] = value; break;
    case kOr0: m_or[0] = value; break;
    case kBr3: m_br[1] = value; break;
    case kOr3: m_or[1] = value; break;
    default: Diagnostic("write of an unmodelled controller register " + std::to_string(addr)); return;
    }
    // Either register of a pair can change which option applies or its wait states, so the cached
    // access time is worked out again.
    UpdateAccessTime();
}

// ---- Front end ----

// DUTs that take part in a cycle: active, chip enable asserted, a part in
// the socket, powered.
uint16_t Programmer::ParticipatingDuts() const
{
    // Legacy boards have one active-low chip enable per DUT in the control word's low four bits:
    // 0xE enables just the first DUT. Other boards share a single line, held in m_ceLow.
    const uint16_t ce = Legacy() ? static_cast<uint16_t>(~Word(kControl) & 0xF) : (m_ceLow ? 0xF : 0);
    return ActiveDuts() & ce & m_present & (m_powered ? 0xF : 0);
}

// Has to run after any change to registers, sockets, supply, chip enable or parts, as the port
// paths trust what it caches. It also drops the remembered poll flags, which were worked out from
// the old state.
void Programmer::Decode()
{
    const uint32_t control = Word(kControl);
    m_fe.active = ActiveDuts();
    m_fe.participating = ParticipatingDuts();
    m_fe.compareMask = Half(kCompareMask);
    m_fe.expected = Half(kCompareValue);
    m_fe.cle = control & m_cleBit;
    m_fe.ale = control & m_aleBit;
    m_fe.dataPinsOnly = Legacy() && (control & kLegacyDataPins) && (Word(kLineEnable) & kLegacyDataPins);
    // Per-DUT data counts as on only with all 16 bits set; any other value leaves the common value
    // in use.
    m_fe.perDutData = Half(kPerDutEnable) == 0xFFFF;
    m_fe.perDutCompare = Half(kCompareControl) & kCompareWithDutData;
    m_fe.linesOwned = Word(kSmSwitchMask1) || Word(kSmSwitchMask2) || Word(kSmSwitchMask3);
    m_fe.narrow = m_config.geometry.busWidth == 8;
    // True when a write reaches all drivers as the same data cycle, which lets GangWrite skip the
    // checks in GangCycle.
    m_fe.plainDataIn = !m_fe.linesOwned && !m_fe.dataPinsOnly && !m_fe.cle && !m_fe.ale && !m_fe.perDutData;
    m_fe.plainGangRead = m_fe.active == m_fe.participating && !m_fe.perDutCompare;
    m_driverCount = 0;
    for (unsigned d = 0; d < 4; ++d)
        if (m_fe.participating & Bit(d)) {
            // Drivers are packed without gaps, so each entry keeps its DUT number for the result
            // flags and data registers.
            m_driverDut[m_driverCount] = d;
            m_drivers[m_driverCount++] = m_part[d];
        }
    m_poll.valid = false;
}

// The word a DUT puts on the bus: an 8-bit part leaves the upper byte to
// the pull-ups; floating lines keep the level last driven.
uint16_t Programmer::BusValue(uint32_t driven) const
{
    const uint16_t value = driven > 0xFFFF ? m_lastDriven : static_cast<uint16_t>(driven);
    // An 8-bit part driving 0xE0 is seen as 0xFFE0, so the upper byte matches only if it is
    // expected as 0xFF or masked out.
    return m_fe.narrow ? static_cast<uint16_t>(0xFF00 | (value & 0xFF)) : value;
}

void Programmer::GangWrite(uint16_t value)
{
    // Remembered even if no part takes the cycle, because a later read of floating lines returns
    // it.
    m_lastDriven = value;
    m_poll.valid = false;
    if (m_fe.plainDataIn && !SequencerRunning()) {
        const uint16_t v = m_fe.narrow ? value & 0xFF : value;
        NandPart* const* drivers = m_drivers;
        for (unsigned i = 0, n = m_driverCount; i < n; ++i)
            drivers[i]->DataIn(v);
        return;
    }
    GangCycle(value);
}

void Programmer::GangCycle(uint16_t value)
{
    // The cycle is recorded as a misuse but still carried out.
    if (m_fe.linesOwned || SequencerRunning())
        Diagnostic("processor gang-port cycle while the sequencer owns the lines");
    if (m_fe.dataPinsOnly)
        return;   // only the data lines are driven: no strobe
    if (m_fe.cle && m_fe.ale) {
        Diagnostic("bus cycle with CLE and ALE both high");
        return;
    }
    if (!m_fe.cle && !m_fe.ale && !m_fe.perDutData) {
        const uint16_t v = m_fe.narrow ? value & 0xFF : value;
        for (unsigned i = 0; i < m_driverCount; ++i)
            m_drivers[i]->DataIn(v);
        return;
    }
    for (unsigned d = 0; d < 4; ++d) {
        if (!(m_fe.participating & Bit(d)))
            continue;
        // The per-DUT registers lie two bytes apart and replace the written value for commands and
        // addresses as well as data.
        uint16_t v = m_fe.perDutData ? Half(kPerDutData + 2 * d) : value;
        if (m_fe.narrow)
            v &= 0xFF;
        NandPart& part = *m_part[d];
        if (m_fe.cle)
            part.Command(static_cast<uint8_t>(v));
        else if (m_fe.ale)
            part.Address(static_cast<uint8_t>(v));
        else
            part.DataIn(v);
    }
}

// The compare value changes with every element of a compare: kept lean.
void Programmer::CompareValueStore(uint16_t value)
{
    // With bits to be dropped, the store has to take the full register path, where Dropped
    // applies.
    if (!m_fpgaFaults.droppedBits.empty()) {
        RegisterWrite16(kCompareValue, value);
        return;
    }
    uint32_t& word = m_regs[kCompareValue / 4];
    word = (word & 0xFFFF0000u) | value;
    // This one cached field is updated in place of a full Decode. The remembered flags were
    // compared with the old value, so they must go too.
    m_fe.expected = value;
    m_poll.valid = false;
}

// The DUT data registers only take what the DUTs returned.
void Programmer::DutDataStore(unsigned d, uint16_t value)
{
    m_dutData[d] = value;
}

uint16_t Programmer::GangRead()
{
    if (SequencerRunning())
        Diagnostic("processor gang-port read while the sequencer runs");
    // While every driving part is in status mode and none has finished since, another poll would
    // give the same flags and data registers, so the parts are not asked again.
    if (m_poll.valid && m_clock.Now() < m_poll.until)
        return m_poll.flags;
    if (m_fe.plainGangRead)
        return DriversRead();
    return GangReadEach();
}

// Some active DUT does not drive, or each DUT is compared with its own
// per-DUT data register.
uint16_t Programmer::GangReadEach()
{
    uint16_t flags = 0;
    for (unsigned d = 0; d < 4; ++d) {
        if (!(m_fe.active & Bit(d)))
            continue;
        const uint16_t value = BusValue(m_fe.participating & Bit(d) ? m_part[d]->DataOut() : NandPart::kNotDriven);
        DutDataStore(d, value);
        const uint16_t want = m_fe.perDutCompare ? Half(kPerDutData + 2 * d) : m_fe.expected;
        // Set mask bits are ignored: 0xFFE0 against 0x00E0 with mask 0xFF00 raises no flag.
        if ((value ^ want) & ~m_fe.compareMask)
            flags |= static_cast<uint16_t>(Bit(d));
    }
    PollCacheUpdate(flags);
    return flags;
}

// Every active DUT drives the bus: the common case, with what the loop
// needs taken into locals once.
uint16_t Programmer::DriversRead()
{
    const uint16_t floating = m_lastDriven;
    const uint16_t low = m_fe.narrow ? 0x00FF : 0xFFFF;
    const uint16_t high = static_cast<uint16_t>(~low);
    const uint16_t expected = m_fe.expected;
    const uint16_t compared = static_cast<uint16_t>(~m_fe.compareMask);
    const unsigned n = m_driverCount;
    // Read once, so all parts answer for the same instant.
    const uint64_t now = m_clock.Now();
    uint16_t flags = 0;
    for (unsigned i = 0; i < n; ++i) {
        const uint32_t out = m_drivers[i]->DataOutAt(now);
        const uint16_t driven = out > 0xFFFF ? floating : static_cast<uint16_t>(out);
        const uint16_t value = static_cast<uint16_t>((driven & low) | high);
        const unsigned d = m_driverDut[i];
        m_dutData[d] = value;
        flags |= static_cast<uint16_t>(((value ^ expected) & compared) != 0 ? Bit(d) : 0);
    }
    // Only status may be remembered, since data output moves on with each read. Looking at the
    // first driver keeps data reads quick; PollCacheUpdate checks the others.
    if (n != 0 && m_drivers[0]->StatusMode())
        PollCacheUpdate(flags);
    return flags;
}

void Programmer::PollCacheUpdate(uint16_t flags)
{
    // The flags hold until the first busy part finishes: with parts ready at 300 and 700
    // microseconds, until 300. If none is busy there is no time limit, and only a write or another
    // change ends them.
    uint64_t until = kNoEvent;
    for (unsigned d = 0; d < 4; ++d) {
        if (!(m_fe.participating & m_fe.active & Bit(d)))
            continue;
        const NandPart& part = *m_part[d];
        if (!part.StatusMode()) {
            m_poll.valid = false;
            return;
        }
        if (!part.Ready())
            until = std::min(until, part.BusyUntil());
    }
    m_poll = {true, until, flags};
}

uint16_t Programmer::SingleRead()
{
    // Bits 8 and 9 of the socket status select the one DUT to read.
    const unsigned d = (Half(kSocketStatus) >> 8) & 3;
    const bool drives = m_fe.participating & Bit(d);
    m_poll.valid = false;
    const uint16_t value = BusValue(drives ? m_part[d]->DataOut() : NandPart::kNotDriven);
    DutDataStore(d, value);
    return value;
}

// ---- Host hardware ----

std::optional<uint32_t> Programmer::RegisterAddress(uint32_t id)
{
    static constexpr std::pair<uint32_t, uint32_t> kIds[] = {
        {0, kPerDutData},      {1, kPerDutData + 2}, {2, kPerDutData + 4}, {3, kPerDutData + 6},
        {4, kControl},         {5, kSocketControl},  {6, kSocketStatus},   {7, kPerDutEnable},
        {8, kLineEnable},      {9, kRegister9},      {12, kVersion},       {13, kDutData},
        {14, kDutData + 2},    {15, kDutData + 4},   {16, kDutData + 6},   {21, kOscillator},
        {26, kMode},
    };
    // An id missing from the table gives no address, which the caller must expect.
    for (const auto& [known, offset] : kIds)
        if (known == id)
            return kFpgaBase + offset;
    return std::nullopt;
}

void Programmer::DutEnable(unsigned dut, bool on)
{
    // The active bits start at bit 12, so DUT 3 is 0x4000. Going through RegisterWrite16 keeps a
    // failed DUT off even when asked to enable it, and refreshes the cached state.
    const uint16_t bit = static_cast<uint16_t>(Bit(dut - 1 + 12));
    const uint16_t status = Half(kSocketStatus);
    RegisterWrite16(kSocketStatus, on ? status | bit : status & ~bit);
}

void Programmer::DutFail(unsigned dut)
{
    // Marked before disabling, so that later status writes also leave the DUT out.
    m_failedDuts |= static_cast<uint8_t>(Bit(dut - 1));
    DutEnable(dut, false);
}

void Programmer::SupplySet(unsigned supply, uint16_t level)
{
    if (supply != 1)
        return;
    const bool on = level != 0;
    // Only a change between off and on resets the parts, in either direction; moving from one
    // non-zero level to another does not.
    if (on != m_powered)
        for (auto& part : m_parts)
            part->PowerCycle();
    m_powered = on;
    Decode();
}

void Programmer::PinDrive(uint32_t pin, uint32_t level)
{
    // Pin 12 sets write protection on all parts at once, and pin 8 is the shared chip enable,
    // active low. Other pins have no effect.
    if (pin == 12) {
        m_wpHigh = level != 0;
        for (auto& part : m_parts)
            part->WriteProtectPin(m_wpHigh);
    } else if (pin == 8) {
        m_ceLow = level == 0;
        Decode();
    }
}

void Programmer::NandPinsAssign(uint32_t, uint32_t, uint32_t, uint32_t ale, uint32_t cle)
{
    // Pins 160 to 191 are bits 0 to 31 of the control word, so pin 165 is 0x20. A pin outside that
    // range gives 0 and the earlier assignment stays.
    auto lineBit = [](uint32_t pin) { return pin >= 160 && pin <= 191 ? 1u << (pin - 160) : 0u; };
    if (lineBit(cle) != 0)
        m_cleBit = lineBit(cle);
    if (lineBit(ale) != 0)
        m_aleBit = lineBit(ale);
    Decode();
}

} // namespace sim
