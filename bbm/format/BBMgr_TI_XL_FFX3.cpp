/*
 * Lays a part out as two boot-image areas, where bad blocks are skipped, and a file-system area,
 * where the base replaces them through its block map. Initialize takes the bounds of the areas
 * from the host's features, checks them and derives the padding behind each image's code. After a
 * scan the base calls CheckSockets, which weighs the bad blocks against that padding, and then
 * MapSocket, which leaves the image areas out of the replacements. BlockNumTranslate sends blocks
 * below m_fs_start through RegionPlace and the rest to the base.
 */
#include "bbm/format/BBMgr_TI_XL_FFX3.h"

#include "include/ProgAPI.h"
#include "include/ose.h"

BadBlockMgr* BBMgr_TI_XL_FFX3::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_TI_XL_FFX3>(params, 0);
}

BBMgr_TI_XL_FFX3::~BBMgr_TI_XL_FFX3()
{
    dbgprintf("BBMgr_TI_XL_FFX3: dtor\n");
}

void BBMgr_TI_XL_FFX3::Refuse(const char* feature, uint32_t value, uint32_t most)
{
    ReportError(553, Text("Invalid setting for \"%s\": %u (at most %u)", feature, static_cast<unsigned>(value),
                          static_cast<unsigned>(most))
                         .c_str());
}

void BBMgr_TI_XL_FFX3::Initialize()
{
    m_img1_start = OptionalFeatureGet(kImg1StartFeature, m_img1_start);
    m_img2_start = OptionalFeatureGet(kImg2StartFeature, m_img2_start);
    m_fs_start = OptionalFeatureGet(kFsStartFeature, m_fs_start);
    m_img1_blocks = OptionalFeatureGet(kImg1BlocksFeature, m_img1_blocks);
    m_img2_blocks = OptionalFeatureGet(kImg2BlocksFeature, m_img2_blocks);
    // The header announces this reserved area, so the replacements use it too.
    const uint32_t reserved = m_fs_start <= m_dev_blocks ? (3 * (m_dev_blocks - m_fs_start)) >> 7 : 0;
    // With the default start 165 on a part of 4096 blocks this is 3 x 3931 / 128 = 92 blocks. A
    // start past the part gives 0 instead of a wrapped difference, and is refused below.
    m_blk_bad_max = reserved;
    // The call goes past FlashFxBmp::Initialize, which would set m_blk_bad_max again and lay out D
    // x 24 / 1024 blocks.
    BadBlockMgr::Initialize();

    PostEvent("1st ptn, start at blk #%d, total #%d blks\n", static_cast<int>(m_img1_start),
              static_cast<int>(m_img1_blocks));
    PostEvent("2nd ptn, start at blk #%d, total #%d blks\n", static_cast<int>(m_img2_start),
              static_cast<int>(m_img2_blocks));
    PostEvent("FFX ptn, start at blk #%d\n", static_cast<int>(m_fs_start));
    // The starts must ascend, because the unsigned differences below are area lengths only then.
    if (!(m_img1_start < m_img2_start && m_img2_start < m_fs_start))
        ReportError(553, "Image 1 followed by 2 then File System");
    // Each image's code fits its area, and the file system lies on the part.
    if (m_img1_blocks > m_img2_start - m_img1_start)
        Refuse(kImg1BlocksFeature, m_img1_blocks, m_img2_start - m_img1_start);
    if (m_img2_blocks > m_fs_start - m_img2_start)
        Refuse(kImg2BlocksFeature, m_img2_blocks, m_fs_start - m_img2_start);
    if (m_fs_start > m_dev_blocks)
        Refuse(kFsStartFeature, m_fs_start, m_dev_blocks);
    // The defaults leave 53 - 0 - 52 = 1 block of padding behind image 1 and 165 - 53 - 56 = 56
    // behind image 2.
    m_img1_pad = m_img2_start - m_img1_start - m_img1_blocks;
    m_img2_pad = m_fs_start - m_img2_start - m_img2_blocks;

    // Padding is taken out of the host's mask: with the defaults, block 52 and blocks 109 to 164.
    // This comes before LayOut, which applies the flags.
    for (uint32_t block = m_img1_start + m_img1_blocks; block < m_img2_start; ++block)
        m_prog_api_p->BlockFlagSet(1, block, 0);
    for (uint32_t block = m_img2_start + m_img2_blocks; block < m_fs_start; ++block)
        m_prog_api_p->BlockFlagSet(1, block, 0);
    LayOut(reserved);
    // The two copies follow the file system.
    if (m_fs_start > m_user_blocks)
        Refuse(kFsStartFeature, m_fs_start, m_user_blocks);
}

bool BBMgr_TI_XL_FFX3::CheckSockets()
{
    bool stop = false;
    for (uint32_t d = 0; d < 4; ++d) {
        const auto socket = static_cast<int>(SocketNumChange(d + 1));
        const BB_LIST_ENTRY* list = m_bad_blk_list[d].get();
        // The list ascends, so its first entry tells whether a bad block lies before image 1.
        if (m_bad_blk_listed[d] != 0 && list[0].block < m_img1_start) {
            const Text message("Bad block %u before Image 1 has no place on DUT%d \n",
                               static_cast<unsigned>(list[0].block), socket);
            // The call stands before "|| stop" so that a stop from an earlier socket does not keep
            // this one from being failed.
            stop = FailSocketForGood(d, message.c_str()) || stop;
        } else if (CountListed(d, m_img1_start, m_img2_start - 1) > m_img1_pad) {
            // A bad block anywhere in the area, padding included, costs one good block, so the
            // code fits as long as the count does not exceed the padding. With the defaults one
            // bad block in 0 to 52 is absorbed, and two leave 51 good blocks for 52 of code.
            const Text message("There are too many bad blocks in Image 1 on the device need:%d blocks of padding on "
                               "DUT%d \n",
                               static_cast<int>(m_img1_pad), socket);
            stop = FailSocketForGood(d, message.c_str()) || stop;
        } else if (CountListed(d, m_img2_start, m_fs_start - 1) > m_img2_pad) {
            const Text message("There are too many bad blocks in Image 2 on the device need:%d blocks of padding on "
                               "DUT%d \n",
                               static_cast<int>(m_img2_pad), socket);
            stop = FailSocketForGood(d, message.c_str()) || stop;
        }
    }
    return stop;
}

uint32_t BBMgr_TI_XL_FFX3::MapSocket(uint32_t dut, uint32_t* map)
{
    // Bad blocks below m_fs_start take no reserved block, since RegionPlace skips them.
    return PlaceByTopScan(dut, map, m_fs_start);
}

// Padding holds no image data and has no place.
uint32_t BBMgr_TI_XL_FFX3::RegionPlace(uint32_t dut, uint32_t logical) const
{
    if (logical < m_img1_start)
        return SkipFrom(dut, logical, 0);
    // The skip starts at the image's own first block: with the defaults and block 10 bad, logical
    // 10 lands on 11 and logical 51 on 52. Image 2 still starts at 53.
    if (logical < m_img1_start + m_img1_blocks)
        return SkipFrom(dut, logical, m_img1_start);
    if (logical >= m_img2_start && logical < m_img2_start + m_img2_blocks)
        return SkipFrom(dut, logical, m_img2_start);
    return kNoBlock;
}

void BBMgr_TI_XL_FFX3::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    // The two map copies also take this path, since Initialize refuses a file-system start above
    // N.
    if (logical >= m_fs_start) {
        FlashFxBmp::BlockNumTranslate(logical, phys);
        return;
    }
    for (uint32_t d = 0; d < 4; ++d)
        phys[d] = m_failed[d] ? kNoBlock : RegionPlace(d, logical);
}

BBMgr_TI_XL_FFX3::BmpFields BBMgr_TI_XL_FFX3::Fields()
{
    // The count covers the file system without its reserved area: 4096 - 165 - 92 = 3839, which
    // has eleven one bits, so bit 31 stays clear.
    uint32_t main_blocks = m_dev_blocks - m_fs_start - m_rba_blocks;
    InsertParityBit(main_blocks, 1, 31);
    // The block size in bus words, in 16 bits.
    auto block_words = static_cast<uint16_t>(m_page_size * m_pages_per_block);
    InsertParityBit(block_words, 1, 15);
    auto reserved = static_cast<uint16_t>(m_rba_blocks);
    InsertParityBit(reserved, 1, 15);
    return {main_blocks, block_words, reserved};
}

uint32_t BBMgr_TI_XL_FFX3::ReplacementEntry(uint32_t bad)
{
    // PlaceByTopScan passes no block below m_fs_start, so this cannot wrap. Block 168 becomes 3,
    // whose two one bits set bit 31: 0x80000003.
    uint32_t entry = bad - m_fs_start;
    InsertParityBit(entry, 1, 31);
    return entry;
}

bool BBMgr_TI_XL_FFX3::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"TI X-Loader and FFX3.0", 0x8D, "..\\BBMgr_TI_XL_FFX3.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
