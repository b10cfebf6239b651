#include "bbm/table/BBMgr_GBBM2.h"

#include <cstring>

#include "include/ose.h"

using namespace PcbPages;

BBMgr_GBBM2::BBMgr_GBBM2(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : Gbbm2Scheme(params, bbmark_offset, WideSmallSpare::Blank)
{
}

BadBlockMgr* BBMgr_GBBM2::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_GBBM2>(params, 0);
}

void BBMgr_GBBM2::Initialize()
{
    InitializeLayout();
    SelectPcbBlocks();
}

uint32_t BBMgr_GBBM2::NumBlocksReadGet()
{
    return m_usUserBlkAmount;
}

// 2048-word parts have no page map; they are refused before any page is built.
void BBMgr_GBBM2::PreparePages()
{
    if (m_page_size == 2048)
        ReportError(552, "Under development.");
}

void BBMgr_GBBM2::PcbPageGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                             ImagePageInfo& info)
{
    if (SmallPages()) {
        ServeGbbm2SmallPage(k, page, mode, data, info);
        return;
    }
    if ((k != kUpcb1 && k != kLpcb) || page > 1) {
        ServeBlank(data);
        return;
    }
    const unsigned char* image = k == kLpcb && page == 0 ? ImagePage(m_usUserBlkAmount + k, 0, info) : nullptr;
    ServeComposed(data, [&](uint8_t* out, unsigned dut) {
        if (page == 1) {
            ComposeMapPage(out, k == kUpcb1 ? kUnlockedMap : kLockedMap, dut);
            return;
        }
        const uint8_t* header = KindPage(k == kUpcb1 ? kUnlockedHeader : kLockedHeader, dut);
        if (image != nullptr)
            std::memcpy(out, image, m_page_sz_bytes);
        else
            ComposeBlankPair(out, 1);
        ComposePair(out, 0, header, header + m_mainarea_sz_bytes);
    });
}

BBMgr_GBBM2::~BBMgr_GBBM2()
{
    dbgprintf("BBMgr_GBBM2: dtor\n");
}

bool BBMgr_GBBM2::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Samsung GBBM2", 0x21, "..\\BBMgr_GBBM2.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
