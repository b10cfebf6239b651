// Olbrecht Multiple Partition style: the QMP partition list with a mark
// program of 64 codes.
#pragma once

#include "bbm/partition/QmpPartitionList.h"

class BBMgr_OlbrechtMPF : public QmpPartitionList {
public:
    using QmpPartitionList::QmpPartitionList;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_OlbrechtMPF() override;

protected:
    uint32_t MarkCodes() const override;
};
