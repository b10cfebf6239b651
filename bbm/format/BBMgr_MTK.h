// MTK File Trans format: the file-transfer layout with the four mandatory
// features of each partition ("MTK Partition n Start", "Size", "CodeFlag",
// "MFlag"); the file-system partition's MFlag is L. Version 1 codes, the
// list page's count in two bytes, "ENFB" tags only.
#pragma once

#include "bbm/format/MtkFileTrans.h"

class BBMgr_MTK : public MtkFileTrans {
public:
    BBMgr_MTK(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_MTK() override;

protected:
    void ReadFeatures() override;
    const char* FsBlocksField() const override { return "MFlag"; }
    uint32_t FsBlocks(const Partition& p) const override { return p.flag; }
};
