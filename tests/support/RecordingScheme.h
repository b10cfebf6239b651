// A bad-block scheme for tests. It records every call of the scheme
// interface, in order and with its number arguments, answers as the base
// class does, and places logical block n on device block n. Tests derive
// from it to change an answer; the record outlives the object, so a test
// also sees the destructor.
#pragma once

#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"

class RecordingScheme : public BadBlockMgr {
public:
    static constexpr uint32_t kId = 0xFA;
    static constexpr const char* kName = "Recording test scheme";

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);

    // The calls made so far, e.g. "ReportBadBlock(0x3, 7)".
    static std::vector<std::string>& Calls();

    RecordingScheme(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);

    // Answers of the block counts; both default to the image blocks.
    uint32_t m_prog_blocks;
    uint32_t m_read_blocks;

    // The base state and services, open to tests.
    using BadBlockMgr::FailSocket;
    using BadBlockMgr::MarkProgramAlloc;
    using BadBlockMgr::TranslateSkipping;
    using BadBlockMgr::m_bad_blk_found;
    using BadBlockMgr::m_bad_blk_list;
    using BadBlockMgr::m_bad_blk_listed;
    using BadBlockMgr::m_bbmark_offset;
    using BadBlockMgr::m_blk_bad_max;
    using BadBlockMgr::m_data_width;
    using BadBlockMgr::m_dev_word_size;
    using BadBlockMgr::m_initialized;
    using BadBlockMgr::m_mainarea_sz_bytes;
    using BadBlockMgr::m_needed_good_blk_size;
    using BadBlockMgr::m_needed_good_blk_start;
    using BadBlockMgr::m_page_bytes;
    using BadBlockMgr::m_page_sz;
    using BadBlockMgr::m_page_sz_bytes;
    using BadBlockMgr::m_post_count;
    using BadBlockMgr::m_prog_spare_area;
    using BadBlockMgr::m_spare_sz_bytes;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page) override;
    uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page) override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    void PageDataGetRead(uint32_t block, uint32_t page, unsigned char*& data, ImagePageInfo& info) override;
    int ReportBadBlock(uint16_t dut_mask, uint32_t block) override;
    int ReportBackBadBlock(unsigned char* bad_block_info) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;
    uint32_t GetBadBlockMarkOffset() override;
    void PostBadBlockInfo() override;
    int GetBlocksToMarkBad(int* counts, uint32_t** lists, unsigned char* page_buf, int* mark_pages) override;
    void CleanUpGetBlocksToMarkBad(int* counts, uint32_t** lists) override;
    int FillBadBlocksWithZeros() override;
    int EraseBadBlockBeforeFillWithZeros() override;
    bool HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;
    uint32_t GetNumBlocksPreProg() override;
    int GetPreProgBlock(uint32_t index, uint32_t* block) override;
    void BlockNumTranslate_Skip(uint32_t logical, uint32_t* phys, uint32_t start) override;
    void BBMgr_SwapEndian(unsigned char* src, uint32_t bytes, unsigned char* dst, unsigned char width) override;
    int BBMDisturbBlankCheck() override;
    void BBTable_Flexmemcpy(unsigned char* dst, unsigned char* src, uint32_t words, unsigned char width) override;
    BB_MARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_MarkQueryPage(int index, int block, int& page, uint16_t* data, uint16_t* mask) override;
    uint16_t BB_MarkAnalyzePageResult(int index, int block, uint16_t* results) override;
    int BB_MarkGetNumPages(int block) override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint16_t** buffers) override;
    int BB_TableGetNumPages() override;
    bool BB_GetBadBlockInfo(unsigned char* bad_block_info) override;
    int GetPIValue(uint32_t* value, uint32_t index) override;
    int QueryExpOnChipECCState(int block) override;
    ~RecordingScheme() override;
};
