// Whole jobs of the FlashFX block-map schemes (FlashFX Pro 3.0, 4.1, 4.1
// with OMAP, 3.0 with MarvelECC, TI X-Loader with FFX3.0) with an image of
// four blocks on the 2048 blocks of the NAND02GW3B: the two block map
// copies, which the schemes serve after the part's user blocks, lie in
// the reserved area at the top of every socket's part, with the map page's
// signature, geometry words, copy marker and entries worked out here by
// hand; the image blocks lie where the map rule puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "tests/support/ShortImageJob.h"

namespace {

using shortimage::PageBytes;

constexpr uint32_t kFileBlocks = 4;

// Map entries of the block map page: entry k for device block 2047 - k.
constexpr uint32_t kBadEntry = 0x7FFFFFFE;
constexpr uint32_t kCopyEntry = 0x7FFFFFFF;

// Bytes 8 to 31 of the map page around the copy marker (bytes 14-15).
// The reserved area is 2048 x 24 / 1024 = 48 blocks: 2000 main-area
// blocks with the parity bit, 0x800007D0; block-size code 17 (2^17
// bytes), 0x8011; page code 2048; R = 48, 0x8030.
const PageBytes kFx30Geometry = {0xD0, 0x07, 0x00, 0x80, 0x11, 0x80};
const PageBytes kFx30Rest = {0xD0, 0x07, 0x00, 0x80, 0x11, 0x80, 0x00, 0x08,
                             0xFF, 0xFF, 0x30, 0x80, 0x30, 0x80, 0xFF, 0xFF};
// The file system from block 12: R = 3 x 2036 / 128 = 47, 2036 - 47 = 1989
// blocks (0x7C5, odd already), block size 64 x 2048 truncated to 16 bits
// with the parity bit, 0x8000; R 0x002F (odd already).
const PageBytes kTiGeometry = {0xC5, 0x07, 0x00, 0x00, 0x00, 0x80};
const PageBytes kTiRest = {0xC5, 0x07, 0x00, 0x00, 0x00, 0x80, 0x00, 0x08,
                           0xFF, 0xFF, 0x2F, 0x00, 0x2F, 0x00, 0xFF, 0xFF};

const char* const kTiFeatures = "\"TI Partition: 2nd Image Start Block\" = 6\n"
                                "\"TI Partition: FS Image Start Block\" = 12\n"
                                "\"TI Partition: 1st Image Code Size (blocks)\" = 4\n"
                                "\"TI Partition: 2nd Image Code Size (blocks)\" = 4\n";

struct SocketCase {
    std::vector<uint32_t> bad;
    std::vector<uint32_t> imageBlocks;  // device block of each file block
    uint32_t copy0;                     // copy 1 in the block above
    std::vector<uint32_t> entries;      // from entry 0; 0xFFFFFFFF beyond
};

struct SchemeCase {
    const char* name;
    uint32_t id;
    const char* fpga;
    const char* features;
    const PageBytes* geometry;
    const PageBytes* rest;
    SocketCase sockets[2];
};

void PrintTo(const SchemeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Socket 2 has block 2 and the part's last block bad. The free-pair rule
// (76, 210, 212) and the top scan (142) both give entry 0 to the bad top
// block and the copies to 2045 and 2046; block 2 goes to the next free
// reserved block, 2044. TI X-Loader keeps block 2 inside its first boot
// image, which skips it.
const SocketCase kFx30Clean{{}, {0, 1, 2, 3}, 2046, {kCopyEntry, kCopyEntry}};
const SocketCase kFx30Bad{{2, 2047}, {0, 1, 2044, 3}, 2045, {kBadEntry, kCopyEntry, kCopyEntry, 0x80000002}};

const SchemeCase kCases[] = {
    {"Fx30Accelerated", 76, "accelerated", "", &kFx30Geometry, &kFx30Rest, {kFx30Clean, kFx30Bad}},
    {"Fx30Standard", 76, "standard", "", &kFx30Geometry, &kFx30Rest, {kFx30Clean, kFx30Bad}},
    {"Fx41Standard", 210, "standard", "", &kFx30Geometry, &kFx30Rest, {kFx30Clean, kFx30Bad}},
    {"Fx41OmapAccelerated", 212, "accelerated", "", &kFx30Geometry, &kFx30Rest, {kFx30Clean, kFx30Bad}},
    {"MarvelEccStandard", 142, "standard", "", &kFx30Geometry, &kFx30Rest, {kFx30Clean, kFx30Bad}},
    {"TiXLoaderAccelerated",
     141,
     "accelerated",
     kTiFeatures,
     &kTiGeometry,
     &kTiRest,
     {kFx30Clean, {{2, 2047}, {0, 1, 3, 4}, 2045, {kBadEntry, kCopyEntry, kCopyEntry}}}},
};

// The main area of map copy `copy`: signature, geometry, copy marker, the
// rest of the header, the entries, 0xFF.
PageBytes MapPageMain(const SchemeCase& c, const SocketCase& s, unsigned copy)
{
    PageBytes page(shortimage::kMainBytes, 0xFF);
    const uint8_t signature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
    auto at = std::copy(std::begin(signature), std::end(signature), page.begin());
    at = std::copy(c.geometry->begin(), c.geometry->end(), at);
    at = std::fill_n(at, 2, copy == 0 ? 0x00 : 0xFF);
    at = std::copy(c.rest->begin(), c.rest->end(), at);
    for (uint32_t entry : s.entries)
        for (unsigned i = 0; i < 4; ++i)
            *at++ = static_cast<uint8_t>(entry >> (8 * i));
    return page;
}

class ShortImageFlashFx : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(ShortImageFlashFx, BothMapCopiesInTheReservedAreaOfEverySocket)
{
    const SchemeCase& c = GetParam();
    const std::string image = shortimage::MainImage(kFileBlocks);
    testsupport::TempFolder folder;
    const shortimage::JobRun run =
        shortimage::RunJob(folder, image, c.fpga, c.id, c.features, {c.sockets[0].bad, c.sockets[1].bad});
    ASSERT_EQ(run.status, 0) << run.err << run.report;
    for (unsigned socket = 1; socket <= 2; ++socket) {
        SCOPED_TRACE("socket " + std::to_string(socket));
        const SocketCase& s = c.sockets[socket - 1];
        shortimage::ExpectImageBlocks(run, socket, image, s.imageBlocks);
        for (unsigned copy = 0; copy < 2; ++copy) {
            SCOPED_TRACE("copy " + std::to_string(copy));
            shortimage::ExpectBytesAt(run, socket, s.copy0 + copy, 0, 0, MapPageMain(c, s, copy));
            shortimage::ExpectErasedFrom(run, socket, s.copy0 + copy, 1);
        }
        shortimage::ExpectPassedWithBlocksBeyondImage(run, socket, {s.copy0, s.copy0 + 1});
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, ShortImageFlashFx, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
