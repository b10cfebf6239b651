/*
 * Replaces bad blocks from a reserved area at the end of the part and builds, for each socket, the
 * two block map pages that record the replacements. Initialize sizes the area and LayOut derives
 * the block counts, buffers and host flags from it. After a scan BadBlocksReadNotify clears the
 * failure flags, lets the scheme check the sockets and calls BMPBufferGenerate, which has
 * MapSocket fill m_map and WriteCopies turn it into pages. BlockNumTranslate and PageDataGet then
 * serve those results, and give a failed socket no block and no map page.
 */
#include "bbm/format/FlashFxBmp.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "include/ByteOrder.h"
#include "include/ProgAPI.h"

namespace {

constexpr uint8_t kSignature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
constexpr uint32_t kHeaderBytes = 32;

// The parity bit is cleared before the count, so its old value has no effect and a second call
// changes nothing. For kind 1 at position 15, 0x0060 has two one bits and becomes 0x8060, while
// 0x0070 has three and stays.
template <class Value>
void SetParity(Value& value, int kind, unsigned position)
{
    const Value bit = static_cast<Value>(Value{1} << position);
    value = static_cast<Value>(value & ~bit);
    const bool even = std::popcount(value) % 2 == 0;
    if (kind == 1 ? even : !even)
        value = static_cast<Value>(value | bit);
}

} // namespace

FlashFxBmp::FlashFxBmp(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BadBlockMgr(params, bbmark_offset), m_last_block(params.dev_blocks - 1)
{
}

FlashFxBmp::~FlashFxBmp()
{
    HostBufFree(m_map);
}

void FlashFxBmp::InsertParityBit(uint16_t& value, int kind, int position)
{
    if (position < 0 || position >= 16) {
        ReportError(553, "parity bit location invalid");
        return;
    }
    SetParity(value, kind, static_cast<unsigned>(position));
}

void FlashFxBmp::InsertParityBit(uint32_t& value, int kind, int position)
{
    if (position < 0 || position >= 32) {
        ReportError(553, "parity bit location invalid");
        return;
    }
    SetParity(value, kind, static_cast<unsigned>(position));
}

void FlashFxBmp::Initialize()
{
    // A part of 4096 blocks reserves 96, one of 2048 reserves 48.
    const uint32_t reserved = (m_dev_blocks * 24) >> 10;
    m_blk_bad_max = reserved;
    BadBlockMgr::Initialize();
    LayOut(reserved);
    // On a 16-bit part the scan judges the low bytes of spare words 0 and 2.
    if (m_dev_word_size == 2 && !m_markProgram.Built())
        m_markProgram.Build(9, {{0, SPMARK_AND_LOW}, {2, SPMARK_AND_LOW}, {6, SPMARK_END}});
    // Spare words count as user data only when the image's spare area is programmed too.
    const uint32_t page_words = m_page_size + (m_prog_spare_area == 1 ? m_spare_sz : 0);
    const uint64_t user_bytes = uint64_t{m_user_blocks} * m_pages_per_block * page_words * m_dev_word_size;
    // The size is capped, not truncated, so a part of 4 GiB or more does not report a small
    // remainder.
    const auto most = static_cast<uint32_t>(std::min<uint64_t>(user_bytes, UINT32_MAX));
    PostEvent("Max user data size = %u bytes", static_cast<unsigned>(most));
    UserDataSizeCheck(most);
}

// A derived scheme may call this with its own reserved size in place of Initialize's. The limits
// on that size are checked before m_user_blocks and the buffers depend on them.
void FlashFxBmp::LayOut(uint32_t reserved)
{
    m_rba_start = m_dev_blocks - reserved;
    m_rba_blocks = reserved;
    m_uba_start = 0;
    CheckReservedArea({m_uba_start, m_rba_start, m_rba_blocks, 0}, kAreaChecks);
    // The map page has an entry for every reserved block, and the area holds
    // the two copies.
    if (reserved < 2)
        ReportError(553, Text("RBA area of %u blocks cannot hold the two block map copies",
                              static_cast<unsigned>(reserved))
                             .c_str());
    // PlaceByTopScan fills up to R entries of a buffer that has MapEntries() of them, so R must
    // not be larger. A page of 2048 main bytes has (2048 - 32) / 4 = 504 entries.
    if (reserved > MapEntries())
        ReportError(553, Text("RBA area of %u blocks exceeds the %u entries of the block map",
                              static_cast<unsigned>(reserved), static_cast<unsigned>(MapEntries()))
                             .c_str());
    // Without this check the subtraction that gives N could wrap.
    if (m_image_blocks < reserved)
        ReportError(553, Text("Image blks %u leave no room for the %u blocks of the RBA area",
                              static_cast<unsigned>(m_image_blocks), static_cast<unsigned>(reserved))
                             .c_str());
    // The last R blocks of the image are those of the reserved area, and
    // are not programmed.
    m_user_blocks = m_image_blocks - reserved;

    // The page buffers and the map are created once; a later call finds them and keeps them.
    if (m_blank_page.empty()) {
        m_blank_page.assign(m_page_sz_bytes, 0xFF);
        for (uint32_t d = 0; d < 4; ++d) {
            for (auto& copy : m_bmp_buf[d])
                copy.resize(m_page_sz_bytes);
            FillCopies(d);
        }
    }
    if (!m_map) {
        m_map = static_cast<uint32_t*>(m_prog_api_p->BufAlloc(MapEntries() * 4));
        if (!m_map)
            ReportError(553, "Malloc is not successful.");
    }
    // The copies use the logical numbers N and N + 1, which image data does not reach, so they are
    // switched on here. The apply call also covers flags that a scheme set before LayOut.
    m_prog_api_p->BlockFlagSet(1, m_user_blocks, 1);
    m_prog_api_p->BlockFlagSet(1, m_user_blocks + 1, 1);
    m_prog_api_p->BlockFlagsApply();
}

uint32_t FlashFxBmp::NumBlocksProgGet()
{
    return m_user_blocks + 2;
}

uint32_t FlashFxBmp::NumBlocksReadGet()
{
    // The two copies are left out of reading: they are made per socket and have no counterpart in
    // the image.
    return m_user_blocks;
}

uint32_t FlashFxBmp::NumWordsProgPerPageGet(uint32_t block, uint32_t page)
{
    if (block >= m_user_blocks)
        return m_page_size + m_spare_sz;
    return BadBlockMgr::NumWordsProgPerPageGet(block, page);
}

uint32_t FlashFxBmp::NumWordsReadPerPageGet(uint32_t block, uint32_t page)
{
    // The base's count is used for the map blocks too, so their forced spare area applies to
    // programming alone.
    return BadBlockMgr::NumWordsProgPerPageGet(block, page);
}

void FlashFxBmp::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    for (uint32_t d = 0; d < 4; ++d) {
        // The failure flag is tested first because m_bmp_block can still hold the pair of an
        // earlier scan.
        if (m_failed[d])
            phys[d] = kNoBlock;
        else if (logical >= m_user_blocks && logical - m_user_blocks < 2)
            phys[d] = m_bmp_block[d] + (logical - m_user_blocks);
        else
            phys[d] = ReplacementOf(d, logical);
    }
}

void FlashFxBmp::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                             ImagePageInfo& info)
{
    if (block < m_user_blocks) {
        BadBlockMgr::PageDataGet(block, page, mode, data, info);
        return;
    }
    // Pages behind page 0 are blank for every socket, so the four pointers share one buffer.
    if (page != 0) {
        mode = DATA_MODE_GANG;
        std::fill_n(data, 4, m_blank_page.data());
        return;
    }
    const uint32_t copy = block - m_user_blocks;
    if (copy >= 2) {
        ReportError(32, "assert failed: bmp_copy<2 && bmp_copy>=0");
        return;
    }
    // A socket failed at power-up has no map: it is served no page.
    mode = DATA_MODE_SET;
    for (uint32_t d = 0; d < 4; ++d)
        data[d] = m_failed[d] ? nullptr : m_bmp_buf[d][copy].data();
}

bool FlashFxBmp::BadBlocksReadNotify()
{
    // The flags are cleared before CheckSockets can set them, and BMPBufferGenerate skips the
    // sockets it finds flagged. A failure from an earlier scan thus does not carry over.
    std::fill(std::begin(m_failed), std::end(m_failed), false);
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    if (CheckSockets())
        return true;
    return BMPBufferGenerate();
}

bool FlashFxBmp::HasSpecialBBmark()
{
    return m_markProgram.Built();
}

uint16_t* FlashFxBmp::GetSpecialBBmark()
{
    return m_markProgram.Codes();
}

bool FlashFxBmp::FailSocketForGood(uint32_t dut, const char* message)
{
    // The socket is marked whatever the host answers; the return value only says whether to stop.
    m_failed[dut] = true;
    return FailSocket(dut, message);
}

// A socket is checked before its map is built: one that cannot be served
// is failed alone and placed nowhere, and the others go on.
bool FlashFxBmp::BMPBufferGenerate()
{
    bool stop = false;
    for (uint32_t d = 0; d < 4; ++d) {
        // The old pages are overwritten first, so a socket that fails below does not keep the map
        // of an earlier scan.
        FillCopies(d);
        if (m_failed[d])
            continue;
        const uint32_t listed = m_bad_blk_listed[d];
        // Two reserved blocks are kept for the copies: with R = 96 a socket may list 94 bad
        // blocks. LayOut refuses R below 2, so the difference does not wrap.
        if (listed > m_rba_blocks - 2) {
            const Text message("Reserved block array too small, need:%d blocks on DUT%d \n", static_cast<int>(listed),
                               static_cast<int>(d + 1));
            stop = FailSocketForGood(d, message.c_str()) || stop;
            continue;
        }
        const uint32_t bmp = MapSocket(d, m_map);
        if (bmp == kNoBlock) {
            stop = FailSocketForGood(d, "BlockMapGenerate found too many blocks!\n") || stop;
            continue;
        }
        m_bmp_block[d] = bmp;
        // m_map is shared by the sockets, so the pages are written before the next socket's map
        // replaces it.
        WriteCopies(d);
    }
    return stop;
}

// The filler tells the buffers apart, 0x50 to 0x57: copy 1 of DUT index 2 is filled with 0x55.
void FlashFxBmp::FillCopies(uint32_t dut)
{
    for (uint32_t copy = 0; copy < 2; ++copy)
        std::fill(m_bmp_buf[dut][copy].begin(), m_bmp_buf[dut][copy].end(),
                  static_cast<unsigned char>(0x50 + 2 * dut + copy));
}

FlashFxBmp::BmpFields FlashFxBmp::Fields()
{
    uint32_t main_blocks = m_dev_blocks - m_rba_blocks;
    // 4096 - 96 = 4000 is 0xFA0 with six one bits, so bit 31 is set: 0x80000FA0.
    InsertParityBit(main_blocks, 1, 31);
    // Blocks of 32 KiB to 2 MiB by their log2, any other size by its bytes.
    const uint32_t block_bytes = m_page_size * m_pages_per_block * m_dev_word_size;
    uint32_t code = block_bytes;
    for (uint32_t log2 = 15; log2 <= 21; ++log2)
        if (block_bytes == 1u << log2)
            code = log2;
    // A block of 64 pages of 2048 bytes is 2^17 bytes: code 17 has two one bits and becomes
    // 0x8011.
    InsertParityBit(code, 1, 15);
    auto reserved = static_cast<uint16_t>(m_rba_blocks);
    InsertParityBit(reserved, 1, 15);
    return {main_blocks, static_cast<uint16_t>(code), reserved};
}

void FlashFxBmp::WriteCopies(uint32_t dut)
{
    const BmpFields fields = Fields();
    for (uint32_t copy = 0; copy < 2; ++copy) {
        unsigned char* page = m_bmp_buf[dut][copy].data();
        // Bytes that no field below covers stay 0xFF, the erased state.
        std::memset(page, 0xFF, m_page_sz_bytes);
        std::memcpy(page, kSignature, sizeof kSignature);
        for (uint32_t at : {8u, 16u}) {
            ByteOrder::StoreLe32(page + at, fields.mainBlocks);
            ByteOrder::StoreLe16(page + at + 4, fields.blockCode);
        }
        // This word is where the headers of the two copies differ.
        ByteOrder::StoreLe16(page + 14, copy == 0 ? 0x0000 : 0xFFFF);
        ByteOrder::StoreLe16(page + 22, m_mainarea_sz_bytes <= 512 ? 512 : 2048);
        ByteOrder::StoreLe16(page + 26, fields.reservedBlocks);
        ByteOrder::StoreLe16(page + 28, fields.reservedBlocks);
        for (uint32_t k = 0; k < MapEntries(); ++k)
            ByteOrder::StoreLe32(page + kHeaderBytes + 4 * k, m_map[k]);
        // The scheme adds its bytes before the swap, so they change to bus order together with the
        // rest of the page.
        AddSpareBytes(page);
        // Each bus word of a 16-bit part carries the little-endian pair.
        BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
    }
}

uint32_t FlashFxBmp::PlaceByTopScan(uint32_t dut, uint32_t* map, uint32_t first_replaced)
{
    BB_LIST_ENTRY* list = m_bad_blk_list[dut].get();
    const uint32_t listed = m_bad_blk_listed[dut];
    // The buffer may still hold another socket's map, so it is reset over its full length, past R
    // as well.
    std::fill_n(map, MapEntries(), kFreeEntry);
    // Entry k describes block M - k; no entry lies past the reserved area.
    uint32_t k = 0;
    auto put = [&](uint32_t code) {
        if (k >= m_rba_blocks)
            return false;
        map[k++] = code;
        return true;
    };

    // c is M - k throughout the scan, and the list is walked from its highest block down. With M =
    // 4095 and blocks 4093 and 4095 bad, 4095 takes entry 0, then good 4094 and bad 4093 take
    // entries 1 and 2. The copies land on 4092 and 4091, and 4091 is returned.
    uint32_t c = m_last_block;
    for (uint32_t i = listed; i-- > 0;) {
        const uint32_t bad = list[i].block;
        if (bad == c) {
            if (!put(kBadReservedEntry))
                return kNoBlock;
            c -= 1;
        } else if (bad + 1 == c) {
            if (!put(kBadReservedEntry) || !put(kBadReservedEntry))
                return kNoBlock;
            c -= 2;
        } else {
            // The next bad block lies below c - 1, so c and c - 1 are both good and can hold the
            // pair.
            break;
        }
    }
    if (!put(kBmpEntry) || !put(kBmpEntry))
        return kNoBlock;
    const uint32_t lower = c - 1;

    // Listed blocks in the reserved area get no replacement, and as the list ascends the loop can
    // end at the first of them.
    for (uint32_t j = 0; j < listed && list[j].block < m_rba_start; ++j) {
        if (list[j].block < first_replaced)
            continue;
        // The candidate M - k moves down past each listed block it meets.
        for (uint32_t i = listed; i-- > 0;)
            if (k < m_rba_blocks && list[i].block == m_last_block - k)
                map[k++] = kBadReservedEntry;
        if (k >= m_rba_blocks)
            return kNoBlock;
        // The list value gives the replacement for address translation, the map entry gives the
        // way back. In the example above k is now 5, so bad block 100 goes to 4090, and entry 5
        // becomes 0x80000064 under the default ReplacementEntry.
        list[j].value = m_last_block - k;
        map[k++] = ReplacementEntry(list[j].block);
    }
    return lower;
}
