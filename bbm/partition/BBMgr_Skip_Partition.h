// Skip with Partition style: up to 28 "SMP Partition" partitions given in
// pages; each one's padding and every block outside them leave the
// selection, and the scan takes the 64-code mark program of the mark
// settings.
#pragma once

#include "bbm/partition/SmpPartitions.h"

class BBMgr_SkipMPF : public SmpPartitions {
public:
    using SmpPartitions::SmpPartitions;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    ~BBMgr_SkipMPF() override;
};
