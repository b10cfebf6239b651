// Base of the Samsung GBBM2 schemes: three PCB blocks per socket after the
// image's user blocks, UPCB#1 and UPCB#2 (the first two good blocks from R)
// and the LPCB (the part's last good block), with the two header pages and
// one-sector map tables. On 512-word parts UPCB#1 carries the unlocked
// header on pages 0-1 and the unlocked map from page 4, the LPCB the locked
// header on pages 0-1, the image's own pages 2-3 and the locked map from
// page 4, every page as its buffer stands.
#pragma once

#include "bbm/table/PcbScheme.h"

class Gbbm2Scheme : public PcbScheme {
protected:
    // PCB blocks N + k.
    static constexpr uint32_t kUpcb1 = 0;
    static constexpr uint32_t kUpcb2 = 1;
    static constexpr uint32_t kLpcb = 2;

    Gbbm2Scheme(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset, WideSmallSpare wide_small_spare);

    // Initialize up to the host masks: the features, the buffers, the
    // layout checks and the user blocks.
    void InitializeLayout();
    // A scheme's own features, read after "OS: Number of blocks".
    virtual void ReadSchemeFeatures() {}
    void BuildPages(unsigned dut) override;
    void ServeGbbm2SmallPage(uint32_t k, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                             ImagePageInfo& info);
    // The image page `page` of logical block `block`, in the host's window.
    unsigned char* ImagePage(uint32_t block, uint32_t page, ImagePageInfo& info);
};
