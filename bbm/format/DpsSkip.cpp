/*
 * Gives every socket its own version of the image's DPS block. LoadDps reads the block into the
 * host's workspace and fills the copies; after each scan BadBlocksReadNotify maps the sockets,
 * patches their copies and lets the scheme finish them through FinishCopy.
 */
#include "bbm/format/DpsSkip.h"

#include "include/ProgAPI.h"

DpsSkip::DpsSkip(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset, DpsBlock::Layout layout)
    : TailPlacedSkip(params, bbmark_offset, kDpsBlocks), m_dwPageBytes(m_page_sz_bytes), m_dps(layout)
{
}

void DpsSkip::NewDevicesNotify()
{
    TailPlacedSkip::NewDevicesNotify();
    // Before LoadDps has attached a workspace there is nothing to copy.
    if (m_dps.Image())
        m_dps.ResetCopies();
}

void DpsSkip::LoadDps()
{
    void* workspace = nullptr;
    if (!m_prog_api_p->ImageWorkspaceGet(&workspace) || !workspace)
        ReportError(553, "No image workspace for the DPS block");
    m_dps.Attach(static_cast<uint8_t*>(workspace));
    // The product is taken in 64 bits: 4320 bytes x 64 pages x 16380 blocks is already past 4 GiB.
    const uint64_t offset = uint64_t{m_dwPageBytes} * m_pages_per_block * (m_dev_blocks - kDpsBlocks);
    ImageBytesGet(offset, m_dps.Image(), m_dps.Shape().bytes);
    m_dps.ResetCopies();
}

void DpsSkip::CheckEntries()
{
    for (uint32_t i = 0; i < DpsBlock::kEntries; ++i) {
        const DpsBlock::Entry entry = m_dps.ImageEntry(i);
        // Patch uses the block number as an index into the socket's map without a check of its
        // own, so this one has to come first.
        if (entry.flag != DpsBlock::kUnusedEntry && entry.block >= m_dev_blocks)
            ReportError(552, Text("DPS entry %u names image block %u of a part of %u blocks", static_cast<unsigned>(i),
                                  static_cast<unsigned>(entry.block), static_cast<unsigned>(m_dev_blocks))
                                 .c_str());
    }
}

// Image blocks D - M - 4 to D - 5 keep no place: the padding between the
// image area and the DPS blocks is meant to stay unprogrammed.
bool DpsSkip::BadBlocksReadNotify()
{
    if (TailPlacedSkip::BadBlocksReadNotify())
        return true;
    bool stop = false;
    for (unsigned dut = 0; dut < 4; ++dut) {
        // A socket without a map keeps its copy unpatched, and the others go on.
        if (!MapDut(dut, stop))
            continue;
        const uint32_t* map = m_pdwBlockMap[dut];
        m_dps.Patch(dut, map[PaddingStart()], m_bad_blk_listed[dut], map);
        FinishCopy(dut);
    }
    return stop;
}
