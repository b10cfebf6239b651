// Marvell File System: the 16 "QMP Partition" partitions, every block
// outside their image blocks taken out of the selection by gaps with no
// apply call, and the mark program of spare words 0 and 5 on every part.
#pragma once

#include "bbm/partition/PartitionList.h"

class BBMgr_Marvell : public PartitionList {
public:
    using PartitionList::PartitionList;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    ~BBMgr_Marvell() override;
};
