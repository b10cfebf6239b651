// The MediaTek file-transfer layouts (IDs 99 and 157): 16 partitions from
// mandatory features, code partitions first, then the file-system
// partition, the first whose code flag is 0. Block 0 carries the boot
// header page; partition 2's first block the list page (or, in the budget
// layout, the list header, space and list pages); a code partition whose
// mapping flag is 1 carries block table pages in its first block; each FS
// region's pattern block its pattern page. The placement table lies in the
// image block after the pattern images.
#pragma once

#include <vector>

#include "bbm/format/MtkScheme.h"

class MtkFileTrans : public MtkScheme {
public:
    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    // Partition index i has a start.
    bool IsPartitionUsed(uint32_t i) const { return m_part[i].Used(); }

protected:
    MtkFileTrans(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);

    // Reads every partition's features and the scheme's own settings, in
    // the scheme's order, checking each start as it is read.
    virtual void ReadFeatures() = 0;
    // The file-system partition's feature that gives L, and its value.
    virtual const char* FsBlocksField() const = 0;
    virtual uint32_t FsBlocks(const Partition& p) const = 0;

    // Budgets from partition index 2, and the firmware-update pages.
    bool m_budgetLayout = false;
    // The list page's count field, and its "RESB" tags for mapping flag 2.
    unsigned m_countBytes = 2;
    bool m_resbTags = false;

private:
    void FindFsPartition();
    void SelectBlocks();
    CodeWalk Walk() const;
    bool MapBlocks(uint32_t dut, const std::vector<uint32_t>& values);
    // The list page from partition index `first`; the space page.
    void ListPatch(uint8_t* page, uint32_t dut, uint32_t first) const;
    void SpacePatch(uint8_t* page, uint32_t dut) const;
    // The code partition whose block table lies in `block`, or null.
    const Partition* TablePartition(uint32_t block) const;
};
