// The QMP partition list of the Qualcomm multiple-partition schemes: the 16
// "QMP Partition" partitions, every block outside their image blocks taken
// out of the selection by gaps (one apply per partition index), and a
// special-mark program built from the mark settings whose length each
// scheme gives.
#pragma once

#include "bbm/partition/PartitionList.h"

class QmpPartitionList : public PartitionList {
public:
    using PartitionList::PartitionList;
    void Initialize() override;

protected:
    // Codes of the special-mark program.
    virtual uint32_t MarkCodes() const = 0;
};
