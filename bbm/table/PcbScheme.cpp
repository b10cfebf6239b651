#include "bbm/table/PcbScheme.h"

#include <cstring>

#include "include/ProgAPI.h"
#include "include/ose.h"

using namespace PcbPages;

PcbScheme::PcbScheme(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset, const Style& style)
    : RbaReplacement(params, bbmark_offset, style.blocks), m_style(style)
{
}

void PcbScheme::ReadRbaAndUbaStarts()
{
    m_usRBAStartNo = Feature(m_spec_func_RBA_start);
    PostEvent("m_usRBAStartNo=%d, m_usRBABlkAmount=%d", static_cast<int>(m_usRBAStartNo),
              static_cast<int>(m_usRBABlkAmount));
    m_usUBAStartNo = Feature(m_spec_func_UBA_start);
    PostEvent("m_usUBAStartNo=%d", static_cast<int>(m_usUBAStartNo));
}

void PcbScheme::CheckLayout()
{
    CheckReservedArea({m_usUBAStartNo, m_usRBAStartNo, m_usRBABlkAmount, m_UnlockedAreaStartBlk}, kAllAreaChecks);
    CountUserBlocks();
}

void PcbScheme::SelectPcbBlocks()
{
    for (uint32_t k = 0; k < PcbCount(); ++k) {
        m_prog_api_p->BlockFlagSet(1, m_usUserBlkAmount + k, 1);
        m_prog_api_p->BlockFlagSet(0, m_usUserBlkAmount + k, 1);
    }
    m_prog_api_p->BlockFlagsApply();
}

void PcbScheme::AllocatePages(uint8_t* kind_pages)
{
    const uint32_t own = (kind_pages == nullptr ? kKinds * 4 : 0) + 4 + 2;
    m_store = std::make_unique<uint8_t[]>(size_t{own} * m_page_sz_bytes);
    uint8_t* next = m_store.get();
    auto take = [&] {
        uint8_t* page = next;
        next += m_page_sz_bytes;
        return page;
    };
    for (unsigned kind = 0; kind < kKinds; ++kind)
        for (unsigned dut = 0; dut < 4; ++dut)
            m_kind_page[kind][dut] =
                kind_pages != nullptr ? kind_pages + size_t{PageSlot(kind) + dut} * m_page_sz_bytes : take();
    for (uint8_t*& page : m_compose)
        page = take();
    m_blank = take();
    m_work = take();
    std::memset(m_store.get(), 0xFF, size_t{own} * m_page_sz_bytes);
    if (kind_pages != nullptr)
        std::memset(kind_pages, 0xFF, size_t{kKinds} * 4 * m_page_sz_bytes);
}

// The pages have 512 main words with at least 16 spare bytes on an 8-bit
// bus and 32 on a 16-bit bus, or 2048 main bytes (1024 words on a 16-bit
// bus, 2048 on an 8-bit bus) with at least 64 spare bytes.
void PcbScheme::CheckPageGeometry() const
{
    const bool small = m_page_size == 512 && m_spare_sz_bytes >= 16 * m_dev_word_size;
    const bool large = m_page_size == 2048 / m_dev_word_size && m_spare_sz_bytes >= 64;
    if (m_page_size == 256) {
        ReportError(552, "Under development.");
    } else if (!small && !large) {
        dbgprintf("m_page_size = %d\n", static_cast<int>(m_page_size));
        ReportError(552, "Not defined spare area.");
    }
}

bool PcbScheme::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    return PCBBufferGenerate();
}

uint32_t PcbScheme::MapSectors() const
{
    return m_style.map_sectors != 0 ? m_style.map_sectors : m_mainarea_sz_bytes / kSectorBytes;
}

// A 512-word page carries a map's first sector only; a large page carries
// two sectors of a map on page 1.
uint32_t PcbScheme::AreaRoom() const
{
    return SmallPages() || MapSectors() == 1 ? kSectorEntries : 2 * kSectorEntries;
}

bool PcbScheme::MapsFit(unsigned dut) const
{
    const BB_LIST_ENTRY* list = m_bad_blk_list[dut].get();
    const uint32_t listed = m_bad_blk_listed[dut];
    return listed <= m_style.map_room &&
           MapEntries(list, listed, m_style.blocks.locked_from, m_UnlockedAreaStartBlk) <= AreaRoom() &&
           MapEntries(list, listed, m_UnlockedAreaStartBlk, m_usRBAStartNo) <= AreaRoom();
}

bool PcbScheme::PCBBufferGenerate()
{
    CheckPageGeometry();
    PreparePages();
    CalculateReplacementBlks();
    bool stop = false;
    for (unsigned dut = 0; dut < 4; ++dut) {
        m_built[dut] = false;
        for (unsigned kind = 0; kind < kKinds; ++kind)
            std::memset(m_kind_page[kind][dut], 0xFF, m_page_sz_bytes);
        if (!MapsFit(dut)) {
            const Text message("Map table is too small for %d blocks on DUT%d \n",
                               static_cast<int>(m_bad_blk_listed[dut]), static_cast<int>(dut + 1));
            if (FailSocket(dut, message.c_str()))
                stop = true;
            continue;
        }
        BuildPages(dut);
        m_built[dut] = true;
    }
    return stop;
}

void PcbScheme::FinishPage(unsigned kind, unsigned dut)
{
    uint8_t* page = m_kind_page[kind][dut];
    uint8_t* spare = page + m_mainarea_sz_bytes;
    if (SmallPages()) {
        if (m_dev_word_size == 1 || m_style.wide_small_spare == WideSmallSpare::AsNarrow) {
            const uint32_t ppb = m_pages_per_block;
            WriteSmallSpare(page, spare, kind,
                            {m_usRBAStartNo * ppb, (m_dev_blocks - 1) * ppb, m_usRBAStartNo * ppb + 2});
        } else if (m_style.wide_small_spare == WideSmallSpare::Markers) {
            WriteWideSmallSpare(spare);
        }
    } else {
        WriteLargeSpare(spare);
        if (m_style.large_code == LargeCode::Xsr)
            XsrEcc(page, spare + 8, m_data_width == 16);
        else if (m_style.large_code == LargeCode::Pia)
            PiaEcc(page, spare + 8);
    }
    ExchangeForBus(page, m_page_sz_bytes);
}

void PcbScheme::BuildHeader(unsigned kind, unsigned dut, uint32_t partner)
{
    WriteHeader(m_kind_page[kind][dut], kind == kLockedHeader ? kLockedSignature : kUnlockedSignature, partner);
    FinishPage(kind, dut);
}

void PcbScheme::BuildMap(unsigned kind, unsigned dut)
{
    const bool unlocked = kind == kUnlockedMap;
    WriteMap(m_kind_page[kind][dut], MapSectors(), m_bad_blk_list[dut].get(), m_bad_blk_listed[dut],
             unlocked ? m_UnlockedAreaStartBlk : m_style.blocks.locked_from,
             unlocked ? m_usRBAStartNo : m_UnlockedAreaStartBlk, m_usRBAStartNo);
    FinishPage(kind, dut);
}

void PcbScheme::BuildEmptyMap(unsigned dut)
{
    WriteMap(m_kind_page[kUnlockedHeader2][dut], 1, nullptr, 0, 0, 0, 0);
    FinishPage(kUnlockedHeader2, dut);
}

void PcbScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                            ImagePageInfo& info)
{
    if (block >= NumBlocksProgGet() || page >= m_pages_per_block) {
        ReportError(40, "");
        return;
    }
    if (block < m_usUserBlkAmount) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    CheckPageGeometry();
    const uint32_t k = block - m_usUserBlkAmount;
    if (Trace511() && block == 511)
        dbgprintf("block_num = 511, blk_num = %d\n", static_cast<int>(k));
    mode = DATA_MODE_SET;
    PcbPageGet(k, page, mode, data, info);
}

void PcbScheme::ServeBlank(unsigned char** data) const
{
    for (unsigned dut = 0; dut < 4; ++dut)
        data[dut] = m_blank;
}

void PcbScheme::ServeKind(unsigned kind, unsigned char** data) const
{
    if (kind == kBlank) {
        ServeBlank(data);
        return;
    }
    for (unsigned dut = 0; dut < 4; ++dut)
        data[dut] = m_built[dut] ? m_kind_page[kind][dut] : nullptr;
}

void PcbScheme::ServeSmallPage(uint32_t k, uint32_t page, unsigned char** data) const
{
    const uint32_t upcb = kFirstUpcb;
    const uint32_t lpcb = kFirstLpcb;
    unsigned kind = kBlank;
    if (m_dev_word_size == 1) {
        if (k == upcb)
            kind = page < 2 ? kUnlockedHeader : page < 4 ? kBlank : kUnlockedMap;
        else if (k == lpcb)
            kind = page < 2 ? kLockedHeader : page < 4 ? kPartition : kLockedMap;
        ServeKind(kind, data);
        return;
    }
    if (k == upcb)
        kind = page == 0 ? kUnlockedHeader : page == 2 || page == 3 ? kUnlockedMap : kBlank;
    else if (k == lpcb)
        kind = page == 0 ? kLockedHeader : page == 1 ? kPartition : page < 4 ? kLockedMap : kBlank;
    if (kind == kBlank) {
        ServeBlank(data);
        return;
    }
    ServeComposed(data, [&](uint8_t* out, unsigned dut) { DoubleSector(out, m_kind_page[kind][dut]); });
}

void PcbScheme::ComposeMapPage(uint8_t* page, unsigned map_kind, unsigned dut) const
{
    const uint8_t* map = m_kind_page[map_kind][dut];
    const uint8_t* empty = m_kind_page[kUnlockedHeader2][dut];
    ComposePair(page, 0, map, map + m_mainarea_sz_bytes);
    ComposePair(page, 1, empty, empty + m_mainarea_sz_bytes);
}

void PcbScheme::BuildXsrPages(unsigned dut, uint32_t version, const PartitionEntry* entries, uint32_t count,
                              uint32_t locked_partner)
{
    BuildHeader(kUnlockedHeader, dut, PcbBlock(kSecondUpcb, dut));
    WritePartitionPage(m_kind_page[kPartition][dut], version, entries, count);
    FinishPage(kPartition, dut);
    BuildHeader(kLockedHeader, dut, locked_partner);
    BuildMap(kUnlockedMap, dut);
    BuildMap(kLockedMap, dut);
    BuildEmptyMap(dut);
}

void PcbScheme::ServeXsrPage(uint32_t k, uint32_t page, unsigned char** data) const
{
    if (SmallPages()) {
        ServeSmallPage(k, page, data);
        return;
    }
    if ((k != kFirstUpcb && k != kFirstLpcb) || page > 1) {
        ServeBlank(data);
        return;
    }
    ServeComposed(data, [&](uint8_t* out, unsigned dut) {
        if (page == 1) {
            ComposeMapPage(out, k == kFirstUpcb ? kUnlockedMap : kLockedMap, dut);
            return;
        }
        const uint8_t* header = m_kind_page[k == kFirstUpcb ? kUnlockedHeader : kLockedHeader][dut];
        ComposePair(out, 0, header, header + m_mainarea_sz_bytes);
        if (k == kFirstUpcb) {
            ComposeBlankPair(out, 1);
        } else {
            const uint8_t* partition = m_kind_page[kPartition][dut];
            ComposePair(out, 1, partition, partition + m_mainarea_sz_bytes);
        }
    });
}
