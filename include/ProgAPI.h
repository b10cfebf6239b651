// The host's programming interface as the module uses it. The host implements
// it and hands one object over with signal 3. Operations are declared in the
// host's slot order; the module calls no others. Values are 32-bit words.
#pragma once

#include <cstdint>

#include "include/AlgorithmTypes.h"

class ProgAPI {
protected:
    ProgAPI() = default;
    ~ProgAPI() = default;
};

class FlashProgAPI : public ProgAPI {
public:
    // Supplies: level 0 is off.
    virtual void Supply1Set(uint16_t level, uint32_t mode) = 0;
    virtual void Supply2Set(uint16_t level, uint32_t mode) = 0;
    virtual void Supply3Set(uint16_t level, uint32_t mode) = 0;
    virtual void PinDrive(uint32_t pin, uint32_t level, uint32_t arg3, uint32_t arg4) = 0;
    // Nonzero: the user asked to stop.
    virtual int AbortPoll() = 0;
    virtual void PinConfigure(uint32_t pin, uint32_t kind, uint32_t arg3) = 0;
    virtual void OtpTimeSet(uint32_t time) = 0;
    virtual void OtpModeSet(uint32_t mode) = 0;
    // Bus addresses of 16-bit registers: an inert register, the all-socket
    // data port (read: per-DUT compare flags), compare value, compare mask.
    virtual uint32_t BaseAddrGet() = 0;
    virtual uint32_t GangSktBaseAddrGet() = 0;
    virtual uint32_t BaseAddr2Get() = 0;
    virtual uint32_t BaseAddr3Get() = 0;
    // Index 18: the image size in decimal.
    virtual const char* HostStringGet(uint32_t index) = 0;
    // Host flag: 16-bit image data are already byte-swapped.
    static constexpr uint32_t kHostFlagSwapped = 8;
    // Flag kHostFlagSwapped nonzero: 16-bit image data are already byte-swapped.
    virtual int HostFlagGet(uint32_t flag) = 0;
    // Bus address of the data port of the selected socket.
    virtual uint32_t SingleSktBaseAddrGet() = 0;
    virtual void NandPinsAssign(uint32_t width, uint32_t we, uint32_t oe, uint32_t ale, uint32_t cle) = 0;
    // Fails the DUTs of the mask; nonzero: the algorithm may go on.
    virtual int MiscompareReport(AlgorithmTypes::DEV_OP_E op, uint8_t dutMask, uint32_t address, uint16_t value) = 0;
    // Selection 1: program, verify, blank check, pre-program blocks; 0: erase.
    virtual int BlockSelectedGet(uint32_t selection, uint32_t block) = 0;
    virtual void BlockFlagSet(uint32_t selection, uint32_t block, uint32_t in) = 0;
    virtual void HwModeSet(uint32_t mode) = 0;
    virtual void* BufAlloc(uint32_t bytes) = 0;
    virtual void BufFree(void* memory) = 0;
    // Nonzero when the feature is set; `value` is left untouched otherwise.
    virtual int SpecialFeatureGet(const char* name, uint32_t* value) = 0;
    // Re-points *text at the feature's text (252 bytes readable).
    virtual int SpecialFeatureIndexGet(const char* name, char** text) = 0;
    // One event-log line.
    virtual void EventLogPost(const char* text) = 0;
    virtual int PinAvailableGet(uint32_t pin) = 0;
    // Reports the error and ends the operation: it does not return to it.
    virtual void ErrorReport(uint32_t code, uint16_t line, const char* file, const char* text) = 0;
    // state 1 on, 4 off; socket 1 to 4.
    virtual void SocketStateSet(uint32_t state, uint32_t socket) = 0;
    // Address of the current operation code (3: program).
    virtual uint32_t* OperationGet() = 0;
    virtual int SocketActiveGet(uint32_t socket) = 0;
    virtual int ImageWorkspaceGet(void** workspace) = 0;
    // Copies image bytes [offset, offset + length) to the buffer *dest
    // addresses; answers the bytes copied (fewer at the image end).
    virtual uint32_t ImageBufGet(uint32_t offset, unsigned char** dest, uint32_t length) = 0;
    virtual uint32_t HwRegAddrGet(uint32_t id) = 0;
    // 0 before the bad-block scan, 1 after it.
    virtual void BBMemModeSet(uint32_t mode) = 0;
    virtual void DevicePoweredSet(uint32_t powered) = 0;
    virtual void BlockFlagsApply() = 0;

protected:
    FlashProgAPI() = default;
    ~FlashProgAPI() = default;
};
