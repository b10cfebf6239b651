#include "bbm/partition/BBMgr_Skip_Partition_OMAP_boot.h"

#include <algorithm>

#include "bbm/partition/PartitionSelection.h"
#include "include/ProgAPI.h"
#include "include/ose.h"

namespace {
constexpr uint32_t kPartitions = 16;
} // namespace

BadBlockMgr* BBMgr_SkipMPF_OMAP::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_SkipMPF_OMAP>(params, 0);
}

void BBMgr_SkipMPF_OMAP::Initialize()
{
    BadBlockMgr::Initialize();
    ReadPartitions(kPartitions, 1);
    PartitionSelection::SelectBootCopies(*m_prog_api_p, m_table);
    PartitionSelection::TakeOutPadding(*m_prog_api_p, m_table, 1);
    ApplyAndAllocateMaps();
    void* workspace = nullptr;
    m_prog_api_p->ImageWorkspaceGet(&workspace);
    m_pBlock0Copy = static_cast<unsigned char*>(workspace);
    ImageBytesGet(0, m_pBlock0Copy, m_page_sz_bytes * m_pages_per_block);
}

void BBMgr_SkipMPF_OMAP::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                     ImagePageInfo& info)
{
    if (block > m_table[0].end || page >= m_pages_per_block) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    mode = DATA_MODE_SET;
    std::fill_n(data, 4, m_pBlock0Copy + page * m_page_sz_bytes);
}

BBMgr_SkipMPF_OMAP::~BBMgr_SkipMPF_OMAP()
{
    dbgprintf("BBMgr_SkipMPF_OMAP: dtor\n");
}

bool BBMgr_SkipMPF_OMAP::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip with Partition style", 0x78,
                                                "..\\BBMgr_Skip_Partition_OMAP_boot.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
