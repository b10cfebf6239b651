// QMP with Special BB Mark: the Qualcomm Multiple Partition scheme whose
// power-up scan checks pages of every block (the page-check style) for a
// mark in the main area, at a place, length and page range that four
// features set, and takes its own table of the blocks found bad.
#pragma once

#include <memory>

#include "bbm/partition/BBMgr_QualcommMPF.h"

class BBMgr_QMP_spBBM : public BBMgr_QualcommMPF {
public:
    BBMgr_QMP_spBBM(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    BB_MARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_MarkQueryPage(int index, int block, int& page, uint16_t* data, uint16_t* mask) override;
    uint16_t BB_MarkAnalyzePageResult(int index, int block, uint16_t* results) override;
    int BB_MarkGetNumPages(int block) override;
    bool BB_GetBadBlockInfo(unsigned char* bad_block_info) override;
    ~BBMgr_QMP_spBBM() override;

private:
    // The words of the mark in a page's entries, and the compare mask of each.
    template <class Visit>
    void ForEachMarkWord(Visit visit);
    void ReadMarkPlace();

    // One byte per device block, bit d set when the block is bad on DUT d + 1.
    std::unique_ptr<uint8_t[]> m_BBTable;
    uint16_t m_usBBMPage = 0;       // first page of each block with the mark
    uint16_t m_usBBMPageCount = 2;  // pages with the mark, from m_usBBMPage
    uint16_t m_usBBMMainOffset = 0; // the mark's first main-area bus word
    uint16_t m_usBBMByteCount = 0;  // the mark's length in bytes
};
