#include "bbm/partition/Tellurion2Layout.h"

#include <algorithm>
#include <cstring>

#include "bbm/EccGen.h"
#include "include/ByteOrder.h"
#include "include/ProgAPI.h"

namespace {

constexpr char kSignature[] = "Tellurion2";
constexpr uint32_t kSignatureBytes = sizeof kSignature - 1;
// Logical blocks whose page 0 is the management page.
constexpr uint32_t kManagementBlocks[] = {0, 65};
// Management-page layout: slots 0-99 from byte 10, 100-199 from byte 128,
// the bad-block slots from 200 at byte 256; the ECC of bytes 0-127 in 124,
// that of bytes 128-255 in 252.
constexpr uint32_t kFirstSlots = 10;
constexpr uint32_t kGroupSlotsAt = 128;
constexpr uint32_t kBadSlotsAt = 256;
constexpr uint32_t kGroupSlot = 100;
constexpr uint32_t kBadSlot = 200;
constexpr uint32_t kEccSectorBytes = 128;
constexpr uint32_t kEccAt[] = {124, 252};
// A group: pairs A and B at offsets 0-1 and 2-3, offsets 4-67 skipped from
// B + 2, 68-397 from S + 68; address tables at 0, 1 and 68 with their ECC
// words at 2, 3 and 69.
constexpr uint32_t kSecondPart = 68;
constexpr uint32_t kGroupTables[][2] = {{0, 2}, {1, 3}, {68, 69}};
constexpr uint32_t kGroupCopies[] = {0, 1, 2, 3, 68, 69};
// Workspace slots per copied block: the image's, then one per DUT.
constexpr uint32_t kSlotsPerCopy = 5;

} // namespace

Tellurion2Layout::Tellurion2Layout(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BBMgr_Skip(params, bbmark_offset),
      m_dwMainBytes(m_mainarea_sz_bytes),
      m_dwSpareBytes(m_spare_sz_bytes),
      m_dwPageBytes(m_page_sz_bytes),
      m_blockMainBytes(m_mainarea_sz_bytes * m_pages_per_block),
      m_blockBytes(m_page_sz_bytes * m_pages_per_block)
{
    for (auto& runs : m_dwDynamicRegion)
        std::fill(std::begin(runs), std::end(runs), kNoPlace);
    for (auto& pairs : m_dwGroupRegion)
        std::fill(std::begin(pairs), std::end(pairs), kNoPlace);
}

uint32_t Tellurion2Layout::tools_calculate_ecc(const unsigned char* data, uint32_t n)
{
    const HammingParities p = ParitiesOfBytes(data, n);
    const bool small = n <= 4;
    const uint32_t high = p.Pairs(0, 3);
    const uint32_t middle = small ? 0 : p.Pairs(7, 3);
    const uint32_t low = p.Pairs(3, small ? 2 : 4);
    return high << 16 | middle << 8 | low;
}

// ---- Initialisation

void Tellurion2Layout::InitializeLayout(Layout layout)
{
    m_layout = std::move(layout);
    m_copied = CopiedBlocks();
    m_pManagmentBlock.Allocate("No Enough memory allocated\n");
    RequireTableRoom((m_dwPageBytes - kBadSlotsAt) / 4);
    void* workspace = nullptr;
    m_prog_api_p->ImageWorkspaceGet(&workspace);
    m_pImageWorkspace = static_cast<unsigned char*>(workspace);
    for (uint32_t i = 0; i < m_copied.size(); ++i) {
        unsigned char* slot = Copy(i, -1);
        if (m_copied[i] < m_image_blocks)
            ImageBytesGet(uint64_t{m_copied[i]} * m_blockBytes, slot, m_blockBytes);
        else
            std::memset(slot, 0xFF, m_blockBytes);
        ExchangeForBus(slot, m_blockBytes);
    }
    // A range kept on one block programs that block once, for its own
    // logical block: the others leave the selection.
    for (const Row& row : m_layout.rows)
        if (row.rule == Rule::OneBlock)
            for (uint32_t block = row.first; block <= row.last; ++block)
                if (block != row.limit)
                    m_prog_api_p->BlockFlagSet(1, block, 0);
    m_prog_api_p->BlockFlagSet(1, kManagementBlocks[1], 1);
    m_prog_api_p->BlockFlagsApply();
    BadBlockMgr::Initialize();
}

std::vector<uint32_t> Tellurion2Layout::CopiedBlocks() const
{
    std::vector<uint32_t> blocks;
    for (const Table& t : m_layout.tables)
        blocks.insert(blocks.end(), {t.table, t.ecc});
    for (const Row& row : m_layout.rows)
        if (row.rule == Rule::Groups)
            for (uint32_t s = row.first; s + kGroupBlocks - 1 <= row.last; s += kGroupBlocks)
                for (uint32_t o : kGroupCopies)
                    blocks.push_back(s + o);
    return blocks;
}

int Tellurion2Layout::CopyIndex(uint32_t logical) const
{
    const auto at = std::find(m_copied.begin(), m_copied.end(), logical);
    return at == m_copied.end() ? -1 : static_cast<int>(at - m_copied.begin());
}

// dut -1: the image's block.
unsigned char* Tellurion2Layout::Copy(uint32_t index, int dut) const
{
    return m_pImageWorkspace + (size_t{index} * kSlotsPerCopy + 1 + dut) * m_blockBytes;
}

// ---- Placement

uint32_t Tellurion2Layout::NumBlocksProgGet()
{
    return m_dev_blocks;
}

uint32_t Tellurion2Layout::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

void Tellurion2Layout::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    for (uint32_t dut = 0; dut < 4; ++dut)
        phys[dut] = Place(dut, logical);
}

const Tellurion2Layout::Row& Tellurion2Layout::RowOf(uint32_t logical) const
{
    for (const Row& row : m_layout.rows)
        if (logical <= row.last)
            return row;
    return m_layout.rows.back();
}

uint32_t Tellurion2Layout::Place(uint32_t dut, uint32_t logical) const
{
    if (m_layout.rows.empty() || logical >= m_dev_blocks)
        return kNoPlace;
    const Row& row = RowOf(logical);
    switch (row.rule) {
    case Rule::Skip: {
        const uint32_t place = SkipFrom(dut, logical, row.from);
        return place <= row.limit ? place : kNoPlace;
    }
    case Rule::Runs:
        return RunPlace(dut, row, logical);
    case Rule::OneBlock:
        return CountListed(dut, row.limit, row.limit) == 0 ? row.limit : kNoPlace;
    case Rule::Groups:
        return GroupPlace(dut, row, logical);
    }
    return kNoPlace;
}

uint32_t Tellurion2Layout::RunPlace(uint32_t dut, const Row& row, uint32_t logical) const
{
    uint32_t offset = logical - row.first;
    for (uint32_t r = 0; r < m_layout.runs.size(); ++r) {
        const uint32_t blocks = m_layout.runs[r].blocks;
        if (offset >= blocks) {
            offset -= blocks;
            continue;
        }
        const uint32_t start = m_dwDynamicRegion[dut][r];
        if (start == kNoPlace || uint64_t{start} + blocks - 1 > row.limit)
            return kNoPlace;
        return start + offset;
    }
    return kNoPlace;
}

// The blocks after pair B are counted from B + 2: offset 4 is the first
// good block after the pair, whatever A and B cost.
uint32_t Tellurion2Layout::GroupPlace(uint32_t dut, const Row& row, uint32_t logical) const
{
    const uint32_t g = (logical - row.first) / kGroupBlocks;
    const uint32_t offset = (logical - row.first) % kGroupBlocks;
    const uint32_t start = row.first + g * kGroupBlocks;
    const uint32_t firstPartEnd = start + kSecondPart - 1;
    const uint32_t a = m_dwGroupRegion[dut][2 * g];
    const uint32_t b = m_dwGroupRegion[dut][2 * g + 1];
    const auto within = [](uint32_t place, uint32_t limit) { return place <= limit ? place : kNoPlace; };
    if (offset >= kSecondPart)
        return within(SkipFrom(dut, logical, start + kSecondPart), start + kGroupBlocks - 1);
    if (a == kNoPlace || b == kNoPlace || b + 1 > firstPartEnd)
        return kNoPlace;
    if (offset < 2)
        return a + offset;
    if (offset < 4)
        return b + offset - 2;
    return within(SkipFrom(dut, b + 2 + (offset - 4), b + 2), firstPartEnd);
}

// ---- Power-up

void Tellurion2Layout::NewDevicesNotify()
{
    BadBlockMgr::NewDevicesNotify();
    for (uint32_t dut = 0; dut < 4; ++dut) {
        if (uint8_t* page = m_pManagmentBlock[dut]) {
            std::memset(page, 0xFF, m_dwPageBytes);
            std::memcpy(page, kSignature, kSignatureBytes);
            for (const Slot& slot : m_layout.slots)
                if (!slot.firstGood)
                    StoreAddress(dut, slot.slot, slot.block);
        }
        for (uint32_t i = 0; i < m_copied.size(); ++i)
            std::memcpy(Copy(i, static_cast<int>(dut)), Copy(i, -1), m_blockBytes);
    }
}

bool Tellurion2Layout::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    for (uint32_t dut = 0; dut < 4; ++dut)
        LayOut(dut);
    for (const Table& t : m_layout.tables)
        FixUp(t.table, t.ecc, [this, &t](uint32_t dut, uint32_t) { return Place(dut, t.into); });
    for (const Row& row : m_layout.rows)
        if (row.rule == Rule::Groups)
            for (uint32_t s = row.first; s + kGroupBlocks - 1 <= row.last; s += kGroupBlocks)
                for (const auto& [table, ecc] : kGroupTables)
                    FixUp(s + table, s + ecc, [this](uint32_t dut, uint32_t block) { return Place(dut, block); });
    for (uint32_t dut = 0; dut < 4; ++dut) {
        ExchangeForBus(m_pManagmentBlock[dut], m_dwPageBytes);
        for (uint32_t i = 0; i < m_copied.size(); ++i)
            ExchangeForBus(Copy(i, static_cast<int>(dut)), m_blockBytes);
    }
    return FailUnplacedBlocks([this](uint32_t logical, uint32_t dut) { return Unplaced(logical, dut); });
}

// The slots in the order of the management page's two ECC sectors: the
// first-good slots and the runs, the ECC of bytes 0-127, the groups, the
// ECC of bytes 128-255, then the bad blocks.
void Tellurion2Layout::LayOut(uint32_t dut)
{
    for (const Slot& slot : m_layout.slots)
        if (slot.firstGood)
            StoreAddress(dut, slot.slot, FirstGoodFrom(dut, slot.block));
    uint32_t slot = 2;
    uint32_t next = kNoPlace;
    for (const Row& row : m_layout.rows)
        if (row.rule == Rule::Runs)
            next = row.from;
    for (uint32_t r = 0; r < m_layout.runs.size(); ++r) {
        const Run& run = m_layout.runs[r];
        const uint32_t start = next == kNoPlace ? kNoPlace : FirstGoodRun(dut, next, run.blocks);
        next = start == kNoPlace ? kNoPlace : start + run.blocks;
        m_dwDynamicRegion[dut][r] = start;
        StoreAddress(dut, slot++, start);
        for (uint32_t k = 0; k < run.endSlots; ++k)
            StoreAddress(dut, slot++, next);
    }
    StoreEcc(dut, 0);
    uint32_t g = 0;
    for (const Row& row : m_layout.rows)
        if (row.rule == Rule::Groups)
            for (uint32_t s = row.first; s + kGroupBlocks - 1 <= row.last; s += kGroupBlocks, ++g) {
                const uint32_t a = FirstGoodRun(dut, s, 2);
                const uint32_t b = a == kNoPlace ? kNoPlace : FirstGoodRun(dut, a + 2, 2);
                m_dwGroupRegion[dut][2 * g] = a;
                m_dwGroupRegion[dut][2 * g + 1] = b;
                const uint32_t first = FirstGoodFrom(dut, s + kSecondPart);
                const uint32_t second = first == kNoPlace ? kNoPlace : FirstGoodFrom(dut, first + 1);
                const uint32_t slots[] = {a, b, s + kSecondPart, first, second, s + kGroupBlocks};
                for (uint32_t k = 0; k < 6; ++k)
                    StoreAddress(dut, kGroupSlot + 6 * g + k, slots[k]);
            }
    StoreEcc(dut, 1);
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k)
        StoreAddress(dut, kBadSlot + k, m_bad_blk_list[dut][k].block);
}

// Each word W of DUT 0's copy (which still holds the image's words) that is
// a flash address of this device moves, on every socket where its block
// has another place, by that many blocks; its ECC word follows. A word that
// addresses no block of the device is kept as it is.
void Tellurion2Layout::FixUp(uint32_t table, uint32_t ecc,
                             const std::function<uint32_t(uint32_t dut, uint32_t block)>& place)
{
    const int tableIndex = CopyIndex(table);
    const int eccIndex = CopyIndex(ecc);
    const unsigned char* source = Copy(static_cast<uint32_t>(tableIndex), 0);
    for (uint32_t at = 0; at + 4 <= m_blockBytes; at += 4) {
        const uint32_t word = ByteOrder::LoadBe32(source + at);
        const uint32_t block = word / m_blockMainBytes;
        if (word == 0xFFFFFFFF || block >= m_dev_blocks)
            continue;
        for (uint32_t dut = 0; dut < 4; ++dut) {
            const uint32_t target = place(dut, block);
            if (target == kNoPlace || target == block)
                continue;
            unsigned char moved[4];
            ByteOrder::StoreBe32(moved, word + m_blockMainBytes * (target - block));
            std::memcpy(Copy(static_cast<uint32_t>(tableIndex), static_cast<int>(dut)) + at, moved, 4);
            ByteOrder::StoreBe32(Copy(static_cast<uint32_t>(eccIndex), static_cast<int>(dut)) + at,
                                 tools_calculate_ecc(moved, 4));
        }
    }
}

void Tellurion2Layout::StoreAddress(uint32_t dut, uint32_t slot, uint32_t block)
{
    uint8_t* page = m_pManagmentBlock[dut];
    if (!page)
        return;
    const uint32_t at = slot < kGroupSlot ? kFirstSlots + 4 * slot
                        : slot < kBadSlot ? kGroupSlotsAt + 4 * (slot - kGroupSlot)
                                          : kBadSlotsAt + 4 * (slot - kBadSlot);
    ByteOrder::StoreBe32(page + at, block == kNoPlace ? 0xFFFFFFFF : block * m_blockMainBytes);
}

// Computed while its own four bytes are still 0xFF.
void Tellurion2Layout::StoreEcc(uint32_t dut, uint32_t sector)
{
    uint8_t* page = m_pManagmentBlock[dut];
    if (page)
        ByteOrder::StoreBe32(page + kEccAt[sector], tools_calculate_ecc(page + kEccSectorBytes * sector, kEccSectorBytes));
}

std::string Tellurion2Layout::Unplaced(uint32_t logical, uint32_t dut) const
{
    const Row& row = RowOf(logical);
    uint32_t first = row.first, last = row.last;
    if (row.rule == Rule::Groups) {
        first = row.first + (logical - row.first) / kGroupBlocks * kGroupBlocks;
        last = first + kGroupBlocks - 1;
    }
    return Text("The region of blocks %u to %u has no place for image block %u on Skt%d\n",
                static_cast<unsigned>(first), static_cast<unsigned>(last), static_cast<unsigned>(logical),
                static_cast<int>(SocketNumChange(dut + 1)))
        .c_str();
}

// ---- Page supply

void Tellurion2Layout::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                  ImagePageInfo& info)
{
    if (page == 0 && std::count(std::begin(kManagementBlocks), std::end(kManagementBlocks), block) != 0) {
        m_pManagmentBlock.Serve(mode, data);
        return;
    }
    const int index = CopyIndex(block);
    if (index < 0 || page >= m_pages_per_block) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    mode = DATA_MODE_SET;
    for (uint32_t dut = 0; dut < 4; ++dut)
        data[dut] = Copy(static_cast<uint32_t>(index), static_cast<int>(dut)) + page * m_dwPageBytes;
}
