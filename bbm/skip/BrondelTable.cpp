#include "bbm/skip/BrondelTable.h"

#include <cstring>

#include "include/ByteOrder.h"

void BrondelTable::Initialize()
{
    BadBlockMgr::Initialize();
    m_pTablePage.Allocate("Allocation of bad block table page Failed.");
    m_dwOffset = 0;
    m_prog_api_p->SpecialFeatureGet(m_spec_func_offset, &m_dwOffset);
    if (m_dwOffset >= m_dev_blocks || m_dev_blocks - m_dwOffset < 1 + m_blk_bad_max)
        ReportError(553, Text("\"%s\" %u leaves no room for the image", m_spec_func_offset,
                              static_cast<unsigned>(m_dwOffset))
                             .c_str());
    RequireTableRoom((m_page_sz_bytes - TableLayout().entriesAt) / 2);
}

uint32_t BrondelTable::Room() const
{
    return m_dev_blocks - m_dwOffset - 1 - m_blk_bad_max;
}

uint32_t BrondelTable::NumBlocksProgGet()
{
    return NumBlocksReadGet() + (HasTable() ? 1 : 0);
}

uint32_t BrondelTable::NumBlocksReadGet()
{
    return m_image_blocks < Room() ? m_image_blocks : Room();
}

void BrondelTable::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    if (HasTable() && logical == NumBlocksProgGet() - 1)
        BlockNumTranslate(0, phys, 0);
    else
        BlockNumTranslate(logical + m_dwOffset + 1, phys, 0);
}

// Every page of the table block carries the socket's table page.
void BrondelTable::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                               ImagePageInfo& info)
{
    const uint32_t blocks = NumBlocksProgGet();
    if (block >= blocks || page >= m_pages_per_block) {
        ReportError(40, "");
        return;
    }
    if (!HasTable() || block != blocks - 1) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    m_pTablePage.Serve(mode, data);
}

bool BrondelTable::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    for (unsigned d = 0; d < 4; ++d)
        BuildTablePage(d);
    return false;
}

void BrondelTable::BuildTablePage(unsigned dut)
{
    const Layout& layout = TableLayout();
    uint8_t* page = m_pTablePage[dut];
    std::memset(page, 0xFF, m_page_sz_bytes);
    std::memcpy(page, layout.tag, kTagBytes);
    page[kTagBytes] = 0x00;
    const uint32_t count = m_bad_blk_listed[dut] + 1;
    for (uint32_t i = 0; i < layout.countBytes; ++i)
        page[kCountAt + i] = static_cast<uint8_t>(count >> (8 * i));
    std::memset(page + kCountAt + layout.countBytes, 0x00, layout.entriesAt - kCountAt - layout.countBytes);
    for (uint32_t i = 0; i < m_bad_blk_listed[dut]; ++i)
        ByteOrder::StoreLe16(page + layout.entriesAt + 2 * i, static_cast<uint16_t>(m_bad_blk_list[dut][i].block));
}
