// Qualcomm Multiple Partition v2.1: partitions skip each socket's bad
// blocks from their Start on; "BB Mark position" is a byte position.
#pragma once

#include "bbm/partition/QmpV21Partitions.h"

class BBMgr_QualcommMPF_21 : public QmpV21Partitions {
public:
    using QmpV21Partitions::QmpV21Partitions;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgr_QualcommMPF_21() override;

protected:
    uint32_t MarkPositionPerCode() const override;
};
