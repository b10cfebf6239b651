// Whole jobs through the job runner on the NAND02GW3B with an image file of
// a few blocks, far shorter than the part: the job file, the run, and the
// checks of each socket against the parts' dumps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/TempFolder.h"

namespace shortimage {

using PageBytes = std::vector<uint8_t>;

constexpr uint32_t kPages = 64;
constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kDeviceBlocks = 2048;

// The main bytes of `blocks` blocks, no byte 0xFF, each page its own.
std::string MainImage(uint32_t blocks);

// Image page `page` of the image's linear page list as the part holds it:
// the main bytes, then erased spare bytes; erased beyond the file.
PageBytes ImagePage(const std::string& mainImage, uint32_t linearPage);
inline PageBytes ImagePage(const std::string& mainImage, uint32_t block, uint32_t page)
{
    return ImagePage(mainImage, block * kPages + page);
}

// One socket's part: its factory bad blocks, and what a target left on it.
struct SocketSetup {
    SocketSetup(std::vector<uint32_t> bad_, std::string preload_ = "")
        : bad(std::move(bad_)), preload(std::move(preload_))
    {
    }
    std::vector<uint32_t> bad;
    std::string preload;  // dump bytes from block 0, if any
};

struct JobRun {
    int status = 0;
    std::string err;
    nlohmann::json report;
    std::filesystem::path output;

    // Raw page of a socket's dump; erased beyond the dump's end.
    PageBytes DevicePage(unsigned socket, uint32_t block, uint32_t page) const;
    const nlohmann::json& Socket(unsigned socket) const;
};

// Erase, program and verify of `mainImage` (layout "main") on sockets 1
// to sockets.size(), on the FPGA kind, with the scheme and the job file's
// other [features] lines.
JobRun RunJob(const testsupport::TempFolder& folder, const std::string& mainImage, const std::string& fpga,
              uint32_t scheme, const std::string& features, const std::vector<SocketSetup>& sockets);

// The socket passed and its report lists `beyond` as the blocks written
// beyond the image.
void ExpectPassedWithBlocksBeyondImage(const JobRun& run, unsigned socket, const std::vector<uint32_t>& beyond);

// Every page of device block `block` holds the image's linear pages from
// `firstImagePage` on.
void ExpectImagePages(const JobRun& run, unsigned socket, const std::string& mainImage, uint32_t block,
                      uint32_t firstImagePage);

// Each image block of the file on its device block, one per entry.
void ExpectImageBlocks(const JobRun& run, unsigned socket, const std::string& mainImage,
                       const std::vector<uint32_t>& deviceBlocks);

// The bytes at `offset` of a device page.
void ExpectBytesAt(const JobRun& run, unsigned socket, uint32_t block, uint32_t page, uint32_t offset,
                   const PageBytes& bytes);

// Pages `from` to the block's end are erased.
void ExpectErasedFrom(const JobRun& run, unsigned socket, uint32_t block, uint32_t from);

// The [features] line of a number.
std::string Feature(const std::string& name, uint32_t value);

} // namespace shortimage
