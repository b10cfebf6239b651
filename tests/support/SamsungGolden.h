// What each Samsung control-block scheme leaves on a socket's part, worked
// out from the schemes' published layouts for the tests: the PCB blocks and
// replacements of a socket's bad blocks, the device block of every image
// block, and every page of every PCB block in the bus order that the part
// receives.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/PcbReference.h"

namespace SamsungGolden {

enum Scheme : uint32_t {
    kGbbm22 = 95,
    kCorvell = 112,
    kXsr = 172,
    kGbbm2 = 33,
    kGbbm2Upcb = 28,
    kPia = 77,
};

struct Config {
    uint32_t scheme;
    uint32_t devBlocks = 64;
    uint32_t imageBlocks = 64;
    uint32_t pagesPerBlock = 8;
    PcbRef::Geometry geometry{2048, 64, false, false};
    uint32_t U = 2, S = 20, R = 48, M = 16;
    uint32_t B = 4;                               // boot-loader blocks (XSR)
    std::vector<PcbRef::Partition> partitions;    // as they stand on the partition page
    uint32_t epiaId = 0, epiaSize = 0;
    std::string epia1, epia2;
    uint32_t lpcbLocation = 0;                    // GBBM2_UPCB

    bool SmallPages() const { return geometry.mainBytes <= 1024 && geometry.spareBytes <= 32; }
    uint32_t PcbBlocks() const { return scheme == kGbbm2 || scheme == kGbbm2Upcb ? 3 : 6; }
    uint32_t UpperPcbBlocks() const { return PcbBlocks() == 3 ? 2 : 4; }
    // Logical blocks before the PCB blocks.
    uint32_t UserBlocks() const { return scheme == kXsr ? R : imageBlocks - U - M; }
    // The features that give this setup (without the texts).
    std::map<std::string, uint32_t> Features() const;
};

// One socket's PCB blocks (upper ones first) and replacements.
struct Socket {
    std::vector<uint32_t> bad;
    std::vector<uint32_t> pcbs;
    std::map<uint32_t, uint32_t> replacement;
};
Socket Place(const Config& setup, const std::vector<uint32_t>& bad);

// The device block of user logical block `logical`.
uint32_t UserBlock(const Config& setup, const Socket& socket, uint32_t logical);

// The image page of an image block, as the host has it.
using ImagePages = std::function<PcbRef::Page(uint32_t block, uint32_t page)>;
// The page that the socket's PCB block k receives on page `page`.
PcbRef::Page PcbPage(const Config& setup, const Socket& socket, uint32_t k, uint32_t page, const ImagePages& image);

} // namespace SamsungGolden
