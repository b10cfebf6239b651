// Mixed style Multiple Partition (ID 203): two fixed partitions, a boot
// partition on device blocks 0 to 7 holding image blocks 0 to 3, and a
// file system from device block 8 to the device end holding image blocks 4
// onward, its length set by a feature. Each skips the socket's bad blocks
// inside it.
#pragma once

#include "bbm/partition/BlockMaps.h"
#include "bbm/partition/PartitionSkip.h"
#include "bbm/partition/PartitionTable.h"

class BBMgr_HalvardSkipType : public PartitionSkip {
public:
    BBMgr_HalvardSkipType(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    using PartitionSkip::BlockNumTranslate;
    // The smaller of the device and the image.
    uint32_t NumBlocksProgGet() override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_HalvardSkipType() override;

private:
    PartitionTable m_table;
    BlockMaps m_dwBlockMap{m_prog_api_p};
};
