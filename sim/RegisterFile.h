// A plain register file behind the bus: sparse big-endian byte memory over
// 32-bit bus addresses (unwritten bytes read 0), settable special-purpose
// registers and microsecond clock, and a count of the external-interrupt
// masks currently in force.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "platform/Bus.h"

namespace sim {

class RegisterFile final : public Bus {
public:
    uint8_t Read8(uint32_t addr) override;
    void Write8(uint32_t addr, uint8_t value) override;
    uint16_t Read16(uint32_t addr) override;
    void Write16(uint32_t addr, uint16_t value) override;
    uint32_t Read32(uint32_t addr) override;
    void Write32(uint32_t addr, uint32_t value) override;

    uint32_t ReadSpr(uint32_t spr) override;
    uint32_t MicrosecondsGet() override { return m_microseconds; }
    void ExtIrqMask() override { ++m_irqMaskDepth; }
    void ExtIrqRestore() override { --m_irqMaskDepth; }
    void IdleLoop(uint32_t) override {}

    void SprSet(uint32_t spr, uint32_t value) { m_sprs[spr] = value; }
    void MicrosecondsSet(uint32_t us) { m_microseconds = us; }
    // Masks not yet restored; negative after an unmatched restore.
    int IrqMaskDepth() const { return m_irqMaskDepth; }

private:
    std::unordered_map<uint32_t, uint8_t> m_bytes;
    std::unordered_map<uint32_t, uint32_t> m_sprs;
    uint32_t m_microseconds = 0;
    int m_irqMaskDepth = 0;
};

} // namespace sim
