// Multi-Partition w NFC an BBT: the 16 "QMP Partition" partitions, bad blocks
// skipped inside each, and page 0 of every programmed block of the last
// partition in use replaced by the socket's flash bad-block table: fields
// of blocks 0 to 2047 from byte 0, the signature "Bbt0" and version 1 in the
// first spare bytes of the 528-byte sector, and the i.MX controller's
// Reed-Solomon parity of bytes 0 to 518. Initial bad blocks are filled with
// zeros; the scan takes the scheme's mark program.
#pragma once

#include "bbm/MarkProgram.h"
#include "bbm/SocketPages.h"
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/BlockMaps.h"
#include "bbm/partition/PartitionTable.h"

class BBMgr_NFC_GMPF_LinBBT : public BBMgr_Qualcomm {
public:
    BBMgr_NFC_GMPF_LinBBT(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    // The maps; a block outside every partition has no place.
    void BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t start) override;
    uint32_t NumBlocksProgGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    int FillBadBlocksWithZeros() override;
    bool HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;
    ~BBMgr_NFC_GMPF_LinBBT() override;

private:
    void BuildTable(unsigned dut);

    PartitionTable m_table;
    BlockMaps m_dwBlockMap{m_prog_api_p};
    MarkProgram m_pusSpecialBBmark{m_prog_api_p};
    SocketPages m_pbyBbtPage{*this};
    // The blocks whose page 0 is the table: the last used partition's Start
    // to its End; none (the device end) when partition 1 is the last used.
    uint32_t m_dwBbtFirstBlock = 0;
    uint32_t m_dwBbtLastBlock = 0;
};
