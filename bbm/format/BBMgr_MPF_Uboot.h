// Multiple Partition Uboot: the generic multiple-partition placement, with
// a main ("Bbt0", block D - 1) and a mirror ("1tbB", D - 2) flash bad-block
// table in page 0 of the last two blocks of every socket, laid out as the
// i.MX controller stores a 2048 + 64 byte page: four sectors of 512 main and
// 16 spare bytes, each with the controller's Reed-Solomon parity. The other
// pages of those blocks are erased ones. 8-bit parts of 2048 + 64 byte
// pages only; the scan checks page 0's spare byte 0 (byte 2048).
#pragma once

#include <memory>

#include "bbm/partition/BBMgr_GenericMPF.h"

class BBMgr_MPF_Uboot : public BBMgr_GenericMPF {
public:
    BBMgr_MPF_Uboot(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    // The partition maps below the table blocks, which never move.
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    using BBMgr_GenericMPF::BlockNumTranslate;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    // The partitions' result, and every socket with a bad block among the
    // last four failed.
    bool BadBlocksReadNotify() override;
    BB_MARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_MarkQueryPage(int index, int block, int& page, uint16_t* data, uint16_t* mask) override;
    uint16_t BB_MarkAnalyzePageResult(int index, int block, uint16_t* results) override;
    int BB_MarkGetNumPages(int block) override;
    bool BB_GetBadBlockInfo(unsigned char* bad_block_info) override;
    ~BBMgr_MPF_Uboot() override;

private:
    void GetBlankPage(DATA_MODE_E& mode, unsigned char** data);
    void GetBBTable(int type, DATA_MODE_E& mode, unsigned char** data);
    void GenerateBBTable(int type, unsigned char* page, const BadBlkTable* list, int count);
    void InsertECCInPage(unsigned char* page);
    void PopulateSubPageBuffer(int sector, const unsigned char* page, unsigned char* work);
    void CopyECCToPageBuffer(int sector, unsigned char* page, const unsigned char* spare);
    void RearrangePageBuffer(unsigned char* page);
    bool FailTableArea(unsigned dut);
    bool FailDataOnTables(unsigned dut);

    std::unique_ptr<uint8_t[]> m_pbyBlankPage;
    std::unique_ptr<uint8_t[]> m_ppbyBbtPage[4];
    std::unique_ptr<uint16_t[]> m_pusMarkData;
    std::unique_ptr<uint16_t[]> m_pusMarkMask;
    std::unique_ptr<uint8_t[]> m_BadBlockInfo_p;
};
