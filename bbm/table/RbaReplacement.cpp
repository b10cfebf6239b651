#include "bbm/table/RbaReplacement.h"

#include "include/ose.h"

RbaReplacement::RbaReplacement(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset, const ControlBlocks& blocks)
    : BadBlockMgr(params, bbmark_offset), m_blocks(blocks)
{
}

uint32_t RbaReplacement::Feature(const char* name, std::source_location where)
{
    uint32_t value = 0;
    SFValueGetPrivate(name, &value, where);
    return value;
}

void RbaReplacement::InitializeWithRba(std::source_location where)
{
    m_UnlockedAreaStartBlk = Feature("Unlocked area: Start block", where);
    m_usRBABlkAmount = Feature(m_spec_func_RBA_size, where);
    if (m_usRBABlkAmount < PcbCount()) {
        ReportError(553,
                    Text("\"%s\" %u is fewer than the %u PCB blocks", m_spec_func_RBA_size,
                         static_cast<unsigned>(m_usRBABlkAmount), static_cast<unsigned>(PcbCount()))
                        .c_str(),
                    where);
        return;
    }
    // The bad-block lists take one entry per RBA block: an RBA larger than
    // the part is refused before they are made.
    if (m_usRBABlkAmount > m_dev_blocks) {
        ReportError(553, "RBA area exceeds device size.", where);
        return;
    }
    m_blk_bad_max = m_usRBABlkAmount - PcbCount();
    BadBlockMgr::Initialize();
}

void RbaReplacement::CountUserBlocks(std::source_location where)
{
    const uint64_t outside = uint64_t{m_usUBAStartNo} + m_usRBABlkAmount;
    if (m_image_blocks < outside) {
        ReportError(553,
                    Text("Image blks %u are fewer than the UBA start %u plus the %u RBA blks",
                         static_cast<unsigned>(m_image_blocks), static_cast<unsigned>(m_usUBAStartNo),
                         static_cast<unsigned>(m_usRBABlkAmount))
                        .c_str(),
                    where);
        return;
    }
    m_usUserBlkAmount = static_cast<uint32_t>(m_image_blocks - outside);
}

bool RbaReplacement::Assign(unsigned dut)
{
    // The down cursor is the last block taken from the top, the up cursor
    // the block after the last one taken from R.
    uint32_t down = m_dev_blocks;
    uint32_t up = m_usRBAStartNo;
    auto take_down = [&] {
        down = NthGoodBelow(dut, down, 1);
        return down;
    };
    auto take_up = [&] {
        const uint32_t block = FirstGoodFrom(dut, up);
        up = block + 1;
        return block;
    };
    for (uint32_t k = 0; k < m_blocks.lower; ++k)
        if ((m_pcb_blk[m_blocks.upper + k][dut] = take_down()) == kNoBlock)
            return false;
    for (uint32_t k = 0; k < m_blocks.upper; ++k)
        if ((m_pcb_blk[k][dut] = take_up()) == kNoBlock)
            return false;

    BB_LIST_ENTRY* list = m_bad_blk_list[dut].get();
    for (uint32_t i = 0; i < m_bad_blk_listed[dut]; ++i) {
        const uint32_t block = list[i].block;
        if (block < m_blocks.locked_from)
            continue;
        if (block < m_UnlockedAreaStartBlk)
            list[i].value = take_down();
        else if (block < m_usRBAStartNo)
            list[i].value = take_up();
        else
            list[i].value = block;
        if (list[i].value == kNoBlock)
            return false;
    }
    // The ends meet when the lowest block taken from the top is not above
    // the highest one taken from R.
    return down >= up;
}

void RbaReplacement::CalculateReplacementBlks()
{
    for (unsigned dut = 0; dut < 4; ++dut) {
        if (!Assign(dut)) {
            ReportError(552, "RBA table overflow");
            return;
        }
        if (PcbCount() == kMaxPcbBlocks)
            dbgprintf(" m_first_UPCB_blk[%d] = %d m_first_LPCB_blk[%d] = %d\n", static_cast<int>(dut),
                      static_cast<int>(m_pcb_blk[2][dut]), static_cast<int>(dut),
                      static_cast<int>(m_pcb_blk[4][dut]));
    }
}

uint32_t RbaReplacement::NumBlocksProgGet()
{
    return m_usUserBlkAmount + PcbCount();
}

void RbaReplacement::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    if (logical >= NumBlocksProgGet()) {
        ReportError(40, "");
        return;
    }
    for (unsigned dut = 0; dut < 4; ++dut)
        phys[dut] = logical < m_usUserBlkAmount ? ReplacementOf(dut, m_usUBAStartNo + logical)
                                                : m_pcb_blk[logical - m_usUserBlkAmount][dut];
}

uint32_t RbaReplacement::NumWordsProgPerPageGet(uint32_t block, uint32_t page)
{
    return block < m_usUserBlkAmount ? BadBlockMgr::NumWordsProgPerPageGet(block, page) : m_page_sz;
}

uint32_t RbaReplacement::NumWordsReadPerPageGet(uint32_t block, uint32_t page)
{
    return BadBlockMgr::NumWordsProgPerPageGet(block, page);
}
