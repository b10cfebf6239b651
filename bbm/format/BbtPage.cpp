/*
 * Packs and reads the 2-bit block fields of a bad-block table; WriteList marks blocks through
 * SetField, and IsBad judges what Field returns.
 */
#include "bbm/format/BbtPage.h"

namespace BbtPage {

bool SetField(uint8_t* area, uint32_t bytes, uint32_t block, uint8_t value)
{
    if (FieldByte(block) >= bytes)
        return false;
    uint8_t& byte = area[FieldByte(block)];
    // Block 5 lies in byte 1 at shift 2; mask F3 clears its two bits and keeps its three
    // neighbours.
    byte = static_cast<uint8_t>((byte & ClearMask(block)) | (value & 3) << FieldShift(block));
    return true;
}

uint8_t Field(const uint8_t* area, uint32_t block)
{
    return area[FieldByte(block)] >> FieldShift(block) & 3;
}

bool WriteList(uint8_t* area, uint32_t bytes, const BadBlockMgr::BB_LIST_ENTRY* list, uint32_t listed)
{
    bool all = true;
    // A block past the area does not end the loop, so later blocks are still marked.
    for (uint32_t i = 0; i < listed; ++i)
        if (!SetField(area, bytes, list[i].block, kBad))
            all = false;
    return all;
}

bool IsBad(const uint8_t* area, uint32_t block, ReadRule rule)
{
    const uint8_t field = Field(area, block);
    // The two rules differ for the fields 01 and 10.
    return rule == ReadRule::ZeroIsBad ? field == kBad : field != kGood;
}

} // namespace BbtPage
