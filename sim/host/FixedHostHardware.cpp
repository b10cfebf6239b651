/*
 * Keeps the active-DUT mask in the top four bits of the status register on the bus, and places
 * host registers four bytes apart from a fixed base. Failed DUTs are remembered beside the mask,
 * so a later enable cannot bring them back.
 */
#include "sim/host/FixedHostHardware.h"

namespace sim {
namespace {

constexpr uint32_t kWpPin = 12;
constexpr unsigned kActiveMaskShift = 12;

} // namespace

std::optional<uint32_t> FixedHostHardware::RegisterAddress(uint32_t id)
{
    const bool known = id <= 9 || (id >= 12 && id <= 16) || id == 21 || id == kLastRegister;
    if (!known)
        return std::nullopt;
    return kRegisterBase + 4 * id;
}

void FixedHostHardware::DutEnable(unsigned dut, bool on)
{
    const uint32_t status = kRegisterBase + 4 * kStatusRegister;
    // DUT 1 is bit 12 and DUT 4 is bit 15; the register's other bits are written back as read.
    const uint16_t bit = static_cast<uint16_t>(1u << (kActiveMaskShift - 1 + dut));
    const uint16_t value = m_bus.Read16(status);
    const bool active = on && !m_failed.at(dut - 1);
    m_bus.Write16(status, static_cast<uint16_t>(active ? value | bit : value & ~bit));
}

void FixedHostHardware::DutFail(unsigned dut)
{
    m_failed.at(dut - 1) = true;
    DutEnable(dut, false);
}

void FixedHostHardware::SupplySet(unsigned supply, uint16_t level)
{
    m_supplies.at(supply - 1) = level;
}

void FixedHostHardware::PinDrive(uint32_t pin, uint32_t level)
{
    if (pin == kWpPin)
        m_wpLow = level == 0;
}

uint16_t FixedHostHardware::ActiveDutMask()
{
    // A register value of 0x5000 answers 5: DUTs 1 and 3.
    return static_cast<uint16_t>((m_bus.Read16(kRegisterBase + 4 * kStatusRegister) >> kActiveMaskShift) & 0xF);
}

} // namespace sim
