/*
 * Checks the signature of the image's DPS block, copies the block once per socket and writes each
 * socket's placement into its copy. Attach must come first, and ResetCopies before Patch, which
 * rewrites single words.
 */
#include "bbm/format/DpsBlock.h"

#include <cstring>

#include "include/ByteOrder.h"

uint32_t DpsBlock::SignatureMismatch() const
{
    uint8_t expected[4];
    ByteOrder::StoreLe32(expected, kSignature);
    uint32_t i = 0;
    while (i < 4 && m_workspace[i] == expected[i])
        ++i;
    return i;
}

DpsBlock::Entry DpsBlock::ImageEntry(uint32_t i) const
{
    // Entry 9 starts at data byte 528, which is byte 544 with 16 spare bytes per sector. Bytes 4
    // to 11 of an entry do not cross a sector's end; entry 8 has them at 484 to 491.
    const uint8_t* entry = m_workspace + EntryOffset(i);
    return {ByteOrder::LoadLe32(entry + 4), ByteOrder::LoadLe32(entry + 8)};
}

void DpsBlock::ResetCopies() const
{
    for (unsigned dut = 0; dut < 4; ++dut)
        std::memcpy(Copy(dut), Image(), m_layout.bytes);
}

void DpsBlock::Patch(unsigned dut, uint32_t nextBlock, uint32_t badCount, const uint32_t* map) const
{
    uint8_t* copy = Copy(dut);
    ByteOrder::StoreLe32(Field(copy, kNextBlockField), nextBlock);
    ByteOrder::StoreLe32(Field(copy, kBadCountField), badCount);
    for (uint32_t i = 0; i < kEntries; ++i) {
        // The entry comes from the image, not from the copy, so patching again after another scan
        // does not map a block number twice.
        const Entry entry = ImageEntry(i);
        if (entry.flag != kUnusedEntry)
            ByteOrder::StoreLe32(copy + EntryOffset(i) + 8, map[entry.block]);
    }
}

void DpsBlock::PatchMx51(unsigned dut) const
{
    uint8_t* copy = Copy(dut);
    ByteOrder::StoreLe32(Field(copy, kBootWordField), kBootWord);
    for (uint32_t offset : kOneFields)
        ByteOrder::StoreLe32(Field(copy, offset), 1);
}
