// The Tellurion2 layouts: a whole-device image in fixed regions placed per
// socket, and a management page per socket ("Tellurion2", the flash
// addresses where the regions begin on that device, two ECCs, the socket's
// bad blocks), written to page 0 of logical blocks 0 and 65. A flash
// address is device block x main bytes of a block + offset, stored
// big-endian.
//
// The regions, by row: blocks skipped from a first block up to a limit; a
// chain of runs of consecutive good blocks (each searched at or after the
// end of the one before); a range of logical blocks kept on one block; and
// groups of 398 blocks, each with two pairs A and B at its start, the next
// 64 blocks skipped from B + 2 and the last 330 skipped from offset 68.
// Image blocks at offsets 0, 1 and 68 of every group, and the tables that a
// scheme names, hold 32-bit address tables with an ECC word per address in
// a companion block: each socket gets its own copy with every address moved
// to where that socket holds the addressed block (or to a block that the
// table names), and the ECC words of the moved ones.
//
// A place past its region's limit, or a range's one block when the socket
// lists it bad, is no place: the socket sits the block out, and a socket on
// which a selected image block that holds image data has no place fails.
// The two schemes differ only in their row, run, slot and table lists.
#pragma once

#include <vector>

#include "bbm/SocketPages.h"
#include "bbm/skip/BBMgr_Skip.h"

class Tellurion2Layout : public BBMgr_Skip {
public:
    Tellurion2Layout(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);

    // The region table, for the four DUTs.
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    using BBMgr_Skip::BlockNumTranslate;
    // The whole device.
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    // Page 0 of logical blocks 0 and 65: each socket's management page;
    // every page of an address table or its ECC block: each socket's copy.
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    // Fresh management pages with their fixed slots, and fresh copies of
    // the table blocks.
    void NewDevicesNotify() override;
    // The base's checks; then per socket the runs, the groups, the slots,
    // the ECCs and the bad blocks, the copies' addresses moved, and the
    // sockets failed that a selected image block holding image data has no
    // place on.
    bool BadBlocksReadNotify() override;

    // The Hamming code of n bytes (n = 128 for the management page, 4 for an
    // address word): high byte bits 0-5 the column parity pairs of the XOR
    // of the bytes, middle bits 0-5 the line parity pairs of byte-index bits
    // 4-6, low bits 0-7 those of index bits 0-3 (bits 0 and 1 only, middle
    // none, for 4 bytes or fewer); each pair the parity of the bits whose
    // index bit is clear, then set; not inverted. Answers high << 16 |
    // middle << 8 | low.
    static uint32_t tools_calculate_ecc(const unsigned char* data, uint32_t n);

protected:
    static constexpr uint32_t kGroupBlocks = 398;

    enum class Rule {
        Skip,     // skipped from `from`, a place past `limit` none
        Runs,     // the chain of runs from `from`, none past `limit`
        OneBlock, // all on block `limit`, none when it is listed bad
        Groups,   // groups of kGroupBlocks from `first`
    };
    struct Row {
        uint32_t first, last; // logical blocks
        Rule rule;
        uint32_t from, limit;
    };
    // A run of consecutive good blocks and how many slots after its own
    // hold the block after it.
    struct Run {
        uint32_t blocks;
        uint32_t endSlots;
    };
    // A management-page slot set at every power-up: a fixed block, or the
    // first good block at or after `block`.
    struct Slot {
        uint32_t slot;
        bool firstGood;
        uint32_t block;
    };
    // An address table in logical block `table` with its ECC words in
    // `ecc`, every address moved into the place of logical block `into`.
    struct Table {
        uint32_t table, ecc, into;
    };
    struct Layout {
        std::vector<Row> rows;
        std::vector<Run> runs;
        std::vector<Slot> slots;
        std::vector<Table> tables;
    };

    // Initialize's work for the layout: the management pages, the image's
    // table blocks into the host's workspace, the one-block rows' other
    // blocks out of the selection and block 65 in, then the base.
    void InitializeLayout(Layout layout);

private:
    static constexpr uint32_t kMostRuns = 10;
    static constexpr uint32_t kMostGroups = 5;
    static constexpr uint32_t kNoPlace = 0xFFFFFFFF;

    const Row& RowOf(uint32_t logical) const;
    uint32_t Place(uint32_t dut, uint32_t logical) const;
    uint32_t RunPlace(uint32_t dut, const Row& row, uint32_t logical) const;
    uint32_t GroupPlace(uint32_t dut, const Row& row, uint32_t logical) const;
    void LayOut(uint32_t dut);
    void FixUp(uint32_t table, uint32_t ecc, const std::function<uint32_t(uint32_t dut, uint32_t block)>& place);
    void StoreAddress(uint32_t dut, uint32_t slot, uint32_t block);
    void StoreEcc(uint32_t dut, uint32_t sector);
    std::string Unplaced(uint32_t logical, uint32_t dut) const;

    // The logical blocks that each socket gets a copy of, and their slots
    // in the workspace: the image's block, then the four DUTs' copies.
    std::vector<uint32_t> CopiedBlocks() const;
    int CopyIndex(uint32_t logical) const;
    unsigned char* Copy(uint32_t index, int dut) const;

    Layout m_layout;
    std::vector<uint32_t> m_copied;
    SocketPages m_pManagmentBlock{*this};
    uint32_t m_dwDynamicRegion[4][kMostRuns];
    uint32_t m_dwGroupRegion[4][2 * kMostGroups];
    unsigned char* m_pImageWorkspace = nullptr;
    uint32_t m_dwMainBytes;
    uint32_t m_dwSpareBytes;
    uint32_t m_dwPageBytes;
    uint32_t m_blockMainBytes;
    uint32_t m_blockBytes;
};
