// Skip with Partition style without the OMAP boot rule: up to 16 "SMP
// Partition" partitions given in pages, no mark program; the padding of
// partitions 2 and up leaves the selection, partition 1's stays selected
// and is placed like its image blocks, and blocks outside the partitions
// keep the host's selection.
#pragma once

#include "bbm/partition/SmpPartitions.h"

class BBMgr_SkipMPF_No_OMAP : public SmpPartitions {
public:
    using SmpPartitions::SmpPartitions;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    ~BBMgr_SkipMPF_No_OMAP() override;
};
