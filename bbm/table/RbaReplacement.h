// Base of the schemes whose bad blocks take blocks of a reserved block area
// (RBA) at the end of the part, from both of its ends. The user area starts
// at block U and is split at block S into a locked area below and an
// unlocked area above; the RBA starts at block R. Per socket the control
// blocks (PCB blocks) are the first good blocks from R up and the last good
// blocks of the part. Then two cursors serve the bad blocks in list order: a
// locked-area block takes the next good block down, an unlocked-area block
// the next good block up, and a bad block inside the RBA keeps its number.
// The replacement goes into the `value` word of the block's list entry.
//
// Logical blocks 0 to N-1 are the user blocks (logical L at block U + L, or
// its replacement); logical blocks N to N + PCB blocks - 1 are the PCB
// blocks, the upper ones first.
#pragma once

#include <cstdint>
#include <source_location>

#include "bbm/BadBlockMgr.h"

class RbaReplacement : public BadBlockMgr {
public:
    static constexpr uint32_t kMaxPcbBlocks = 6;

    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    uint32_t NumBlocksProgGet() override;
    // PCB pages always carry their spare bytes.
    uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page) override;
    uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page) override;

protected:
    // The PCB blocks taken from R up and from the part's end down, and the
    // lowest block that the down cursor serves: listed blocks below it take
    // no replacement and move no cursor.
    struct ControlBlocks {
        uint32_t upper;
        uint32_t lower;
        uint32_t locked_from;
    };

    RbaReplacement(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset, const ControlBlocks& blocks);

    uint32_t PcbCount() const { return m_blocks.upper + m_blocks.lower; }

    // A mandatory feature's value; a missing one is error 553.
    uint32_t Feature(const char* name, std::source_location where = std::source_location::current());
    // The first steps of Initialize: reads S and M, refuses an RBA too
    // small for the PCB blocks, makes the rest of it the list capacity and
    // runs the base's Initialize.
    void InitializeWithRba(std::source_location where = std::source_location::current());
    // N = image blocks - U - M; error 553 when the image is smaller.
    void CountUserBlocks(std::source_location where = std::source_location::current());

    // Chooses every socket's PCB blocks and replacements; error 552 "RBA
    // table overflow" when the two ends of the RBA meet.
    void CalculateReplacementBlks();
    // PCB block k (0 to PcbCount() - 1) of DUT dut.
    uint32_t PcbBlock(unsigned k, unsigned dut) const { return m_pcb_blk[k][dut]; }

    uint32_t m_usRBAStartNo = 0;         // R
    uint32_t m_usRBABlkAmount = 0;       // M
    uint32_t m_usUBAStartNo = 0;         // U
    uint32_t m_usUserBlkAmount = 0;      // N
    uint32_t m_UnlockedAreaStartBlk = 0; // S

private:
    // Assigns DUT dut's PCB blocks and replacements; false when the ends meet.
    bool Assign(unsigned dut);

    ControlBlocks m_blocks;
    uint32_t m_pcb_blk[kMaxPcbBlocks][4] = {};
};
