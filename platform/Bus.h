// The one path from the module to the programmer's hardware: FPGA registers,
// block RAM, controller registers, the special-purpose registers, the time
// base and the external-interrupt mask. Addresses are 32-bit bus addresses,
// as the host hands them out; they are never host pointers. On the
// programmer the bus is plain volatile access; elsewhere it is simulated.
#pragma once

#include <cstdint>

class Bus {
public:
    virtual uint8_t Read8(uint32_t addr) = 0;
    virtual void Write8(uint32_t addr, uint8_t value) = 0;
    virtual uint16_t Read16(uint32_t addr) = 0;
    virtual void Write16(uint32_t addr, uint16_t value) = 0;
    virtual uint32_t Read32(uint32_t addr) = 0;
    virtual void Write32(uint32_t addr, uint32_t value) = 0;

    virtual uint32_t ReadSpr(uint32_t spr) = 0;      // mfspr
    virtual uint32_t MicrosecondsGet() = 0;          // 32-bit free-running clock
    virtual void ExtIrqMask() = 0;                   // clear MSR[EE], nestable
    virtual void ExtIrqRestore() = 0;                // undo the matching mask
    // A pause of `turns` turns of the controller's idle loop. On the
    // programmer a counted loop; a simulated bus charges its time.
    virtual void IdleLoop(uint32_t turns) = 0;

    // The bus the module uses; installed once by the platform start-up.
    static Bus& Get();
    static void Install(Bus* bus);

protected:
    ~Bus() = default;
};

// Masks external interrupts for the lifetime of the guard when `enable` is set.
class ExtIrqGuard {
public:
    explicit ExtIrqGuard(bool enable) : m_active(enable) { if (m_active) Bus::Get().ExtIrqMask(); }
    ~ExtIrqGuard() { if (m_active) Bus::Get().ExtIrqRestore(); }
    ExtIrqGuard(const ExtIrqGuard&) = delete;
    ExtIrqGuard& operator=(const ExtIrqGuard&) = delete;

private:
    bool m_active;
};
