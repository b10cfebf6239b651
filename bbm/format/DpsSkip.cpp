#include "bbm/format/DpsSkip.h"

#include "include/ProgAPI.h"

DpsSkip::DpsSkip(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset, DpsBlock::Layout layout)
    : PartitionSkip(params, bbmark_offset), m_dwPageBytes(m_page_sz_bytes), m_dps(layout)
{
}

void DpsSkip::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    m_pdwBlockMap.Translate(logical, phys);
}

uint32_t DpsSkip::NumBlocksProgGet()
{
    return m_dev_blocks;
}

uint32_t DpsSkip::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

void DpsSkip::NewDevicesNotify()
{
    PartitionSkip::NewDevicesNotify();
    if (m_dps.Image())
        m_dps.ResetCopies();
}

void DpsSkip::AllocateMaps()
{
    if (uint64_t{m_blk_bad_max} + kDpsBlocks >= m_dev_blocks)
        ReportError(553, Text("\"BB: max allowed\" %u leaves no room for the image", static_cast<unsigned>(m_blk_bad_max))
                             .c_str());
    SchemeServices services = Services();
    m_pdwBlockMap.Allocate(services);
}

void DpsSkip::LoadDps()
{
    void* workspace = nullptr;
    if (!m_prog_api_p->ImageWorkspaceGet(&workspace) || !workspace)
        ReportError(553, "No image workspace for the DPS block");
    m_dps.Attach(static_cast<uint8_t*>(workspace));
    const uint64_t offset = uint64_t{m_dwPageBytes} * m_pages_per_block * (m_dev_blocks - kDpsBlocks);
    ImageBytesGet(offset, m_dps.Image(), m_dps.Shape().bytes);
    m_dps.ResetCopies();
}

void DpsSkip::CheckEntries()
{
    for (uint32_t i = 0; i < DpsBlock::kEntries; ++i) {
        const DpsBlock::Entry entry = m_dps.ImageEntry(i);
        if (entry.flag != DpsBlock::kUnusedEntry && entry.block >= m_dev_blocks)
            ReportError(552, Text("DPS entry %u names image block %u of a part of %u blocks", static_cast<unsigned>(i),
                                  static_cast<unsigned>(entry.block), static_cast<unsigned>(m_dev_blocks))
                                 .c_str());
    }
}

bool DpsSkip::BadBlocksReadNotify()
{
    if (PartitionSkip::BadBlocksReadNotify())
        return true;
    bool stop = false;
    for (unsigned dut = 0; dut < 4; ++dut)
        if (MapDut(dut))
            stop = true;
    return stop;
}

// Image blocks D - M - 4 to D - 5 keep no place: the padding between the
// image area and the DPS blocks is meant to stay unprogrammed.
bool DpsSkip::MapDut(unsigned dut)
{
    m_pdwBlockMap.Clear(dut);
    uint32_t* map = m_pdwBlockMap[dut];
    for (uint32_t logical = 0; logical < m_dev_blocks - m_blk_bad_max; ++logical)
        map[logical] = SkipFrom(dut, logical, 0);
    for (uint32_t k = 1; k <= kDpsBlocks; ++k) {
        const uint32_t block = NthGoodBelow(dut, m_dev_blocks, k);
        if (block == kNoBlock)
            return FailSocket(dut, Text("DPS block %u has no place on Skt%d\n", static_cast<unsigned>(m_dev_blocks - k),
                                        static_cast<int>(SocketNumChange(dut + 1)))
                                       .c_str());
        map[m_dev_blocks - k] = block;
    }
    m_dps.Patch(dut, map[PaddingStart()], m_bad_blk_listed[dut], map);
    FinishCopy(dut);
    return false;
}
