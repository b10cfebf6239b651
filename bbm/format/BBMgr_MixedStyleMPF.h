// Mixed style Multiple Partition: up to 16 "QMP Partition" partitions, each
// handling bad blocks in its own style: 0 one to one (a bad block is left
// out on its socket), 1 skipping upwards from its Start, 2 placing downwards
// from its End, 3 one to one. Every block of a style 2 or 3 partition
// carries in its first page(s) the socket's flash bad-block table, seen as
// 528-byte sectors: the fields of 2048 blocks in each sector's data, the
// signature in its spare bytes 2 to 5, version 1 at byte 1040, and the
// sector's page Reed-Solomon parity in spare bytes 6 to 15; the tables are
// read back at power-up. Each partition has a limit on its bad blocks.
#pragma once

#include "bbm/BadBlockMgr.h"
#include "bbm/SocketPages.h"

class BBMgr_MixedStyleMPF : public BadBlockMgr {
public:
    BBMgr_MixedStyleMPF(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    // A block in no partition has no place.
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    // The base's checks, then every partition's limit on every socket;
    // nonzero when the host said stop.
    bool BadBlocksReadNotify() override;
    int BBMDisturbBlankCheck() override;
    BB_MARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint16_t** buffers) override;
    int BB_TableGetNumPages() override;
    bool BB_GetBadBlockInfo(unsigned char* bad_block_info) override;
    ~BBMgr_MixedStyleMPF() override;

    // The place of `block` below `end` as many good blocks from `end` down
    // as `block` lies below it; error 40 when an active DUT has none.
    void Skip_Rev(uint32_t block, uint32_t* phys, uint32_t end);
    // The partition that holds image block `block`; kNone when none does.
    uint32_t FindPartition(uint32_t block) const;
    bool IsPartitionUsed(uint32_t i) const;

    static constexpr uint32_t kNone = 16;

private:
    enum Style : uint32_t { kStyleNone = 0, kStyleSkip = 1, kStyleMapSkip = 2, kStyleMapNone = 3 };
    static constexpr uint32_t kPartitions = 16;

    void ReadPartition(uint32_t i);
    void ShiftDataStarts();
    void CheckPartition(uint32_t i);
    void PostPartition(uint32_t i);
    void SelectBlocks();
    bool HasTables(uint32_t i) const;
    // The most bad blocks partition i lets a socket have: its limit, and for
    // the skipping styles no more than its spare blocks, so that no data
    // block is placed outside the partition.
    uint32_t BadLimit(uint32_t i) const;
    uint32_t FirstTablePartition() const;
    // The image block of partition i's first data block, and the place its
    // data start from (before any skipping).
    uint32_t DataFirst(uint32_t i) const;
    uint32_t PlaceFirst(uint32_t i) const;
    uint32_t PlaceOf(uint32_t i, uint32_t block) const { return block - DataFirst(i) + PlaceFirst(i); }
    // Block 0 and the last table block change turns when programming, so
    // that the table block is programmed first.
    bool ExchangeApplies() const;
    uint32_t Exchanged(uint32_t block) const;
    void BuildTablePage(unsigned dut, uint8_t* page, uint32_t tablePage, uint32_t place);
    bool ReadTableSector(unsigned dut, const uint8_t* sector, uint32_t first);

    uint32_t m_PartDataStart[kPartitions] = {};
    uint32_t m_PartStart[kPartitions] = {};
    uint32_t m_PartEnd[kPartitions] = {};
    uint32_t m_PartLength[kPartitions] = {};
    uint32_t m_PartStyle[kPartitions] = {};
    uint32_t m_PartMaxBB[kPartitions] = {};
    bool m_PartNoPadding[kPartitions] = {};
    SocketPages m_pPageBuf{*this};
    uint32_t m_BBTablepages = 0;
    uint32_t m_BBTablepagesPerBlock = 1;
    int32_t m_TablePageRead[4] = {-1, -1, -1, -1};
    uint8_t* m_BadBlockInfo_p = nullptr;
    uint32_t m_BBMarkLocation = 0;
    uint16_t m_bbmarkmask = 0;
    // The last style 2 or 3 image block; kNoBlock when there is none.
    uint32_t m_BBMapBlock = kNoBlock;
    uint8_t* m_pSwapBuf = nullptr;
    // Worked out at the first question and kept: -1 until then.
    int m_disturb = -1;
};
