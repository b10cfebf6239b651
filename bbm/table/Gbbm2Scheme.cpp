#include "bbm/table/Gbbm2Scheme.h"

using namespace PcbPages;

Gbbm2Scheme::Gbbm2Scheme(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset, WideSmallSpare wide_small_spare)
    : PcbScheme(params, bbmark_offset, {{2, 1, 0}, kSectorEntries, 1, wide_small_spare, LargeCode::None})
{
}

void Gbbm2Scheme::InitializeLayout()
{
    InitializeWithRba();
    AllocatePages();
    ReadRbaAndUbaStarts();
    // Required by the target's tools; the scheme does not use them.
    Feature("OS: Start block");
    Feature("OS: Number of blocks");
    ReadSchemeFeatures();
    PostEvent("m_UnlockedAreaStartBlk=%d", static_cast<int>(m_UnlockedAreaStartBlk));
    CheckLayout();
}

void Gbbm2Scheme::BuildPages(unsigned dut)
{
    BuildHeader(kUnlockedHeader, dut, PcbBlock(kUpcb2, dut));
    BuildHeader(kLockedHeader, dut, PcbBlock(kLpcb, dut));
    BuildMap(kUnlockedMap, dut);
    BuildMap(kLockedMap, dut);
    BuildEmptyMap(dut);
}

unsigned char* Gbbm2Scheme::ImagePage(uint32_t block, uint32_t page, ImagePageInfo& info)
{
    DATA_MODE_E mode = DATA_MODE_GANG;
    unsigned char* image[4] = {};
    BadBlockMgr::PageDataGet(block, page, mode, image, info);
    return image[0];
}

void Gbbm2Scheme::ServeGbbm2SmallPage(uint32_t k, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                      ImagePageInfo& info)
{
    if (k == kUpcb1) {
        ServeKind(page < 2 ? kUnlockedHeader : page < 4 ? kBlank : kUnlockedMap, data);
    } else if (k != kLpcb) {
        ServeBlank(data);
    } else if (page == 2 || page == 3) {
        BadBlockMgr::PageDataGet(m_usUserBlkAmount + k, page, mode, data, info);
    } else {
        ServeKind(page < 2 ? kLockedHeader : kLockedMap, data);
    }
}
