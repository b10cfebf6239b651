#include "bbm/table/BBMgr_GBBM2_UPCB.h"

#include <cstring>

#include "include/ByteOrder.h"
#include "include/ProgAPI.h"
#include "include/ose.h"

using namespace PcbPages;

namespace {

// The partner field of a header page.
constexpr uint32_t kPartnerAt = 10;

} // namespace

BBMgr_GBBM2_UPCB::BBMgr_GBBM2_UPCB(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : Gbbm2Scheme(params, bbmark_offset, WideSmallSpare::AsNarrow)
{
}

BadBlockMgr* BBMgr_GBBM2_UPCB::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_GBBM2_UPCB>(params, 0);
}

void BBMgr_GBBM2_UPCB::ReadSchemeFeatures()
{
    const uint32_t location = Feature(m_spec_func_LPCB_location);
    switch (location) {
    case 0:
        PostEvent("m_LPCB_Location=0, Next block after UPCB#2");
        break;
    case 1:
        PostEvent("m_LPCB_Location=1, Last block of device image");
        break;
    case 2:
        PostEvent("m_LPCB_Location=2, Last block of device image (DLL handle)");
        break;
    default:
        PostEvent("Error: m_LPCB_Location = %d is larger than 2", static_cast<int>(location));
        break;
    }
    m_LPCB_Location = location == 1 ? 1 : 0;
}

// The PCB blocks are walked with the user blocks; no block is added to the
// host's selection.
void BBMgr_GBBM2_UPCB::Initialize()
{
    InitializeLayout();
    if (LpcbInLastBlock() && m_image_blocks < m_dev_blocks)
        ReportError(553, Text("\"%s\" 1 needs an image of all %u device blks, not %u", m_spec_func_LPCB_location,
                              static_cast<unsigned>(m_dev_blocks), static_cast<unsigned>(m_image_blocks))
                             .c_str());
    m_prog_api_p->BlockFlagsApply();
}

uint32_t BBMgr_GBBM2_UPCB::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

void BBMgr_GBBM2_UPCB::PageDataGetExtra(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                        ImagePageInfo& info)
{
    const uint64_t offset = (uint64_t{block} * m_pages_per_block + page) * m_page_sz_bytes;
    if (offset >= uint64_t{m_image_blocks} * m_pages_per_block * m_page_sz_bytes || page >= m_pages_per_block) {
        ReportError(40, "");
        return;
    }
    mode = DATA_MODE_GANG;
    unsigned char* image = PageInWindow(block, page, info);
    if (image == nullptr) {
        image = WorkPage();
        ImagePageGet(block, page, image);
    }
    for (unsigned dut = 0; dut < 4; ++dut)
        data[dut] = image;
}

// The locked PCB read back at location 1 goes to the image's last block,
// which the host's window must hold.
void BBMgr_GBBM2_UPCB::PageDataGetRead(uint32_t block, uint32_t page, unsigned char*& data, ImagePageInfo& info)
{
    if (LpcbInLastBlock() && block == m_usUserBlkAmount + kLpcb) {
        data = WindowPage(m_dev_blocks - 1, page, info);
        return;
    }
    BadBlockMgr::PageDataGetRead(block, page, data, info);
}

void BBMgr_GBBM2_UPCB::PcbPageGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                  ImagePageInfo& info)
{
    if (SmallPages()) {
        ServeGbbm2SmallPage(k, page, mode, data, info);
        return;
    }
    if (page > 1) {
        ServeBlank(data);
        return;
    }
    if (page == 1) {
        ServeComposed(data, [&](uint8_t* out, unsigned dut) {
            ComposeMapPage(out, k == kLpcb ? kLockedMap : kUnlockedMap, dut);
        });
        return;
    }
    const unsigned char* image = nullptr;
    if (k == kLpcb && LpcbInLastBlock()) {
        unsigned char* extra[4] = {};
        DATA_MODE_E extra_mode = DATA_MODE_GANG;
        PageDataGetExtra(m_dev_blocks - 1, 0, extra_mode, extra, info);
        image = extra[0];
    } else {
        image = ImagePage(m_usUserBlkAmount + k, 0, info);
    }
    ServeComposed(data, [&](uint8_t* out, unsigned dut) {
        const uint8_t* header = KindPage(k == kLpcb ? kLockedHeader : kUnlockedHeader, dut);
        std::memcpy(out, image, m_page_sz_bytes);
        ComposePair(out, 0, header, header + m_mainarea_sz_bytes);
        if (k != kUpcb2)
            return;
        // UPCB#2 names UPCB#1, in the bus order of the rest of the header.
        for (uint32_t sector = 0; sector < 2; ++sector) {
            uint8_t* partner = out + sector * kSectorBytes + kPartnerAt;
            ByteOrder::StoreLe16(partner, static_cast<uint16_t>(PcbBlock(kUpcb1, dut)));
            ExchangeForBus(partner, 2);
        }
    });
}

BBMgr_GBBM2_UPCB::~BBMgr_GBBM2_UPCB()
{
    dbgprintf("BBMgr_GBBM2_UPCB: dtor\n");
}

bool BBMgr_GBBM2_UPCB::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Samsung GBBM2_UPCB", 0x1C, "..\\BBMgr_GBBM2_UPCB.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
