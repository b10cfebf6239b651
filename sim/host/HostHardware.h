// What the simulated host needs of the programmer it sits on: the bus
// addresses it hands to the module, and the hardware effects of its socket,
// supply and pin operations. The simulated programmer implements it; so does
// a plain register file for tests that need no NAND behind the host.
#pragma once

#include <cstdint>
#include <optional>

namespace sim {

class HostHardware {
public:
    virtual ~HostHardware() = default;

    // Bus address of host register `id` (FlashProgAPI::HwRegAddrGet);
    // nothing for an id the programmer does not have.
    virtual std::optional<uint32_t> RegisterAddress(uint32_t id) = 0;

    // Bus addresses of the 16-bit ports the host hands out.
    virtual uint32_t BaseAddress() = 0;          // an inert register
    virtual uint32_t GangSocketAddress() = 0;    // data port to all sockets
    virtual uint32_t CompareValueAddress() = 0;
    virtual uint32_t CompareMaskAddress() = 0;
    virtual uint32_t SingleSocketAddress() = 0;  // data port of the selected socket

    // DUT d (1 to 4) serves socket 5 - d. Enabling or disabling a DUT sets or
    // clears its bit in the active-DUT mask (host register 6, bits 12-15).
    virtual void DutEnable(unsigned dut, bool on) = 0;
    // The host has failed the DUT for the rest of the job: it leaves the
    // active-DUT mask and stays out of it.
    virtual void DutFail(unsigned dut) = 0;
    // The word DUT d (1 to 4) returned in the last read (host ids 13-16): the
    // status that a failed status compare read. Nothing where the hardware
    // keeps none.
    virtual std::optional<uint16_t> DutLastWord(unsigned /*dut*/) const { return std::nullopt; }

    // Supply 1 to 3 set to `level` (0 = off); the part is powered while
    // supply 1 is on.
    virtual void SupplySet(unsigned supply, uint16_t level) = 0;
    // A programmer pin driven low (0) or high (1); pin 12 is the part's WP
    // (low: protected).
    virtual void PinDrive(uint32_t pin, uint32_t level) = 0;
    // The lines the module assigned to the NAND strobes (non-legacy mode).
    virtual void NandPinsAssign(uint32_t width, uint32_t we, uint32_t oe, uint32_t ale, uint32_t cle) = 0;
};

} // namespace sim
