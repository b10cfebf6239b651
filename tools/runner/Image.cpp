/*
 * Builds the host's image buffer, either generated or read from the job's file. ImageLoad settles
 * every size question first, then allocates whole blocks of 0xFF and reads the file to the start
 * of that buffer. A main-only file is then spread to its final page positions in place, without a
 * second buffer.
 */
#include "tools/runner/Image.h"

#include <cstdio>
#include <cstring>

#include "tools/runner/InputFile.h"

namespace runner {
namespace {

uint64_t CeilDiv(uint64_t n, uint64_t d)
{
    // Rounds up: 5000 bytes in 2048-byte main areas take 3 pages.
    return (n + d - 1) / d;
}

// Spreads `pages` main areas, read one after the other to the start of
// `image`, to their pages and gives each page blank spare bytes. Works from
// the last page down, so that no main area is overwritten before it moved.
void SpreadMainAreas(std::vector<uint8_t>& image, uint64_t mainBytesRead, const sim::NandGeometry& g)
{
    const uint64_t pages = CeilDiv(mainBytesRead, g.mainBytes);
    for (uint64_t page = pages; page-- > 0;) {
        const uint64_t from = page * g.mainBytes;
        // The last page may be short: of 5000 bytes, page 2 gets 904.
        const size_t bytes = static_cast<size_t>(std::min<uint64_t>(g.mainBytes, mainBytesRead - from));
        uint8_t* to = image.data() + page * g.PageBytes();
        // Source and target can overlap, as page 1 moves up by one spare area only; memcpy would
        // not do.
        std::memmove(to, image.data() + from, bytes);
        // Fills the rest of a short main area as well as the spare bytes. What it overwrites there
        // has already moved to a later page.
        std::memset(to + bytes, 0xFF, g.PageBytes() - bytes);
    }
}

} // namespace

std::vector<uint8_t> DemoImage(uint32_t blocks, const sim::NandGeometry& g)
{
    std::vector<uint8_t> image;
    image.reserve(size_t{blocks} * g.pagesPerBlock * g.PageBytes());
    for (uint32_t block = 0; block < blocks; ++block) {
        for (uint32_t page = 0; page < g.pagesPerBlock; ++page) {
            char label[48];
            const int length = std::snprintf(label, sizeof label, "demo image block %u page %u ", block, page);
            // The label keeps pages apart where the pattern repeats: block 3 page 0 and block 0
            // page 7 both start it at 21.
            for (uint32_t i = 0; i < g.mainBytes; ++i)
                image.push_back(i < static_cast<uint32_t>(length) ? static_cast<uint8_t>(label[i])
                                                                  : static_cast<uint8_t>(block * 7 + page * 3 + i));
            image.insert(image.end(), g.spareBytes, 0xFF);
        }
    }
    return image;
}

std::vector<uint8_t> ImageLoad(const Job& job, const sim::NandGeometry& g)
{
    if (job.image.empty())
        return DemoImage(job.generatedImageBlocks, g);
    InputFile file(job.image, "image " + job.image.string());
    const uint64_t size = file.Size();
    if (size == 0)
        file.Fail("is empty");
    const bool mainOnly = job.imageLayout == ImageLayout::MainOnly;
    // A main-only file may end within a page; the padding completes it.
    if (!mainOnly && size % g.PageBytes())
        file.Fail(std::to_string(size) + " bytes is not a whole number of " + std::to_string(g.PageBytes()) +
                  "-byte pages (main and spare); for main areas only set image_layout = \"main\"");
    const uint64_t blockBytes = uint64_t{g.pagesPerBlock} * g.PageBytes();
    const uint64_t deviceBytes = blockBytes * g.blocks;
    const uint64_t withSpare = mainOnly ? CeilDiv(size, g.mainBytes) * g.PageBytes() : size;
    if (withSpare > deviceBytes)
        file.Fail("is larger than the device: " + std::to_string(withSpare) + " bytes with spare areas, at most " +
                  std::to_string(deviceBytes));

    // The buffer is never shorter than the file, and what the file does not cover stays 0xFF.
    std::vector<uint8_t> image(static_cast<size_t>(CeilDiv(withSpare, blockBytes) * blockBytes), 0xFF);
    file.ReadAll(image.data());
    if (mainOnly)
        SpreadMainAreas(image, size, g);
    return image;
}

} // namespace runner
