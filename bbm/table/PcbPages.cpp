#include "bbm/table/PcbPages.h"

#include <cstring>

#include "bbm/EccGen.h"
#include "include/ByteOrder.h"

namespace PcbPages {

namespace {

constexpr uint32_t kSignatureBytes = 8;
constexpr uint32_t kHeaderVersion = 1;
constexpr uint8_t kMapMarker[4] = {0xFE, 0xFC, 0x01, 0x00};
constexpr uint32_t kMapEntryBytes = 4;
constexpr uint32_t kPartitionHeadBytes = 16;
// The main bytes of a composed large page and of a 512-word 16-bit page.
constexpr uint32_t kLargeMainBytes = 2048;
constexpr uint32_t kWideMainBytes = 1024;
constexpr uint32_t kWideSpareBytes = 32;
// The 13 bytes after the address of a 512-byte page's spare; the sector
// code goes to bytes 3 to 5 of it.
constexpr uint8_t kSmallTail[13] = {0xFE, 0xFF, 0xFF, 0, 0, 0, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr uint32_t kTailCodeAt = 3;

bool InArea(uint32_t block, uint32_t first, uint32_t end)
{
    return block >= first && block < end;
}

} // namespace

void WriteHeader(uint8_t* page, const char* signature, uint32_t partner)
{
    std::memcpy(page, signature, kSignatureBytes);
    ByteOrder::StoreLe16(page + 8, kHeaderVersion);
    ByteOrder::StoreLe16(page + 10, static_cast<uint16_t>(partner));
    std::memset(page + 12, 0, 8);
}

void WritePartitionPage(uint8_t* page, uint32_t version, const PartitionEntry* entries, uint32_t count)
{
    std::memcpy(page, "XSRPARTI", kSignatureBytes);
    ByteOrder::StoreLe32(page + 8, version);
    ByteOrder::StoreLe32(page + 12, count);
    for (uint32_t i = 0; i < count && i < kMaxPartitions; ++i) {
        uint8_t* entry = page + kPartitionHeadBytes + 16 * i;
        ByteOrder::StoreLe32(entry, entries[i].id);
        ByteOrder::StoreLe32(entry + 4, entries[i].attribute);
        ByteOrder::StoreLe32(entry + 8, entries[i].start);
        ByteOrder::StoreLe32(entry + 12, entries[i].length);
    }
}

void WriteEpiaPage(uint8_t* page, uint32_t id, uint32_t size, const uint8_t* texts)
{
    ByteOrder::StoreLe32(page, id);
    ByteOrder::StoreLe32(page + 4, size);
    std::memcpy(page + 8, texts, 2 * kEpiaTextBytes);
}

uint32_t MapEntries(const BadBlockMgr::BB_LIST_ENTRY* list, uint32_t listed, uint32_t first, uint32_t end)
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < listed; ++i)
        if (InArea(list[i].block, first, end))
            ++count;
    return count;
}

void WriteMap(uint8_t* page, uint32_t sectors, const BadBlockMgr::BB_LIST_ENTRY* list, uint32_t listed,
              uint32_t first, uint32_t end, uint32_t rba_start)
{
    for (uint32_t s = 0; s < sectors; ++s)
        std::memcpy(page + s * kSectorBytes, kMapMarker, sizeof kMapMarker);
    uint32_t n = 0;
    for (uint32_t i = 0; i < listed && n < sectors * kSectorEntries; ++i) {
        if (!InArea(list[i].block, first, end))
            continue;
        uint8_t* entry = page + (n / kSectorEntries) * kSectorBytes + sizeof kMapMarker +
                         (n % kSectorEntries) * kMapEntryBytes;
        ByteOrder::StoreLe16(entry, static_cast<uint16_t>(list[i].block));
        ByteOrder::StoreLe16(entry + 2, static_cast<uint16_t>(list[i].value - rba_start));
        ++n;
    }
}

void WriteSmallSpare(const uint8_t* main, uint8_t* spare, unsigned kind, const SmallPageAddresses& addresses)
{
    if (kind == kPartition)
        return;
    uint8_t* tail = spare;
    const uint32_t* address = kind == kUnlockedHeader ? &addresses.unlocked_header
                              : kind == kLockedHeader ? &addresses.locked_header
                              : kind == kUnlockedMap  ? &addresses.unlocked_map
                                                      : nullptr;
    if (address != nullptr) {
        spare[0] = static_cast<uint8_t>(*address);
        spare[1] = static_cast<uint8_t>(*address >> 8);
        spare[2] = static_cast<uint8_t>(*address >> 16);
        tail = spare + 3;
    }
    std::memcpy(tail, kSmallTail, sizeof kSmallTail);
    EccGen3(main, false);
    std::memcpy(tail + kTailCodeAt, ecc_gen, 3);
}

void WriteWideSmallSpare(uint8_t* spare)
{
    spare[5] = 0xFE;
    spare[21] = 0xFE;
}

void WriteLargeSpare(uint8_t* spare)
{
    spare[5] = 0xFE;
}

// Over the bit addresses i x 8 + j of the sector's bits, address bits 0 to 2
// are the column parities C0 to C2 and bits 3 to 11 the byte parities P0 to
// P8. Each output byte is four pairs, the clear parity below the set one.
void XsrEcc(const uint8_t* sector, uint8_t* ecc, bool bus16)
{
    const HammingParities p = ParitiesOfBytes(sector, kSectorBytes);
    uint32_t code[3];
    if (bus16) {
        code[0] = p.Pairs(6, 4);                   // P3 .. P6
        code[1] = p.Pairs(10, 2) | p.Pairs(0, 2) << 4; // P7, P8, C0, C1
        code[2] = p.Pairs(2, 4);                   // C2, P0, P1, P2
    } else {
        code[0] = p.Pairs(5, 4);                   // P2 .. P5
        code[1] = p.Pairs(9, 3) | p.Pairs(0, 1) << 6; // P6 .. P8, C0
        code[2] = p.Pairs(1, 4);                   // C1, C2, P0, P1
    }
    for (unsigned i = 0; i < 3; ++i)
        ecc[i] = static_cast<uint8_t>(~code[i]);
}

void PiaEcc(const uint8_t* sector, uint8_t* ecc)
{
    EccGen_S(sector, ecc);
    ecc[3] = ParitiesOfBytes(sector, kSectorBytes).Total() != 0 ? 0xA0 : 0xF0;
}

void ComposePair(uint8_t* page, unsigned pair, const uint8_t* sector, const uint8_t* group)
{
    for (unsigned s = 2 * pair; s < 2 * pair + 2; ++s) {
        std::memcpy(page + s * kSectorBytes, sector, kSectorBytes);
        std::memcpy(page + kLargeMainBytes + s * kGroupBytes, group, kGroupBytes);
    }
}

void ComposeBlankPair(uint8_t* page, unsigned pair)
{
    std::memset(page + 2 * pair * kSectorBytes, 0xFF, 2 * kSectorBytes);
    std::memset(page + kLargeMainBytes + 2 * pair * kGroupBytes, 0xFF, 2 * kGroupBytes);
}

void ComposeCodedPair(uint8_t* page, unsigned pair, const uint8_t* sector, const uint8_t* group)
{
    uint8_t coded[kGroupBytes];
    std::memcpy(coded, group, kGroupBytes);
    EccGen3(sector, true);
    std::memcpy(coded + 8, ecc_gen, 3);
    std::memset(coded + 11, 0xFF, kGroupBytes - 11);
    ComposePair(page, pair, sector, coded);
}

void DoubleSector(uint8_t* page, const uint8_t* buffer)
{
    std::memcpy(page, buffer, kSectorBytes);
    std::memcpy(page + kSectorBytes, buffer, kSectorBytes);
    std::memcpy(page + kWideMainBytes, buffer + kWideMainBytes, kWideSpareBytes);
}

} // namespace PcbPages
