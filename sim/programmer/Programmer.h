// The simulated programmer as the module sees it through the bus: the
// controller's chip-select and timer registers, the FPGA NAND front end with
// its registers, block RAM and page sequencer, and one NAND part per socket.
// Every access advances the simulated clock by its access time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bus.h"
#include "sim/SimClock.h"
#include "sim/host/HostHardware.h"
#include "sim/nand/NandPart.h"

namespace sim {

struct ProgrammerConfig {
    uint16_t fpgaVersion = 0xF110;
    uint8_t fpgaRevision = 6;
    // 1: FPGA on chip select 3; 2: on chip select 0; 0: on neither.
    uint32_t boardType = 1;
    uint32_t waitStates = 2;          // FPGA chip select's SCY at start-up
    uint8_t socketsPresent = 0xF;     // DUT mask of sockets holding a part
    uint16_t adapterPresence = 0;     // socket control bits 2-6 and 15
    NandGeometry geometry;
};

// Faults of the FPGA itself, for its self-tests and the driver's checks.
struct FpgaFaults {
    // Register or block-RAM bits that never read back as 1, by 32-bit word
    // offset from the FPGA base.
    std::map<uint32_t, uint32_t> droppedBits;
    void DropBits16(uint32_t offset, uint16_t bits)
    {
        droppedBits[offset & ~3u] |= offset & 2 ? bits : uint32_t{bits} << 16;
    }
    void DropBits32(uint32_t offset, uint32_t bits) { droppedBits[offset] |= bits; }
    uint32_t ctrlAfterReset = 0;      // sequencer control bits that a reset leaves set
    uint32_t compQAfterReset = 0;     // compare result that a reset leaves
    uint32_t bitErrAfterReset = 0;
    uint32_t compQExtra = 0;          // ORed into every compare-result read
};

class Programmer final : public Bus, public HostHardware {
public:
    // The FPGA's bus base; its chip select decodes the top 12 bits.
    static constexpr uint32_t kFpgaBase = 0xFA400000;
    static constexpr uint32_t kImmr = 0xFA200000;
    static constexpr uint32_t kOtherChipSelect = 0xFE000001;

    // FPGA register offsets. 16-bit registers sit in the upper or lower half
    // of a 32-bit word; a 16-bit access at a 32-bit register's address
    // reaches its upper half.
    enum Offset : uint32_t {
        kControl = 0x00,        // host id 4: line levels; legacy: DUT CEs in 0-3, CLE 4, ALE 5
        kLineEnable = 0x04,     // host id 8
        kVersion = 0x08,        // host id 12: version 0-15, revision 24-31
        kScopePin = 0x0C,
        kSocketStatus = 0x10,   // host id 6: active DUTs 12-15, selected DUT 8-9
        kSocketControl = 0x12,  // host id 5: presence bits 2-6 and 15 read only
        kPerDutEnable = 0x14,   // host id 7
        kRegister9 = 0x16,      // host id 9
        kMode = 0x18,           // host id 26: bit 4 NAND legacy, bit 8 legacy pins
        kOscillator = 0x1C,     // host id 21 (32-bit; its 16-bit view is the upper half)
        kPerDutData = 0x20,     // host ids 0-3
        kDutData = 0x28,        // host ids 13-16: each DUT's word of the last read
        kGangPort = 0x30,
        kCompareValue = 0x32,
        kCompareMask = 0x34,    // 1 bits are left out of every compare
        kSinglePort = 0x36,
        kBaseRegister = 0x38,   // inert
        // Compare control: while bit 3 is set, gang reads compare each DUT
        // with its own per-DUT data register.
        kCompareControl = 0x3C,
        // Sequencer control. Write 0x10000 reset (aborts a run, clears the
        // compare and bit-error results), 0 release, 0x100 program run,
        // 0x200 or 0x400 compare run. Read: low byte 0 idle; 0x02 while a
        // run is going; after a run that failed, bits 4-7 name the failing
        // DUTs and stay until a reset. A program run fails a DUT that stays
        // busy, reports FAIL or write protection in its status, or (with
        // interleaved verify) reads back different data; so no program
        // failure ends a run with the control register idle.
        kSmCtrl = 0x80,
        kSmCount = 0x84,        // address bytes 0-2, 0x30 read 4, interleaved verify 5, width 8-10, wait states 12-14
        // Sequencer start: byte count 0-15 (two bytes a cycle on a 16-bit
        // bus); bit 29 selects the second page
        // buffer and the second address set; bits 16-28 the second buffer's
        // start in bus words, from RAM1 below revision 4 and from RAM3 (the
        // second buffer's own RAM) from revision 4. A start beyond the field
        // or beyond the buffer's RAM is a diagnostic.
        kSmStart = 0x88,
        // Compare result: bit d-1 DUT d mismatched; bit d+3 DUT d cannot be
        // forgiven (its bit errors saturated the count, or it timed out).
        // Cleared when a run starts, by a reset, and when read.
        kSmCompQ = 0x8C,
        kSmSwitchMask1 = 0x90,  // data-bus mask (compared lines)
        kSmSwitchMask2 = 0x94,
        kSmSwitchMask3 = 0x98,
        kPinControl = 0xA0,
        // Bit errors of the last compare run, min(15, count) per DUT, DUT1 in
        // bits 0-3. Cleared when a run starts and by a reset, not when read.
        kSmBitErr = 0xA4,
        kExtPins = 0xA8,
        kSmBusyWait = 0xAC,     // delay before each busy poll, 48 MHz clocks (revision 6 on)
        kRegisterSpace = 0x100,
        kRam1 = 0x10000,
        kRam2 = 0x12000,
        kRam3 = 0x14000,        // revision 4 on
        kRamBytes = 0x2000,
    };

    explicit Programmer(const ProgrammerConfig& config = {});
    ~Programmer();

    const ProgrammerConfig& Config() const { return m_config; }
    SimClock& Clock() { return m_clock; }
    FpgaFaults& Faults() { return m_fpgaFaults; }
    // The part in DUT d's socket (1 to 4), present or not.
    NandPart& Part(unsigned dut) { return *m_parts.at(dut - 1); }
    void SocketPresentSet(unsigned dut, bool present);
    // Fresh, erased parts without faults in every socket.
    void PartsReplace();
    bool Powered() const { return m_powered; }

    // The OSE delay advances this programmer's clock while attached.
    void OseDelayAttach();

    // Statistics.
    uint64_t BusAccesses() const { return m_accesses; }
    void StatisticsReset() { m_accesses = 0; }
    // Things the real programmer would not do as the module expects.
    const std::vector<std::string>& Diagnostics() const { return m_diagnostics; }
    void ClearDiagnostics() { m_diagnostics.clear(); }

    // Bus.
    uint8_t Read8(uint32_t addr) override;
    void Write8(uint32_t addr, uint8_t value) override;
    uint16_t Read16(uint32_t addr) override;
    void Write16(uint32_t addr, uint16_t value) override;
    uint32_t Read32(uint32_t addr) override;
    void Write32(uint32_t addr, uint32_t value) override;
    uint32_t ReadSpr(uint32_t spr) override;
    uint32_t MicrosecondsGet() override;
    void ExtIrqMask() override { ++m_irqMaskDepth; }
    void ExtIrqRestore() override;
    void IdleLoop(uint32_t turns) override;
    unsigned IrqMaskDepth() const { return m_irqMaskDepth; }

    // Host hardware.
    std::optional<uint32_t> RegisterAddress(uint32_t id) override;
    uint32_t BaseAddress() override { return kFpgaBase + kBaseRegister; }
    uint32_t GangSocketAddress() override { return kFpgaBase + kGangPort; }
    uint32_t CompareValueAddress() override { return kFpgaBase + kCompareValue; }
    uint32_t CompareMaskAddress() override { return kFpgaBase + kCompareMask; }
    uint32_t SingleSocketAddress() override { return kFpgaBase + kSinglePort; }
    void DutEnable(unsigned dut, bool on) override;
    std::optional<uint16_t> DutLastWord(unsigned dut) const override { return m_dutData[dut - 1]; }
    void DutFail(unsigned dut) override;
    void SupplySet(unsigned supply, uint16_t level) override;
    void PinDrive(uint32_t pin, uint32_t level) override;
    void NandPinsAssign(uint32_t width, uint32_t we, uint32_t oe, uint32_t ale, uint32_t cle) override;

    // Time the controller spends on one access of the FPGA's chip select.
    uint64_t FpgaAccessNs() const;

private:
    class Sequencer;
    friend class Sequencer;

    void Tick(uint64_t ns);
    // The rare work of an access, kept out of line so that the common
    // accesses stay small.
    [[gnu::noinline]] void SequencerCatchUp();
    [[gnu::noinline]] uint16_t OtherRead16(uint32_t addr);
    [[gnu::noinline]] void OtherWrite16(uint32_t addr, uint16_t value);
    [[gnu::noinline]] void GangCycle(uint16_t value);
    [[gnu::noinline]] uint16_t GangReadEach();
    void FpgaAccess() { Tick(m_fpgaAccessNs); }
    void UpdateAccessTime();
    void Diagnostic(std::string text);

    // FPGA register file.
    uint32_t Word(uint32_t offset) const { return m_regs[offset / 4]; }
    uint16_t Half(uint32_t offset) const;
    void HalfStore(uint32_t offset, uint16_t value);
    void WordStore(uint32_t offset, uint32_t value);
    uint32_t Dropped(uint32_t wordOffset) const;
    uint16_t RegisterRead16(uint32_t offset);
    void RegisterWrite16(uint32_t offset, uint16_t value);
    uint32_t RegisterRead32(uint32_t offset);
    void RegisterWrite32(uint32_t offset, uint32_t value);
    uint8_t* Ram(uint32_t offset, uint32_t bytes);

    // Front end.
    bool Legacy() const { return (Half(kMode) & 0x110) != 0; }
    uint16_t ActiveDuts() const { return (Half(kSocketStatus) >> 12) & 0xF; }
    uint16_t ParticipatingDuts() const;
    uint16_t BusValue(uint32_t driven) const;
    // The registers that shape a data-port cycle, decoded after every
    // register write and every change of sockets, supply or pins.
    void Decode();
    bool SequencerRunning() const { return m_sequencerEvent != kNoEvent; }
    void GangWrite(uint16_t value);
    uint16_t GangRead();
    uint16_t DriversRead();
    uint16_t SingleRead();
    void DutDataStore(unsigned d, uint16_t value);
    void PollCacheUpdate(uint16_t flags);
    void CompareValueStore(uint16_t value);

    // Controller.
    uint32_t ControllerRead32(uint32_t addr);
    void ControllerWrite32(uint32_t addr, uint32_t value);
    uint32_t FpgaChipSelectOption() const;

    ProgrammerConfig m_config;
    SimClock m_clock;
    FpgaFaults m_fpgaFaults;
    std::vector<std::unique_ptr<NandPart>> m_parts;
    uint8_t m_present;
    uint8_t m_failedDuts = 0;
    bool m_powered = false;
    bool m_ceLow = false;           // PIN_DUT_CE outside legacy mode
    bool m_wpHigh = false;
    uint32_t m_cleBit = 0x10;
    uint32_t m_aleBit = 0x20;
    uint16_t m_lastDriven = 0xFFFF;

    uint32_t m_regs[kRegisterSpace / 4] = {};
    uint16_t m_dutData[4] = {};     // what each DUT returned in the last read
    std::vector<uint8_t> m_ram;     // RAM1, RAM2, RAM3 back to back
    uint32_t m_br[2];               // chip selects 0 and 3
    uint32_t m_or[2];
    uint64_t m_fpgaAccessNs = 0;
    unsigned m_irqMaskDepth = 0;
    bool m_delayAttached = false;

    struct FrontEnd {
        uint16_t active = 0;
        uint16_t participating = 0;
        uint16_t compareMask = 0;
        uint16_t expected = 0;
        bool cle = false;
        bool ale = false;
        bool dataPinsOnly = false;
        bool perDutData = false;
        bool perDutCompare = false;
        bool linesOwned = false;   // switch masks set: the sequencer owns the lines
        bool narrow = true;
        // The common cycles, decided once per decode: a gang write that is a
        // data cycle to every participating DUT, and a gang read in which
        // every active DUT drives and is compared with the compare value.
        bool plainDataIn = false;
        bool plainGangRead = false;
    };
    FrontEnd m_fe;
    // The answer of the last gang read while it cannot change: every DUT
    // that drives sits in status output and none becomes ready before
    // `until`. Status polls then cost no work per DUT.
    struct PollCache {
        bool valid = false;
        uint64_t until = 0;
        uint16_t flags = 0;
    };
    PollCache m_poll;
    NandPart* m_part[4] = {};
    NandPart* m_drivers[4] = {};   // the participating DUTs' parts
    unsigned m_driverDut[4] = {};
    unsigned m_driverCount = 0;

    static constexpr uint64_t kNoEvent = UINT64_MAX;
    uint64_t m_sequencerEvent = kNoEvent;   // time of the running sequencer's next step
    std::unique_ptr<Sequencer> m_sequencer;
    uint64_t m_accesses = 0;
    std::vector<std::string> m_diagnostics;
};

} // namespace sim
