/*
 * Small adapters that turn byte sizes, block lists and sparse entries into the values the scheme
 * harness works with.
 */
#include "tests/support/FormatHarness.h"

Geometry FormatPart(uint32_t blocks, uint32_t pages, uint32_t mainBytes, uint32_t spareBytes, uint8_t width)
{
    Geometry g;
    g.devBlocks = blocks;
    g.imageBlocks = blocks;
    g.pagesPerBlock = pages;
    // Sizes count bus words: 2048 bytes are 1024 words at width 16.
    g.pageWords = mainBytes * 8 / width;
    g.spareWords = spareBytes * 8 / width;
    g.width = width;
    return g;
}

BadBlocks BadOn(uint8_t mask, const std::vector<uint32_t>& blocks)
{
    BadBlocks bad;
    for (uint32_t b : blocks)
        bad[b] = mask;
    return bad;
}

Bytes ServedPage0(BadBlockMgr& scheme, const SchemeHarness& h, uint32_t block, unsigned d)
{
    ImagePageInfo info{};
    // Starts as gang so that the check below proves the scheme itself switched the mode.
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    unsigned char* data[4] = {};
    scheme.PageDataGet(block, 0, mode, data, info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return Bytes(data[d], data[d] + h.PageBytes());
}

std::vector<uint32_t> MapEntries(std::vector<uint32_t> head, uint32_t count, const std::map<uint32_t, uint32_t>& at)
{
    // Resizing also cuts a longer head; indexes in `at` must be below count.
    head.resize(count, 0xFFFFFFFF);
    for (auto [k, value] : at)
        head[k] = value;
    return head;
}
