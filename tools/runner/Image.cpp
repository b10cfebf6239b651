#include "tools/runner/Image.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace runner {
namespace {

std::vector<uint8_t> FileRead(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw JobError("image " + file.string() + ": cannot be read (missing or not readable)");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw JobError("image " + file.string() + ": read error");
    if (bytes.empty())
        throw JobError("image " + file.string() + ": is empty");
    return bytes;
}

// Main areas only: every page's main bytes get their spare bytes, all 0xFF.
std::vector<uint8_t> WithSpare(const std::vector<uint8_t>& main, const sim::NandGeometry& g)
{
    std::vector<uint8_t> pages;
    for (size_t at = 0; at < main.size(); at += g.mainBytes) {
        const size_t bytes = std::min<size_t>(g.mainBytes, main.size() - at);
        pages.insert(pages.end(), main.begin() + at, main.begin() + at + bytes);
        pages.insert(pages.end(), g.PageBytes() - bytes, 0xFF);
    }
    return pages;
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
    const std::string name = "image " + job.image.string();
    std::vector<uint8_t> file = FileRead(job.image);
    if (job.imageLayout == ImageLayout::MainAndSpare && file.size() % g.PageBytes())
        throw JobError(name + ": " + std::to_string(file.size()) + " bytes is not a whole number of " +
                       std::to_string(g.PageBytes()) + "-byte pages (main and spare); for main areas only set "
                       "image_layout = \"main\"");
    std::vector<uint8_t> image = job.imageLayout == ImageLayout::MainOnly ? WithSpare(file, g) : std::move(file);
    const size_t blockBytes = size_t{g.pagesPerBlock} * g.PageBytes();
    const size_t deviceBytes = blockBytes * g.blocks;
    if (image.size() > deviceBytes)
        throw JobError(name + ": is larger than the device: " + std::to_string(image.size()) +
                       " bytes with spare areas, at most " + std::to_string(deviceBytes));
    image.resize((image.size() + blockBytes - 1) / blockBytes * blockBytes, 0xFF);
    return image;
}

} // namespace runner
