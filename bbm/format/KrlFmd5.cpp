/*
 * Places an image whose code partitions follow a block list and whose file system is divided into
 * regions, each with a header that holds its own entry table. MakeFSData walks the regions and
 * fills m_fsRegions, which SelectFsRegions, FMD5MapBlocks and RemapRegion then use. FMD5MapBlocks
 * places code before file system for the four DUTs and records each replaced data block.
 * MakeMappingTablePage turns those records into a socket's mapping table, so it has to come after
 * the mapping. Placement methods return true when the host wants to stop.
 */
#include "bbm/format/KrlFmd5.h"

#include "include/ByteOrder.h"
#include "include/ProgAPI.h"
#include "include/ose.h"

namespace {

constexpr uint32_t kHeaderWords = 8;
constexpr uint32_t kEntriesAt = 48;
// The group byte of an entry is 8 bits wide.
constexpr uint32_t kMostGroups = 256;
// Block list entries in front of partition 3 when it follows partition 2.
constexpr uint32_t kReservedBeforePartition3 = 5;

// An entry packs the block above an 8-bit group: 0x00012C03 is block 300 in group 3.
uint32_t EntryBlock(uint32_t entry) { return entry >> 8; }
uint32_t EntryGroup(uint32_t entry) { return entry & 0xFF; }

} // namespace

uint64_t KrlFmd5::BlockOffset(uint32_t block) const
{
    // Widened before multiplying, as the byte offset in a large image can exceed 32 bits.
    return uint64_t{block} * m_pages_per_block * m_page_sz_bytes;
}

std::vector<KrlFmd5::Disk> KrlFmd5::Disks() const
{
    std::vector<Disk> disks;
    // Without partition disks the file system is a single disk; otherwise each used partition
    // after the code partitions is one.
    if (!m_partitionDisks)
        return {{FsStart(), m_regions.logicalBlocks}};
    for (uint32_t i = m_codeParts; i < m_partitionCount; ++i)
        if (m_part[i].Used())
            disks.push_back({m_part[i].start, m_part[i].size});
    return disks;
}

// Each word is checked against what it indexes or divides, and the region
// against the blocks that the scheme programs, so that the walk over the
// regions moves on by at least one block and ends inside the part.
KrlFmd5::RegionHeader KrlFmd5::ReadRegion(uint32_t first) const
{
    const uint64_t at = BlockOffset(first);
    const std::vector<uint32_t> w = ImageValues(at, kHeaderWords);
    // Reports the word's value together with its place in the image: word 5 lies 20 bytes after
    // the region's start.
    auto refuse = [&](const char* what, uint32_t word) { RefuseImageValue(what, w[word], at + 4 * word); };
    RegionHeader h;
    h.first = first;
    h.headerBlocks = w[0];
    h.groups = w[1];
    const uint32_t entries = w[2];
    h.dataBlocks = w[3];
    h.reservedStart = w[5];
    h.tableBytes = w[7];
    // The group count is later a divisor and the size of the counter list, so zero is refused.
    if (h.groups == 0 || h.groups > kMostGroups)
        refuse("GroupNum", 1);
    // The entry table must end inside the region's first block, since BlockOffset(1) is the size
    // of one block. At least one entry is needed because PlaceRegion starts its downward search at
    // count - 1.
    if (entries == 0 || entries > m_dev_blocks || kEntriesAt + 4 * uint64_t{entries} > BlockOffset(1))
        refuse("PhysicalBlkNum", 2);
    if (h.dataBlocks > entries)
        refuse("DataBlknum", 3);
    if (h.reservedStart >= entries)
        refuse("RvdBlkStartAddr", 5);
    // Summed in 64 bits so that large header values cannot wrap around and pass.
    if (uint64_t{first} + h.headerBlocks + h.dataBlocks >= m_dev_blocks - m_blk_bad_max)
        refuse("region header blocks", 0);
    // The mapping table has to fit in the main areas of one block.
    if (h.tableBytes > m_pages_per_block * m_mainarea_sz_bytes)
        refuse("mapping table size", 7);
    h.entries = ImageValues(at + kEntriesAt, entries);
    // These two limits let PlaceRegion use the group as an index into its counters and the block
    // as a device block without checking again.
    for (uint32_t u = 0; u < entries; ++u)
        if (EntryBlock(h.entries[u]) >= m_dev_blocks || EntryGroup(h.entries[u]) >= h.groups)
            RefuseImageValue("region entry", h.entries[u], at + kEntriesAt + 4 * u);
    dbgprintf("Region.GroupNum = %d\n", static_cast<int>(h.groups));
    dbgprintf("PhysicalBlkNum = %d, DataBlknum = %d\n", static_cast<int>(entries), static_cast<int>(h.dataBlocks));
    dbgprintf("RvdBlkStartLogAddr = %d, RvdBlkStartAddr = %d\n", static_cast<int>(w[6]),
              static_cast<int>(h.reservedStart));
    return h;
}

void KrlFmd5::MakeFSData()
{
    dbgprintf("BBMgr_MTK_KRL: MakeFSData\n");
    // Cleared so that a repeated call does not append the regions twice.
    m_fsRegions.clear();
    bool firstDisk = true;
    for (const Disk& disk : Disks()) {
        dbgprintf("disk_start = %d, disk_num_blks = %d, \n", static_cast<int>(disk.start),
                  static_cast<int>(disk.blocks));
        // The length of a region is known only from its header, so each one has to be read to find
        // the next.
        for (uint64_t offset = 0; offset < disk.blocks;) {
            const RegionHeader h = ReadRegion(static_cast<uint32_t>(disk.start + offset));
            m_fsRegions.push_back({h.first, h.RemapBlock(), h.tableBytes, h.groups, firstDisk});
            offset += h.Blocks();
        }
        firstDisk = false;
    }
    dbgprintf("m_region_num = %d \n", static_cast<int>(m_fsRegions.size()));
}

void KrlFmd5::SelectFsRegions()
{
    FlashProgAPI& host = *m_prog_api_p;
    for (const FsRegion& region : m_fsRegions) {
        ExcludeBlocks(region.first, region.remapBlock);
        // Excluding comes first and is applied before the remap block is selected, so that block
        // ends up selected even where the excluded range touches it.
        host.BlockFlagsApply();
        host.BlockFlagSet(1, region.remapBlock, 1);
        host.BlockFlagsApply();
    }
}

uint32_t KrlFmd5::GetBlkDataInFile(uint32_t k) const
{
    // The list is addressed in main-area bytes, starting 4 bytes after m_MapTableOffset, and each
    // full page before it adds one spare area. Example with 2048 + 64 byte pages and offset 0:
    // entry 511 is at main byte 4 + 2044 = 2048, the start of page 1, so it is read at image byte
    // 2112.
    const uint64_t main = uint64_t{m_MapTableOffset} + 4 + 4 * uint64_t{k};
    const uint64_t at = main + main / m_mainarea_sz_bytes * m_spare_sz_bytes;
    const uint32_t block = ImageValue(at);
    if (block >= m_dev_blocks)
        RefuseImageValue("block list value", block, at);
    return block;
}

uint32_t KrlFmd5::RemapIndex(uint32_t dut, uint32_t logical) const
{
    return logical < m_dev_blocks ? m_dwReMapIndex[dut][logical] : kNoBlock;
}

bool KrlFmd5::FMD5MapBlocks()
{
    dbgprintf("BBMgr_MTK_KRL: FMD5MapBlocks\n");
    // Code is placed for all four DUTs before any region. A socket that fails without a stop stays
    // in the loop but is passed over by the region step.
    for (uint32_t dut = 0; dut < 4; ++dut)
        if (PlaceCodeFromList(dut))
            return true;
    if (!m_fsArea)
        return false;
    // Records of an earlier mapping would otherwise end up in the new mapping tables.
    for (std::vector<Record>& records : m_records)
        records.clear();
    for (uint32_t r = 0; r < m_fsRegions.size(); ++r) {
        const RegionHeader header = ReadRegion(m_fsRegions[r].first);
        for (uint32_t dut = 0; dut < 4; ++dut)
            if (!Failed(dut) && PlaceRegion(dut, r, header))
                return true;
    }
    return false;
}

// The list is searched no further than the device has blocks: a list that
// names none of them, or runs out, fails the socket.
bool KrlFmd5::PlaceCodeFromList(uint32_t dut)
{
    m_dwBlockMap.Clear(dut);
    m_dwReMapIndex.Clear(dut);
    uint32_t* map = m_dwBlockMap[dut];
    uint32_t* index = m_dwReMapIndex[dut];
    const Partition& first = m_part[0];
    // Compares the distance from Start, not an end address, so the test cannot wrap and an empty
    // partition runs no step. Partition 0 does not use the block list; its n-th block is what
    // SkipFrom gives for n.
    for (uint32_t b = first.start; b - first.start < first.size; ++b) {
        const uint32_t block = SkipFrom(dut, b - first.start, 0);
        map[b] = block < m_dev_blocks ? block : kNoBlock;
    }
    const int socket = static_cast<int>(SocketNumChange(dut + 1));
    if (m_codeParts > 1 && first.size != 0) {
        // The physical block of partition 0's last block is the anchor: its position in the list
        // is searched, and partition 1 begins at the entry after it.
        const uint32_t last = Phys(dut, first.Last());
        uint64_t k = 0;
        while (k < m_dev_blocks && GetBlkDataInFile(static_cast<uint32_t>(k)) != last)
            ++k;
        if (k == m_dev_blocks)
            return Fail(dut, Text("Block list holds no block %u on DUT%d \n", static_cast<unsigned>(last), socket).c_str());
        ++k;
        dbgprintf("remap_idx = %d, m_dwPartitionStartBlock[1] = %d, fs_start_blk = %d \n", static_cast<int>(k),
                  static_cast<int>(m_part[1].start), static_cast<int>(FsStart()));
        for (uint32_t j = 1; j < m_codeParts; ++j) {
            const Partition& previous = m_part[j - 1];
            const Partition& p = m_part[j];
            if (!p.Used())
                continue;
            // From the third partition on, the start depends on the budget of the one before, not
            // on how much it used. If that one began at list index 10 with a budget of 8, this one
            // begins at 18, even if just 6 entries were taken.
            if (j >= 2 && previous.Used() && previous.budget != 0 && RemapIndex(dut, previous.start) != kNoBlock)
                k = uint64_t{RemapIndex(dut, previous.start)} + previous.budget;
            // Partition 3 directly behind partition 2 skips five more entries, so 18 becomes 23.
            if (j == 3 && previous.Used() && p.start == previous.start + previous.size)
                k += kReservedBeforePartition3;
            for (uint32_t b = p.start; b - p.start < p.size; ++b) {
                uint32_t block = k < m_dev_blocks ? GetBlkDataInFile(static_cast<uint32_t>(k)) : kNoBlock;
                // Bad blocks use up list entries, which moves the rest of the partition along the
                // list. The bound is tested before each read.
                while (k < m_dev_blocks && IsListed(dut, block))
                    block = ++k < m_dev_blocks ? GetBlkDataInFile(static_cast<uint32_t>(k)) : kNoBlock;
                if (k >= m_dev_blocks)
                    return Fail(dut, Text("Block list has no block for image block %u on DUT%d \n",
                                          static_cast<unsigned>(b), socket)
                                         .c_str());
                map[b] = block;
                // Remembers the list index of the block, which the next partition needs to apply
                // this one's budget.
                index[b] = static_cast<uint32_t>(k++);
            }
        }
    }
    return RequireCodePlaced(dut, m_dev_blocks);
}

// A bad data block takes the next entry of its group from the group's
// counter on; the remap block the highest good entry of group 0 above
// group 0's counter. Every step stays inside the entry table.
bool KrlFmd5::PlaceRegion(uint32_t dut, uint32_t region, const RegionHeader& header)
{
    const std::vector<uint32_t>& entries = header.entries;
    const auto count = static_cast<uint32_t>(entries.size());
    const int socket = static_cast<int>(SocketNumChange(dut + 1));
    uint32_t* map = m_dwBlockMap[dut];
    // Each group has its own counter, and all begin at the first reserved entry.
    std::vector<uint32_t> next(header.groups, header.reservedStart);
    for (uint32_t u = 0; u < header.dataBlocks; ++u) {
        uint32_t block = EntryBlock(entries[u]);
        const uint32_t group = EntryGroup(entries[u]);
        // A replacement can be bad as well, so the search repeats. Example: 4 groups, reserve from
        // entry 100, data block 8 of group 0 bad. If entry 100 is of group 0 but bad and 104 is
        // the next of that group and good, two records are made, with j 100 and 104, and the
        // counter ends at 105.
        while (IsListed(dut, block)) {
            uint32_t j = next[group];
            while (j < count && EntryGroup(entries[j]) != group)
                ++j;
            if (j >= count)
                return Fail(dut, Text("Found too many bad blocks on DUT%d, no reserved block of group %d in region "
                                      "%d \n",
                                      socket, static_cast<int>(group), static_cast<int>(region))
                                     .c_str());
            block = EntryBlock(entries[j]);
            m_records[dut].push_back({region, u, group, j});
            next[group] = j + 1;
        }
        map[header.DataBlock(u)] = block;
        // The first data block of a region on the first disk must not land below physStart.
        if (u == 0 && m_fsRegions[region].firstDisk && m_regions.physStart > block)
            return Fail(dut, Text("FS Image start after %d, on DUT%d, currently %d \n",
                                  static_cast<int>(m_regions.physStart), socket, static_cast<int>(block))
                                 .c_str());
    }
    // Searches down from the last entry, away from the replacements that grow upward. The entry at
    // group 0's counter itself is not accepted, so reaching it fails the socket. If the counter
    // has passed the last entry, the loop does not run and the same test catches it.
    uint32_t i = count - 1;
    while (i > next[0] && (IsListed(dut, EntryBlock(entries[i])) || EntryGroup(entries[i]) != 0))
        --i;
    dbgprintf("remap_idx = %d  RvdBlkIdx[0]  = %d \n", static_cast<int>(i), static_cast<int>(next[0]));
    if (i <= next[0])
        return Fail(dut, Text("Found too many bad blocks on DUT%d, Can not allocate FS remap block \n", socket).c_str());
    map[header.RemapBlock()] = EntryBlock(entries[i]);
    dbgprintf("FS map block : m_dwBlockMap[%d][%d] = %d  \n", static_cast<int>(dut),
              static_cast<int>(header.RemapBlock()), static_cast<int>(map[header.RemapBlock()]));
    return false;
}

// Every record of the region is applied: its data block's index at 2u, and
// its group's next index in the 16 bytes before the table's end, each only
// where it lies inside this page's main area.
void KrlFmd5::MakeMappingTablePage(uint8_t* page, uint32_t dut, uint32_t p, uint32_t region) const
{
    const FsRegion& r = m_fsRegions[region];
    const uint64_t lo = uint64_t{p} * m_mainarea_sz_bytes;
    const uint64_t hi = lo + m_mainarea_sz_bytes;
    auto put = [&](uint64_t at, uint32_t value, const Record& record) {
        if (at < lo || at + 2 > hi)
            return;
        ByteOrder::StoreLe16(page + (at - lo), static_cast<uint16_t>(value));
        dbgprintf("skt = %d, page_num = %d, remap_data_idx = %d, page_data_p = 0x%X%X\n",
                  static_cast<int>(SocketNumChange(dut + 1)), static_cast<int>(p), static_cast<int>(record.u),
                  page[at - lo + 1], page[at - lo]);
    };
    // Records are applied in the order they were made, so for a block replaced twice the later one
    // overwrites the earlier.
    for (const Record& record : m_records[dut]) {
        if (record.region != region)
            continue;
        // The stored index counts within the group. With 4 groups, data block 8 and j 104, the
        // value 104 / 4 = 26 goes to byte 16, and group 0's next index becomes 27.
        put(2 * uint64_t{record.u}, record.j / r.groups, record);
        // A table shorter than 16 bytes has no room for the next indexes, and the subtraction
        // would wrap.
        if (r.tableBytes >= 16)
            put(uint64_t{r.tableBytes} - 16 + 2 * record.group, record.j / r.groups + 1, record);
    }
}

int KrlFmd5::RemapRegion(uint32_t block) const
{
    for (uint32_t r = 0; r < m_fsRegions.size(); ++r)
        if (m_fsRegions[r].remapBlock == block)
            return static_cast<int>(r);
    // A block that is no region's remap block gives -1, as 0 is a valid region.
    return -1;
}
