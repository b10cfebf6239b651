// BroadCom XOR Remapping: the target's boot path sees the part through a
// 512 MiB window whose byte addresses are XORed with 0x1FC00000. The 16
// "QMP Partition" partitions count window blocks; each socket's bad blocks
// are turned into window positions, skipped inside each partition in window
// order, and every chosen position is turned back into its device block.
// No special mark.
#pragma once

#include "bbm/partition/PartitionList.h"

class BBMgr_KV310_Broadcom : public PartitionList {
public:
    using PartitionList::PartitionList;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    // The base's checks; when they pass, the remapped lists and the maps.
    bool BadBlocksReadNotify() override;
    ~BBMgr_KV310_Broadcom() override;

    // The device block of window position P, and the window position of
    // device block b.
    uint32_t Phys(uint32_t position) const;
    uint32_t Win(uint32_t block) const;

private:
    static constexpr uint32_t kWindowXor = 0x1FC00000;
    static constexpr uint32_t kWindowBytes = 0x20000000;

    // Main-area bytes per block.
    uint32_t BlockBytes() const;
    // The window's byte offset for the device's main-area size.
    void SetStartOffset();
    // DUT dut's listed bad blocks as window positions, ascending.
    void RemapList(uint32_t dut);
    uint32_t CountRemapped(uint32_t dut, uint32_t first, uint32_t last) const;
    uint32_t SkipRemapped(uint32_t dut, uint32_t position, uint32_t start) const;

    uint32_t* m_dwRemappedList[4] = {};
    uint32_t m_dwRemappedCount[4] = {};
    uint32_t m_dwStartOffset = 0;
};
