// Base of the GBBM v2.2 schemes (the SMD image format and its Corvell twin):
// six PCB blocks per socket after the image's user blocks, with the
// partition page of a counted partition list, the EPIA page and, on
// 2048-word pages, the second unlocked PCB; map tables of every sector the
// main area holds; the page buffers in the host's image workspace.
#pragma once

#include <cstdint>
#include <vector>

#include "bbm/table/PcbScheme.h"
#include "bbm/table/XsrPartitionList.h"

class Gbbm22Scheme : public PcbScheme {
public:
    void Initialize() override;
    // Read jobs read the user blocks only.
    uint32_t NumBlocksReadGet() override;

protected:
    Gbbm22Scheme(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);

    uint32_t PageSlot(unsigned kind) const override;
    void BuildPages(unsigned dut) override;
    void PcbPageGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& info) override;
    bool Trace511() const override { return true; }

private:
    // Large pages: every pair the sector of a buffer twice, its groups the
    // buffer's spare with the inverted code of the sector.
    void ComposeLargePage(uint8_t* out, uint32_t k, uint32_t page, unsigned dut) const;

    XsrPartitionList m_partitions;
    uint32_t m_epia_id = 0;
    uint32_t m_epia_size = 0;
    // The two EPIA texts as the host gave them.
    std::vector<uint8_t> m_epia_texts;
};
