// The design of Qualcomm Multiple Partition v2.1: "QMP Max Partitions"
// partitions named from 0, and an image that carries "QMP Data Offset" (in
// bus words, whole blocks) before the device's data, so that image block
// DOB + b is meant for device block b. Only the partitions' image blocks
// stay selected; the mark program has 64 codes, one at "BB Mark position".
#pragma once

#include "bbm/partition/PartitionList.h"

class QmpV21Partitions : public PartitionList {
public:
    using PartitionList::PartitionList;
    void Initialize() override;

protected:
    // Bytes of "BB Mark position" per mark-program code.
    virtual uint32_t MarkPositionPerCode() const = 0;

    uint32_t m_dwMaxPartitions = 0;
    uint32_t m_dwDataOffset = 0;        // bus words
    uint32_t m_dwDataOffsetBlocks = 0;  // DOB

private:
    void ReadDataOffset();
    void BuildMarkProgram();
};
