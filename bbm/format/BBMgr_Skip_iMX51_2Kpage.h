// Skip_iMX51_2Kpage: skip placement from block 0 for i.MX51 targets of 2048
// main bytes per page whose Linux NAND driver reads flash bad-block tables
// from the part's last two blocks. The partitions come as byte addresses
// ("SMP Partition n Start/End/Length"); only their data blocks and the two
// table blocks are programmed. Page 0 of image block D - 2 is the socket's
// mirror table "1tbB", page 0 of D - 1 its main table "Bbt0", each with the
// controller's BCH code (t = 4) over its first 520 bytes; the two table
// blocks land on the last two good blocks of the socket.
#pragma once

#include "bbm/SocketPages.h"
#include "bbm/format/TailPlacedSkip.h"
#include "bbm/partition/PartitionTable.h"

class BBMgr_Skip_iMX51_2Kpage : public TailPlacedSkip {
public:
    // "Bad Block Marker Offset", when set, is the bad-block mark offset.
    BBMgr_Skip_iMX51_2Kpage(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    // The base's checks, the maps and both tables of every socket; nonzero
    // when the host said stop.
    bool BadBlocksReadNotify() override;
    ~BBMgr_Skip_iMX51_2Kpage() override;

private:
    void ReadPartitions();
    void SelectBlocks();
    bool FailDataOnTables(unsigned dut);
    void WriteTables(unsigned dut);

    uint32_t m_dwMainBytes;
    PartitionTable m_table;
    SocketPages m_mirror{*this};
    SocketPages m_main{*this};
};
