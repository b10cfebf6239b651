// What the StdNand sources share among themselves: the NAND commands, a few
// host constants, and a host buffer that is given back on every way out.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "include/DevRecords.h"
#include "include/ProgAPI.h"

namespace stdnand {

// NAND commands.
constexpr uint8_t kCmdRead = 0x00;
constexpr uint8_t kCmdProgramConfirm = 0x10;
constexpr uint8_t kCmdReadConfirm = 0x30;
constexpr uint8_t kCmdReadSpare = 0x50;
constexpr uint8_t kCmdReadStatus = 0x70;
constexpr uint8_t kCmdProgram = 0x80;
constexpr uint8_t kCmdReadId = 0x90;
constexpr uint8_t kCmdReset = 0xFF;

// Host register ids of the four DUT data registers (data returned last cycle).
constexpr uint32_t kDutDataRegId = 13;

// A die index that no die has: the socket sits the block out.
constexpr uint32_t kNoDie = 0xFFFFFFFF;

// Address styles: 0 three cycles; 1, 2, 4 four; 3, 5, 6, 7 five.
constexpr uint32_t kMaxAleStyle = 7;

constexpr int kDuts = 4;

// The mark-page options of the device record.
constexpr uint32_t kMarkPageOptions = NandFlagsC::NAND_BBMARK_FIRST_PAGE | NandFlagsC::NAND_BBMARK_SECOND_LAST_PAGE |
                                      NandFlagsC::NAND_BBMARK_LAST_PAGE;

// Special-mark program codes: the comparing ones (1 to 6), of which the odd
// ones AND and the even ones OR, and the data lines each leaves out.
constexpr bool IsComparing(uint16_t code)
{
    return code >= BadBlockMgr::SPMARK_AND_WORD && code <= BadBlockMgr::SPMARK_OR_HIGH;
}

constexpr bool IsAnd(uint16_t code)
{
    return (code & 1) != 0;
}

constexpr uint16_t CodeMask(uint16_t code)
{
    switch (code) {
    case BadBlockMgr::SPMARK_AND_LOW:
    case BadBlockMgr::SPMARK_OR_LOW:
        return 0xFF00;
    case BadBlockMgr::SPMARK_AND_HIGH:
    case BadBlockMgr::SPMARK_OR_HIGH:
        return 0x00FF;
    default:
        return 0x0000;
    }
}

// The host's socket number of DUT d (0 to 3).
constexpr uint32_t SocketOf(int dut)
{
    return static_cast<uint32_t>(5 - (dut + 1));
}

// A host buffer that goes back to the host when it goes out of scope, so an
// error report that ends the operation loses nothing.
class HostBuffer {
public:
    HostBuffer(FlashProgAPI* api, uint32_t bytes) : m_api(api), m_data(api->BufAlloc(bytes)) {}
    ~HostBuffer()
    {
        if (m_data)
            m_api->BufFree(m_data);
    }
    HostBuffer(const HostBuffer&) = delete;
    HostBuffer& operator=(const HostBuffer&) = delete;

    explicit operator bool() const { return m_data != nullptr; }
    uint8_t* Bytes() const { return static_cast<uint8_t*>(m_data); }
    uint16_t* Words() const { return static_cast<uint16_t*>(m_data); }

private:
    FlashProgAPI* m_api;
    void* m_data;
};

} // namespace stdnand
