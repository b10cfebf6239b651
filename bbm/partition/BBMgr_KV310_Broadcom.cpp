#include "bbm/partition/BBMgr_KV310_Broadcom.h"

#include <algorithm>

#include "bbm/partition/PartitionSelection.h"
#include "include/ose.h"

BadBlockMgr* BBMgr_KV310_Broadcom::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_KV310_Broadcom>(params, 0);
}

uint32_t BBMgr_KV310_Broadcom::BlockBytes() const
{
    return m_mainarea_sz_bytes * m_pages_per_block;
}

// The device size in 64 bits, so that parts of 4 GiB and more are not
// taken for small ones.
void BBMgr_KV310_Broadcom::SetStartOffset()
{
    const uint64_t deviceBytes = uint64_t{BlockBytes()} * m_dev_blocks;
    m_dwStartOffset = deviceBytes <= 0x08000000 ? 0x18000000 : deviceBytes <= 0x10000000 ? 0x10000000 : 0;
}

// Byte addresses in 64 bits, so that blocks past 4 GiB do not wrap onto
// others; inside 4 GiB this is the target's own 32-bit arithmetic.
uint32_t BBMgr_KV310_Broadcom::Phys(uint32_t position) const
{
    const uint64_t address = (uint64_t{position} * BlockBytes() + m_dwStartOffset) ^ kWindowXor;
    return static_cast<uint32_t>(address / BlockBytes());
}

uint32_t BBMgr_KV310_Broadcom::Win(uint32_t block) const
{
    const uint64_t address = ((uint64_t{block} * BlockBytes()) ^ kWindowXor) - m_dwStartOffset;
    return static_cast<uint32_t>(address / BlockBytes());
}

// Partitions are given in window blocks; a Start past the window has no
// device block, so it is refused.
void BBMgr_KV310_Broadcom::Initialize()
{
    InitializeWithGaps(kQmpNames, true);
    const uint32_t windowBlocks = kWindowBytes / BlockBytes();
    for (uint32_t i = 0; i < m_table.Count(); ++i)
        if (m_table.IsPartitionUsed(i) && m_table[i].start >= windowBlocks) {
            SchemeServices services = Services();
            PartitionTable::Refuse(services, m_table.FeatureName(i, PartitionTable::kStart), m_table[i].start,
                                   Text("the window holds %u blocks", static_cast<unsigned>(windowBlocks)).c_str());
            return;
        }
    SetStartOffset();
    dbgprintf("m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n", static_cast<int>(m_dev_blocks),
              static_cast<unsigned>(m_dwStartOffset));
    for (uint32_t*& list : m_dwRemappedList) {
        if (!list)
            list = static_cast<uint32_t*>(m_prog_api_p->BufAlloc(std::max(m_blk_bad_max, 1u) * 4));
        if (!list) {
            ReportError(553, "No Enough memory allocated\n");
            return;
        }
    }
}

bool BBMgr_KV310_Broadcom::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    SetStartOffset();
    for (uint32_t dut = 0; dut < 4; ++dut)
        RemapList(dut);
    SchemeServices services = Services();
    services.countListed = [this](uint32_t dut, uint32_t first, uint32_t last) {
        return CountRemapped(dut, first, last);
    };
    services.skipFrom = [this](uint32_t dut, uint32_t position, uint32_t start) {
        return SkipRemapped(dut, position, start);
    };
    PartitionWalk::Rules rules;
    rules.toDevice = [this](uint32_t position) { return Phys(position); };
    return MapBlocks(services, rules);
}

void BBMgr_KV310_Broadcom::RemapList(uint32_t dut)
{
    uint32_t* list = m_dwRemappedList[dut];
    m_dwRemappedCount[dut] = m_bad_blk_listed[dut];
    for (uint32_t i = 0; i < m_dwRemappedCount[dut]; ++i)
        list[i] = Win(m_bad_blk_list[dut][i].block);
    std::sort(list, list + m_dwRemappedCount[dut]);
}

uint32_t BBMgr_KV310_Broadcom::CountRemapped(uint32_t dut, uint32_t first, uint32_t last) const
{
    const uint32_t* begin = m_dwRemappedList[dut];
    const uint32_t* end = begin + m_dwRemappedCount[dut];
    return static_cast<uint32_t>(std::upper_bound(begin, end, last) - std::lower_bound(begin, end, first));
}

// Each remapped bad position from `start` on that the place reaches moves
// it one further; the list is ascending, so the first one beyond ends it.
uint32_t BBMgr_KV310_Broadcom::SkipRemapped(uint32_t dut, uint32_t position, uint32_t start) const
{
    const uint32_t* begin = m_dwRemappedList[dut];
    const uint32_t* end = begin + m_dwRemappedCount[dut];
    uint32_t place = position;
    for (const uint32_t* bad = std::lower_bound(begin, end, start); bad != end && *bad <= place; ++bad)
        ++place;
    return place;
}

BBMgr_KV310_Broadcom::~BBMgr_KV310_Broadcom()
{
    dbgprintf("BBMgr_KV310_Broadcom: dtor\n");
    for (uint32_t*& list : m_dwRemappedList)
        HostBufFree(list);
}

bool BBMgr_KV310_Broadcom::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"BroadCom XOR Remapping", 0x56, "..\\BBMgr_KV310_Broadcom.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
