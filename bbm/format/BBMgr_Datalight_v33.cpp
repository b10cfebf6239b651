#include "bbm/format/BBMgr_Datalight_v33.h"

#include <algorithm>
#include <cstring>

#include "bbm/Crc.h"
#include "include/ByteOrder.h"
#include "include/ProgAPI.h"
#include "include/ose.h"

namespace {
constexpr char kSignature[] = "dBBM5.00";
constexpr uint32_t kCrcAt = 44;
constexpr uint32_t kFixedBytes = 48;
constexpr uint32_t kHeaderBlockFlag = 0x10000000;
} // namespace

BBMgrDatalight_v33::BBMgrDatalight_v33(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BadBlockMgr(params, bbmark_offset)
{
    std::fill(std::begin(m_HeaderPhyBlock), std::end(m_HeaderPhyBlock), m_dev_blocks - 2);
    std::fill(std::begin(m_HeaderPhyBlockNext), std::end(m_HeaderPhyBlockNext), m_dev_blocks - 1);
}

BadBlockMgr* BBMgrDatalight_v33::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgrDatalight_v33>(params, 0);
}

BBMgrDatalight_v33::~BBMgrDatalight_v33()
{
    dbgprintf("BBMgrDatalight_v33: dtor\n");
}

void BBMgrDatalight_v33::Initialize()
{
    uint32_t maxbad = (m_dev_blocks * 24) >> 10;
    uint32_t allowed = 0;
    if (m_prog_api_p->SpecialFeatureGet("BB: max allowed", &allowed) != 0 && allowed < m_dev_blocks)
        maxbad = allowed;
    m_blk_bad_max = maxbad;
    m_ReservedAreaBlocks = maxbad + 2;
    dbgprintf("m_blk_bad_max = 0x%X m_ReservedAreaBlocks = 0x%X\n", static_cast<unsigned>(m_blk_bad_max),
              static_cast<unsigned>(m_ReservedAreaBlocks));
    m_serial_number = OptionalFeatureGet("Serial Number", m_serial_number);
    dbgprintf("Serial Number = 0x%X\n", static_cast<unsigned>(m_serial_number));

    BadBlockMgr::Initialize();
    // Image blocks past the part would have no place.
    CheckReservedArea({}, CHECK_IMAGE);
    m_header_bytes = kFixedBytes + 4 * m_ReservedAreaBlocks;
    for (auto& header : m_header_buf)
        header.assign(m_header_bytes + m_page_sz_bytes, 0xFF);
    m_page_buf.Allocate("NO enough memory gotten\n");
    m_page_buf.Fill(0xFF);

    if (m_image_blocks < m_dev_blocks)
        PostEvent("WARNNING!!!!Only #%d blocks had been supported by the algo while this chips has #%d blocks, "
                  "Please note the block#%dth within your data file have to be empty, otherwise this BBM CANNOT "
                  "work properly!\n",
                  static_cast<int>(m_image_blocks), static_cast<int>(m_dev_blocks),
                  static_cast<int>(m_image_blocks - 2));
    // The reserved area, and at least the last two blocks, where a part
    // allowing at most one bad block keeps its header blocks.
    const uint32_t truncated = m_dev_blocks - std::max(maxbad, 2u);
    PostEvent("Please note the blocks from #%d to #%d of data file will be truncated as this is bad block reserved "
              "area!\n",
              static_cast<int>(truncated), static_cast<int>(m_dev_blocks - 1));
    const uint32_t header_logical = m_image_blocks - 2;
    for (uint32_t block = m_dev_blocks; block-- > truncated;)
        if (block < m_image_blocks && block != header_logical)
            m_prog_api_p->BlockFlagSet(1, block, 0);
    m_prog_api_p->BlockFlagSet(1, header_logical, 1);
    m_prog_api_p->BlockFlagsApply();
    PostEvent("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n");
}

uint32_t BBMgrDatalight_v33::NumBlocksProgGet()
{
    return m_image_blocks;
}

uint32_t BBMgrDatalight_v33::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

void BBMgrDatalight_v33::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    if (logical != m_image_blocks - 2) {
        m_pool.Translate(logical, phys);
        return;
    }
    for (uint32_t d = 0; d < 4; ++d)
        phys[d] = m_pool.Failed(d) ? kNoBlock : m_HeaderPhyBlock[d];
    dbgprintf("HEADER was programmed to phical block for [0~3]: #%d, #%d, #%d, #%d\n",
              static_cast<int>(m_HeaderPhyBlock[0]), static_cast<int>(m_HeaderPhyBlock[1]),
              static_cast<int>(m_HeaderPhyBlock[2]), static_cast<int>(m_HeaderPhyBlock[3]));
}

bool BBMgrDatalight_v33::BadBlocksReadNotify()
{
    m_pool.Restart();
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    for (uint32_t d = 0; d < 4; ++d)
        if (PlaceSocket(d))
            return true;
    return BMPBufferGenerate();
}

// The next header block is the highest good block, the header block the
// next good one; a search that has to pass over bad blocks must end above
// the reserved area's start A (the next block) or at A (the header block).
// The replacements lie between A and the header block, so that none reaches
// a block that the image fills. True when a failed socket made the host stop.
bool BBMgrDatalight_v33::PlaceSocket(uint32_t dut)
{
    const uint32_t area_start = m_dev_blocks - m_blk_bad_max;
    const auto index = static_cast<int>(dut);
    const uint32_t next = NthGoodBelow(dut, m_dev_blocks, 1);
    if (next == kNoBlock || (next <= area_start && next != m_dev_blocks - 1)) {
        m_pool.Fail(dut);
        return FailSocket(dut, Text("FAILED to found m_HeaderPhyBlockNext at dut%d", index).c_str());
    }
    const uint32_t header = NthGoodBelow(dut, next, 1);
    if (header == kNoBlock || (header < area_start && header != next - 1)) {
        m_pool.Fail(dut);
        return FailSocket(dut, Text("FAILED to found m_HeaderPhyBlock at dut%d", index).c_str());
    }
    m_HeaderPhyBlockNext[dut] = next;
    m_HeaderPhyBlock[dut] = header;
    m_pool.Bounds(dut, area_start, header);
    // Bad blocks above A are reserved blocks and keep their own number.
    const uint32_t unplaced = m_pool.Assign(dut, area_start + 1);
    if (unplaced != kNoBlock) {
        m_pool.Fail(dut);
        return FailSocket(dut, Text("FAILED to found a replacement of block %u at dut%d",
                                    static_cast<unsigned>(unplaced), index)
                                   .c_str());
    }
    return false;
}

bool BBMgrDatalight_v33::BMPBufferGenerate()
{
    for (uint32_t d = 0; d < 4; ++d)
        if (!m_pool.Failed(d))
            WriteHeader(d);
    return false;
}

void BBMgrDatalight_v33::WriteHeader(uint32_t dut)
{
    unsigned char* header = m_header_buf[dut].data();
    std::memset(header, 0xFF, m_header_bytes);
    std::memcpy(header, kSignature, 8);
    ByteOrder::StoreLe32(header + 8, m_serial_number);
    ByteOrder::StoreLe32(header + 12, 12);
    ByteOrder::StoreLe16(header + 16, static_cast<uint16_t>(m_pages_per_block));
    uint8_t page_bits = 1;
    while ((uint64_t{1} << page_bits) < m_mainarea_sz_bytes)
        ++page_bits;
    header[18] = page_bits;
    header[19] = 0;
    ByteOrder::StoreLe16(header + 20, static_cast<uint16_t>(m_ReservedAreaBlocks));
    ByteOrder::StoreLe16(header + 22, 0);
    ByteOrder::StoreLe32(header + 24, m_dev_blocks - m_ReservedAreaBlocks);
    ByteOrder::StoreLe32(header + 28, m_ReservedAreaBlocks);
    ByteOrder::StoreLe32(header + 32, 1);
    ByteOrder::StoreLe32(header + 36, m_HeaderPhyBlockNext[dut] & 0x00FFFFFF);
    ByteOrder::StoreLe32(header + 40, 0);
    ByteOrder::StoreLe32(header + kCrcAt, 0);
    // Entry k, at 44 + 4k, describes block D - k.
    auto entry = [&](uint32_t block, uint32_t value) {
        ByteOrder::StoreLe32(header + kCrcAt + 4 * (m_dev_blocks - block), value);
    };
    const BB_LIST_ENTRY* list = m_bad_blk_list[dut].get();
    for (uint32_t i = 0; i < m_bad_blk_listed[dut]; ++i)
        entry(list[i].value, list[i].block & 0x0FFFFFFF);
    entry(m_HeaderPhyBlock[dut], kHeaderBlockFlag | m_HeaderPhyBlock[dut]);
    entry(m_HeaderPhyBlockNext[dut], kHeaderBlockFlag | m_HeaderPhyBlockNext[dut]);
    ByteOrder::StoreLe32(header + kCrcAt, Crc::Compute(Crc::kCrc32, header, m_header_bytes));
    BBMgr_SwapEndian(header, m_header_bytes, nullptr, 0);
}

bool BBMgrDatalight_v33::IsHeaderPage(uint32_t block, uint32_t page) const
{
    return block == m_image_blocks - 2 && page <= m_header_bytes / m_mainarea_sz_bytes;
}

void BBMgrDatalight_v33::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                                     ImagePageInfo& info)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (!IsHeaderPage(block, page))
        return;
    const unsigned char* image = data[0];
    for (uint32_t d = 0; d < 4; ++d) {
        std::memcpy(m_page_buf[d], image, m_page_sz_bytes);
        std::memcpy(m_page_buf[d], m_header_buf[d].data() + page * m_mainarea_sz_bytes, m_mainarea_sz_bytes);
    }
    m_page_buf.Serve(mode, data);
}

bool BBMgrDatalight_v33::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Datalight FlashFX Pro 3.3", 0xCE, "..\\BBMgr_Datalight_v33.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
