#include "bbm/skip/RangeSkip.h"

#include "include/ose.h"

int RangeSkip::ReportBadBlock(uint16_t dut_mask, uint32_t block)
{
    if (block < m_dwForbidStart || block - m_dwForbidStart >= m_dwForbidCount)
        return BadBlockMgr::ReportBadBlock(dut_mask, block);
    if (!m_initialized) {
        ReportError(32, "not intialized");
        return 0;
    }
    bool stop = false;
    for (unsigned d = 0; d < 4; ++d) {
        if (!(dut_mask & (1u << d)))
            continue;
        dbgprintf("%s::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is not allowed\n",
                  ClassName(), static_cast<int>(block), static_cast<int>(m_dwForbidStart),
                  static_cast<int>(m_dwForbidStart + m_dwForbidCount - 1));
        if (FailSocket(d, nullptr, (block << 12) + 0x800, 0))
            stop = true;
    }
    return stop ? 1 : 0;
}

bool RangeSkip::HasSpecialBBmark()
{
    return false;
}

void RangeSkip::BuildSpareProgram(std::initializer_list<uint32_t> byte_positions, uint16_t byte_code)
{
    if (m_pSpecialBBmark)
        return;
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        BusWidthError();
    m_pSpecialBBmark = MarkProgramAlloc(m_spare_sz);
    if (!m_pSpecialBBmark)
        return;
    if (m_dev_word_size == 1)
        for (uint32_t position : byte_positions)
            m_pSpecialBBmark[position] = byte_code;
    else
        m_pSpecialBBmark[0] = SPMARK_AND_WORD;
    m_pSpecialBBmark[m_spare_sz - 1] = SPMARK_END;
}
