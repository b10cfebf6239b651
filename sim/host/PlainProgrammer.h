// A programmer with nothing behind its registers: a plain register file as
// the bus, preset so that the controller finds board type 1 (the FPGA on
// chip select 3), fixed bus addresses for the host's registers and ports,
// the active-DUT mask kept in the status register, and supplies and pins
// only remembered. Serves tests and runs that need the host but no NAND part.
#pragma once

#include <array>

#include "sim/RegisterFile.h"
#include "sim/host/HostHardware.h"

namespace sim {

class PlainProgrammer : public HostHardware {
public:
    // Internal memory map register (SPR 638) and the chip-select registers.
    static constexpr uint32_t kImmrSpr = 638;
    static constexpr uint32_t kImmr = 0xFA200000;
    static constexpr uint32_t kBr3 = kImmr + 0x118;
    static constexpr uint32_t kOr3 = kImmr + 0x11C;
    // The FPGA's 64 KB page, on chip select 3.
    static constexpr uint32_t kFpgaBase = 0xFA400000;
    // Host register id n (0-9, 12-16, 21, 26) lies at kRegisterBase + 4 n.
    static constexpr uint32_t kRegisterBase = kFpgaBase + 0x100;
    static constexpr uint32_t kBaseAddress = kFpgaBase + 0x200;
    static constexpr uint32_t kGangSocketAddress = kFpgaBase + 0x204;
    static constexpr uint32_t kCompareValueAddress = kFpgaBase + 0x208;
    static constexpr uint32_t kCompareMaskAddress = kFpgaBase + 0x20C;
    static constexpr uint32_t kSingleSocketAddress = kFpgaBase + 0x210;
    static constexpr uint32_t kStatusRegister = kRegisterBase + 4 * 6;

    PlainProgrammer();

    sim::RegisterFile& Bus() { return m_registers; }

    std::optional<uint32_t> RegisterAddress(uint32_t id) override;
    uint32_t BaseAddress() override { return kBaseAddress; }
    uint32_t GangSocketAddress() override { return kGangSocketAddress; }
    uint32_t CompareValueAddress() override { return kCompareValueAddress; }
    uint32_t CompareMaskAddress() override { return kCompareMaskAddress; }
    uint32_t SingleSocketAddress() override { return kSingleSocketAddress; }
    void DutEnable(unsigned dut, bool on) override;
    void DutFail(unsigned dut) override;
    void SupplySet(unsigned supply, uint16_t level) override;
    void PinDrive(uint32_t pin, uint32_t level) override;
    void NandPinsAssign(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {}

    // Active-DUT mask: bit d-1 for DUT d.
    uint16_t ActiveDutMask();
    bool Powered() const { return m_supplies[0] != 0; }
    uint16_t SupplyLevel(unsigned supply) const { return m_supplies.at(supply - 1); }
    // WP is pin 12, low: protected. Undriven it reads high.
    bool WriteProtected() const { return m_wpLow; }

private:
    sim::RegisterFile m_registers;
    std::array<bool, 4> m_failed{};
    std::array<uint16_t, 3> m_supplies{};
    bool m_wpLow = false;
};

} // namespace sim
