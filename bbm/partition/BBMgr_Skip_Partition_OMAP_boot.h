// Skip with Partition style with the OMAP boot rule: the 16 SMP partitions
// of the scheme without it, but partition 1 (at least one partition is
// needed) is filled with copies of image block 0: its blocks Start to End - 1
// enter the selection and each is served the copy, its last block leaves
// it; the padding of partitions 2 and up leaves the selection.
#pragma once

#include "bbm/partition/SmpPartitions.h"

class BBMgr_SkipMPF_OMAP : public SmpPartitions {
public:
    using SmpPartitions::SmpPartitions;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    // Every page of a block up to partition 1's End: the copy of image
    // block 0, for every socket.
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    ~BBMgr_SkipMPF_OMAP() override;

private:
    // Image block 0, page after page with its spare area, in the host's
    // image workspace.
    unsigned char* m_pBlock0Copy = nullptr;
};
