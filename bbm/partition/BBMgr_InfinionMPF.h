// Infinion Multiple Partitions style: 16 partitions from the "IMP
// Partition" features, every block outside their image blocks taken out of
// the selection by gaps, and on large-page parts a mark program that ANDs
// spare words 0, 52 and 53 (0, 26 and 27 on a 16-bit bus).
#pragma once

#include "bbm/partition/PartitionList.h"

class BBMgr_InfinionMPF : public PartitionList {
public:
    using PartitionList::PartitionList;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    // Offered on parts of more than 512 main-area words per page.
    bool HasSpecialBBmark() override;
    ~BBMgr_InfinionMPF() override;
};
