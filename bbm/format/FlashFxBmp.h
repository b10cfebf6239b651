// The FlashFX block-map family. The last R blocks of the part are a reserved
// area; each bad block of the main area below it is replaced by a good
// reserved block, and page 0 of two adjacent good reserved blocks holds the
// block map page: an eight-byte signature, geometry words with odd-parity
// bits and one 32-bit entry per reserved block, entry k for block D - 1 - k.
// Image block L below N = image blocks - R lands on block L or on its
// replacement; logical blocks N and N + 1 are the two copies of the page. The
// schemes of the family differ in how they choose the pair and the
// replacements, in the header's fields and in their spare bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "bbm/MarkProgram.h"

class FlashFxBmp : public BadBlockMgr {
public:
    // Map entry codes; a reserved block that holds bad block b has 0x80000000 | b.
    static constexpr uint32_t kFreeEntry = 0xFFFFFFFF;
    static constexpr uint32_t kBadReservedEntry = 0x7FFFFFFE;
    static constexpr uint32_t kBmpEntry = 0x7FFFFFFF;
    static constexpr uint32_t kHoldsEntry = 0x80000000;

    FlashFxBmp(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    ~FlashFxBmp() override;

    // The FlashFX 3.0 layout: R = D x 24 / 1024 reserved blocks, which are
    // also the most bad blocks a socket may have.
    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    // The block map blocks always get their spare area.
    uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page) override;
    uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page) override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;

    // Builds the maps, replacements and both copies of every socket that
    // can be served and fails the others; true when the host asked to stop.
    virtual bool BMPBufferGenerate();

    // Sets bit `position` of a 16- or 32-bit value so that the value has an
    // odd number of one bits (kind 1) or an even number (any other kind);
    // error 553 for a position outside the value.
    void InsertParityBit(uint16_t& value, int kind, int position);
    void InsertParityBit(uint32_t& value, int kind, int position);

protected:
    // The header's geometry words, parity bits included.
    struct BmpFields {
        uint32_t mainBlocks;     // bytes 8-11 and 16-19
        uint16_t blockCode;      // bytes 12-13 and 20-21
        uint16_t reservedBlocks; // bytes 26-27 and 28-29
    };

    // Entries of the map page: (main-area bytes - 32) / 4.
    uint32_t MapEntries() const { return m_mainarea_sz_bytes > 32 ? (m_mainarea_sz_bytes - 32) / 4 : 0; }

    // A reserved area of `reserved` blocks at the device end: its layout
    // checks, N, the page buffers, and the two copies in the host's mask.
    void LayOut(uint32_t reserved);

    // DUT d's map and replacements (list values) in `map`; answers the lower
    // of the two block map blocks, kNoBlock when the reserved area cannot
    // hold them and the replacements.
    virtual uint32_t MapSocket(uint32_t dut, uint32_t* map) = 0;
    // The FlashFX 3.0 header words.
    virtual BmpFields Fields();
    // The entry of a reserved block that holds the data of bad block b.
    virtual uint32_t ReplacementEntry(uint32_t bad) { return kHoldsEntry | bad; }
    // Fails the sockets that the scheme cannot serve before any map is
    // built; true when the host asked to stop.
    virtual bool CheckSockets() { return false; }
    // Bytes that a scheme adds to the spare area of both copies; the page is
    // in plain byte order.
    virtual void AddSpareBytes(unsigned char*) {}

    // The map of the top scan: from the last block down, a bad block takes
    // one entry and a good block above a bad one two (the good one is
    // given up); the first two good blocks hold the copies. Then each bad
    // block from `first_replaced` up to the reserved area, in ascending
    // order, takes the next lower reserved block, each listed block on the
    // way taking an entry of its own. Every entry stays inside the reserved
    // area.
    uint32_t PlaceByTopScan(uint32_t dut, uint32_t* map, uint32_t first_replaced);

    // Fails DUT d's socket with `message` and places it nowhere.
    bool FailSocketForGood(uint32_t dut, const char* message);

    uint32_t m_rba_start = 0;
    uint32_t m_rba_blocks = 0;   // R
    uint32_t m_uba_start = 0;
    uint32_t m_user_blocks = 0;  // N
    uint32_t m_last_block;       // M = D - 1
    uint32_t m_bmp_block[4] = {};
    bool m_failed[4] = {};
    // The two copies of each DUT, in bus order.
    std::vector<unsigned char> m_bmp_buf[4][2];
    std::vector<unsigned char> m_blank_page;
    uint32_t* m_map = nullptr;
    MarkProgram m_markProgram{m_prog_api_p};

private:
    void WriteCopies(uint32_t dut);
    void FillCopies(uint32_t dut);
};
