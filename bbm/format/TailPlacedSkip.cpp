#include "bbm/format/TailPlacedSkip.h"

TailPlacedSkip::TailPlacedSkip(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset, uint32_t tailBlocks)
    : PartitionSkip(params, bbmark_offset), m_tailBlocks(tailBlocks)
{
}

void TailPlacedSkip::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    m_pdwBlockMap.Translate(logical, phys);
}

uint32_t TailPlacedSkip::NumBlocksProgGet()
{
    return m_dev_blocks;
}

uint32_t TailPlacedSkip::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

void TailPlacedSkip::AllocateMaps()
{
    if (uint64_t{m_blk_bad_max} + m_tailBlocks >= m_dev_blocks)
        ReportError(553, Text("\"BB: max allowed\" %u leaves no room for the image", static_cast<unsigned>(m_blk_bad_max))
                             .c_str());
    SchemeServices services = Services();
    m_pdwBlockMap.Allocate(services);
}

bool TailPlacedSkip::MapDut(unsigned dut, bool& stop)
{
    m_pdwBlockMap.Clear(dut);
    uint32_t* map = m_pdwBlockMap[dut];
    for (uint32_t logical = 0; logical < m_dev_blocks - m_blk_bad_max; ++logical)
        map[logical] = SkipFrom(dut, logical, 0);
    for (uint32_t k = 1; k <= m_tailBlocks; ++k) {
        const uint32_t block = NthGoodBelow(dut, m_dev_blocks, k);
        map[m_dev_blocks - k] = block;
        if (block != kNoBlock)
            continue;
        if (FailSocket(dut, Text("Image block %u has no place on Skt%d\n", static_cast<unsigned>(m_dev_blocks - k),
                                 static_cast<int>(SocketNumChange(dut + 1)))
                                .c_str()))
            stop = true;
        return false;
    }
    return true;
}
