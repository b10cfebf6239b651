// The DPS block of i.MX31 and i.MX51 boot code: the configuration block at
// the start of the image's fourth-last block, through which the boot code
// finds its images. Its data bytes run through sectors of 512 data bytes,
// each followed by the sector's spare bytes (16 on an i.MX31 part of 2048 +
// 64 byte pages, 26 on an i.MX51 part of 4096 + 224); all words are 32-bit
// little-endian. The scheme keeps the image's block at the start of the
// host's image workspace and one copy per DUT after it, patched with that
// socket's placement.
#pragma once

#include <cstdint>

class DpsBlock {
public:
    struct Layout {
        uint32_t bytes;       // the image bytes read and copied per socket
        uint32_t sectorSpare; // spare bytes after each 512 data bytes
    };
    static constexpr Layout kMx31{0x4200, 16};
    static constexpr Layout kMx51{0x4380, 26};

    static constexpr uint32_t kSignature = 0x400DB1B1; // B1 B1 0D 40
    static constexpr uint32_t kEntries = 16;
    static constexpr uint32_t kUnusedEntry = 0xFF;      // an entry's flag word
    // Data offsets of the fields the schemes write.
    static constexpr uint32_t kNextBlockField = 52; // physical block after the image area
    static constexpr uint32_t kBadCountField = 68;  // the socket's listed bad blocks
    // Written only on i.MX51 parts.
    static constexpr uint32_t kBootWordField = 40;  // 02 00 00 CB
    static constexpr uint32_t kBootWord = 0xCB000002;
    static constexpr uint32_t kOneFields[2] = {56, 60}; // the word 1 in each

    // Where data byte `offset` (below 1024) of a block lies among its
    // sectors of 512 data bytes, each followed by `sectorSpare` spare bytes.
    static constexpr uint32_t PageOffset(uint32_t offset, uint32_t sectorSpare)
    {
        return offset + sectorSpare * (offset / 512);
    }

    struct Entry {
        uint32_t flag;
        uint32_t block; // in the image: an image block number
    };

    explicit DpsBlock(Layout layout) : m_layout(layout) {}

    const Layout& Shape() const { return m_layout; }
    // The workspace: the image's block at its start, room for the copies.
    void Attach(uint8_t* workspace) { m_workspace = workspace; }
    uint8_t* Image() const { return m_workspace; }
    uint8_t* Copy(unsigned dut) const { return m_workspace + m_layout.bytes * (dut + 1); }

    // The index of the first signature byte that differs in the image's
    // block; 4 when all match.
    uint32_t SignatureMismatch() const;
    // Entry i (0 to 15) as the image holds it.
    Entry ImageEntry(uint32_t i) const;
    // Every copy from the image's block.
    void ResetCopies() const;
    // DUT dut's copy: field 52 = nextBlock, field 68 = badCount, and the
    // block word of every used entry = map[its image block].
    void Patch(unsigned dut, uint32_t nextBlock, uint32_t badCount, const uint32_t* map) const;
    // The fields that i.MX51 boot code reads besides.
    void PatchMx51(unsigned dut) const;

private:
    uint32_t EntryOffset(uint32_t i) const { return PageOffset(96 + 48 * i, m_layout.sectorSpare); }
    uint8_t* Field(uint8_t* block, uint32_t offset) const
    {
        return block + PageOffset(offset, m_layout.sectorSpare);
    }

    Layout m_layout;
    uint8_t* m_workspace = nullptr;
};
