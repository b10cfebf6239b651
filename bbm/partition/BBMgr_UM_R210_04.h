// Ulmaris R210 0.4: the v2.1 design, with the first partition placed one to
// one (its bad blocks left without data), block 7 required good when there
// are more partitions, a skip past every listed bad block, and "BB Mark
// position" a word index.
#pragma once

#include "bbm/partition/QmpV21Partitions.h"

class BBMgr_UM_R210_04 : public QmpV21Partitions {
public:
    using QmpV21Partitions::QmpV21Partitions;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    bool BadBlocksReadNotify() override;
    ~BBMgr_UM_R210_04() override;

protected:
    uint32_t MarkPositionPerCode() const override;

private:
    bool IsListed(uint32_t dut, uint32_t block) const;
    bool MapFirstPartition(PartitionWalk& walk, uint32_t dut);
};
