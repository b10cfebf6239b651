/*
 * Turns the partition table into one block map per DUT and places the flash bad-block table in the
 * last partition. Initialize comes first: it reads and checks the partitions, flags the blocks to
 * program and prepares the buffers. The BB_ methods then look for a table left by earlier
 * programming and gather its bad blocks, one bit per DUT. BadBlocksReadNotify builds the maps from
 * the bad-block lists, and BlockNumTranslate and GetPreProgBlock answer from those maps, so they
 * depend on that step. Page layout, ECC and recognition of a table come from the derived scheme
 * through virtual calls.
 */
#include "bbm/format/GmpfImxBbt.h"

#include <algorithm>
#include <cstring>

#include "bbm/format/BbtPage.h"
#include "bbm/partition/PartitionWalk.h"
#include "include/ProgAPI.h"
#include "platform/LM_Phapi.h"

namespace {

constexpr PartitionTable::Naming kNames{"QMP Partition", 1};
constexpr uint32_t kMarkCodes = 64;
constexpr const char* kNotEnough = "Not enough blocks in partition %d on DUT%d \n";
constexpr const char* kNoPlace = "Partition %d has no place for image block %u on Skt%d\n";
constexpr const char* kNoMemory = "Malloc is not successful.";

int Socket(unsigned dut)
{
    return static_cast<int>(BadBlockMgr::SocketNumChange(dut + 1));
}

} // namespace

uint32_t GmpfImxBbt::DebugLevel()
{
    return OptionalFeatureGet("Debug Messages in Eventlog");
}

void GmpfImxBbt::Initialize()
{
    BadBlockMgr::Initialize();
    CheckGeometry();
    m_pbyBbtPage.Allocate(kNoMemory);
    // Kept when Initialize runs again, so the buffer is allocated and zeroed here once. Later
    // scans clear it in BB_InitialHandleBBMark.
    if (!m_BadBlockInfo_p) {
        m_BadBlockInfo_p = static_cast<uint8_t*>(m_prog_api_p->BufAlloc(m_dev_blocks));
        if (!m_BadBlockInfo_p)
            ReportError(553, kNoMemory);
        std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    }
    SchemeServices services = Services();
    m_table.Read(services, kNames, kPartitions, 0, [&](uint32_t i) { CheckPartition(services, i); });
    // The highest used index plus one: with indexes 0 to 2 in use it becomes 3, and the last
    // partition is number 2. SelectBlocks and the maps depend on it, so it has to be set before
    // them.
    m_maxPartitions = 0;
    for (uint32_t i = 0; i < m_table.Count(); ++i)
        if (m_table.IsPartitionUsed(i))
            m_maxPartitions = i + 1;
    SelectBlocks();
    m_dwBlockMap.Allocate(services, kNoMemory);
    BuildMarkProgram();
}

// The partitions in use run from partition 1 up, in ascending order; an
// unused one has Start and End 0xFFFFFFFF.
void GmpfImxBbt::CheckPartition(SchemeServices& s, uint32_t i)
{
    const PartitionTable::Partition& p = m_table[i];
    // Start and End are both inclusive, so a partition of one block has them equal and passes. An
    // unused one passes too, both being 0xFFFFFFFF.
    if (p.end < p.start)
        s.reportError(553, "Partition Start address exceeds end address.", std::source_location::current());
    // This also refuses gaps: after an unused partition the previous End is 0xFFFFFFFF, which is
    // at or above the Start of a used one. An unused partition is exempt, or the tail of the table
    // would count as overlapping. Because End is inclusive, a Start equal to the previous End is
    // an overlap.
    if (i > 0 && m_table[i - 1].end >= p.start && p.start != PartitionTable::kUnused)
        s.reportError(553, "Partition overlap.", std::source_location::current());
}

// Exactly the partitions' image blocks and the table blocks, which must be
// selected to be programmed.
void GmpfImxBbt::SelectBlocks()
{
    FlashProgAPI& host = *m_prog_api_p;
    // Clearing all program flags first makes the result independent of what was selected before.
    for (uint32_t block = 0; block < m_dev_blocks; ++block)
        host.BlockFlagSet(1, block, 0);
    for (uint32_t i = 0; i < m_maxPartitions; ++i) {
        const PartitionTable::Partition& p = m_table[i];
        // Clamped so that image data reaching past the device sets no flag for a block that does
        // not exist.
        const uint64_t end = std::min<uint64_t>(p.DataEnd(), m_dev_blocks);
        for (uint64_t block = p.start; block < end; ++block)
            host.BlockFlagSet(1, static_cast<uint32_t>(block), 1);
    }
    // Counts down from the end: with 1024 blocks and two table blocks, 1023 and 1022 are selected.
    // They are logical numbers; MapLastPartition decides where they land.
    for (uint32_t k = 1; k <= TableBlocks(); ++k)
        host.BlockFlagSet(1, m_dev_blocks - k, 1);
    host.BlockFlagsApply();
}

// 8-bit bus: spare byte 0 (the table pages need large pages), and with
// "Special BB Mark Valid" the byte at "Bad Block Marker Offset". 16-bit
// bus: word 0 and the Offset word, compared whole or in the byte that "Bad
// Block Mark Masks" chooses. Without host memory for it the scan would fall
// back on its own mark test: error 553, as for the other buffers.
void GmpfImxBbt::BuildMarkProgram()
{
    // A program built by an earlier Initialize stays in use, and the settings are then not read
    // again.
    if (m_pusSpecialBBmark.Built())
        return;
    const MarkProgram::Settings settings = MarkProgram::Settings::Read(*m_prog_api_p);
    const uint32_t reach = MarkProgram::Reach(kMarkCodes, m_spare_sz);
    // The offset matters only when the special mark is enabled, so a stray value is accepted while
    // it is off. The largest one allowed is reach - 1.
    if (settings.valid != 0 && settings.offset >= reach)
        ReportError(553, Text("Invalid setting for \"%s\": %u (at most %u)", MarkProgram::Settings::kOffsetFeature,
                              static_cast<unsigned>(settings.offset), static_cast<unsigned>(reach - 1))
                             .c_str());
    std::vector<MarkProgram::Code> codes;
    if (m_dev_word_size == 1) {
        codes.push_back({0, SPMARK_AND_LOW});
        if (settings.valid != 0)
            codes.push_back({settings.offset, SPMARK_AND_LOW});
    } else if (m_dev_word_size == 2) {
        codes = MarkProgram::SettingCodes(settings, m_dev_word_size, m_page_size);
    } else {
        BusWidthError("device data width specified nither 16 nor 8!?");
    }
    // The end code takes index 63, the last of the 64 codes.
    codes.push_back({kMarkCodes - 1, SPMARK_END});
    m_pusSpecialBBmark.Build(kMarkCodes, codes);
    if (!m_pusSpecialBBmark.Built())
        ReportError(553, kNoMemory);
}

bool GmpfImxBbt::HasSpecialBBmark()
{
    return m_pusSpecialBBmark.Built();
}

uint16_t* GmpfImxBbt::GetSpecialBBmark()
{
    return m_pusSpecialBBmark.Codes();
}

void GmpfImxBbt::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    if (logical > m_dev_blocks - 1)
        ReportError(552, "Wrong Block # Passed In");
    m_dwBlockMap.Translate(logical, phys);
}

uint32_t GmpfImxBbt::NumBlocksProgGet()
{
    // The whole device is offered, not just the image; the flags set in SelectBlocks narrow down
    // what is programmed.
    return m_dev_blocks;
}

uint32_t GmpfImxBbt::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

void GmpfImxBbt::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                             ImagePageInfo& info)
{
    // The base has to fetch the image page first, because ServeTables builds the sockets' tables
    // on data[0]. Other pages go out in gang mode, the same data for all sockets. With 1024 blocks
    // and two table blocks, page 0 of blocks 1022 and 1023 reaches ServeTables.
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_GANG;
    if (page != 0 || block < m_dev_blocks - TableBlocks())
        return;
    ServeTables(block, mode, data);
}

uint32_t GmpfImxBbt::GetNumBlocksPreProg()
{
    return 1;
}

int GmpfImxBbt::GetPreProgBlock(uint32_t index, uint32_t* block)
{
    if (index != 0)
        return -1;
    // The return value is the logical number, while the physical block of each DUT goes into the
    // caller's array. The maps must therefore be built before this call.
    const uint32_t logical = m_dev_blocks - 1;
    BlockNumTranslate(logical, block);
    PostEvent("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ", static_cast<int>(logical));
    return static_cast<int>(logical);
}

bool GmpfImxBbt::BadBlocksReadNotify()
{
    // When the base already says stop, no maps are built.
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    const uint32_t level = DebugLevel();
    // Starts from a stop that BB_GetBadBlockInfo noted earlier, as that method's own result cannot
    // carry it. The loop does not end at the first stop, so all four DUTs get a map and PostMaps
    // has complete figures to show.
    bool stop = m_stopped;
    for (unsigned dut = 0; dut < 4; ++dut)
        if (MapDut(dut))
            stop = true;
    if (level > 0)
        PostMaps();
    return stop;
}

// One to one, then the partitions but the last placed on their good blocks
// from their Start on, then the last partition.
bool GmpfImxBbt::MapDut(unsigned dut)
{
    SchemeServices services = Services();
    PartitionWalk walk(services, m_table, m_dwBlockMap, {});
    walk.Clear(dut);
    uint32_t* map = m_dwBlockMap[dut];
    // The one-to-one start gives blocks outside the partitions their own number; the partitions
    // then overwrite their ranges.
    for (uint32_t block = 0; block < m_dev_blocks; ++block)
        map[block] = block;
    // Without this exit, m_maxPartitions - 1 would wrap around to a huge index.
    if (m_maxPartitions == 0)
        return false;
    const bool stop = walk.MapPartitions(dut, 0, m_maxPartitions - 1);
    // The call stands left of the || so that the last partition is mapped even if an earlier one
    // asked to stop.
    return MapLastPartition(dut) || stop;
}

// The last partition keeps its blocks one to one; the table blocks go to
// its highest good blocks, D - 1 the highest, D - 2 the next.
bool GmpfImxBbt::MapLastPartition(unsigned dut)
{
    const uint32_t i = m_maxPartitions - 1;
    PartitionTable::Partition& p = m_table[i];
    const uint32_t count = CountListed(dut, p.start, p.end);
    p.badCount[dut] = count;
    bool stop = false;
    const bool tooMany = count > p.Spare();
    // FailSocket answers true when the host wants to stop. Otherwise the mapping goes on, so that
    // the table blocks still get a place.
    if (tooMany && FailSocket(dut, Text(kNotEnough, static_cast<int>(i), Socket(dut)).c_str()))
        stop = true;
    if (static_cast<int32_t>(p.end) <= static_cast<int32_t>(p.start))
        return FailSocket(dut,
                          Text("Too many bad (%d) blocks in partition %d on DUT%d", static_cast<int>(count),
                               static_cast<int>(i), Socket(dut))
                              .c_str(),
                          count, 0x4444) ||
               stop;
    uint32_t* map = m_dwBlockMap[dut];
    // NthGoodBelow searches below top, and End is inclusive, hence the + 1. Example with 1024
    // blocks, End 1023 and two table blocks: if 1023 is bad and 1022 and 1021 are good, logical
    // 1023 goes to 1022 and logical 1022 to 1021.
    const uint32_t top = std::min(p.end + 1, m_dev_blocks);
    for (uint32_t k = 1; k <= TableBlocks(); ++k) {
        map[m_dev_blocks - k] = NthGoodBelow(dut, top, k);
        if (map[m_dev_blocks - k] == kNoBlock)
            return FailSocket(dut, Text(kNoPlace, static_cast<int>(i), static_cast<unsigned>(m_dev_blocks - k),
                                        Socket(dut))
                                       .c_str()) ||
                   stop;
    }
    if (map[m_dev_blocks - 1] != m_dev_blocks - 1)
        PostEvent("Mapped socket: %d  BB/PP-table blocks to: %d ", static_cast<int>(4 - dut),
                  static_cast<int>(map[m_dev_blocks - 1]));
    // A socket already failed for too many bad blocks is not failed a second time over its data.
    if (!tooMany && CheckLastPartitionData(dut, p))
        stop = true;
    return stop;
}

// An image block of the last partition on a bad block, or on a table
// block's place, has no place: the socket fails.
bool GmpfImxBbt::CheckLastPartitionData(unsigned dut, const PartitionTable::Partition& p)
{
    const uint32_t* map = m_dwBlockMap[dut];
    // The table's own logical blocks are left out, since they are moved and not kept one to one.
    // Example: 1024 blocks, one table block, 1021 to 1023 bad and image data up to 1020. The table
    // then lands on 1020, which the data needs too, so the socket fails. The table places must
    // already be in the map.
    const uint64_t end = std::min<uint64_t>(p.DataEnd(), m_dev_blocks - TableBlocks());
    for (uint64_t logical = p.start; logical < end; ++logical) {
        const auto block = static_cast<uint32_t>(logical);
        bool onTable = false;
        for (uint32_t k = 1; k <= TableBlocks(); ++k)
            onTable = onTable || map[m_dev_blocks - k] == block;
        if (!onTable && CountListed(dut, block, block) == 0)
            continue;
        // Returns at the first block without a place, so a socket gets one failure here however
        // many blocks are affected.
        return FailSocket(dut, Text(kNoPlace, static_cast<int>(m_maxPartitions - 1), static_cast<unsigned>(block),
                                    Socket(dut))
                                   .c_str());
    }
    return false;
}

void GmpfImxBbt::PostMaps()
{
    const uint16_t active = ActiveDUTMaskGet();
    // DUTs count from 0 and sockets from 1 in the opposite direction, so going down from DUT 3
    // lists socket 1 first.
    for (int dut = 3; dut >= 0; --dut) {
        if (!(active >> dut & 1))
            continue;
        PostEvent("Skt P StartB EndB Size BB");
        for (uint32_t i = 0; i < m_maxPartitions; ++i) {
            const PartitionTable::Partition& p = m_table[i];
            PostEvent("%3X %1X %4d %4d %4d %4d", static_cast<unsigned>(4 - dut), static_cast<unsigned>(i),
                      static_cast<int>(p.start), static_cast<int>(p.end), static_cast<int>(p.length),
                      static_cast<int>(p.badCount[dut]));
        }
    }
    // The bad block's number is used as a logical number: the line shows where the image block of
    // the same number now goes.
    for (int dut = 3; dut >= 0; --dut)
        for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
            const uint32_t block = m_bad_blk_list[dut][k].block;
            PostEvent("SKT:%d, Blocks mapped %d --> %d", 4 - dut, static_cast<int>(block),
                      static_cast<int>(m_dwBlockMap[dut][block]));
        }
}

// ---- Read-back of a table -------------------------------------------------

BadBlockMgr::BB_MARK_STYLE_E GmpfImxBbt::BB_QueryStyle()
{
    return BBMARK_TABLE;
}

// Every scan starts afresh: a part newly put in a socket that held a
// programmed one is not taken for one with a table.
int GmpfImxBbt::BB_InitialHandleBBMark()
{
    // An index of -1 means that no socket has shown a table, and a zero in m_dwBbtBlock means the
    // same for one DUT. BB_GetBadBlockInfo tests both.
    m_iBbtPageIndex = -1;
    if (m_BadBlockInfo_p)
        std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    std::fill_n(m_dwBbtBlock, 4, 0);
    m_stopped = false;
    return 1;
}

int GmpfImxBbt::BB_TableGetNumPages()
{
    return static_cast<int>(kSearchedBlocks);
}

int GmpfImxBbt::BB_TableQueryPage(int index, int& block, int& page)
{
    if (index < 0 || index >= static_cast<int>(kSearchedBlocks))
        return 0;
    // Index 0 is the lowest searched block and 3 the last one of the device: 1020 to 1023 on a
    // part with 1024 blocks.
    block = static_cast<int>(m_dev_blocks - kSearchedBlocks) + index;
    page = 0;
    return 1;
}

int GmpfImxBbt::BB_TableAnalyzeResult(int index, uint16_t** buffers)
{
    PostSearch(index);
    const uint32_t level = DebugLevel();
    if (index > static_cast<int>(kSearchedBlocks) - 1)
        return 0;
    const uint16_t active = ActiveDUTMaskGet();
    for (unsigned dut = 0; dut < 4; ++dut) {
        if (!(active >> dut & 1))
            continue;
        uint8_t* page = m_pbyBbtPage[dut];
        // Works on a copy in the socket's own page, because the bytes are then put in the order
        // that HoldsTable and TakeTable expect. The exchange must come before both.
        BBTable_Flexmemcpy(page, reinterpret_cast<unsigned char*>(buffers[dut]), 0, 0);
        ExchangeForBus(page, m_page_sz_bytes);
        if (level > 1)
            PostEvent("GMPF_NFC_IMX_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x",
                      static_cast<int>(4 - dut), 0u, index, static_cast<unsigned>(m_page_sz_bytes),
                      static_cast<unsigned>(active), dut, static_cast<unsigned>(page[0]),
                      static_cast<unsigned>(page[1]));
        if (!HoldsTable(page))
            continue;
        if (PostsTableFound(level))
            PostEvent("BB-Signature found in device: %d  block: %d  index: %d", static_cast<int>(4 - dut),
                      static_cast<int>(m_dev_blocks - kSearchedBlocks) + index, index);
        // A socket may show tables at several indexes. Their bad blocks add up, while m_dwBbtBlock
        // keeps the last block that held one.
        TakeTable(dut, index);
    }
    return 1;
}

// Every field 00 names a bad block; the block that holds the table is not
// one of them, but the debug level includes or excludes it.
void GmpfImxBbt::TakeTable(unsigned dut, int index)
{
    const uint8_t* page = m_pbyBbtPage[dut];
    const uint32_t reading = m_dev_blocks - kSearchedBlocks + static_cast<uint32_t>(index);
    const uint32_t level = DebugLevel();
    // One table byte describes four blocks, two bits each: field 2 of byte 5 is block 4 * 5 + 2 =
    // 22. The loops end at the device's last block even if it falls inside a byte.
    for (uint32_t i = 0; i < m_mainarea_sz_bytes && 4 * i < m_dev_blocks; ++i) {
        const uint8_t* byte = page + TableByteAt(i);
        // A byte of FF has no 00 field, so its four blocks are skipped together.
        if (*byte == 0xFF)
            continue;
        for (uint32_t k = 0; k < 4 && 4 * i + k < m_dev_blocks; ++k) {
            if (!BbtPage::IsBad(byte, k, BbtPage::ReadRule::ZeroIsBad))
                continue;
            const uint32_t block = 4 * i + k;
            if (block != reading) {
                // The sockets share one byte per block, so the bit is ORed in: a block bad on DUT
                // 0 and DUT 2 ends up as 5.
                m_BadBlockInfo_p[block] |= static_cast<uint8_t>(1u << dut);
                continue;
            }
            if (level == 0)
                continue;
            // Level 0 leaves the flags alone, 1 switches erase and program off and 2 or more
            // switches them on. The flags changed are those of logical D - 1, whichever of the
            // four blocks held the table.
            const bool include = level >= 2;
            PostEvent("BBmark found: s:%d b:%d i:%d, %s Erase & Program for BBTABLE block.", static_cast<int>(4 - dut),
                      static_cast<int>(block), index, include ? "Enabling" : "Disabling");
            m_prog_api_p->BlockFlagSet(0, m_dev_blocks - 1, include);
            m_prog_api_p->BlockFlagSet(1, m_dev_blocks - 1, include);
            m_prog_api_p->BlockFlagsApply();
        }
    }
    m_dwBbtBlock[dut] = reading;
    m_iBbtPageIndex = index;
}

// A socket without a table among sockets with one fails.
bool GmpfImxBbt::BB_GetBadBlockInfo(unsigned char* bad_block_info)
{
    // With no buffer or no table in any socket the answer is false and nothing is copied.
    if (!bad_block_info || m_iBbtPageIndex == -1)
        return false;
    const uint16_t active = ActiveDUTMaskGet();
    // FailSocket stands last in the condition, so it runs just for active sockets that showed no
    // table. A stop is kept in m_stopped for BadBlocksReadNotify.
    for (unsigned dut = 0; dut < 4; ++dut)
        if ((active >> dut & 1) && m_dwBbtBlock[dut] == 0 &&
            FailSocket(dut, Text("Fresh and Reprogram devices are mixed %x", static_cast<unsigned>(m_iBbtPageIndex)).c_str(),
                       0x4242, 1))
            m_stopped = true;
    // The caller's buffer needs one byte for each device block, with bit n standing for DUT n.
    std::memcpy(bad_block_info, m_BadBlockInfo_p, m_dev_blocks);
    return true;
}

GmpfImxBbt::~GmpfImxBbt()
{
    // Pairs with the BufAlloc in Initialize.
    HostBufFree(m_BadBlockInfo_p);
}
