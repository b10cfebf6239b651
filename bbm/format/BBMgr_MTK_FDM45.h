// MTK NAND FDM 4.5: the file-transfer layout with five mandatory features
// per partition ("MTK Partition n Start", "Size", "CodeFlag", "MRFlag",
// "Max blocks"; the file-system partition's Max blocks is L), then
// "Version" (2: version 2 codes) and "Feature set": with bit 0 set the
// layout of MTK File Trans format, with four-byte list count and "RESB"
// tags for mapping flag 2; with bit 0 clear, budgets of physical blocks
// from partition index 2 and the list header, space and list pages in
// pages 0 to 2 of partition 2's first block.
#pragma once

#include "bbm/format/MtkFileTrans.h"

class BBMgr_MTK_FDM45 : public MtkFileTrans {
public:
    BBMgr_MTK_FDM45(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_MTK_FDM45() override;

protected:
    void ReadFeatures() override;
    const char* FsBlocksField() const override { return "Max blocks"; }
    uint32_t FsBlocks(const Partition& p) const override { return p.budget; }
};
