#include "bbm/format/BBMgr_MixedStyleMPF.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bbm/format/BbtPage.h"
#include "bbm/format/PageRsEcc.h"
#include "bbm/partition/PartitionTable.h"
#include "include/ProgAPI.h"
#include "include/ose.h"
#include "platform/LM_Phapi.h"

namespace {

// A table page's sectors: 512 data bytes (the fields of 2048 blocks) and 16
// spare bytes: the signature at 2 to 5, the parity at 6 to 15; sector 1's
// spare byte 0 holds the version.
constexpr uint32_t kSectorBytes = 528;
constexpr uint32_t kSectorData = 512;
constexpr uint32_t kSectorBlocks = 4 * kSectorData;
constexpr uint32_t kSignatureAt = 514;
constexpr uint32_t kParityAt = 518;
constexpr uint32_t kVersionSector = 1;
constexpr uint8_t kMain[4] = {'B', 'b', 't', '0'};
constexpr uint8_t kMirror[4] = {'1', 't', 'b', 'B'};

std::string FeatureName(uint32_t i, const char* field)
{
    return PartitionTable::FeatureName({"QMP Partition", 1}, i, field);
}

} // namespace

BadBlockMgr* BBMgr_MixedStyleMPF::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_MixedStyleMPF>(params, 0);
}

BBMgr_MixedStyleMPF::BBMgr_MixedStyleMPF(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BadBlockMgr(params, bbmark_offset)
{
    dbgprintf("BBMgr_MixedStyleMPF: construct\n");
}

void BBMgr_MixedStyleMPF::Initialize()
{
    dbgprintf("*******StdNand was built at %s*******************\n", __TIME__);
    BadBlockMgr::Initialize();
    m_BBMapBlock = kNoBlock;
    m_pPageBuf.Allocate("No Enough memory allocated\n");
    if (!m_pSwapBuf)
        m_pSwapBuf = static_cast<uint8_t*>(m_prog_api_p->BufAlloc(m_page_sz_bytes));
    if (!m_pSwapBuf)
        ReportError(553, "No Enough memory allocated\n");
    for (uint32_t i = 0; i < kPartitions; ++i)
        ReadPartition(i);
    for (uint32_t i = 0; i < kPartitions; ++i)
        if (IsPartitionUsed(i))
            CheckPartition(i);
    ShiftDataStarts();
    for (uint32_t i = 0; i < kPartitions; ++i)
        if (IsPartitionUsed(i))
            PostPartition(i);
    m_prog_api_p->EventLogPost(
        "style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not supportted!\n");
    SelectBlocks();
    if (!m_BadBlockInfo_p) {
        m_BadBlockInfo_p = static_cast<uint8_t*>(m_prog_api_p->BufAlloc(m_dev_blocks));
        if (!m_BadBlockInfo_p)
            ReportError(32, "assert failed: m_BadBlockInfo_p");
        std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    }
    m_bbmarkmask = 0xFF00;
    m_BBMarkLocation = m_page_sz_bytes / kSectorBytes * kSectorBytes - 15;
    if (m_dev_word_size == 2)
        m_prog_api_p->EventLogPost("Warning: Mixed style for 16bit device has not been implemented yet. Only support "
                                   "remapping function under 16bit mode.\n");
    m_BBTablepagesPerBlock = (m_dev_blocks + 4 * m_mainarea_sz_bytes - 1) / (4 * m_mainarea_sz_bytes);
    const uint32_t tables = FirstTablePartition();
    m_BBTablepages = tables == kNone ? 0 : m_BBTablepagesPerBlock * m_PartLength[tables];
    dbgprintf("m_BBTablepagesPerBlock = #%d, m_BBTablepages = #%d\n", static_cast<int>(m_BBTablepagesPerBlock),
              static_cast<int>(m_BBTablepages));
    PostEvent("BB Mark Location = #%d, m_bbmarkmask = 0x%X\n",
              static_cast<int>((m_BBMarkLocation - m_mainarea_sz) / m_dev_word_size), static_cast<unsigned>(m_bbmarkmask));
}

// The attribute gives the style (bits 0 to 6, unless its low byte is 0xFF:
// style 1), bit 7 a partition without padding, and bits 16 to 31 the limit
// (unless 0xFFFF: the limit follows the style). "Style" and "maxBB", when
// set, take the place of the attribute's values.
void BBMgr_MixedStyleMPF::ReadPartition(uint32_t i)
{
    FlashProgAPI& host = *m_prog_api_p;
    m_PartStart[i] = OptionalFeatureGet(FeatureName(i, "Start").c_str(), kNoBlock);
    m_PartEnd[i] = OptionalFeatureGet(FeatureName(i, "End").c_str(), kNoBlock);
    m_PartLength[i] = OptionalFeatureGet(FeatureName(i, "Length").c_str(), 0);
    m_PartDataStart[i] = m_PartStart[i];
    uint32_t attribute = 0;
    const bool hasAttribute = host.SpecialFeatureGet(FeatureName(i, "Attribute").c_str(), &attribute) != 0;
    const bool styled = hasAttribute && (attribute & 0xFF) != 0xFF;
    m_PartStyle[i] = styled ? attribute & 0x7F : kStyleSkip;
    m_PartNoPadding[i] = styled && (attribute & 0x80) != 0;
    uint32_t value = 0;
    if (host.SpecialFeatureGet(FeatureName(i, "Style").c_str(), &value))
        m_PartStyle[i] = value;
    const uint32_t start = m_PartStart[i], end = m_PartEnd[i];
    if (hasAttribute && (attribute >> 16) != 0xFFFF)
        m_PartMaxBB[i] = attribute >> 16;
    else if (m_PartStyle[i] == kStyleNone)
        m_PartMaxBB[i] = end - start;
    else if (m_PartStyle[i] == kStyleMapNone)
        m_PartMaxBB[i] = end == start ? 0 : end - start - 1;
    else
        m_PartMaxBB[i] = end - start - m_PartLength[i] + 1;
    if (host.SpecialFeatureGet(FeatureName(i, "maxBB").c_str(), &value))
        m_PartMaxBB[i] = value;
}

// Besides the device end, a used partition must end inside the part, hold
// its image blocks, have one of the four styles and share no block with
// another partition.
void BBMgr_MixedStyleMPF::CheckPartition(uint32_t i)
{
    const uint32_t start = m_PartStart[i], end = m_PartEnd[i];
    if (end > m_dev_blocks && end != kNoBlock)
        ReportError(553, "Partition End Address exceeds device size.");
    auto refuse = [&](const char* field, uint32_t value, const std::string& why) {
        ReportError(553, Text("Invalid setting for \"%s\": %u (%s)", FeatureName(i, field).c_str(),
                              static_cast<unsigned>(value), why.c_str())
                             .c_str());
    };
    if (end >= m_dev_blocks)
        refuse("End", end, "past the device's " + std::to_string(m_dev_blocks) + " blocks");
    const uint64_t size = end >= start ? uint64_t{end} - start + 1 : 0;
    if (m_PartLength[i] > size)
        refuse("Length", m_PartLength[i], "more than the " + std::to_string(size) + " blocks from Start to End");
    if (m_PartStyle[i] > kStyleMapNone) {
        uint32_t style = 0;
        const bool own = m_prog_api_p->SpecialFeatureGet(FeatureName(i, "Style").c_str(), &style) != 0;
        refuse(own ? "Style" : "Attribute", own ? style : OptionalFeatureGet(FeatureName(i, "Attribute").c_str()),
               "styles 0 to 3");
    }
    // Two partitions sharing blocks would place two image blocks on one.
    for (uint32_t j = 0; j < i; ++j) {
        if (!IsPartitionUsed(j) || std::max(start, m_PartStart[j]) > std::min(end, m_PartEnd[j]))
            continue;
        const std::string why = "partition " + std::to_string(j + 1) + " has blocks " +
                                std::to_string(m_PartStart[j]) + " to " + std::to_string(m_PartEnd[j]);
        if (start < m_PartStart[j])
            refuse("End", end, why);
        refuse("Start", start, why);
    }
}

// A partition without padding holds only its Length blocks in the image:
// the data of every partition placed after it follow at once.
void BBMgr_MixedStyleMPF::ShiftDataStarts()
{
    for (uint32_t j = 0; j < kPartitions; ++j) {
        if (!IsPartitionUsed(j) || !m_PartNoPadding[j])
            continue;
        const uint32_t unused = m_PartEnd[j] - m_PartStart[j] - m_PartLength[j] + 1;
        for (uint32_t k = 0; k < kPartitions; ++k)
            if (IsPartitionUsed(k) && m_PartStart[j] < m_PartStart[k])
                m_PartDataStart[k] -= unused;
    }
}

void BBMgr_MixedStyleMPF::PostPartition(uint32_t i)
{
    char line[256];
    std::snprintf(line, sizeof line,
                  "Partition#%d: start = 0x%X, end = 0x%X, length = 0x%X, (datafile start = #%d) %sstyle = 0x%X, "
                  "maxBB = #%d [IN BLOCK]\n",
                  static_cast<int>(i), static_cast<unsigned>(m_PartStart[i]), static_cast<unsigned>(m_PartEnd[i]),
                  static_cast<unsigned>(m_PartLength[i]), static_cast<int>(m_PartDataStart[i]),
                  m_PartNoPadding[i] ? "NO PADDING " : "", static_cast<unsigned>(m_PartStyle[i]),
                  static_cast<int>(m_PartMaxBB[i]));
    m_prog_api_p->EventLogPost(line);
}

// Blocks in no partition are not programmed; the blocks of table
// partitions always are; the others keep the host's selection.
void BBMgr_MixedStyleMPF::SelectBlocks()
{
    FlashProgAPI& host = *m_prog_api_p;
    for (uint32_t block = 0; block < NumBlocksProgGet(); ++block) {
        const uint32_t p = FindPartition(block);
        if (p == kNone) {
            host.BlockFlagSet(1, block, 0);
        } else if (HasTables(p)) {
            m_BBMapBlock = block;
            dbgprintf("Found BBMAP block, setting program flag for block #%d\n", static_cast<int>(block));
            host.BlockFlagSet(1, block, 1);
        } else {
            continue;
        }
        host.BlockFlagsApply();
    }
}

bool BBMgr_MixedStyleMPF::IsPartitionUsed(uint32_t i) const
{
    return m_PartStart[i] != kNoBlock && m_PartLength[i] != 0 && m_PartLength[i] != kNoBlock;
}

bool BBMgr_MixedStyleMPF::HasTables(uint32_t i) const
{
    return m_PartStyle[i] == kStyleMapSkip || m_PartStyle[i] == kStyleMapNone;
}

uint32_t BBMgr_MixedStyleMPF::BadLimit(uint32_t i) const
{
    if (m_PartStyle[i] != kStyleSkip && m_PartStyle[i] != kStyleMapSkip)
        return m_PartMaxBB[i];
    return std::min(m_PartMaxBB[i], m_PartEnd[i] - m_PartStart[i] + 1 - m_PartLength[i]);
}

uint32_t BBMgr_MixedStyleMPF::FirstTablePartition() const
{
    for (uint32_t i = 0; i < kPartitions; ++i)
        if (IsPartitionUsed(i) && HasTables(i))
            return i;
    return kNone;
}

// A style 2 partition with padding takes the last Length blocks of its
// span, every other one the Length blocks from its data start.
uint32_t BBMgr_MixedStyleMPF::DataFirst(uint32_t i) const
{
    const bool top = m_PartStyle[i] == kStyleMapSkip && !m_PartNoPadding[i];
    return m_PartDataStart[i] + (top ? m_PartEnd[i] - m_PartStart[i] + 1 - m_PartLength[i] : 0);
}

uint32_t BBMgr_MixedStyleMPF::PlaceFirst(uint32_t i) const
{
    return m_PartStyle[i] == kStyleMapSkip ? m_PartEnd[i] - m_PartLength[i] + 1 : m_PartStart[i];
}

uint32_t BBMgr_MixedStyleMPF::FindPartition(uint32_t block) const
{
    for (uint32_t i = 0; i < kPartitions; ++i)
        if (IsPartitionUsed(i) && block >= DataFirst(i) && block - DataFirst(i) < m_PartLength[i])
            return i;
    return kNone;
}

// Only when block 0 has its own turn: in a partition and selected.
bool BBMgr_MixedStyleMPF::ExchangeApplies() const
{
    if (m_BBMapBlock == kNoBlock)
        return false;
    const uint32_t* operation = m_prog_api_p->OperationGet();
    return operation && (*operation == 3 || *operation == 10) && FindPartition(0) != kNone &&
           m_prog_api_p->BlockSelectedGet(1, 0) != 0;
}

uint32_t BBMgr_MixedStyleMPF::Exchanged(uint32_t block) const
{
    if (block == 0)
        return m_BBMapBlock;
    return block == m_BBMapBlock ? 0 : block;
}

void BBMgr_MixedStyleMPF::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    const uint32_t block = ExchangeApplies() ? Exchanged(logical) : logical;
    const uint32_t p = FindPartition(block);
    if (p == kNone) {
        std::fill_n(phys, 4, kNoBlock);
        return;
    }
    const uint32_t place = PlaceOf(p, block);
    std::fill_n(phys, 4, place);
    if (m_PartStyle[p] == kStyleSkip)
        BlockNumTranslate_Skip(place, phys, m_PartStart[p]);
    else if (m_PartStyle[p] == kStyleMapSkip)
        Skip_Rev(place, phys, m_PartEnd[p]);
}

void BBMgr_MixedStyleMPF::Skip_Rev(uint32_t block, uint32_t* phys, uint32_t end)
{
    const uint16_t active = ActiveDUTMaskGet();
    for (unsigned dut = 0; dut < 4; ++dut) {
        const uint32_t place = block <= end ? NthGoodBelow(dut, end + 1, end - block + 1) : kNoBlock;
        if (place == kNoBlock && (active >> dut & 1))
            ReportError(40, "");
        phys[dut] = place;
    }
}

uint32_t BBMgr_MixedStyleMPF::NumBlocksProgGet()
{
    return std::min(m_dev_blocks, m_image_blocks);
}

uint32_t BBMgr_MixedStyleMPF::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

// A bad target of a one-to-one partition is left out on its socket, as the
// style means. Table pages are built on the image's pages.
void BBMgr_MixedStyleMPF::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                      ImagePageInfo& info)
{
    if (ExchangeApplies() && (block == 0 || block == m_BBMapBlock)) {
        block = Exchanged(block);
        ImageBytesGet((uint64_t{block} * m_pages_per_block + page) * m_page_sz_bytes, m_pSwapBuf, m_page_sz_bytes);
        mode = DATA_MODE_GANG;
        std::fill_n(data, 4, m_pSwapBuf);
    } else {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
    }
    const uint32_t p = FindPartition(block);
    if (p == kNone)
        return;
    const uint32_t place = PlaceOf(p, block);
    if (m_PartStyle[p] == kStyleNone || m_PartStyle[p] == kStyleMapNone)
        for (unsigned dut = 0; dut < 4; ++dut)
            if (CountListed(dut, place, place) != 0) {
                mode = DATA_MODE_SET;
                data[dut] = nullptr;
            }
    if (!HasTables(p) || page >= m_BBTablepagesPerBlock)
        return;
    mode = DATA_MODE_SET;
    for (unsigned dut = 0; dut < 4; ++dut) {
        if (!data[dut])
            continue;
        std::memcpy(m_pPageBuf[dut], data[dut], m_page_sz_bytes);
        BuildTablePage(dut, m_pPageBuf[dut], page, place);
        data[dut] = m_pPageBuf[dut];
    }
}

// Built in the byte order the target reads, then put in bus order. Every
// sector that the reader checks carries the signature.
void BBMgr_MixedStyleMPF::BuildTablePage(unsigned dut, uint8_t* page, uint32_t tablePage, uint32_t place)
{
    ExchangeForBus(page, m_page_sz_bytes);
    const uint8_t* signature = place == m_dev_blocks - 1 ? kMain : kMirror;
    for (uint32_t s = 0; s < m_page_sz_bytes / kSectorBytes; ++s) {
        uint8_t* sector = page + kSectorBytes * s;
        const uint64_t first = uint64_t{tablePage} * 4 * m_mainarea_sz_bytes + kSectorBlocks * s;
        std::memset(sector, 0xFF, kSectorData);
        if (s == kVersionSector)
            sector[kSectorData] = 0x01;
        if (first <= m_dev_blocks) {
            std::memcpy(sector + kSignatureAt, signature, sizeof kMain);
            for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
                const uint32_t bad = m_bad_blk_list[dut][k].block;
                if (bad >= first && bad - first < kSectorBlocks)
                    BbtPage::SetField(sector, kSectorData, static_cast<uint32_t>(bad - first), BbtPage::kBad);
            }
        }
        PageRsEcc::Parity(sector, sector + kParityAt);
    }
    ExchangeForBus(page, m_page_sz_bytes);
}

bool BBMgr_MixedStyleMPF::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    for (unsigned dut = 0; dut < 4; ++dut) {
        uint32_t counts[kPartitions] = {};
        for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
            const uint32_t bad = m_bad_blk_list[dut][k].block;
            for (uint32_t i = 0; i < kPartitions; ++i)
                if (IsPartitionUsed(i) && bad >= m_PartStart[i] && bad <= m_PartEnd[i]) {
                    ++counts[i];
                    break;
                }
        }
        for (uint32_t i = 0; i < kPartitions; ++i)
            if (IsPartitionUsed(i) && counts[i] > BadLimit(i) &&
                FailSocket(dut,
                           Text("There are too many bad blocks(%d) in partition#%d on DUT%d, only #%d BB allowed\n",
                                static_cast<int>(counts[i]), static_cast<int>(i), static_cast<int>(dut),
                                static_cast<int>(BadLimit(i)))
                               .c_str(),
                           0, 1, AlgorithmTypes::BB_MARK))
                return true;
    }
    return false;
}

int BBMgr_MixedStyleMPF::BBMDisturbBlankCheck()
{
    if (m_disturb < 0) {
        m_disturb = 0;
        for (uint32_t i = 0; i < kPartitions; ++i)
            if (IsPartitionUsed(i) && (m_PartStyle[i] == kStyleNone || m_PartStyle[i] == kStyleMapNone))
                m_disturb = 1;
    }
    return m_disturb;
}

// ---- Read-back of the tables ----------------------------------------------

BadBlockMgr::BB_MARK_STYLE_E BBMgr_MixedStyleMPF::BB_QueryStyle()
{
    return FirstTablePartition() == kNone ? BBMARK_DEFAULT : BBMARK_TABLE;
}

int BBMgr_MixedStyleMPF::BB_InitialHandleBBMark()
{
    std::fill_n(m_TablePageRead, 4, -1);
    if (m_BadBlockInfo_p)
        std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgr_MixedStyleMPF::BB_TableGetNumPages()
{
    return static_cast<int>(m_BBTablepages);
}

// The pages of the first table partition's blocks: from its Start for style
// 3, its last Length blocks for style 2.
int BBMgr_MixedStyleMPF::BB_TableQueryPage(int index, int& block, int& page)
{
    if (index < 0 || static_cast<uint32_t>(index) >= m_BBTablepages)
        return 0;
    const auto n = static_cast<uint32_t>(index);
    const uint32_t t = FirstTablePartition();
    page = static_cast<int>(n % m_BBTablepagesPerBlock);
    const uint32_t i = n / m_BBTablepagesPerBlock;
    block = static_cast<int>(m_PartStyle[t] == kStyleMapNone
                                 ? m_PartStart[t] + i
                                 : m_PartEnd[t] - m_BBTablepages / m_BBTablepagesPerBlock + i + 1);
    dbgprintf("BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#%d, page#%d(0 based)\n", block, page);
    return 1;
}

int BBMgr_MixedStyleMPF::BB_TableAnalyzeResult(int index, uint16_t** buffers)
{
    if (index < 0 || static_cast<uint32_t>(index) >= m_BBTablepages)
        return 0;
    const uint32_t tablePage = static_cast<uint32_t>(index) % m_BBTablepagesPerBlock;
    const uint16_t active = ActiveDUTMaskGet();
    for (unsigned dut = 0; dut < 4; ++dut) {
        if (!(active >> dut & 1))
            continue;
        uint8_t* page = m_pPageBuf[dut];
        std::memset(page, 0xFF, m_page_sz_bytes);
        BBTable_Flexmemcpy(page, reinterpret_cast<unsigned char*>(buffers[dut]), 0, 0);
        ExchangeForBus(page, m_page_sz_bytes);
        for (uint32_t s = 0; s < m_page_sz_bytes / kSectorBytes; ++s) {
            const uint64_t first = uint64_t{tablePage} * 4 * m_mainarea_sz_bytes + kSectorBlocks * s;
            if (first > m_dev_blocks || !ReadTableSector(dut, page + kSectorBytes * s, static_cast<uint32_t>(first)))
                break;
            m_TablePageRead[dut] = std::max(m_TablePageRead[dut], static_cast<int32_t>(tablePage));
        }
    }
    return 1;
}

// An intact sector: every field other than 11 names a bad block.
bool BBMgr_MixedStyleMPF::ReadTableSector(unsigned dut, const uint8_t* sector, uint32_t first)
{
    if (std::memcmp(sector + kSignatureAt, kMain, 4) != 0 && std::memcmp(sector + kSignatureAt, kMirror, 4) != 0) {
        dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n");
        return false;
    }
    uint8_t parity[PageRsEcc::kParityBytes];
    PageRsEcc::Parity(sector, parity);
    if (std::memcmp(parity, sector + kParityAt, sizeof parity) != 0) {
        dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n");
        return false;
    }
    for (uint32_t j = 0; j < kSectorData; ++j) {
        if (sector[j] == 0xFF)
            continue;
        for (uint32_t m = 0; m < 4; ++m) {
            const uint64_t block = uint64_t{first} + 4 * j + m;
            if (block < m_dev_blocks && BbtPage::IsBad(sector + j, m, BbtPage::ReadRule::OnlyElevenIsGood))
                m_BadBlockInfo_p[block] |= static_cast<uint8_t>(1u << dut);
        }
    }
    return true;
}

bool BBMgr_MixedStyleMPF::BB_GetBadBlockInfo(unsigned char* bad_block_info)
{
    if (!bad_block_info)
        return false;
    const uint16_t active = ActiveDUTMaskGet();
    for (unsigned dut = 0; dut < 4; ++dut)
        if ((active >> dut & 1) && m_TablePageRead[dut] < static_cast<int32_t>(m_BBTablepagesPerBlock) - 1)
            return false;
    std::memcpy(bad_block_info, m_BadBlockInfo_p, m_dev_blocks);
    return true;
}

BBMgr_MixedStyleMPF::~BBMgr_MixedStyleMPF()
{
    dbgprintf("BBMgr_MixedStyleMPF: dtor\n");
    HostBufFree(m_BadBlockInfo_p);
    HostBufFree(m_pSwapBuf);
}

bool BBMgr_MixedStyleMPF::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Mixed style Multiple Partition", 0x9C, "..\\BBMgr_MixedStyleMPF.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
