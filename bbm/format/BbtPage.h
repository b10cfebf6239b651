// The flash bad-block table page that Linux-style NAND drivers read instead
// of scanning every block's mark: a 2-bit field per block (11 good, 00 bad),
// the signature "Bbt0" of the main copy or "1tbB" of the mirror, and version
// byte 1. Where the table area and the signature lie on the page, the 16-bit
// byte order and the ECC belong to each scheme.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace BbtPage {

// Signature, version and fill: "Bbt0" for the main copy, "1tbB" for the mirror.
inline constexpr uint8_t table1[8] = {'B', 'b', 't', '0', 0x01, 0xFF, 0xFF, 0xFF};
inline constexpr uint8_t table0[8] = {'1', 't', 'b', 'B', 0x01, 0xFF, 0xFF, 0xFF};

inline constexpr uint8_t kGood = 0x3;
inline constexpr uint8_t kBad = 0x0;

// Block b's field: bits 2(b mod 4) and 2(b mod 4) + 1 of byte b / 4 of the
// table area; the mask that clears it is FC, F3, CF or 3F.
constexpr uint32_t FieldByte(uint32_t block) { return block / 4; }
constexpr unsigned FieldShift(uint32_t block) { return 2 * (block % 4); }
constexpr uint8_t ClearMask(uint32_t block) { return static_cast<uint8_t>(~(3u << FieldShift(block))); }

// Sets block b's field in a table area of `bytes` bytes to `value` (0 to 3);
// false, and nothing written, when the field lies past the area.
bool SetField(uint8_t* area, uint32_t bytes, uint32_t block, uint8_t value);
// Block b's field; the caller's area holds it.
uint8_t Field(const uint8_t* area, uint32_t block);

// Marks bad every listed block of a socket's list in an area of 0xFF bytes
// (blocks that are not listed stay good); false when a listed block lies
// past the area, whose field is then not written.
bool WriteList(uint8_t* area, uint32_t bytes, const BadBlockMgr::BB_LIST_ENTRY* list, uint32_t listed);

// How a scheme reads a field back: only 00 is bad, or everything but 11.
enum class ReadRule { ZeroIsBad, OnlyElevenIsGood };
bool IsBad(const uint8_t* area, uint32_t block, ReadRule rule);

} // namespace BbtPage
