#include "bbm/table/BBMgr_ADI_XSR.h"

#include "include/ProgAPI.h"
#include "include/ose.h"

using namespace PcbPages;

namespace {

constexpr uint32_t kPartitionVersion = 0x00010000;
constexpr uint32_t kBootBlocks = 8;

} // namespace

BBMgr_ADI_XSR::BBMgr_ADI_XSR(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : PcbScheme(params, bbmark_offset,
                {{4, 2, kBootBlocks}, kSectorEntries, 1, WideSmallSpare::Markers, LargeCode::Xsr}),
      m_entries(kMaxPartitions)
{
}

BadBlockMgr* BBMgr_ADI_XSR::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_ADI_XSR>(params, 0);
}

void BBMgr_ADI_XSR::InitializePartInfo()
{
    m_partition_num = m_partitions.ReadOpen(*this, *m_prog_api_p);
    dbgprintf("m_partition_num = %d\n", static_cast<int>(m_partition_num));
}

void BBMgr_ADI_XSR::Initialize()
{
    dbgprintf("BBMgr_ADI_XSR::Initialize\n");
    InitializePartInfo();
    InitializeWithRba();
    AllocatePages();
    m_usRBAStartNo = Feature(m_spec_func_RBA_start);
    m_dwBootLoaderBlks = Feature("BootCode SizeBlock");
    PostEvent("m_usRBAStartNo=%d, m_usRBABlkAmount=%d m_dwBootLoaderBlks = %d", static_cast<int>(m_usRBAStartNo),
              static_cast<int>(m_usRBABlkAmount), static_cast<int>(m_dwBootLoaderBlks));
    PostEvent("m_UnlockedAreaStartBlk=%d", static_cast<int>(m_UnlockedAreaStartBlk));

    // The user area starts after the boot area.
    CheckReservedArea({kBootBlocks, m_usRBAStartNo, m_usRBABlkAmount, m_UnlockedAreaStartBlk},
                      CHECK_IMAGE | CHECK_RBA | CHECK_SECOND_BELOW_UBA | CHECK_SECOND_IN_RBA);
    if (m_dwBootLoaderBlks >= kBootBlocks)
        ReportError(553, "bootloader block size overlaps with XSR area");
    // The PCB blocks keep the numbers of the RBA's first blocks, inside the image.
    if (m_image_blocks < uint64_t{m_usRBAStartNo} + PcbCount())
        ReportError(553, Text("Image blks %u end before the PCB blocks %u to %u", static_cast<unsigned>(m_image_blocks),
                              static_cast<unsigned>(m_usRBAStartNo),
                              static_cast<unsigned>(m_usRBAStartNo + PcbCount() - 1))
                             .c_str());
    m_usUserBlkAmount = m_usRBAStartNo;

    for (uint32_t block = m_dwBootLoaderBlks; block < kBootBlocks; ++block)
        m_prog_api_p->BlockFlagSet(1, block, 0);
    for (uint32_t block = m_usRBAStartNo; block < m_dev_blocks; ++block)
        m_prog_api_p->BlockFlagSet(1, block, block - m_usRBAStartNo < PcbCount() ? 1 : 0);
    m_prog_api_p->BlockFlagsApply();
}

uint32_t BBMgr_ADI_XSR::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

// Image block L of the boot area is its (L + 1)-th block that is not listed
// bad, block 0 counted as good.
void BBMgr_ADI_XSR::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    if (logical >= kBootBlocks) {
        PcbScheme::BlockNumTranslate(logical, phys);
        return;
    }
    for (unsigned dut = 0; dut < 4; ++dut)
        phys[dut] = SkipFrom(dut, logical, 1);
}

bool BBMgr_ADI_XSR::BadBlocksReadNotify()
{
    dbgprintf("BBMgr_ADI_XSR::Initialize\n");
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    bool stop = false;
    const uint32_t padding = kBootBlocks - m_dwBootLoaderBlks;
    for (unsigned dut = 0; dut < 4; ++dut) {
        const uint32_t bad = CountListed(dut, 0, kBootBlocks - 1);
        if (bad <= padding)
            continue;
        const Text message(
            "There are too many bad blocks in BootLoader Area on the device need:%d blocks of padding on DUT%d \n",
            static_cast<int>(bad), static_cast<int>(SocketNumChange(dut + 1)));
        if (FailSocket(dut, message.c_str()))
            stop = true;
    }
    return stop || PCBBufferGenerate();
}

void BBMgr_ADI_XSR::PreparePages()
{
    m_partitions.TableEntries(*this, m_partition_num, m_pages_per_block * m_mainarea_sz_bytes, m_entries.data());
}

void BBMgr_ADI_XSR::BuildPages(unsigned dut)
{
    BuildXsrPages(dut, kPartitionVersion, m_entries.data(), m_partition_num, PcbBlock(kSecondLpcb, dut));
}

void BBMgr_ADI_XSR::PcbPageGet(uint32_t k, uint32_t page, DATA_MODE_E&, unsigned char** data, ImagePageInfo&)
{
    ServeXsrPage(k, page, data);
}

BBMgr_ADI_XSR::~BBMgr_ADI_XSR()
{
    dbgprintf("BBMgr_ADI_XSR: dtor\n");
}

bool BBMgr_ADI_XSR::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"XSR with ADI solution", 0xAC, "..\\BBMgr_ADI_XSR.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
