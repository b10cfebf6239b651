// Base of the generic multiple-partition schemes for i.MX targets that keep
// a flash bad-block table in the part's last blocks. The 16 "QMP Partition"
// partitions form a run from partition 1 up; every partition but the last
// in use places its image blocks on its good blocks from its Start on, the
// last one keeps them one to one. The table block (logical D - 1, and for
// some schemes its mirror D - 2) goes to the last partition's highest good
// blocks, is programmed before the other blocks, and carries in its page 0
// each socket's table, built on the image's page. When a part already
// holds a table (one programmed before), the scan reads it back from page 0
// of the last four blocks and takes the blocks it marks bad. Each scheme
// gives the page layout, its ECC and its own messages.
#pragma once

#include "bbm/MarkProgram.h"
#include "bbm/SocketPages.h"
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/BlockMaps.h"
#include "bbm/partition/PartitionTable.h"

class GmpfImxBbt : public BBMgr_Qualcomm {
public:
    using BBMgr_Qualcomm::BBMgr_Qualcomm;

    void Initialize() override;
    // The maps of all four DUTs; error 552 past the device.
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    using BBMgr_Qualcomm::BlockNumTranslate;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    // The base's checks, then every DUT's map; nonzero when the host said
    // stop at a socket failure here or in the table read-back.
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;
    // The main table block, D - 1, is programmed first.
    uint32_t GetNumBlocksPreProg() override;
    int GetPreProgBlock(uint32_t index, uint32_t* block) override;
    // The read-back of page 0 of the last four blocks.
    BB_MARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint16_t** buffers) override;
    int BB_TableGetNumPages() override;
    bool BB_GetBadBlockInfo(unsigned char* bad_block_info) override;
    ~GmpfImxBbt() override;

protected:
    static constexpr uint32_t kPartitions = 16;
    static constexpr uint32_t kSearchedBlocks = 4;

    // The value of "Debug Messages in Eventlog", read again where the
    // schemes read it.
    uint32_t DebugLevel();
    // Error 552 for a part whose pages or blocks the table page does not fit.
    virtual void CheckGeometry() = 0;
    // The table blocks, counted down from D - 1: 1 or 2.
    virtual uint32_t TableBlocks() const = 0;
    // Page 0 of table block `block`, whose image page is data[0]: the
    // sockets' pages in m_pbyBbtPage, served in DATA_MODE_SET.
    virtual void ServeTables(uint32_t block, DATA_MODE_E& mode, unsigned char** data) = 0;
    // A read page (bytes as the target reads them) holds a main table.
    virtual bool HoldsTable(const uint8_t* page) const = 0;
    // Where table byte i lies on the page.
    virtual uint32_t TableByteAt(uint32_t i) const = 0;
    // The scheme's line at the start of the read-back, and whether it
    // posts the line of a table found at this debug level.
    virtual void PostSearch(int index) = 0;
    virtual bool PostsTableFound(uint32_t level) const = 0;

    PartitionTable m_table;
    BlockMaps m_dwBlockMap{m_prog_api_p};
    MarkProgram m_pusSpecialBBmark{m_prog_api_p};
    SocketPages m_pbyBbtPage{*this};
    uint8_t* m_BadBlockInfo_p = nullptr;
    int32_t m_iBbtPageIndex = -1;
    uint32_t m_dwBbtBlock[4] = {};
    // Partitions in use, 1 + the index of the last one; kept per object.
    uint32_t m_maxPartitions = 0;

private:
    void CheckPartition(SchemeServices& s, uint32_t i);
    void SelectBlocks();
    void BuildMarkProgram();
    bool MapDut(unsigned dut);
    bool MapLastPartition(unsigned dut);
    bool CheckLastPartitionData(unsigned dut, const PartitionTable::Partition& p);
    void PostMaps();
    void TakeTable(unsigned dut, int index);

    // The host's stop at a socket failure of the table read-back.
    bool m_stopped = false;
};
