// Qualcomm Multiple Partition style (ID 217): the QMP partition list with a
// mark program of 16, 64 or 224 codes by page size.
#pragma once

#include "bbm/partition/QmpPartitionList.h"

class BBMgr_Skip_MPF_OMAP : public QmpPartitionList {
public:
    using QmpPartitionList::QmpPartitionList;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_Skip_MPF_OMAP() override;

protected:
    uint32_t MarkCodes() const override;
    const char* NotEnoughMessage() const override;
};
