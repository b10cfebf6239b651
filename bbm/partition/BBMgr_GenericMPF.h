// Generic Multiple Partition: the 16 "QMP Partition" partitions, each used
// one with its Start and its image blocks checked against the device
// ("Partition Start Address is invalid value.", "Partition Length is
// invalid value."); the host selection holds exactly their image blocks,
// with no apply. Its mark program, the AND of spare words 0 and 5, is
// built on every part and offered on parts of at most 512 main-area words.
//
// The base of further multiple-partition schemes. They rely on:
// - the constructor (the record and the mark offset), which takes nothing;
// - Initialize: BadBlockMgr::Initialize, the features and checks, the
//   selection, the four maps from the host and the mark program;
// - BadBlocksReadNotify: the base's checks, then the maps (MapBlocks), each
//   socket that a partition does not fit failed with "Not enough blocks in
//   partition %d on DUT%d \n"; nonzero when the host said stop;
// - BlockNumTranslate: the maps, m_dwBlockMap[d][L];
// - the members of PartitionList (m_table, m_dwBlockMap, m_markProgram)
//   and IsPartitionUsed.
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
