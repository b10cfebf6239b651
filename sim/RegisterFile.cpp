/*
 * Halfword and word accesses are composed from the byte accesses, so a value written at one width
 * can be read back at another and alignment does not matter.
 */
#include "sim/RegisterFile.h"

namespace sim {

uint8_t RegisterFile::Read8(uint32_t addr)
{
    const auto it = m_bytes.find(addr);
    // A find rather than operator[], which would add an entry for each address read.
    return it == m_bytes.end() ? 0 : it->second;
}

void RegisterFile::Write8(uint32_t addr, uint8_t value)
{
    m_bytes[addr] = value;
}

uint16_t RegisterFile::Read16(uint32_t addr)
{
    // Bytes 0x12 at addr and 0x34 at addr + 1 give 0x1234.
    return static_cast<uint16_t>((Read8(addr) << 8) | Read8(addr + 1));
}

void RegisterFile::Write16(uint32_t addr, uint16_t value)
{
    Write8(addr, static_cast<uint8_t>(value >> 8));
    Write8(addr + 1, static_cast<uint8_t>(value));
}

uint32_t RegisterFile::Read32(uint32_t addr)
{
    return (uint32_t{Read16(addr)} << 16) | Read16(addr + 2);
}

void RegisterFile::Write32(uint32_t addr, uint32_t value)
{
    Write16(addr, static_cast<uint16_t>(value >> 16));
    Write16(addr + 2, static_cast<uint16_t>(value));
}

uint32_t RegisterFile::ReadSpr(uint32_t spr)
{
    const auto it = m_sprs.find(spr);
    return it == m_sprs.end() ? 0 : it->second;
}

} // namespace sim
