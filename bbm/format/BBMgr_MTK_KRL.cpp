#include "bbm/format/BBMgr_MTK_KRL.h"

#include <algorithm>
#include <cstring>

#include "include/ByteOrder.h"
#include "include/ProgAPI.h"
#include "include/ose.h"

namespace {

enum Attribute : uint32_t {
    kTables = 1 << 0,      // "ENFB" and block table pages
    kResb = 1 << 1,        // "RESB"
    kFirstFs = 1 << 2,     // the first file-system partition (format 1)
    kEntryZero = 1 << 3,   // the list entry also patches entry 0
    kUImage = 1 << 4,      // U-image, the last code partition
    kTableFrom1 = 1 << 5,  // block table from page 1 (format 1)
};

constexpr uint32_t kReservedBeforePartition3 = 5;

} // namespace

BBMgr_MTK_KRL::BBMgr_MTK_KRL(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset) : KrlFmd5(params, bbmark_offset, 0)
{
    dbgprintf("BBMgr_MTK_KRL: ctor\n");
    m_spare.large = m_mainarea_sz_bytes == 2048;
    m_spare.headerSectors = 4;
}

BadBlockMgr* BBMgr_MTK_KRL::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_MTK_KRL>(params, 0);
}

// Every setting and image value is checked before the selection changes.
void BBMgr_MTK_KRL::Initialize()
{
    dbgprintf("BBMgr_MTK_KRL: Initialize\n");
    BadBlockMgr::Initialize();
    ReadSettings();
    ReadPartitions();
    CheckLayout();
    if (m_fsArea && Fmd5()) {
        dbgprintf("Make MakeFSData\n");
        MakeFSData();
    }
    AllocateBuffers();
    SchemeServices services = Services();
    if (Fmd5())
        m_dwReMapIndex.Allocate(services);
    if (m_fsArea && !Fmd5()) {
        m_pattern_data.resize(m_page_sz_bytes);
        ImageBytesGet(m_MapTableOffset - m_page_sz_bytes, m_pattern_data.data(), m_page_sz_bytes);
        dbgprintf("Make m_pattern_data : %4X\n", static_cast<unsigned>(m_MapTableOffset - m_page_sz_bytes));
    }
    if (Format() == 1)
        for (std::vector<uint8_t>& exHeader : m_exHeader)
            exHeader.assign(kExHeaderBytes, 0);
    SelectBlocks();
    dbgprintf("end of BBMgr_MTK_KRL: Initialize\n");
}

// "Feature set" and, outside format 1, the file-system start are
// mandatory: without them every block would have no place.
void BBMgr_MTK_KRL::ReadSettings()
{
    m_FMDVersion = OptionalFeatureGet("FMD Version");
    m_ECCVersion = OptionalFeatureGet("ECC Version");
    SFValueGetPrivate("Feature set", &m_Feature);
    m_MapTableOffset = OptionalFeatureGet("Map Table Offset");
    dbgprintf("m_Feature = 0x%4X\n", static_cast<unsigned>(m_Feature));
    dbgprintf("FMD Version = 0x%4X\n", static_cast<unsigned>(m_FMDVersion));
    if (Format() == 0)
        Refuse("Feature set", m_Feature, "format 0 places no block");
    m_spare.version2 = m_ECCVersion == 2;
    m_spare.headerValue = !Fmd5();
    if (Format() == 1) {
        const uint32_t blocks = OptionalFeatureGet("Ex-Header Block");
        m_ex_header0 = static_cast<uint16_t>(blocks);
        m_ex_header1 = static_cast<uint16_t>(blocks >> 16);
        m_ex_addr = OptionalFeatureGet("Ex-Header Addr");
        m_partitionDisks = true;
        dbgprintf("m_ex_header0 = 0x%4X\n", static_cast<unsigned>(m_ex_header0));
        dbgprintf("m_ex_header1 = 0x%4X\n", static_cast<unsigned>(m_ex_header1));
        dbgprintf("m_ex_addr = 0x%4X\n", static_cast<unsigned>(m_ex_addr));
        return;
    }
    uint32_t start = 0;
    SFValueGetPrivate("FielSystem Start Block", &start);
    m_regions.logicalStart = start == kNoBlock ? m_dev_blocks : start;
    m_fsArea = start != kNoBlock;
    if (!m_fsArea)
        return;
    m_regions.logicalBlocks = ImageValue(m_MapTableOffset);
    m_regions.physStart = OptionalFeatureGet("FielSystem Start Physical Block");
    m_FS_phys_blocks = OptionalFeatureGet("FileSystem Physical number of Blocks");
    m_regions.count = m_FS_phys_blocks >> 8 & 0xFFFF;
}

// Format 1 without a partition of attribute bit 2 has no file system: all
// its partitions are code partitions.
void BBMgr_MTK_KRL::ReadPartitions()
{
    const uint32_t partitions = OptionalFeatureGet("Max Partitions");
    if (partitions == 0)
        ReportError(553, "Image Error: Number of Partitions set to 0.");
    if (partitions > kPartitions)
        Refuse("Max Partitions", partitions, "at most 16");
    m_partitionCount = partitions;
    m_codeParts = partitions;
    bool fsFound = false;
    for (uint32_t i = 0; i < partitions; ++i) {
        ReadPartition(i, {nullptr, "Attribute", "Max Blks"}, false);
        const Partition& p = m_part[i];
        if (Format() == 1 && !fsFound && (p.flag & kFirstFs)) {
            fsFound = true;
            m_codeParts = i;
        }
        dbgprintf("m_dwPartitionMaxblocks[%d] = %4X, MFlash = %X\n", static_cast<int>(i), static_cast<unsigned>(p.flag),
                  static_cast<unsigned>(p.flag & kTables));
    }
    if (Format() == 1) {
        m_fsArea = fsFound;
        m_regions.logicalStart = fsFound ? m_part[m_codeParts].start : m_dev_blocks;
        if (fsFound && !m_part[m_codeParts].Used())
            Refuse(PartitionFeature(m_codeParts, "Start"), kNoBlock, "the first file-system partition is not used");
    }
    if (!m_part[0].Used())
        Refuse(PartitionFeature(0, "Start"), kNoBlock, "partition 0 holds the boot header");
    m_first_blk = m_part[0].start;
    dbgprintf("max_partitions = %d, m_num_code_partitions = %d, m_num_fs_partitions = %d\n",
              static_cast<int>(partitions), static_cast<int>(m_codeParts),
              static_cast<int>(partitions - m_codeParts));
}

// Format 1 with FMD version 4 and a file system cannot be placed on any
// socket: it is refused here rather than failing sockets at power-up.
void BBMgr_MTK_KRL::CheckLayout()
{
    if (Format() == 1 && !Fmd5() && m_fsArea)
        ReportError(553, "Format 3 does not use FMD4x \n");
    if (Format() == 1)
        for (uint32_t i = 0; i + 1 < m_codeParts; ++i)
            if (m_part[i].flag & kUImage)
                ReportError(553, "U-Image is not the last code image");
    CheckPartitionSizes();
    if (m_fsArea && Format() != 1) {
        if (FsStart() > m_dev_blocks)
            Refuse("FielSystem Start Block", FsStart(), "past the device end");
        if (!Fmd5()) {
            CheckRegions(
                [this](const char* why) {
                    RefuseImageValue(Text("FS block count (%s)", why).c_str(), m_regions.logicalBlocks,
                                     m_MapTableOffset);
                },
                [this](const char* why) { Refuse("FileSystem Physical number of Blocks", m_FS_phys_blocks, why); });
            if (m_MapTableOffset < m_page_sz_bytes)
                Refuse("Map Table Offset", m_MapTableOffset, "no pattern page in front of the map table");
        }
    }
    if (Format() == 1) {
        if (uint64_t{m_ex_addr} + kExHeaderBytes > uint64_t{m_pages_per_block} * m_mainarea_sz_bytes)
            Refuse("Ex-Header Addr", m_ex_addr, "past the block's main data");
        if (std::max(m_ex_header0, m_ex_header1) >= m_dev_blocks)
            Refuse("Ex-Header Block", uint32_t{m_ex_header1} << 16 | m_ex_header0, "past the device end");
    }
    RequirePageRoom();
}

void BBMgr_MTK_KRL::SelectBlocks()
{
    FlashProgAPI& host = *m_prog_api_p;
    ExcludeBlocks(0, m_first_blk);
    dbgprintf("header_blk = %d does not programmed\n", static_cast<int>(m_first_blk));
    host.BlockFlagsApply();
    if (m_fsArea && Fmd5()) {
        SelectFsRegions();
    } else if (m_fsArea) {
        for (uint32_t r = 0; r < m_regions.count; ++r) {
            host.BlockFlagSet(1, PatternStart() + r, 1);
            dbgprintf("pattern block %d programmed\n", static_cast<int>(PatternStart() + r));
        }
        host.BlockFlagsApply();
        ExcludeBlocks(PatternStart() + m_regions.count, m_dev_blocks);
        host.BlockFlagsApply();
    }
    dbgprintf("Make m_dwReMapIndex\n");
    for (uint32_t i = 0; i < m_codeParts; ++i) {
        const Partition& p = m_part[i];
        if (!p.Used())
            continue;
        uint32_t next = FsStart();
        for (uint32_t k = i + 1; k < m_codeParts; ++k)
            if (m_part[k].Used()) {
                next = m_part[k].start;
                break;
            }
        host.BlockFlagSet(1, p.start, 1);
        dbgprintf("m_dwPartitionStartBlock %d programmed\n", static_cast<int>(p.start));
        ExcludeBlocks(p.start + p.size, next);
        dbgprintf("part_end = %d ~ next_st = %d does not programmed\n", static_cast<int>(p.start + p.size),
                  static_cast<int>(next));
        host.BlockFlagsApply();
    }
}

bool BBMgr_MTK_KRL::BadBlocksReadNotify()
{
    dbgprintf("BBMgr_MTK_KRL: BadBlocksReadNotify\n");
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    BeginPlacement();
    if (m_fsArea && !Fmd5() && CheckFsBadBlocks())
        return true;
    if (Fmd5() ? FMD5MapBlocks() : FMD4MapBlocks())
        return true;
    if (Format() == 1)
        MakeExHeaderPage();
    return false;
}

// Formats 2 and 1 budget from partition index 2 and 4; format 1 keeps 5
// blocks in front of partition 3.
MtkScheme::CodeWalk BBMgr_MTK_KRL::Walk() const
{
    CodeWalk walk;
    walk.first = m_first_blk;
    walk.offset = m_first_blk;
    walk.end = FsStart();
    if (Format() == 3)
        return walk;
    if (Format() == 1 && m_codeParts > 3 && m_part[3].Used()) {
        walk.reserveAt = m_part[3].start;
        walk.reserve = kReservedBeforePartition3;
    }
    uint32_t lo = Format() == 2 ? 2 : 4;
    while (lo < m_codeParts && m_part[lo].budget == 0)
        ++lo;
    walk.lo = std::min(lo, m_codeParts);
    walk.hi = m_codeParts;
    if (walk.lo < walk.hi)
        walk.end = m_part[walk.lo].start;
    return walk;
}

// The file system may not start at or below the highest block that the
// code area took.
bool BBMgr_MTK_KRL::FMD4MapBlocks()
{
    dbgprintf("BBMgr_MTK_KRL: FMD4MapBlocks\n");
    std::vector<uint32_t> values;
    if (m_fsArea)
        values = ImageValues(uint64_t{m_MapTableOffset} + 4, m_regions.logicalBlocks);
    const CodeWalk walk = Walk();
    for (uint32_t dut = 0; dut < 4; ++dut) {
        m_dwBlockMap.Clear(dut);
        PlaceCode(dut, walk);
        if (CheckBudgets(dut, walk) || RequireCodePlaced(dut, m_dev_blocks))
            return true;
        if (!m_fsArea)
            continue;
        const uint32_t reach = CodeReach(dut);
        if (m_regions.physStart <= reach) {
            if (Fail(dut, Text("FS Image start after %d, on DUT%d, currently %d \n",
                               static_cast<int>(m_regions.physStart), static_cast<int>(SocketNumChange(dut + 1)),
                               static_cast<int>(reach))
                              .c_str()))
                return true;
            continue;
        }
        dbgprintf("m_FS_Start_L  = %d, m_logical_blk_num = %d, m_FS_Start_P  = %d\n", static_cast<int>(FsStart()),
                  static_cast<int>(m_regions.logicalBlocks), static_cast<int>(m_regions.physStart));
        if (PlaceFs(dut, values))
            return true;
    }
    return false;
}

std::vector<uint8_t> BBMgr_MTK_KRL::GetExtBlkData() const
{
    std::vector<uint8_t> bytes(kExHeaderBytes);
    const uint64_t block = uint64_t{m_ex_header0} * m_pages_per_block * m_page_sz_bytes;
    for (uint32_t done = 0; done < kExHeaderBytes;) {
        const uint32_t address = m_ex_addr + done;
        const uint32_t inPage = address % m_mainarea_sz_bytes;
        const uint32_t length = std::min(kExHeaderBytes - done, m_mainarea_sz_bytes - inPage);
        ImageBytesGet(block + uint64_t{address / m_mainarea_sz_bytes} * m_page_sz_bytes + inPage, bytes.data() + done,
                      length);
        done += length;
    }
    ExchangeForBus(bytes.data(), kExHeaderBytes);
    return bytes;
}

void BBMgr_MTK_KRL::MakeExHeaderPage()
{
    const std::vector<uint8_t> image = GetExtBlkData();
    const Partition& p = m_part[1];
    const uint32_t s = m_ex_header0 == 0 ? 0 : p.start;
    for (uint32_t dut = 0; dut < 4; ++dut) {
        std::vector<uint8_t>& exHeader = m_exHeader[dut];
        exHeader = image;
        if (!p.Used() || p.size == 0)
            continue;
        for (uint32_t t = 0; t < 10 && uint64_t{s} + t <= p.Last(); ++t)
            ByteOrder::StoreLe32(exHeader.data() + 32 + 8 * t, Value(dut, s + t));
        ByteOrder::StoreLe32(exHeader.data() + 108, Value(dut, p.Last()));
    }
}

uint32_t BBMgr_MTK_KRL::Value(uint32_t dut, uint32_t logical) const
{
    return Fmd5() ? RemapIndex(dut, logical) : Phys(dut, logical);
}

MtkLayout::BlockOf BBMgr_MTK_KRL::ValuesOf(uint32_t dut) const
{
    return [this, dut](uint32_t logical) { return Value(dut, logical); };
}

bool BBMgr_MTK_KRL::LastIsUImage() const
{
    return m_codeParts > 0 && (m_part[m_codeParts - 1].flag & kUImage) != 0;
}

uint32_t BBMgr_MTK_KRL::FotaBlock() const
{
    if (Format() == 2)
        return m_part[1].start;
    if (Format() == 1)
        return m_part[2].start;
    return kNoBlock;
}

bool BBMgr_MTK_KRL::IsExHeaderPage(uint32_t block, uint32_t page) const
{
    const uint64_t start = uint64_t{page} * m_mainarea_sz_bytes;
    return Format() == 1 && (block == m_ex_header0 || block == m_ex_header1) && start < m_ex_addr + kExHeaderBytes &&
           start + m_mainarea_sz_bytes > m_ex_addr;
}

const MtkScheme::Partition* BBMgr_MTK_KRL::TablePartition(uint32_t block) const
{
    const uint32_t first = Format() == 3 ? 2 : Format() == 2 ? 3 : 4;
    for (uint32_t i = first; i < m_codeParts; ++i)
        if (m_part[i].start == block && (m_part[i].flag & kTables))
            return &m_part[i];
    return nullptr;
}

void BBMgr_MTK_KRL::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                ImagePageInfo& info)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block == m_first_blk && page == 0)
        ServePatched(data[0], Spare::Normal,
                     [this](uint8_t* p, uint32_t dut) {
                         BootHeaderPatch(p, dut);
                         return 0u;
                     },
                     mode, data);
    else if (block < FsStart())
        CodePage(block, page, mode, data);
    else
        FsPage(block, page, mode, data);
}

void BBMgr_MTK_KRL::CodePage(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data)
{
    const uint8_t* image = data[0];
    auto serve = [&](Spare spare, const std::function<void(uint8_t*, uint32_t)>& patch) {
        ServePatched(image, spare,
                     [&](uint8_t* p, uint32_t dut) {
                         patch(p, dut);
                         return 0u;
                     },
                     mode, data);
    };
    auto list = [this](uint8_t* p, uint32_t dut) { MakeListPage(p, static_cast<int>(dut)); };
    if (Format() == 3 && block == m_part[1].start && page == m_pages_per_block - 1)
        return serve(Spare::Normal, list);
    if (block == FotaBlock() && page < 3) {
        if (page == 0)
            return serve(Spare::None, [](uint8_t* p, uint32_t) { MtkLayout::ListHeaderPage(p); });
        if (page == 1)
            return serve(Spare::Normal, [this](uint8_t* p, uint32_t dut) { MakeSpacePage(p, static_cast<int>(dut)); });
        return serve(Spare::Normal, list);
    }
    if (IsExHeaderPage(block, page))
        return serve(Spare::Normal, [&](uint8_t* p, uint32_t dut) { ExHeaderPatch(p, dut, page); });
    const Partition* table = TablePartition(block);
    if (!table)
        return;
    const bool fromPage1 = Format() == 1 && (table->flag & kTableFrom1);
    if (fromPage1 && page == 0)
        return;
    const uint32_t tablePage = fromPage1 ? page - 1 : page;
    const uint32_t perPage = m_page_size / 4;
    if (uint64_t{tablePage} * perPage <= table->size)
        serve(Spare::Normal, [&](uint8_t* p, uint32_t dut) {
            MtkLayout::BlockTablePage(p, perPage, tablePage, table->start, table->size, ValuesOf(dut));
        });
}

// FMD version 5 writes the mapping tables of the remap blocks, in every
// format; FMD version 4 the pattern pages, built from the image page in
// front of the map table.
void BBMgr_MTK_KRL::FsPage(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data)
{
    if (Fmd5()) {
        const int region = RemapRegion(block);
        if (region >= 0 && uint64_t{page} * m_mainarea_sz_bytes < TableBytes(static_cast<uint32_t>(region)))
            ServePatched(data[0], Spare::Header,
                         [&](uint8_t* p, uint32_t dut) {
                             dbgprintf("block_num = %d page_num = %d is m_logical_remap_blk[%d].log_blk_num\n",
                                       static_cast<int>(block), static_cast<int>(page), region);
                             MakeMappingTablePage(p, dut, page, static_cast<uint32_t>(region));
                             return 0u;
                         },
                         mode, data);
        return;
    }
    const uint32_t r = block - PatternStart();
    if (m_fsArea && block >= PatternStart() && r < m_regions.count && page == 0)
        ServePatched(m_pattern_data.data(), Spare::Header,
                     [&](uint8_t* p, uint32_t dut) {
                         const uint32_t value = m_badInRegion[dut][r] + 12;
                         MtkLayout::PatternPage(p, value);
                         return value;
                     },
                     mode, data);
}

// In format 1 bytes 24 to 27 of each record also carry the XOR of the
// ex-header's 32 words.
void BBMgr_MTK_KRL::BootHeaderPatch(uint8_t* page, uint32_t dut) const
{
    MtkLayout::BootHeader(page, m_first_blk, m_part[1].start, BlocksOf(dut));
    if (Format() != 1)
        return;
    uint32_t x = 0;
    for (uint32_t at = 0; at < kExHeaderBytes; at += 4)
        x ^= ByteOrder::LoadLe32(m_exHeader[dut].data() + at);
    for (uint32_t record = 0; record < 8; ++record) {
        uint8_t* field = page + 64 * record + 24;
        ByteOrder::StoreLe32(field, ByteOrder::LoadLe32(field) ^ x);
    }
}

void BBMgr_MTK_KRL::ExHeaderPatch(uint8_t* page, uint32_t dut, uint32_t pageNumber) const
{
    const uint64_t pageStart = uint64_t{pageNumber} * m_mainarea_sz_bytes;
    const uint64_t from = std::max<uint64_t>(m_ex_addr, pageStart);
    const uint64_t to = std::min<uint64_t>(uint64_t{m_ex_addr} + kExHeaderBytes, pageStart + m_mainarea_sz_bytes);
    std::memcpy(page + (from - pageStart), m_exHeader[dut].data() + (from - m_ex_addr), to - from);
}

// Format 3 lists partitions 1 to 10, formats 2 and 1 partitions 2 to 11;
// format 1 leaves partition 2's entry (the firmware-update partition's own)
// and a last U-image's 0 and does not count them.
void BBMgr_MTK_KRL::MakeListPage(uint8_t* page, int dut) const
{
    const uint32_t first = Format() == 3 ? 1 : 2;
    const bool uImage = Format() == 1 && LastIsUImage();
    MtkLayout::ListEntry entries[MtkLayout::kListEntries];
    for (uint32_t k = 0; k < MtkLayout::kListEntries; ++k) {
        const uint32_t i = first + k;
        if (i >= m_codeParts)
            continue;
        const Partition& p = m_part[i];
        const bool zero = !p.Used() || (Format() == 1 && i == 2) || (uImage && i + 1 >= m_codeParts);
        entries[k].block = zero ? 0 : Value(static_cast<uint32_t>(dut), p.start);
        if (p.flag & kTables)
            entries[k].tag = MtkLayout::kTagEnfb;
        else if (p.flag & kResb)
            entries[k].tag = MtkLayout::kTagResb;
        if (p.flag & kEntryZero)
            entries[0].block = entries[k].block;
    }
    const uint32_t count = Format() == 3 ? m_codeParts - 1 : m_codeParts - (uImage ? 3 : 2);
    MtkLayout::ListPage(page, entries, count, 4);
}

// Format 2 covers partitions 2 to 15, format 1 partitions 3 to 16 and
// leaves a last U-image out; a last U-image's blocks fill the 16 bytes in
// front of the eleventh entry.
void BBMgr_MTK_KRL::MakeSpacePage(uint8_t* page, int dut) const
{
    const auto d = static_cast<uint32_t>(dut);
    const uint32_t first = Format() == 2 ? 2 : 3;
    const bool uImage = LastIsUImage();
    MtkLayout::SpaceEntry entries[MtkLayout::kSpaceEntries];
    for (uint32_t e = 0; e < MtkLayout::kSpaceEntries; ++e) {
        const uint32_t i = first + e;
        if (i >= m_codeParts || !m_part[i].Used() || (Format() == 1 && uImage && i + 1 == m_codeParts))
            continue;
        const Partition& p = m_part[i];
        const uint32_t start = Value(d, p.start);
        const uint32_t last = Value(d, p.Last());
        entries[e] = {true, start, last, p.budget != 0 ? start + p.budget - 1 : last};
    }
    uint8_t insert[16];
    std::memset(insert, 0xFF, sizeof insert);
    if (uImage) {
        const Partition& u = m_part[m_codeParts - 1];
        ByteOrder::StoreLe32(insert, Value(d, u.start));
        ByteOrder::StoreLe32(insert + 4, Value(d, u.Last()));
    }
    const uint32_t count = Format() == 2 ? m_codeParts - 2 : m_codeParts - (uImage ? 4 : 3);
    MtkLayout::SpacePage(page, count, entries, insert);
}

void BBMgr_MTK_KRL::SwapEndianBuff(unsigned char* buffer, uint32_t bytes)
{
    BBMgr_SwapEndian(buffer, bytes, nullptr, 32);
}

void BBMgr_MTK_KRL::UnmappedTrace(uint32_t logical, uint32_t dut)
{
    if (dut == 0)
        dbgprintf("unused %d blk has called\n", static_cast<int>(logical));
}

BBMgr_MTK_KRL::~BBMgr_MTK_KRL()
{
    dbgprintf("BBMgr_MTK_KRL: dtor\n");
}

bool BBMgr_MTK_KRL::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"MTK KRL/QV2/JX5 Style", 0xB2, "..\\BBMgr_MTK_KRL.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
