// The pages of the Samsung control blocks (PCB blocks): the "ULOCKPCH" and
// "LOCKPCHD" header pages, the "XSRPARTI" partition page, the EPIA page and
// the map tables of replaced blocks, their spare bytes and codes, and the
// large pages composed of 512-byte sectors and 16-byte spare groups.
//
// Every page is built in a buffer of one page (main and spare bytes) that is
// all 0xFF before, in plain byte order: numbers little-endian, texts as they
// read. Putting a finished page into the bus order of a 16-bit part is the
// scheme's step (BadBlockMgr::ExchangeForBus).
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace PcbPages {

// The kinds of page, numbered as the spare-byte rules number them.
enum Kind : unsigned {
    kUnlockedHeader = 0,  // "ULOCKPCH", first copy
    kPartition = 1,       // "XSRPARTI"
    kLockedHeader = 2,    // "LOCKPCHD"
    kUnlockedMap = 3,     // map table of the unlocked area
    kLockedMap = 4,       // map table of the locked area
    kUnlockedHeader2 = 5, // "ULOCKPCH", second copy; an empty map page in the XSR layouts
    kEpia = 6,
};
constexpr unsigned kKinds = 7;

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kGroupBytes = 16;
// Map entries in one 512-byte sector, after its 4-byte marker.
constexpr uint32_t kSectorEntries = 127;
constexpr uint32_t kMaxPartitions = 31;
// The two EPIA texts, 252 bytes each.
constexpr uint32_t kEpiaTextBytes = 252;

constexpr const char kUnlockedSignature[] = "ULOCKPCH";
constexpr const char kLockedSignature[] = "LOCKPCHD";

struct PartitionEntry {
    uint32_t id;
    uint32_t attribute;
    uint32_t start;
    uint32_t length;
};

// Header page: the signature, version 1, the low 16 bits of the partner
// block, eight zero bytes.
void WriteHeader(uint8_t* page, const char* signature, uint32_t partner);
// Partition page: "XSRPARTI", the version, the count and the entries.
void WritePartitionPage(uint8_t* page, uint32_t version, const PartitionEntry* entries, uint32_t count);
// EPIA page: ID, size, then the two texts of `texts` (2 x 252 bytes).
void WriteEpiaPage(uint8_t* page, uint32_t id, uint32_t size, const uint8_t* texts);
// Map table in `sectors` 512-byte sectors: each starts with FE FC 01 00 and
// takes the next 127 of the listed blocks b with first <= b < end, as
// {b, replacement - rba_start}, 16-bit little-endian each. Entries past the
// last sector are not written.
void WriteMap(uint8_t* page, uint32_t sectors, const BadBlockMgr::BB_LIST_ENTRY* list, uint32_t listed,
              uint32_t first, uint32_t end, uint32_t rba_start);
// The listed blocks b with first <= b < end.
uint32_t MapEntries(const BadBlockMgr::BB_LIST_ENTRY* list, uint32_t listed, uint32_t first, uint32_t end);

// Spare bytes of a 512-byte page of `kind`: the 24-bit page address for the
// kinds that have one (addresses[kind]), then FE FF FF, the plain sector code
// of the 512 main bytes, 00 00 and FF; the partition page's spare stays FF.
struct SmallPageAddresses {
    uint32_t unlocked_header; // RBA start x pages per block
    uint32_t locked_header;   // (device blocks - 1) x pages per block
    uint32_t unlocked_map;    // RBA start x pages per block + 2
};
void WriteSmallSpare(const uint8_t* main, uint8_t* spare, unsigned kind, const SmallPageAddresses& addresses);
// 512-word page on a 16-bit bus: FE at spare bytes 5 and 21.
void WriteWideSmallSpare(uint8_t* spare);
// 64-byte spare area of a large page: FF FF FF FF FF FE FF FF.
void WriteLargeSpare(uint8_t* spare);

// The XSR code of a 512-byte sector, 3 bytes, in the bit order of the bus.
void XsrEcc(const uint8_t* sector, uint8_t* ecc, bool bus16);
// The PIA code of a 512-byte sector, 4 bytes: the inverted sector code and
// F0 or A0 by the parity of all bits.
void PiaEcc(const uint8_t* sector, uint8_t* ecc);

// Composed large pages: sectors s0 to s3 of the 2048 main bytes, groups g0
// to g3 at the spare area's bytes 0 to 63. Pair 0 is s0, s1 with g0, g1;
// pair 1 is s2, s3 with g2, g3.
// The pair holds `sector` twice and `group` (16 bytes) twice.
void ComposePair(uint8_t* page, unsigned pair, const uint8_t* sector, const uint8_t* group);
// The pair is 0xFF.
void ComposeBlankPair(uint8_t* page, unsigned pair);
// As ComposePair, with group bytes 8 to 10 the inverted sector code of the
// sector as it stands.
void ComposeCodedPair(uint8_t* page, unsigned pair, const uint8_t* sector, const uint8_t* group);
// A 512-word page of a 16-bit part: the buffer's first 512 bytes twice, then
// its own 32 spare bytes.
void DoubleSector(uint8_t* page, const uint8_t* buffer);

} // namespace PcbPages
