// A host window over one image block of pseudo-random bytes, for schemes
// whose parts are too large for a window over the whole image.
#pragma once

#include <cstdint>
#include <vector>

#include "include/FlashAlg64.h"
#include "tests/support/FlashFxCodes.h"

struct BlockWindow {
    BlockWindow(uint32_t block, uint32_t pagesPerBlock, uint32_t pageBytes)
        : pageBytes(pageBytes), bytes(LcgBytes(block + 1, size_t{pagesPerBlock} * pageBytes))
    {
        info.bufferStart = bytes.data();
        info.lastValid = bytes.data() + bytes.size() - 1;
        info.imageOffset = block * pagesPerBlock * pageBytes;
        info.firstBlock = block;
        info.blockCount = 1;
    }
    Bytes Page(uint32_t page) const
    {
        return Bytes(bytes.begin() + page * pageBytes, bytes.begin() + (page + 1) * pageBytes);
    }

    uint32_t pageBytes;
    Bytes bytes;
    ImagePageInfo info{};
};
