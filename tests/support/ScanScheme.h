// A recording scheme whose scan-related answers a test sets: its own
// special-mark program, a scheme-directed mark style (page checks or an
// on-flash table), blocks to mark bad, and its own bad-block table. It is
// registered under its own ID; every call is recorded as RecordingScheme
// records it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "tests/support/RecordingScheme.h"

struct ScanSchemeSetup {
    std::vector<uint16_t> markProgram;  // empty: no special-mark program
    BadBlockMgr::BB_MARK_STYLE_E style = BadBlockMgr::BBMARK_DEFAULT;
    // Page checks: the spare byte of page 0 of every block that must be 0xFF.
    uint32_t checkByte = 0;
    // Table style: block and page of the one table page; byte k of its main
    // area, taken through BBTable_Flexmemcpy, is 0x00 when block k is bad.
    int tableBlock = 0;
    int tablePage = 0;
    // false: BB_GetBadBlockInfo gives no table.
    bool giveTable = true;
    // GetBlocksToMarkBad: answer, pages to write and per-DUT block lists.
    int markBadAnswer = 2;
    int markPages = 0;
    std::vector<uint32_t> markBad[4];
    // Device blocks per DUT of logical blocks that do not stay in place.
    std::map<uint32_t, std::array<uint32_t, 4>> moved;
    // Blocks whose image pages go out in set mode to the DUTs of a mask
    // (bit d for DUT d + 1); the others get no page.
    std::map<uint32_t, uint8_t> setPages;
};

class ScanScheme : public RecordingScheme {
public:
    static constexpr uint32_t kId = 0xFB;
    static constexpr const char* kName = "Scan test scheme";

    static ScanSchemeSetup& Setup();
    // Registers the module's schemes, then RecordingScheme and this scheme,
    // once; then clears the setup and the recorded calls.
    static void Prepare();

    ScanScheme(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);

    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    bool HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;
    BB_MARK_STYLE_E BB_QueryStyle() override;
    int BB_MarkGetNumPages(int block) override;
    int BB_MarkQueryPage(int index, int block, int& page, uint16_t* data, uint16_t* mask) override;
    uint16_t BB_MarkAnalyzePageResult(int index, int block, uint16_t* results) override;
    int BB_TableGetNumPages() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint16_t** buffers) override;
    bool BB_GetBadBlockInfo(unsigned char* bad_block_info) override;
    int GetBlocksToMarkBad(int* counts, uint32_t** lists, unsigned char* page_buf, int* mark_pages) override;

private:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool Query(BB_SUPPORT_QUERY_E question, void** answer);

    std::vector<uint16_t> m_program;
    std::vector<uint8_t> m_found;  // the scheme's own table, from its reading
};
