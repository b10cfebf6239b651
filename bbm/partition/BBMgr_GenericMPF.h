// Generic Multiple Partition: the 16 "QMP Partition" partitions with a
// checked Start and Length each; the host selection holds exactly their
// image blocks. Small-page parts get a mark program that ANDs bus words 0
// and 5 of the spare area.
//
// The base of further multiple-partition schemes, which rely on its
// constructor (the record and the mark offset), Initialize,
// BadBlocksReadNotify, BlockNumTranslate, the members of PartitionList
// (m_table, m_dwBlockMap, m_markProgram) and MapBlocks/IsPartitionUsed.
#pragma once

#include "bbm/partition/PartitionList.h"

class BBMgr_GenericMPF : public PartitionList {
public:
    using PartitionList::PartitionList;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    // Offered on parts of at most 512 main-area words per page.
    bool HasSpecialBBmark() override;
    ~BBMgr_GenericMPF() override;
};
