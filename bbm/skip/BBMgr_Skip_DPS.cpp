#include "bbm/skip/BBMgr_Skip_DPS.h"

#include <cstring>

#include "bbm/EccGen.h"
#include "bbm/format/DpsBlock.h"
#include "include/ByteOrder.h"
#include "include/ose.h"

namespace {

constexpr uint32_t kDpsBlocks = 4;
constexpr uint32_t kMarkCodes = 56;

// A page of four sectors, each 512 data bytes and 16 spare bytes.
constexpr uint32_t kSectors = 4;
constexpr uint32_t kSectorData = 512;
constexpr uint32_t kSectorBytes = 528;
constexpr uint32_t kEccSpareByte = 6;

// DPS fields, at offsets in the DPS (its bytes run through the sectors' data).
constexpr uint32_t kBlockField = 52;
constexpr uint32_t kBadCountField = 68;
constexpr uint32_t kTableField = 104;
constexpr uint32_t kTableStride = 48;
constexpr uint32_t kTableEntries = 16;
// Entries 0 to 13 at most follow the bad blocks forward; entry 15 backward.
constexpr uint32_t kForwardEntriesMax = 14;

constexpr uint32_t PageOffset(uint32_t dpsOffset)
{
    return DpsBlock::PageOffset(dpsOffset, kSectorBytes - kSectorData);
}

} // namespace

BadBlockMgr* BBMgr_Skip_DPS::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_DPS>(params, 0);
}

void BBMgr_Skip_DPS::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_dev_word_size != 1)
        BusWidthError();
    if (m_page_sz_bytes != kSectors * kSectorBytes)
        ReportError(553, Text("Pages of %u bytes are not served: the DPS page is four sectors of 528 bytes",
                              static_cast<unsigned>(m_page_sz_bytes))
                             .c_str());
    if (!m_pSpecialBBmark) {
        m_pSpecialBBmark = MarkProgramAlloc(kMarkCodes);
        if (m_pSpecialBBmark) {
            m_pSpecialBBmark[0] = SPMARK_AND_LOW;
            m_pSpecialBBmark[53] = SPMARK_AND_LOW;
            m_pSpecialBBmark[54] = SPMARK_END;
        }
    }
    m_pDPSPage.Allocate("Allocation of DPS Failed.");
}

uint32_t BBMgr_Skip_DPS::NumBlocksReadGet()
{
    const uint32_t blocks = NumBlocksProgGet();
    return blocks > kDpsBlocks ? blocks - kDpsBlocks : 0;
}

// Image block n - k (k = 1 to 4) lands on the k-th good block counted down
// from the device end.
void BBMgr_Skip_DPS::BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t start)
{
    const uint32_t blocks = NumBlocksProgGet();
    if (blocks - kDpsBlocks > logical) {
        MarkProgramSkip::BlockNumTranslate(logical, phys, start);
        return;
    }
    const uint32_t k = blocks - logical;
    for (unsigned d = 0; d < 4; ++d)
        phys[d] = Backward(d, m_dev_blocks - k);
}

void BBMgr_Skip_DPS::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                 ImagePageInfo& info)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (NumBlocksProgGet() - kDpsBlocks > block || page != 0) {
        mode = DATA_MODE_GANG;
        return;
    }
    const unsigned char* image = data[0];
    for (unsigned d = 0; d < 4; ++d) {
        std::memcpy(m_pDPSPage[d], image, m_page_sz_bytes);
        PatchDps(d, m_pDPSPage[d]);
    }
    m_pDPSPage.Serve(mode, data);
}

void BBMgr_Skip_DPS::PatchDps(unsigned dut, uint8_t* page) const
{
    uint8_t* field = page + PageOffset(kBlockField);
    ByteOrder::StoreLe32(field, Forward(dut, ByteOrder::LoadLe32(field)));
    ByteOrder::StoreLe32(page + PageOffset(kBadCountField), m_bad_blk_listed[dut]);

    uint8_t* entry[kTableEntries];
    for (uint32_t i = 0; i < kTableEntries; ++i)
        entry[i] = page + PageOffset(kTableField + kTableStride * i);
    // The ascending run at the table's start holds block numbers.
    uint32_t run = 1;
    while (run < kForwardEntriesMax && ByteOrder::LoadLe32(entry[run]) > ByteOrder::LoadLe32(entry[run - 1]))
        ++run;
    for (uint32_t i = 0; i < run; ++i)
        ByteOrder::StoreLe32(entry[i], Forward(dut, ByteOrder::LoadLe32(entry[i])));
    uint8_t* last = entry[kTableEntries - 1];
    ByteOrder::StoreLe32(last, Backward(dut, ByteOrder::LoadLe32(last)));

    for (uint32_t s = 0; s < kSectors; ++s) {
        uint8_t* sector = page + kSectorBytes * s;
        uint16_t words[kSectorData / 2];
        for (uint32_t i = 0; i < kSectorData / 2; ++i)
            words[i] = ByteOrder::LoadLe16(sector + 2 * i);
        const uint32_t ecc = make_ecc_256word(words);
        for (uint32_t i = 0; i < 3; ++i)
            sector[kSectorData + kEccSpareByte + i] = static_cast<uint8_t>(ecc >> (8 * i));
    }
}

// The place of `block` when the socket's bad blocks are skipped from block 0.
uint32_t BBMgr_Skip_DPS::Forward(unsigned dut, uint32_t block) const
{
    return SkipFrom(dut, block, 0);
}

// The block as many good blocks below the device end as `block` lies below
// it; a block number past the device stays as it is.
uint32_t BBMgr_Skip_DPS::Backward(unsigned dut, uint32_t block) const
{
    return block < m_dev_blocks ? NthGoodBelow(dut, m_dev_blocks, m_dev_blocks - block) : block;
}

// Bits 2j and 2j + 1 are the parities of the bits whose address (16 x word +
// bit) has bit j clear and set, stored inverted.
uint32_t BBMgr_Skip_DPS::make_ecc_256word(const uint16_t* words)
{
    const uint32_t code = ~ParitiesOfWords(words, kSectorData / 2).Pairs(0, 12) & 0xFFFFFF;
    return ((code >> 8) & 0xFF) | (((code >> 16) & 0xFF) << 8) | ((code & 0xFF) << 16);
}

BBMgr_Skip_DPS::~BBMgr_Skip_DPS()
{
    dbgprintf("BBMgr_Skip_DPS: dtor\n");
}

bool BBMgr_Skip_DPS::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Skip with DPS", 0x54, "..\\BBMgr_Skip_DPS.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
