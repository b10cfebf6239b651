#include "bbm/table/Gbbm22Scheme.h"

#include <cstring>

#include "include/ProgAPI.h"

using namespace PcbPages;

namespace {

constexpr uint32_t kPartitionVersion = 0x00011000;
constexpr const char* kEpiaTextFeatures[] = {"EPIAInf1", "EPIAInf2"};

} // namespace

Gbbm22Scheme::Gbbm22Scheme(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : PcbScheme(params, bbmark_offset, {{4, 2, 0}, 2 * kSectorEntries, 0, WideSmallSpare::Markers, LargeCode::None}),
      m_epia_texts(2 * kEpiaTextBytes)
{
}

// The workspace holds the kinds in the order 0, 1, 3, 4, 2, 6, 5, four DUTs each.
uint32_t Gbbm22Scheme::PageSlot(unsigned kind) const
{
    static constexpr uint32_t kSlots[kKinds] = {0, 4, 16, 8, 12, 24, 20};
    return kSlots[kind];
}

void Gbbm22Scheme::Initialize()
{
    const uint32_t entries = Feature("NumOfPartEntry");
    if (entries > kMaxPartitions)
        ReportError(553, Text("\"NumOfPartEntry\" %u is more than the %u partition entries",
                              static_cast<unsigned>(entries), static_cast<unsigned>(kMaxPartitions))
                             .c_str());
    m_partitions.ReadCounted(*this, entries);
    InitializeWithRba();

    void* workspace = nullptr;
    if (m_prog_api_p->ImageWorkspaceGet(&workspace) == 0 || workspace == nullptr)
        ReportError(553, "No image workspace for the PCB pages");
    AllocatePages(static_cast<uint8_t*>(workspace));
    ReadRbaAndUbaStarts();
    PostEvent("m_UnlockedAreaStartBlk=%d", static_cast<int>(m_UnlockedAreaStartBlk));

    m_epia_id = Feature("EPIAID");
    m_epia_size = Feature("EPIASize");
    // The host points at a feature's text, or leaves the pointer at the
    // buffer it was given: an absent text reads as zeros either way.
    for (unsigned i = 0; i < 2; ++i) {
        char given[257] = {};
        char* text = given;
        m_prog_api_p->SpecialFeatureIndexGet(kEpiaTextFeatures[i], &text);
        std::memcpy(m_epia_texts.data() + i * kEpiaTextBytes, text, kEpiaTextBytes);
    }
    CheckLayout();
    SelectPcbBlocks();
}

uint32_t Gbbm22Scheme::NumBlocksReadGet()
{
    return m_usUserBlkAmount;
}

void Gbbm22Scheme::BuildPages(unsigned dut)
{
    BuildHeader(kUnlockedHeader, dut, PcbBlock(kSecondUpcb, dut));
    WritePartitionPage(KindPage(kPartition, dut), kPartitionVersion, m_partitions.Settings(),
                       m_partitions.Complete());
    FinishPage(kPartition, dut);
    BuildHeader(kLockedHeader, dut, PcbBlock(kSecondLpcb, dut));
    BuildMap(kUnlockedMap, dut);
    BuildMap(kLockedMap, dut);
    BuildHeader(kUnlockedHeader2, dut, PcbBlock(kFirstUpcb, dut));
    WriteEpiaPage(KindPage(kEpia, dut), m_epia_id, m_epia_size, m_epia_texts.data());
    FinishPage(kEpia, dut);
}

void Gbbm22Scheme::PcbPageGet(uint32_t k, uint32_t page, DATA_MODE_E&, unsigned char** data, ImagePageInfo&)
{
    if (SmallPages()) {
        ServeSmallPage(k, page, data);
        return;
    }
    // The second UPCB carries pages on 2048-word parts only. Page 2 would
    // carry map sectors 2 and 3 of a socket with more than 254 bad blocks,
    // which is failed instead.
    const bool upcb = k == kFirstUpcb || (k == kSecondUpcb && m_page_size == 2048);
    if (page > 1 || (!upcb && k != kFirstLpcb)) {
        ServeBlank(data);
        return;
    }
    ServeComposed(data, [&](uint8_t* out, unsigned dut) { ComposeLargePage(out, k, page, dut); });
}

void Gbbm22Scheme::ComposeLargePage(uint8_t* out, uint32_t k, uint32_t page, unsigned dut) const
{
    auto pair = [&](unsigned at, unsigned kind, uint32_t sector) {
        const uint8_t* buffer = KindPage(kind, dut);
        ComposeCodedPair(out, at, buffer + sector * kSectorBytes, buffer + m_mainarea_sz_bytes);
    };
    if (page == 1) {
        const unsigned map = k == kFirstLpcb ? kLockedMap : kUnlockedMap;
        pair(0, map, 0);
        pair(1, map, 1);
        return;
    }
    if (k == kFirstLpcb) {
        pair(0, kLockedHeader, 0);
        pair(1, kPartition, 0);
        return;
    }
    pair(0, k == kFirstUpcb ? kUnlockedHeader : kUnlockedHeader2, 0);
    if (m_page_size == 2048)
        pair(1, kEpia, 0);
    else
        ComposeBlankPair(out, 1);
}
