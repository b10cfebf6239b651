/*
 * Turns the partition settings into a logical-to-physical block map for each DUT, then rewrites
 * the image pages that must state physical addresses. Initialize settles the file-system area, the
 * region geometry and the block selection. BadBlocksReadNotify then fills the maps and the
 * bad-block counts per region, and PageDataGet reads both, so it gives right pages only after
 * placement. The header, list, space and table pages differ from DUT to DUT because each has its
 * own bad blocks.
 */
#include "bbm/format/MtkFileTrans.h"

#include <cstring>

#include "include/ProgAPI.h"
#include "include/ose.h"

MtkFileTrans::MtkFileTrans(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : MtkScheme(params, bbmark_offset, 1)
{
    // A large page counts 2048 main-area words, whatever the bus width.
    m_spare.large = m_page_size == 2048;
}

// Every setting is checked before the selection changes.
void MtkFileTrans::Initialize()
{
    BadBlockMgr::Initialize();
    ReadFeatures();
    FindFsPartition();
    CheckPartitionSizes();
    // The two callbacks let CheckRegions blame the right setting: the first reports the
    // partition's block-count feature, the second its size.
    if (m_fsArea) {
        const Partition& fs = m_part[m_codeParts];
        CheckRegions([&](const char* why) { Refuse(PartitionFeature(m_codeParts, FsBlocksField()), FsBlocks(fs), why); },
                     [&](const char* why) { Refuse(PartitionFeature(m_codeParts, "Size"), fs.size, why); });
    }
    RequirePageRoom();
    dbgprintf("m_region_num = %d, m_logical_blk_num = %d, m_Codepart_num = %d\n", static_cast<int>(m_regions.count),
              static_cast<int>(m_regions.logicalBlocks), static_cast<int>(m_codeParts));
    AllocateBuffers();
    SelectBlocks();
}

// Without a partition whose code flag is 0, or with that partition not
// used, there is no file-system area and the code area is the whole device.
void MtkFileTrans::FindFsPartition()
{
    m_regions.logicalStart = m_dev_blocks;
    for (uint32_t i = 0; i < kPartitions; ++i) {
        const Partition& p = m_part[i];
        // The first partition with code flag 0 decides alone. If it is unused the search still
        // ends, and a later partition with flag 0 is not considered.
        if (p.code != 0)
            continue;
        if (p.Used()) {
            m_fsArea = true;
            m_codeParts = i;
            // The shift counts whole groups of 256 blocks: a size of 600 gives 2, and the last 88
            // blocks belong to no region.
            m_regions = {p.start, p.size >> 8, p.start, FsBlocks(p)};
        }
        return;
    }
}

void MtkFileTrans::SelectBlocks()
{
    FlashProgAPI& host = *m_prog_api_p;
    // The list pages and block tables are served from first blocks of code partitions, so those
    // blocks must be selected whatever the image holds there.
    for (uint32_t i = 0; i < m_codeParts; ++i)
        if (m_part[i].Used())
            host.BlockFlagSet(1, m_part[i].start, 1);
    if (!m_fsArea)
        return;
    const uint32_t patterns = PatternStart();
    for (uint32_t r = 0; r < m_regions.count; ++r)
        host.BlockFlagSet(1, patterns + r, 1);
    ExcludeBlocks(CodeEnd(), FsStart());
    dbgprintf("nBlk = %d, m_FS_Start = %d\n", static_cast<int>(FsStart()), static_cast<int>(FsStart()));
    // The first block excluded here is the one holding the placement table. It is input for
    // BadBlocksReadNotify and is not meant for the device.
    ExcludeBlocks(patterns + m_regions.count, m_dev_blocks);
    dbgprintf("nBlk = %d, m_dev_blocks = %d\n", static_cast<int>(m_dev_blocks), static_cast<int>(m_dev_blocks));
    host.BlockFlagsApply();
}

// The budget layout places no block between one budgeted partition and the
// next, and those blocks stay selected: image data there fails the socket.
bool MtkFileTrans::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    BeginPlacement();
    if (m_fsArea && CheckFsBadBlocks())
        return true;
    // The placement table: the first 4L bytes of the block after the
    // pattern images.
    std::vector<uint32_t> values;
    // The table is read once and shared, since the image is the same for all DUTs. The offset is
    // computed in 64 bits because blocks times pages times bytes can pass 4 GiB.
    if (m_fsArea)
        values = ImageValues(uint64_t{PatternStart() + m_regions.count} * m_pages_per_block * m_page_sz_bytes,
                             m_regions.logicalBlocks);
    // One bit per DUT: failures on DUT indexes 0 and 2 give 0x05. A true result from MapBlocks
    // ends the loop at once, leaving later DUTs unmapped.
    uint8_t failed = 0;
    for (uint32_t dut = 0; dut < 4; ++dut) {
        if (MapBlocks(dut, values))
            return true;
        if (Failed(dut))
            failed |= static_cast<uint8_t>(1u << dut);
    }
    return FailUnplacedBlocks(
        [this](uint32_t logical, uint32_t dut) {
            return std::string(Text("No place for image block %u on DUT%d \n", static_cast<unsigned>(logical),
                                    static_cast<int>(SocketNumChange(dut + 1)))
                                   .c_str());
        },
        failed);
}

// Without budgets the code area is the plain skip of every block below F.
MtkScheme::CodeWalk MtkFileTrans::Walk() const
{
    CodeWalk walk;
    walk.end = FsStart();
    if (!m_budgetLayout)
        return walk;
    // Budgets count from index 2. With indexes 2 to 5 as code, 6 as file system and the first
    // budget at 4, hi is 6, lo is 4 and the plain walk ends at the start of partition 4. With no
    // budget at all, lo meets hi and the walk runs on to F. A partition without budget that
    // follows lo stays in the range.
    uint32_t hi = 2;
    while (hi < kPartitions && m_part[hi].code == 1)
        ++hi;
    uint32_t lo = 2;
    while (lo < hi && m_part[lo].budget == 0)
        ++lo;
    walk.lo = lo;
    walk.hi = hi;
    if (lo < hi)
        walk.end = m_part[lo].start;
    return walk;
}

// The code area may reach no further than F, where the first region starts.
bool MtkFileTrans::MapBlocks(uint32_t dut, const std::vector<uint32_t>& values)
{
    // Entries of an earlier run must go first, because the checks after PlaceCode judge what this
    // map holds.
    m_dwBlockMap.Clear(dut);
    const CodeWalk walk = Walk();
    PlaceCode(dut, walk);
    if (CheckBudgets(dut, walk) || RequireCodePlaced(dut, FsStart()))
        return true;
    if (!m_fsArea)
        return false;
    // The stop result is held back until the loop has logged the counts and pattern blocks, so a
    // failing socket is logged too.
    const bool stop = PlaceFs(dut, values);
    for (uint32_t r = 0; r < m_regions.count; ++r) {
        dbgprintf("m_BadBlksInRegion[%d][%d] = %d\n", static_cast<int>(dut), static_cast<int>(r),
                  static_cast<int>(m_badInRegion[dut][r]));
        dbgprintf("Make Pattern blk %d ==> %d\n", static_cast<int>(PatternStart() + r),
                  static_cast<int>(Phys(dut, PatternStart() + r)));
    }
    return stop;
}

const MtkScheme::Partition* MtkFileTrans::TablePartition(uint32_t block) const
{
    for (uint32_t i = 0; i < m_codeParts; ++i)
        if (m_part[i].start == block && m_part[i].flag == 1 && m_part[i].code == 1)
            return &m_part[i];
    return nullptr;
}

void MtkFileTrans::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                               ImagePageInfo& info)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    // Taken after the base call has filled data. Each branch below patches from this one image
    // page, with the DUT number choosing the addresses.
    const uint8_t* image = data[0];
    if (block == 0 && page == 0) {
        ServePatched(image, Spare::Normal,
                     [this](uint8_t* p, uint32_t dut) {
                         MtkLayout::BootHeader(p, 0, m_part[0].size, BlocksOf(dut));
                         return 0u;
                     },
                     mode, data);
        return;
    }
    if (block < FsStart()) {
        const bool listBlock = block == m_part[1].start;
        // These branches return before the table lookup, so on the list block the list pages win
        // over a block table that would claim the same page.
        if (listBlock && m_budgetLayout && page < 3) {
            if (page == 0)
                ServePatched(image, Spare::None, [](uint8_t* p, uint32_t) { MtkLayout::ListHeaderPage(p); return 0u; },
                             mode, data);
            else if (page == 1)
                ServePatched(image, Spare::Normal, [this](uint8_t* p, uint32_t dut) { SpacePatch(p, dut); return 0u; },
                             mode, data);
            else
                ServePatched(image, Spare::Normal,
                             [this](uint8_t* p, uint32_t dut) { ListPatch(p, dut, 2); return 0u; }, mode, data);
            return;
        }
        if (listBlock && !m_budgetLayout && page == m_pages_per_block - 1) {
            ServePatched(image, Spare::Normal, [this](uint8_t* p, uint32_t dut) { ListPatch(p, dut, 1); return 0u; },
                         mode, data);
            return;
        }
        const Partition* table = TablePartition(block);
        const uint32_t perPage = m_page_size / 4;
        // With m_page_size 2048 a page has 512 entries. A size of 600 patches pages 0 and 1 and
        // leaves page 2 as in the image. A size of 512 also takes page 1, which receives no
        // entries but still gets a new spare area.
        if (table && uint64_t{page} * perPage <= table->size)
            ServePatched(image, Spare::Normal,
                         [&](uint8_t* p, uint32_t dut) {
                             MtkLayout::BlockTablePage(p, perPage, page, table->start, table->size, BlocksOf(dut));
                             return 0u;
                         },
                         mode, data);
        return;
    }
    // The subtraction wraps for a block below the pattern images, which is why the condition also
    // tests block against PatternStart().
    const uint32_t region = block - PatternStart();
    if (m_fsArea && block >= PatternStart() && region < m_regions.count && page == 0)
        ServePatched(image, Spare::Header,
                     [&](uint8_t* p, uint32_t dut) {
                         // Three bad blocks give 15. Since a region holds 244 data blocks less its
                         // bad ones, 256 minus this value is the room left, here 241.
                         const uint32_t value = m_badInRegion[dut][region] + 12;
                         dbgprintf("m_BadBlksInRegion[%d][%d] = %d (%d)\n", static_cast<int>(dut),
                                   static_cast<int>(region), static_cast<int>(m_badInRegion[dut][region]),
                                   static_cast<int>(value));
                         MtkLayout::PatternPage(p, value);
                         return value;
                     },
                     mode, data);
}

// Entry k describes partition first + k. With 7 code partitions and first 2, entries 0 to 4 are
// filled and the count is 5. An unused partition gets block 0 but keeps the tag of its flag.
void MtkFileTrans::ListPatch(uint8_t* page, uint32_t dut, uint32_t first) const
{
    MtkLayout::ListEntry entries[MtkLayout::kListEntries];
    for (uint32_t k = 0; k < MtkLayout::kListEntries; ++k) {
        const uint32_t i = first + k;
        if (i >= m_codeParts)
            continue;
        const Partition& p = m_part[i];
        entries[k].block = p.Used() ? Phys(dut, p.start) : 0;
        if (p.flag == 1)
            entries[k].tag = MtkLayout::kTagEnfb;
        else if (p.flag == 2 && m_resbTags)
            entries[k].tag = MtkLayout::kTagResb;
    }
    MtkLayout::ListPage(page, entries, m_codeParts - first, m_countBytes);
}

void MtkFileTrans::SpacePatch(uint8_t* page, uint32_t dut) const
{
    MtkLayout::SpaceEntry entries[MtkLayout::kSpaceEntries];
    for (uint32_t e = 0; e < MtkLayout::kSpaceEntries; ++e) {
        const uint32_t i = 2 + e;
        const Partition& p = m_part[i];
        if (i >= m_codeParts || !p.Used())
            continue;
        const uint32_t start = Phys(dut, p.start);
        const uint32_t last = Phys(dut, p.Last());
        // All three values are physical. A partition mapped from 100 to 119 with budget 30 gives
        // 100, 119 and 129; without a budget the end repeats the last block.
        entries[e] = {true, start, last, p.budget != 0 ? start + p.budget - 1 : last};
    }
    uint8_t insert[16];
    std::memset(insert, 0xFF, sizeof insert);
    MtkLayout::SpacePage(page, m_codeParts - 2, entries, insert);
}
