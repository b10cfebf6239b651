#include "bbm/partition/BBMgr_QMPwithSpecialBBM.h"

#include <algorithm>
#include <new>

#include "include/ose.h"

namespace {
constexpr const char* kPageFeature = "BBM location Page within Block";
constexpr const char* kPagesFeature = "BBM location Pages";
constexpr const char* kOffsetFeature = "BBM location in Main Area";
constexpr const char* kBytesFeature = "BBM bytes in Main Area";
} // namespace

BBMgr_QMP_spBBM::BBMgr_QMP_spBBM(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BBMgr_QualcommMPF(params, bbmark_offset)
{
    dbgprintf("BBMgr_QMP_spBBM construct\n");
}

BadBlockMgr* BBMgr_QMP_spBBM::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_QMP_spBBM>(params, 0);
}

void BBMgr_QMP_spBBM::Initialize()
{
    dbgprintf("BBMgr_QMP_spBBM Initialize()\n");
    BBMgr_QualcommMPF::Initialize();
    if (!m_BBTable) {
        m_BBTable.reset(new (std::nothrow) uint8_t[m_dev_blocks]);
        if (!m_BBTable) {
            ReportError(553, "Not Enough Available Memory., NULL == m_BBTable\n");
            return;
        }
    }
    ReadMarkPlace();
    PostEvent("If use the BBM specified BBM detection, then:\n");
    PostEvent("BB location in Main Area: #%d(byte or word, depends on device, 0 based), takes #%d bytes\n",
              m_usBBMMainOffset, m_usBBMByteCount);
    PostEvent("In page #%d to #%d, (0 based) of each block\n", m_usBBMPage, m_usBBMPage + m_usBBMPageCount - 1);
    PostEvent("----------------------------------------------\n");
}

// Each value replaces its default only inside its bound, which the values
// settled before it give; one out of bounds is ignored. The default of two
// pages is cut at the block's last page.
void BBMgr_QMP_spBBM::ReadMarkPlace()
{
    auto bounded = [this](const char* name, uint32_t fallback, uint64_t most) {
        const uint32_t value = OptionalFeatureGet(name, fallback);
        return static_cast<uint16_t>(value <= most ? value : fallback);
    };
    m_usBBMPage = bounded(kPageFeature, 0, m_pages_per_block - 1);
    const uint32_t pagesLeft = m_pages_per_block - m_usBBMPage;
    m_usBBMPageCount = bounded(kPagesFeature, std::min<uint32_t>(2, pagesLeft), pagesLeft);
    m_usBBMMainOffset = bounded(kOffsetFeature, 0, m_mainarea_sz - 1);
    m_usBBMByteCount =
        bounded(kBytesFeature, m_dev_word_size, uint64_t{m_mainarea_sz - m_usBBMMainOffset} * m_dev_word_size);
}

BadBlockMgr::BB_MARK_STYLE_E BBMgr_QMP_spBBM::BB_QueryStyle()
{
    return BBMARK_PAGECHECK;
}

int BBMgr_QMP_spBBM::BB_InitialHandleBBMark()
{
    std::fill_n(m_BBTable.get(), m_dev_blocks, uint8_t{0});
    return 1;
}

// On an 8-bit bus every byte of the mark is a word whose low byte is
// compared; on a 16-bit bus each byte pair is a whole word, and an odd last
// byte compares only the low byte of its word.
template <class Visit>
void BBMgr_QMP_spBBM::ForEachMarkWord(Visit visit)
{
    if (m_dev_word_size == 1) {
        for (uint32_t i = 0; i < m_usBBMByteCount; ++i)
            visit(m_usBBMMainOffset + i, uint16_t{0xFF00});
    } else if (m_dev_word_size == 2) {
        for (uint32_t i = 0; i < m_usBBMByteCount; i += 2)
            visit(m_usBBMMainOffset + i / 2, i + 1 < m_usBBMByteCount ? uint16_t{0x0000} : uint16_t{0xFF00});
    } else {
        ReportError(553, "DEVICE WIDTH not supported!\n");
    }
}

int BBMgr_QMP_spBBM::BB_MarkQueryPage(int index, int, int& page, uint16_t* data, uint16_t* mask)
{
    page = m_usBBMPage + index;
    std::fill_n(data, m_page_size, uint16_t{0xFFFF});
    std::fill_n(mask, m_page_size, uint16_t{0xFFFF});
    ForEachMarkWord([mask](uint32_t word, uint16_t compared) { mask[word] = compared; });
    return 1;
}

// The DUTs whose mark on this page is not all ones; no verdict is complete,
// so every page of the range is read.
uint16_t BBMgr_QMP_spBBM::BB_MarkAnalyzePageResult(int, int block, uint16_t* results)
{
    uint16_t bits = 0;
    ForEachMarkWord([&bits, results](uint32_t word, uint16_t) { bits |= results[word]; });
    bits &= 0x0F;
    m_BBTable[block] |= static_cast<uint8_t>(bits);
    return bits;
}

int BBMgr_QMP_spBBM::BB_MarkGetNumPages(int)
{
    return m_usBBMPageCount;
}

bool BBMgr_QMP_spBBM::BB_GetBadBlockInfo(unsigned char* bad_block_info)
{
    std::copy_n(m_BBTable.get(), m_dev_blocks, bad_block_info);
    return true;
}

BBMgr_QMP_spBBM::~BBMgr_QMP_spBBM()
{
    dbgprintf("BBMgr_QMP_spBBM Destruct()\n");
}

bool BBMgr_QMP_spBBM::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"QMP with Special BB Mark", 0xDB, "..\\BBMgr_QMPwithSpecialBBM.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
