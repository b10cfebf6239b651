#include "tests/support/RecordingScheme.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

std::string Arg(const std::string& value) { return value; }
template <class Number>
std::string Arg(Number value)
{
    return std::to_string(value);
}

template <class... Args>
void Record(const char* operation, Args... args)
{
    std::string list;
    ((list += (list.empty() ? "" : ", ") + Arg(args)), ...);
    RecordingScheme::Calls().push_back(std::string(operation) + "(" + list + ")");
}

} // namespace

std::vector<std::string>& RecordingScheme::Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

BadBlockMgr* RecordingScheme::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<RecordingScheme>(params, 0);
}

bool RecordingScheme::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{kName, kId, "..\\RecordingScheme.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}

RecordingScheme::RecordingScheme(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BadBlockMgr(params, bbmark_offset), m_prog_blocks(params.image_blocks), m_read_blocks(params.image_blocks)
{
}

RecordingScheme::~RecordingScheme()
{
    Record("~RecordingScheme");
}

void RecordingScheme::Initialize()
{
    Record("Initialize");
    BadBlockMgr::Initialize();
}

void RecordingScheme::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    Record("BlockNumTranslate", logical);
    std::fill_n(phys, 4, logical);
}

uint32_t RecordingScheme::NumBlocksProgGet()
{
    Record("NumBlocksProgGet");
    return m_prog_blocks;
}

uint32_t RecordingScheme::NumBlocksReadGet()
{
    Record("NumBlocksReadGet");
    return m_read_blocks;
}

uint32_t RecordingScheme::NumWordsProgPerPageGet(uint32_t block, uint32_t page)
{
    Record("NumWordsProgPerPageGet", block, page);
    return BadBlockMgr::NumWordsProgPerPageGet(block, page);
}

uint32_t RecordingScheme::NumWordsReadPerPageGet(uint32_t block, uint32_t page)
{
    Record("NumWordsReadPerPageGet", block, page);
    return BadBlockMgr::NumWordsReadPerPageGet(block, page);
}

void RecordingScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                  ImagePageInfo& info)
{
    Record("PageDataGet", block, page);
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
}

void RecordingScheme::PageDataGetRead(uint32_t block, uint32_t page, unsigned char*& data, ImagePageInfo& info)
{
    Record("PageDataGetRead", block, page);
    BadBlockMgr::PageDataGetRead(block, page, data, info);
}

int RecordingScheme::ReportBadBlock(uint16_t dut_mask, uint32_t block)
{
    Record("ReportBadBlock", Hex(dut_mask), block);
    return BadBlockMgr::ReportBadBlock(dut_mask, block);
}

int RecordingScheme::ReportBackBadBlock(unsigned char* bad_block_info)
{
    Record("ReportBackBadBlock");
    return BadBlockMgr::ReportBackBadBlock(bad_block_info);
}

void RecordingScheme::NewDevicesNotify()
{
    Record("NewDevicesNotify");
    BadBlockMgr::NewDevicesNotify();
}

bool RecordingScheme::BadBlocksReadNotify()
{
    Record("BadBlocksReadNotify");
    return BadBlockMgr::BadBlocksReadNotify();
}

void RecordingScheme::NewImageDataNotify()
{
    Record("NewImageDataNotify");
    BadBlockMgr::NewImageDataNotify();
}

uint32_t RecordingScheme::GetBadBlockMarkOffset()
{
    Record("GetBadBlockMarkOffset");
    return BadBlockMgr::GetBadBlockMarkOffset();
}

void RecordingScheme::PostBadBlockInfo()
{
    Record("PostBadBlockInfo");
    BadBlockMgr::PostBadBlockInfo();
}

int RecordingScheme::GetBlocksToMarkBad(int* counts, uint32_t** lists, unsigned char* page_buf, int* mark_pages)
{
    Record("GetBlocksToMarkBad");
    return BadBlockMgr::GetBlocksToMarkBad(counts, lists, page_buf, mark_pages);
}

void RecordingScheme::CleanUpGetBlocksToMarkBad(int* counts, uint32_t** lists)
{
    Record("CleanUpGetBlocksToMarkBad");
    BadBlockMgr::CleanUpGetBlocksToMarkBad(counts, lists);
}

int RecordingScheme::FillBadBlocksWithZeros()
{
    Record("FillBadBlocksWithZeros");
    return BadBlockMgr::FillBadBlocksWithZeros();
}

int RecordingScheme::EraseBadBlockBeforeFillWithZeros()
{
    Record("EraseBadBlockBeforeFillWithZeros");
    return BadBlockMgr::EraseBadBlockBeforeFillWithZeros();
}

bool RecordingScheme::HasSpecialBBmark()
{
    Record("HasSpecialBBmark");
    return BadBlockMgr::HasSpecialBBmark();
}

uint16_t* RecordingScheme::GetSpecialBBmark()
{
    Record("GetSpecialBBmark");
    return BadBlockMgr::GetSpecialBBmark();
}

uint32_t RecordingScheme::GetNumBlocksPreProg()
{
    Record("GetNumBlocksPreProg");
    return BadBlockMgr::GetNumBlocksPreProg();
}

int RecordingScheme::GetPreProgBlock(uint32_t index, uint32_t* block)
{
    Record("GetPreProgBlock", index);
    return BadBlockMgr::GetPreProgBlock(index, block);
}

void RecordingScheme::BlockNumTranslate_Skip(uint32_t logical, uint32_t* phys, uint32_t start)
{
    Record("BlockNumTranslate_Skip", logical, start);
    BadBlockMgr::BlockNumTranslate_Skip(logical, phys, start);
}

void RecordingScheme::BBMgr_SwapEndian(unsigned char* src, uint32_t bytes, unsigned char* dst, unsigned char width)
{
    Record("BBMgr_SwapEndian", bytes, unsigned{width});
    BadBlockMgr::BBMgr_SwapEndian(src, bytes, dst, width);
}

int RecordingScheme::BBMDisturbBlankCheck()
{
    Record("BBMDisturbBlankCheck");
    return BadBlockMgr::BBMDisturbBlankCheck();
}

void RecordingScheme::BBTable_Flexmemcpy(unsigned char* dst, unsigned char* src, uint32_t words, unsigned char width)
{
    Record("BBTable_Flexmemcpy", words, unsigned{width});
    BadBlockMgr::BBTable_Flexmemcpy(dst, src, words, width);
}

BadBlockMgr::BB_MARK_STYLE_E RecordingScheme::BB_QueryStyle()
{
    Record("BB_QueryStyle");
    return BadBlockMgr::BB_QueryStyle();
}

int RecordingScheme::BB_InitialHandleBBMark()
{
    Record("BB_InitialHandleBBMark");
    return BadBlockMgr::BB_InitialHandleBBMark();
}

int RecordingScheme::BB_MarkQueryPage(int index, int block, int& page, uint16_t* data, uint16_t* mask)
{
    Record("BB_MarkQueryPage", index, block);
    return BadBlockMgr::BB_MarkQueryPage(index, block, page, data, mask);
}

uint16_t RecordingScheme::BB_MarkAnalyzePageResult(int index, int block, uint16_t* results)
{
    Record("BB_MarkAnalyzePageResult", index, block);
    return BadBlockMgr::BB_MarkAnalyzePageResult(index, block, results);
}

int RecordingScheme::BB_MarkGetNumPages(int block)
{
    Record("BB_MarkGetNumPages", block);
    return BadBlockMgr::BB_MarkGetNumPages(block);
}

int RecordingScheme::BB_TableQueryPage(int index, int& block, int& page)
{
    Record("BB_TableQueryPage", index);
    return BadBlockMgr::BB_TableQueryPage(index, block, page);
}

int RecordingScheme::BB_TableAnalyzeResult(int index, uint16_t** buffers)
{
    Record("BB_TableAnalyzeResult", index);
    return BadBlockMgr::BB_TableAnalyzeResult(index, buffers);
}

int RecordingScheme::BB_TableGetNumPages()
{
    Record("BB_TableGetNumPages");
    return BadBlockMgr::BB_TableGetNumPages();
}

bool RecordingScheme::BB_GetBadBlockInfo(unsigned char* bad_block_info)
{
    Record("BB_GetBadBlockInfo");
    return BadBlockMgr::BB_GetBadBlockInfo(bad_block_info);
}

int RecordingScheme::GetPIValue(uint32_t* value, uint32_t index)
{
    Record("GetPIValue", index);
    return BadBlockMgr::GetPIValue(value, index);
}

int RecordingScheme::QueryExpOnChipECCState(int block)
{
    Record("QueryExpOnChipECCState", block);
    return BadBlockMgr::QueryExpOnChipECCState(block);
}
