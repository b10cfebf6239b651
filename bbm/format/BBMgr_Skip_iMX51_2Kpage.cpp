#include "bbm/format/BBMgr_Skip_iMX51_2Kpage.h"

#include <cstring>
#include <string>

#include "bbm/format/BbtPage.h"
#include "bbm/format/ImxBchEcc.h"
#include "include/ProgAPI.h"
#include "include/ose.h"

namespace {

constexpr uint32_t kPartitionsMax = 16;
constexpr const char* kCountFeature = "SMP Partition Number";
constexpr uint32_t kMainBytes = 2048;
// The table page: 512 table bytes (2048 blocks), the 8-byte template, the
// BCH parity of the first 520 bytes.
constexpr uint32_t kTableBytes = 512;
constexpr uint32_t kTemplateAt = 512;
constexpr uint32_t kCovered = 520;

std::string FeatureName(uint32_t i, const char* field)
{
    return PartitionTable::FeatureName({"SMP Partition", 1}, i, field);
}

} // namespace

BadBlockMgr* BBMgr_Skip_iMX51_2Kpage::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_iMX51_2Kpage>(params, 0);
}

BBMgr_Skip_iMX51_2Kpage::BBMgr_Skip_iMX51_2Kpage(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : TailPlacedSkip(params, bbmark_offset, 2), m_dwMainBytes(m_mainarea_sz_bytes)
{
    m_bbmark_offset = OptionalFeatureGet("Bad Block Marker Offset", m_bbmark_offset);
}

void BBMgr_Skip_iMX51_2Kpage::Initialize()
{
    BadBlockMgr::Initialize();
    ReadPartitions();
    if (m_dwMainBytes != kMainBytes) {
        dbgprintf("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n");
        ReportError(40, "");
    }
    if (m_dev_word_size != 1)
        BusWidthError();
    if (m_dev_blocks > 4 * kTableBytes)
        ReportError(552, Text("Parts of %u blocks are not served: the table page holds 2048 blocks",
                              static_cast<unsigned>(m_dev_blocks))
                             .c_str());
    AllocateMaps();
    SelectBlocks();
    m_mirror.Allocate("No Enough memory allocated\n");
    m_main.Allocate("No Enough memory allocated\n");
    m_mirror.Fill(0xFF);
    m_main.Fill(0xFF);
    for (unsigned dut = 0; dut < 4; ++dut) {
        std::memcpy(m_mirror[dut] + kTemplateAt, BbtPage::table0, sizeof BbtPage::table0);
        std::memcpy(m_main[dut] + kTemplateAt, BbtPage::table1, sizeof BbtPage::table1);
        WriteTables(dut);
    }
}

// Start, End and Length in bytes become blocks of Z = pages x main bytes:
// Start / Z, (End + 1) / Z - 1 and Length / Z rounded up. The data must
// stay inside the partition and below the two table blocks.
void BBMgr_Skip_iMX51_2Kpage::ReadPartitions()
{
    SchemeServices services = Services();
    uint32_t count = 0;
    SFValueGetPrivate(kCountFeature, &count);
    if (count > kPartitionsMax)
        PartitionTable::Refuse(services, kCountFeature, count, "at most 16");
    const uint64_t z = uint64_t{m_pages_per_block} * m_dwMainBytes;
    m_table.Clear();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t start = 0, end = 0, length = 0;
        SFValueGetPrivate(FeatureName(i, "Start").c_str(), &start);
        SFValueGetPrivate(FeatureName(i, "End").c_str(), &end);
        SFValueGetPrivate(FeatureName(i, "Length").c_str(), &length);
        const auto startBlock = static_cast<uint32_t>(start / z);
        const auto endBlock = static_cast<uint32_t>(static_cast<uint32_t>(end + 1) / z - 1);
        const auto blocks = static_cast<uint32_t>((length + z - 1) / z);
        if (endBlock > m_dev_blocks && endBlock != PartitionTable::kUnused)
            ReportError(553, "Partition End Address exceeds device size.");
        if (endBlock >= m_dev_blocks)
            PartitionTable::Refuse(services, FeatureName(i, "End"), end,
                                   Text("past the device's %u blocks", static_cast<unsigned>(m_dev_blocks)).c_str());
        const uint64_t dataEnd = uint64_t{startBlock} + blocks;
        if (dataEnd > uint64_t{endBlock} + 1 || dataEnd > m_dev_blocks - 2)
            PartitionTable::Refuse(services, FeatureName(i, "Length"), length,
                                   "its blocks would pass the partition's End or reach the two table blocks");
        m_table.Add(startBlock, endBlock, blocks, startBlock);
    }
}

// Data blocks in, each partition's padding out; after the last partition
// every block out but the two table blocks, which are always in. Blocks
// between partitions keep the host's selection.
void BBMgr_Skip_iMX51_2Kpage::SelectBlocks()
{
    FlashProgAPI& host = *m_prog_api_p;
    uint32_t next = 0;
    for (uint32_t i = 0; i < m_table.Count(); ++i) {
        const PartitionTable::Partition& p = m_table[i];
        for (uint32_t block = p.start; block < p.start + p.length; ++block)
            host.BlockFlagSet(1, block, 1);
        for (uint32_t block = p.start + p.length; block <= p.end; ++block)
            host.BlockFlagSet(1, block, 0);
        next = p.end + 1;
    }
    for (uint32_t block = next; block < m_dev_blocks; ++block)
        host.BlockFlagSet(1, block, block >= m_dev_blocks - 2);
    host.BlockFlagSet(1, m_dev_blocks - 2, 1);
    host.BlockFlagSet(1, m_dev_blocks - 1, 1);
    host.BlockFlagsApply();
}

bool BBMgr_Skip_iMX51_2Kpage::BadBlocksReadNotify()
{
    if (TailPlacedSkip::BadBlocksReadNotify())
        return true;
    bool stop = false;
    for (unsigned dut = 0; dut < 4; ++dut) {
        if (MapDut(dut, stop) && FailDataOnTables(dut))
            stop = true;
        WriteTables(dut);
    }
    return stop;
}

// A selected image block that skipping leaves without a place, or puts on
// a table block, fails the socket.
bool BBMgr_Skip_iMX51_2Kpage::FailDataOnTables(unsigned dut)
{
    const uint32_t* map = m_pdwBlockMap[dut];
    const uint32_t main = map[m_dev_blocks - 1], mirror = map[m_dev_blocks - 2];
    for (uint32_t logical = 0; logical < m_dev_blocks - 2; ++logical) {
        const uint32_t block = map[logical];
        if (!m_prog_api_p->BlockSelectedGet(1, logical) || (block < m_dev_blocks && block != main && block != mirror))
            continue;
        return FailSocket(dut, Text("Image block %u has no place on Skt%d\n", static_cast<unsigned>(logical),
                                    static_cast<int>(SocketNumChange(dut + 1)))
                                   .c_str());
    }
    return false;
}

// Both tables of the socket from its list, each with its parity.
void BBMgr_Skip_iMX51_2Kpage::WriteTables(unsigned dut)
{
    for (uint8_t* page : {m_mirror[dut], m_main[dut]}) {
        std::memset(page, 0xFF, kTableBytes);
        BbtPage::WriteList(page, kTableBytes, m_bad_blk_list[dut].get(), m_bad_blk_listed[dut]);
        ImxBchEcc::ECC_Skip_iMX51_8BYTE(page, page + kCovered);
    }
}

void BBMgr_Skip_iMX51_2Kpage::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                          ImagePageInfo& info)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (page != 0 || block < m_dev_blocks - 2)
        return;
    (block == m_dev_blocks - 1 ? m_main : m_mirror).Serve(mode, data);
}

BBMgr_Skip_iMX51_2Kpage::~BBMgr_Skip_iMX51_2Kpage()
{
    dbgprintf("BBMgr_Skip_iMX51_2Kpage: dtor\n");
}

bool BBMgr_Skip_iMX51_2Kpage::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip_iMX51_2Kpage", 0xC5, "..\\BBMgr_Skip_iMX51_2Kpage.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
