// The Samsung control-block pages as the target reads them, written from
// their published layout one field at a time, for the tests of the schemes
// that build them: the three sector codes from their bit definitions, the
// page kinds, spare bytes, bus order and composed large pages. Nothing here
// calls module code.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace PcbRef {

using Page = std::vector<uint8_t>;

// The SmartMedia-order sector code: line parities LP0 to LP17 (LP(2m + 1)
// over the bytes whose index has bit m set, LP(2m) over the others) in
// bytes 0, 1 and bits 0-1 of byte 2, the column parities CP0 to CP5 in
// bits 2-7.
std::array<uint8_t, 3> SmartMediaCode(const uint8_t* sector);
// The XSR code: every bit inverted, per bus width, bit 7 first:
//   8-bit:  P5 P5' P4 P4' P3 P3' P2 P2' | C0 C0' P8 P8' P7 P7' P6 P6' | P1 P1' P0 P0' C2 C2' C1 C1'
//   16-bit: P6 P6' P5 P5' P4 P4' P3 P3' | C1 C1' C0 C0' P8 P8' P7 P7' | P2 P2' P1 P1' P0 P0' C2 C2'
std::array<uint8_t, 3> XsrCode(const uint8_t* sector, bool bus16);
// The PIA code: byte-parity pairs (P'k, Pk), the column parities, inverted,
// and F0 or A0 by the parity of all bits.
std::array<uint8_t, 4> PiaCode(const uint8_t* sector);

// A partition entry and a map entry {bad block, replacement}.
struct Partition {
    uint32_t id, attribute, start, length;
};
using MapEntry = std::pair<uint32_t, uint32_t>;

// Pages of `bytes` bytes, all 0xFF, with fields written in plain order.
Page Blank(uint32_t bytes);
void PutLe16(Page& page, uint32_t at, uint32_t value);
void PutLe32(Page& page, uint32_t at, uint32_t value);
void Header(Page& page, const std::string& signature, uint32_t partner);
void PartitionPage(Page& page, uint32_t version, const std::vector<Partition>& entries);
void EpiaPage(Page& page, uint32_t id, uint32_t size, const std::string& text1, const std::string& text2);
// The map in `sectors` sectors of 512 bytes; `entries` in order, 127 per sector.
void MapTable(Page& page, uint32_t sectors, const std::vector<MapEntry>& entries, uint32_t rbaStart);
// Exchanges the bytes of every 16-bit word.
void Swap(Page& page);

// The geometry of a PCB page.
struct Geometry {
    uint32_t mainBytes;
    uint32_t spareBytes;
    bool bus16;
    bool swapped;  // host flag 8: the pages stay in plain order
    uint32_t PageBytes() const { return mainBytes + spareBytes; }
    bool Exchanges() const { return bus16 && !swapped; }
};

// Spare of a 512-byte page: the 24-bit address (none: -1) then FE FF FF, the
// plain code of the first 512 bytes, 00 00, FF FF FF FF FF.
void SmallSpare(Page& page, uint32_t mainBytes, long address);
// Spare bytes 0-7 of a large page: FF FF FF FF FF FE FF FF.
void LargeSpare(Page& page, uint32_t mainBytes);

// Composed large pages, from finished (bus-order) buffers.
// Pair `pair` (0: s0, s1, g0, g1; 1: s2, s3, g2, g3): 512 bytes of `from`
// at `sectorAt`, twice, and its first 16 spare bytes, twice.
void PutPair(Page& page, unsigned pair, const Page& from, uint32_t sectorAt = 0);
// The same with group bytes 8-10 the inverted SmartMedia code of the sector
// as it stands, and bytes 11-15 FF.
void PutCodedPair(Page& page, unsigned pair, const Page& from, uint32_t sectorAt = 0);
// The pair all FF.
void PutBlankPair(Page& page, unsigned pair);

} // namespace PcbRef
