#include "bbm/table/BBMgr_GBBM2_PIA_RFS121.h"

#include <algorithm>

#include "include/ProgAPI.h"
#include "include/ose.h"

using namespace PcbPages;

namespace {

constexpr uint32_t kPartitionVersion = 0x00011000;

} // namespace

BBMgr_GBBM2_PIA_RFS121::BBMgr_GBBM2_PIA_RFS121(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : PcbScheme(params, bbmark_offset, {{4, 2, 0}, kSectorEntries, 1, WideSmallSpare::Markers, LargeCode::Pia}),
      m_entries(kMaxPartitions)
{
    dbgprintf("BBMgr_GBBM2_PIA_RFS121::ctor\n");
}

BadBlockMgr* BBMgr_GBBM2_PIA_RFS121::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_GBBM2_PIA_RFS121>(params, 0);
}

// The page's entries are partitions 1 on, one for partition 1 and one for
// each later partition with a start; never more than the complete ones.
void BBMgr_GBBM2_PIA_RFS121::InitializePartInfo()
{
    const uint32_t complete = m_partitions.ReadOpen(*this, *m_prog_api_p);
    const PartitionEntry* settings = m_partitions.Settings();
    const auto started = std::count_if(settings, settings + complete, [](const PartitionEntry& p) { return p.start != 0; });
    m_partition_num = std::min(1 + static_cast<uint32_t>(started), complete);
    dbgprintf("m_partition_num = %d\n", static_cast<int>(m_partition_num));
}

void BBMgr_GBBM2_PIA_RFS121::Initialize()
{
    InitializePartInfo();
    InitializeWithRba();
    AllocatePages();
    ReadRbaAndUbaStarts();
    PostEvent("m_UnlockedAreaStartBlk=%d", static_cast<int>(m_UnlockedAreaStartBlk));
    CheckLayout();
    SelectPcbBlocks();
}

uint32_t BBMgr_GBBM2_PIA_RFS121::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

void BBMgr_GBBM2_PIA_RFS121::PreparePages()
{
    m_partitions.TableEntries(*this, m_partition_num, m_pages_per_block * m_mainarea_sz_bytes, m_entries.data());
}

void BBMgr_GBBM2_PIA_RFS121::BuildPages(unsigned dut)
{
    BuildXsrPages(dut, kPartitionVersion, m_entries.data(), m_partition_num, PcbBlock(kFirstLpcb, dut));
}

// On large pages the empty map sector beside each map carries the code of
// its own bytes.
void BBMgr_GBBM2_PIA_RFS121::PcbPageGet(uint32_t k, uint32_t page, DATA_MODE_E&, unsigned char** data,
                                        ImagePageInfo&)
{
    ServeXsrPage(k, page, data);
}

BBMgr_GBBM2_PIA_RFS121::~BBMgr_GBBM2_PIA_RFS121()
{
    dbgprintf("BBMgr_GBBM2_PIA_RFS121: dtor\n");
}

bool BBMgr_GBBM2_PIA_RFS121::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Samsung GBBM2.2 For PIA File", 0x4D, "..\\BBMgr_GBBM2_PIA_RFS121.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
