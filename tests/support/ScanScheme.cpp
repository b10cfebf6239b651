/*
 * Answers a scan with what a test has put into one shared setup. Each override first calls
 * RecordingScheme, so the call is recorded, and then replaces or completes the base answer. The
 * mark program is copied when a scheme is constructed, so it has to be set after Prepare and
 * before construction, while the other answers are read from the setup at each call. Page checks
 * and the table page both collect their findings in m_found, which BB_GetBadBlockInfo hands out.
 */
#include "tests/support/ScanScheme.h"

#include <algorithm>
#include <cstring>

#include "bbm/SchemeList.h"

ScanSchemeSetup& ScanScheme::Setup()
{
    static ScanSchemeSetup setup;
    return setup;
}

void ScanScheme::Prepare()
{
    // The initialiser of a local static runs on the first call only, so later calls reset the
    // setup and the records without adding the schemes again.
    static const bool registered = [] {
        RegisterBBSchemes();
        BadBlockMgr::AddBBScheme(&RecordingScheme::QueryBBScheme);
        BadBlockMgr::AddBBScheme(&ScanScheme::Query);
        return true;
    }();
    (void)registered;
    Setup() = ScanSchemeSetup{};
    Calls().clear();
}

BadBlockMgr* ScanScheme::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<ScanScheme>(params, 0);
}

bool ScanScheme::Query(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{kName, kId, "..\\ScanScheme.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}

// GetSpecialBBmark hands out a writable pointer, which reaches this object's copy of the program
// and not the setup. m_found holds one byte per device block, with bit d for DUT d + 1.
ScanScheme::ScanScheme(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : RecordingScheme(params, bbmark_offset), m_program(Setup().markProgram), m_found(params.dev_blocks, 0)
{
}

void ScanScheme::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    RecordingScheme::BlockNumTranslate(logical, phys);
    // A listed block replaces the base answer for all four DUTs; other blocks keep it.
    const auto moved = Setup().moved.find(logical);
    if (moved != Setup().moved.end())
        std::copy(moved->second.begin(), moved->second.end(), phys);
}

void ScanScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                             ImagePageInfo& info)
{
    RecordingScheme::PageDataGet(block, page, mode, data, info);
    const auto set = Setup().setPages.find(block);
    if (set == Setup().setPages.end())
        return;
    // The pointer is saved first because the loop overwrites data[0]: mask 0x2 leaves that slot
    // null and puts the page in data[1].
    unsigned char* const image = data[0];
    mode = DATA_MODE_SET;
    for (unsigned d = 0; d < 4; ++d)
        data[d] = (set->second >> d) & 1 ? image : nullptr;
}

bool ScanScheme::HasSpecialBBmark()
{
    RecordingScheme::HasSpecialBBmark();
    return !m_program.empty();
}

uint16_t* ScanScheme::GetSpecialBBmark()
{
    RecordingScheme::GetSpecialBBmark();
    return m_program.empty() ? nullptr : m_program.data();
}

BadBlockMgr::BB_MARK_STYLE_E ScanScheme::BB_QueryStyle()
{
    RecordingScheme::BB_QueryStyle();
    return Setup().style;
}

int ScanScheme::BB_MarkGetNumPages(int block)
{
    RecordingScheme::BB_MarkGetNumPages(block);
    return 1;
}

// Page 0 of the block; only the checked spare byte is compared, with 0xFF.
int ScanScheme::BB_MarkQueryPage(int index, int block, int& page, uint16_t* data, uint16_t* mask)
{
    RecordingScheme::BB_MarkQueryPage(index, block, page, data, mask);
    page = 0;
    std::fill_n(data, m_page_sz, uint16_t{0xFFFF});
    std::fill_n(mask, m_page_sz, uint16_t{0xFFFF});
    // A set mask bit takes its data bit out of the comparison, so 0xFF00 leaves just the low byte
    // of this word to compare. checkByte counts words from the start of the spare area and must
    // stay below the spare size.
    mask[m_page_size + Setup().checkByte] = 0xFF00;
    return 0;
}

uint16_t ScanScheme::BB_MarkAnalyzePageResult(int index, int block, uint16_t* results)
{
    RecordingScheme::BB_MarkAnalyzePageResult(index, block, results);
    // The low four bits of a result word stand for the DUTs, so one differing word is enough to
    // mark a DUT. A difference on DUT 2 alone gives bad = 2 and the answer 0xF02.
    uint16_t bad = 0;
    for (uint32_t w = 0; w < m_page_sz; w++)
        bad |= results[w] & 0xF;
    // Combined with OR, so that findings from earlier readings of the block stay.
    m_found[block] |= static_cast<uint8_t>(bad);
    return static_cast<uint16_t>(0xF00 | bad);
}

int ScanScheme::BB_TableGetNumPages()
{
    RecordingScheme::BB_TableGetNumPages();
    return 1;
}

int ScanScheme::BB_TableQueryPage(int index, int& block, int& page)
{
    RecordingScheme::BB_TableQueryPage(index, block, page);
    block = Setup().tableBlock;
    page = Setup().tablePage;
    return 0;
}

int ScanScheme::BB_TableAnalyzeResult(int index, uint16_t** buffers)
{
    RecordingScheme::BB_TableAnalyzeResult(index, buffers);
    // The page's bytes as the table schemes take them.
    std::vector<unsigned char> bytes(m_page_sz_bytes);
    for (int d = 0; d < 4; d++) {
        BBTable_Flexmemcpy(bytes.data(), reinterpret_cast<unsigned char*>(buffers[d]), 0, 0);
        // Both limits are needed: a page may have fewer bytes than the device has blocks, and
        // blocks beyond its end are not marked.
        for (uint32_t block = 0; block < m_dev_blocks && block < bytes.size(); block++)
            if (bytes[block] == 0)
                m_found[block] |= static_cast<uint8_t>(1u << d);
    }
    return 0;
}

bool ScanScheme::BB_GetBadBlockInfo(unsigned char* bad_block_info)
{
    RecordingScheme::BB_GetBadBlockInfo(bad_block_info);
    if (!Setup().giveTable)
        return false;
    // Copies one byte per device block, so the caller's buffer must be at least that long. Before
    // any reading the table is all zero, meaning no bad blocks.
    std::memcpy(bad_block_info, m_found.data(), m_found.size());
    return true;
}

int ScanScheme::GetBlocksToMarkBad(int* counts, uint32_t** lists, unsigned char* page_buf, int* mark_pages)
{
    RecordingScheme::GetBlocksToMarkBad(counts, lists, page_buf, mark_pages);
    ScanSchemeSetup& setup = Setup();
    for (int d = 0; d < 4; d++) {
        counts[d] = static_cast<int>(setup.markBad[d].size());
        // The list is lent, not copied: it points into the shared setup and is valid until Prepare
        // or a change to markBad.
        lists[d] = setup.markBad[d].data();
    }
    *mark_pages = setup.markPages;
    return setup.markBadAnswer;
}
