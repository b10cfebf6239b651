#include "bbm/partition/BBMgr_MTK_MTD_MP.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "include/ProgAPI.h"
#include "include/ose.h"

BBMgr_MTK_MTD_MP::BBMgr_MTK_MTD_MP(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BadBlockMgr(params, bbmark_offset)
{
    std::fill(std::begin(m_dwPhyStartBlock), std::end(m_dwPhyStartBlock), kNoBlock);
    dbgprintf("BBMgr_MTK_MTD_MP: ctor\n");
}

BadBlockMgr* BBMgr_MTK_MTD_MP::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_MTK_MTD_MP>(params, 0);
}

void BBMgr_MTK_MTD_MP::Initialize()
{
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_MTK_MTD_MP::Initialize()\n");
    const uint32_t blockBytes = m_mainarea_sz_bytes * m_pages_per_block;
    for (uint32_t p = 0; p < kPartitions; ++p) {
        m_dwDataStartBlock[p] = p == 0 ? 0 : m_dwDataStartBlock[p - 1] + m_dwDataBlocks[p - 1];
        uint32_t bytes = 0;
        const std::string prefix = "Partition " + std::to_string(p);
        m_dwPhyStartBlock[p] =
            m_prog_api_p->SpecialFeatureGet((prefix + " Physical Start").c_str(), &bytes) != 0 ? bytes / blockBytes
                                                                                               : kNoBlock;
        m_dwDataBlocks[p] = OptionalFeatureGet((prefix + " Data Size").c_str()) / blockBytes;
        if (IsPartitionUsed(p))
            PostEvent("Partition #%d: PhyStartBlock#%d, DataStartBlock#%d, DataBlocks#%d\n", static_cast<int>(p),
                      static_cast<int>(m_dwPhyStartBlock[p]), static_cast<int>(m_dwDataStartBlock[p]),
                      static_cast<int>(m_dwDataBlocks[p]));
    }
    RequireSeparatePartitions();
    for (uint32_t block = 0; block < NumBlocksProgGet(); ++block)
        if (m_prog_api_p->BlockSelectedGet(1, block) && PartitionOf(block) == kPartitions)
            m_prog_api_p->BlockFlagSet(1, block, 0);
    m_prog_api_p->BlockFlagsApply();
    PostEvent("Please note data blocks should be continuously allocated, NO padding data!!!!\n");
    PostEvent("Please note FW >= 5.35.00 required!!!!\n");
}

// The image blocks a partition programs: its data blocks inside the image.
uint32_t BBMgr_MTK_MTD_MP::ProgrammedBlocks(uint32_t p)
{
    const uint32_t image = NumBlocksProgGet();
    return m_dwDataStartBlock[p] < image ? std::min(m_dwDataBlocks[p], image - m_dwDataStartBlock[p]) : 0;
}

// The skip from block 0 keeps device blocks apart that start apart, so two
// partitions write one device block twice exactly when their physical
// blocks overlap: such a setting is refused.
void BBMgr_MTK_MTD_MP::RequireSeparatePartitions()
{
    for (uint32_t p = 0; p < kPartitions; ++p)
        for (uint32_t q = 0; q < p; ++q) {
            if (!IsPartitionUsed(p) || !IsPartitionUsed(q) || ProgrammedBlocks(p) == 0 || ProgrammedBlocks(q) == 0)
                continue;
            const uint64_t pEnd = uint64_t{m_dwPhyStartBlock[p]} + ProgrammedBlocks(p);
            const uint64_t qEnd = uint64_t{m_dwPhyStartBlock[q]} + ProgrammedBlocks(q);
            if (m_dwPhyStartBlock[p] >= qEnd || m_dwPhyStartBlock[q] >= pEnd)
                continue;
            const Text name("Partition %u Physical Start", static_cast<unsigned>(p));
            ReportError(553, Text("Invalid setting for \"%s\": %u (its blocks overlap those of partition %u)",
                                  name.c_str(), static_cast<unsigned>(OptionalFeatureGet(name.c_str())),
                                  static_cast<unsigned>(q))
                                 .c_str());
            return;
        }
}

uint32_t BBMgr_MTK_MTD_MP::PartitionOf(uint32_t logical) const
{
    for (uint32_t p = 0; p < kPartitions; ++p)
        if (IsPartitionUsed(p) && m_dwDataStartBlock[p] <= logical &&
            logical - m_dwDataStartBlock[p] < m_dwDataBlocks[p])
            return p;
    return kPartitions;
}

// A block outside every partition, or one that a socket's bad blocks push
// past the device end, has no place there; nothing ends the operation.
void BBMgr_MTK_MTD_MP::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    const uint32_t p = PartitionOf(logical);
    if (p == kPartitions) {
        dbgprintf("blk = #%d, doesn't belongs to any partition!\n", static_cast<int>(logical));
        std::fill_n(phys, 4, kNoBlock);
        return;
    }
    const uint32_t block = m_dwPhyStartBlock[p] + (logical - m_dwDataStartBlock[p]);
    for (uint32_t dut = 0; dut < 4; ++dut) {
        phys[dut] = SkipFrom(dut, block, 0);
        if (phys[dut] < m_dev_blocks)
            continue;
        dbgprintf("blk = #%d, dut = #%d, translated_block_nums#%d OVER RANGE as >= #%d blcks\n",
                  static_cast<int>(logical), static_cast<int>(dut), static_cast<int>(phys[dut]),
                  static_cast<int>(m_dev_blocks));
        phys[dut] = kNoBlock;
    }
}

uint32_t BBMgr_MTK_MTD_MP::NumBlocksProgGet()
{
    return m_image_blocks < m_dev_blocks ? m_image_blocks : m_dev_blocks;
}

uint32_t BBMgr_MTK_MTD_MP::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

bool BBMgr_MTK_MTD_MP::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    return FailUnplacedBlocks([this](uint32_t logical, uint32_t dut) {
        return std::string(Text("Partition %d has no place for image block %u on Skt%d\n",
                                static_cast<int>(PartitionOf(logical)), static_cast<unsigned>(logical),
                                static_cast<int>(SocketNumChange(dut + 1)))
                               .c_str());
    });
}

BBMgr_MTK_MTD_MP::~BBMgr_MTK_MTD_MP()
{
    dbgprintf("BBMgr_MTK_MTD_MP: dtor\n");
}

bool BBMgr_MTK_MTD_MP::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"MTK_MTD_MP", 0xD5, "..\\BBMgr_MTK_MTD_MP.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
