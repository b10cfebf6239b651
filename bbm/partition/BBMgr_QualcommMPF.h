// Qualcomm Multiple Partition style: the QMP partition list with one mark
// code per spare byte.
#pragma once

#include "bbm/partition/QmpPartitionList.h"

class BBMgr_QualcommMPF : public QmpPartitionList {
public:
    using QmpPartitionList::QmpPartitionList;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_QualcommMPF() override;

protected:
    uint32_t MarkCodes() const override;
    const char* NotEnoughMessage() const override;
};
