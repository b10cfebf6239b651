// MTK_MTD_MP: a packed image of up to 32 partitions, their data one after
// the other from image block 0; each partition has a physical start and a
// data size in bytes ("Partition %d Physical Start", "Partition %d Data
// Size"). Image block L of a partition goes to its physical start plus its
// offset, moved past the socket's bad blocks counted from device block 0.
// Image blocks outside every partition are not programmed and have no
// place; a socket on which a partition's block would pass the device end
// is failed. Partitions whose programmed blocks overlap are refused.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_MTK_MTD_MP : public BadBlockMgr {
public:
    BBMgr_MTK_MTD_MP(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    // The smaller of the image and the device.
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_MTK_MTD_MP() override;

    bool IsPartitionUsed(uint32_t p) const { return m_dwPhyStartBlock[p] != kNoBlock; }

private:
    static constexpr uint32_t kPartitions = 32;

    uint32_t ProgrammedBlocks(uint32_t p);
    // Error 553 for a partition whose programmed blocks overlap an earlier one's.
    void RequireSeparatePartitions();
    // The first used partition whose data hold `logical`; kPartitions if none.
    uint32_t PartitionOf(uint32_t logical) const;

    uint32_t m_dwPhyStartBlock[kPartitions];
    uint32_t m_dwDataStartBlock[kPartitions] = {};
    uint32_t m_dwDataBlocks[kPartitions] = {};
};
