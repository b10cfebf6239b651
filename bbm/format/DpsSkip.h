// Base of the skip schemes that patch a DPS block per socket (i.MX31 and
// i.MX51 boot code): the tail placement, with the last four image blocks,
// whose first pages hold the DPS block, as the tail; image blocks D - M - 4
// to D - 5 are padding, never programmed. After each scan every socket's
// copy of the DPS block names that socket's blocks; each scheme adds its
// own fields and rewrites its controller's ECC of the copy.
#pragma once

#include "bbm/format/DpsBlock.h"
#include "bbm/format/TailPlacedSkip.h"

class DpsSkip : public TailPlacedSkip {
public:
    DpsSkip(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset, DpsBlock::Layout layout);

    // Every socket's copy starts again from the image's DPS block.
    void NewDevicesNotify() override;
    // The base's checks, the maps, then every copy patched; nonzero when
    // the host said stop at a socket failure.
    bool BadBlocksReadNotify() override;

protected:
    static constexpr uint32_t kDpsBlocks = 4;

    // The first image block of the padding, D - M - 4.
    uint32_t PaddingStart() const { return m_dev_blocks - m_blk_bad_max - kDpsBlocks; }
    // Reads the image's DPS block (the start of image block D - 4) into the
    // host's workspace; the caller checks its signature, then the entries.
    void LoadDps();
    // Error 552 for a used entry that names an image block past the device.
    void CheckEntries();
    // The scheme's own fields and ECC of DUT dut's copy.
    virtual void FinishCopy(unsigned dut) = 0;

    uint32_t m_dwPageBytes;
    DpsBlock m_dps;
};
