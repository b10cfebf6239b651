/*
 * Implements the host's hardware on a register file alone: the active-DUT mask is kept in the
 * status register itself, and supply levels and the WP state are merely stored.
 */
#include "sim/host/PlainProgrammer.h"

namespace sim {
namespace {

constexpr uint32_t kWpPin = 12;
constexpr unsigned kActiveMaskShift = 12;
// Chip select 3: the FPGA's base, valid; two wait states.
constexpr uint32_t kBr3Value = 0xFA400001;
constexpr uint32_t kOr3Value = 0xFFFF0020;

} // namespace

PlainProgrammer::PlainProgrammer()
{
    // Set up at construction because a register never written would read 0.
    m_registers.SprSet(kImmrSpr, kImmr);
    m_registers.Write32(kBr3, kBr3Value);
    m_registers.Write32(kOr3, kOr3Value);
}

std::optional<uint32_t> PlainProgrammer::RegisterAddress(uint32_t id)
{
    // Ids 10, 11, 17 to 20, 22 to 25 and those above 26 have no register.
    const bool known = id <= 9 || (id >= 12 && id <= 16) || id == 21 || id == 26;
    if (!known)
        return std::nullopt;
    return kRegisterBase + 4 * id;
}

void PlainProgrammer::DutEnable(unsigned dut, bool on)
{
    // DUT 3 gives bit 14, 0x4000.
    const uint16_t bit = static_cast<uint16_t>(1u << (kActiveMaskShift - 1 + dut));
    const uint16_t value = m_registers.Read16(kStatusRegister);
    const bool active = on && !m_failed.at(dut - 1);
    m_registers.Write16(kStatusRegister, static_cast<uint16_t>(active ? value | bit : value & ~bit));
}

void PlainProgrammer::DutFail(unsigned dut)
{
    // Clearing the mask bit alone would not last; with this flag a later enable clears it again.
    m_failed.at(dut - 1) = true;
    DutEnable(dut, false);
}

void PlainProgrammer::SupplySet(unsigned supply, uint16_t level)
{
    m_supplies.at(supply - 1) = level;
}

void PlainProgrammer::PinDrive(uint32_t pin, uint32_t level)
{
    if (pin == kWpPin)
        m_wpLow = level == 0;
}

uint16_t PlainProgrammer::ActiveDutMask()
{
    return static_cast<uint16_t>((m_registers.Read16(kStatusRegister) >> kActiveMaskShift) & 0xF);
}

} // namespace sim
