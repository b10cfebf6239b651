// Whole jobs of the reserve schemes whose tables lie at the top of the part
// with an image of four blocks on the 2048 blocks of the NAND02GW3B:
// MTK_MTD_MP's two signed map sectors in the pool of M + 2 blocks at the
// part's end, and Samsung Windows CE style's fix-up table in the highest
// good block of the top M + 1; every socket's sectors and tables byte for
// byte from its own bad blocks, the image blocks where the schemes put
// them.
#include <gtest/gtest.h>

#include "tests/support/ShortImageJob.h"

namespace {

using shortimage::kPages;
using shortimage::PageBytes;

constexpr uint32_t kFileBlocks = 4;
constexpr uint32_t kMaxBad = 20;

const char* Fpga(bool accelerated)
{
    return accelerated ? "accelerated" : "standard";
}

std::string Features(uint32_t id)
{
    return shortimage::Feature("Bad block handling type", id) + shortimage::Feature("BB: max allowed", kMaxBad);
}

// ---- MTK_MTD_MP ------------------------------------------------------------

// The pool is blocks 2048 - (20 + 2) = 2026 to 2047: map block 2 on its
// first good block, map block 1 on the next, replacements from the top.
constexpr uint32_t kPoolStart = 2026;

struct PoolSocket {
    std::vector<uint32_t> bad;
    std::vector<uint32_t> imageBlocks;
    uint32_t map2, map1;
    std::vector<std::pair<uint32_t, uint32_t>> replacements;  // {bad block, pool block}
};

// Socket 2: image block 1 bad, replaced by the pool's top block; the pool's
// first block bad, so that the map blocks move up by one.
const PoolSocket kPoolSockets[2] = {{{}, {0, 1, 2, 3}, 2026, 2027, {}},
                                    {{1, 2026}, {0, 2047, 2, 3}, 2027, 2028, {{1, 2047}}}};

// Page 0 of a map block: signature, the map-block flag, the entries of the
// 22 pool blocks, zeros, the sum of the 127 words before it; 0xFF beyond.
PageBytes MapSectorPage(const PoolSocket& s, bool mapBlock2)
{
    PageBytes page(shortimage::kPageBytes, 0xFF);
    const uint8_t head[12] = {0x0E, 0xC7, 0xB3, 0x5D, static_cast<uint8_t>(mapBlock2 ? 1 : 0)};
    std::copy(std::begin(head), std::end(head), page.begin());
    auto entry = [&](uint32_t block) { return page.begin() + 12 + 4 * (block - kPoolStart); };
    for (uint32_t block = kPoolStart; block < shortimage::kDeviceBlocks; ++block)
        entry(block)[3] = 0x00;
    entry(s.map1)[0] = entry(s.map2)[0] = 0xFC;
    for (uint32_t b : s.bad)
        if (b >= kPoolStart)
            entry(b)[0] = 0xF9;
    for (const auto& [bad, pool] : s.replacements) {
        entry(pool)[0] = static_cast<uint8_t>(bad);
        entry(pool)[1] = static_cast<uint8_t>(bad >> 8);
        entry(pool)[2] = static_cast<uint8_t>(bad >> 16);
    }
    std::fill(page.begin() + 492, page.begin() + 508, 0x00);
    uint32_t sum = 0;
    for (uint32_t at = 0; at < 508; at += 4)
        sum += page[at] | page[at + 1] << 8 | page[at + 2] << 16 | uint32_t{page[at + 3]} << 24;
    for (unsigned i = 0; i < 4; ++i)
        page[508 + i] = static_cast<uint8_t>(sum >> (8 * i));
    return page;
}

class ShortImagePool : public ::testing::TestWithParam<bool> {};

TEST_P(ShortImagePool, BothMapSectorsInThePoolOfEverySocket)
{
    const std::string image = shortimage::MainImage(kFileBlocks);
    testsupport::TempFolder folder;
    const shortimage::JobRun run = shortimage::RunJob(folder, image, Fpga(GetParam()), Features(214),
                                                      {{kPoolSockets[0].bad, ""}, {kPoolSockets[1].bad, ""}});
    ASSERT_EQ(run.status, 0) << run.err << run.report;
    for (unsigned socket = 1; socket <= 2; ++socket) {
        SCOPED_TRACE("socket " + std::to_string(socket));
        const PoolSocket& s = kPoolSockets[socket - 1];
        shortimage::ExpectImageBlocks(run, socket, image, s.imageBlocks);
        EXPECT_EQ(run.DevicePage(socket, s.map2, 0), MapSectorPage(s, true));
        EXPECT_EQ(run.DevicePage(socket, s.map1, 0), MapSectorPage(s, false));
        shortimage::ExpectErasedFrom(run, socket, s.map2, 1);
        shortimage::ExpectErasedFrom(run, socket, s.map1, 1);
        shortimage::ExpectPassedWithBlocksBeyondImage(run, socket, {s.map2, s.map1});
    }
}

INSTANTIATE_TEST_SUITE_P(Fpga, ShortImagePool, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Accelerated" : "Standard"); });

// ---- Samsung Windows CE style ------------------------------------------------

// The table block T is the highest good block of 2027 to 2047, here 2047
// on both sockets, and takes logical block 2048 - 20 - 1 = 2027; a bad
// block is replaced by T - 1. The scheme reads its marks at spare byte 2,
// which the runner's factory marks do not set: socket 2's part comes
// from a target that marked block 2 in spare bytes 0 to 5 of its first
// two pages, so that block 2 is bad for the scheme too; those mark bytes
// keep block 2 among the blocks that hold anything but factory marks.
constexpr uint32_t kTable = 2047;

std::string MarkedPart(uint32_t block)
{
    const size_t blockBytes = size_t{kPages} * shortimage::kPageBytes;
    std::string part((block + 1) * blockBytes, '\xFF');
    for (uint32_t page : {0u, 1u})
        std::fill_n(part.begin() + static_cast<long>(block * blockBytes + page * shortimage::kPageBytes +
                                                     shortimage::kMainBytes),
                    6, '\0');
    return part;
}

struct FixUpSocket {
    std::vector<uint32_t> bad;
    std::vector<uint32_t> imageBlocks;  // device block of each logical block of the file
    std::vector<std::pair<uint32_t, uint32_t>> replacements;
    std::vector<uint32_t> beyond;
};

const FixUpSocket kFixUpSockets[2] = {{{}, {0, 1, 2, 3}, {}, {kTable}},
                                      {{2}, {0, 1, 2046, 3}, {{2, 2046}}, {2, kTable}}};

class ShortImageFixUp : public ::testing::TestWithParam<bool> {};

TEST_P(ShortImageFixUp, TheTableBlockAtTheTopOfEverySocket)
{
    const std::string image = shortimage::MainImage(kFileBlocks);
    testsupport::TempFolder folder;
    const shortimage::JobRun run = shortimage::RunJob(folder, image, Fpga(GetParam()), Features(16),
                                                      {{kFixUpSockets[0].bad, ""}, {kFixUpSockets[1].bad, MarkedPart(2)}});
    ASSERT_EQ(run.status, 0) << run.err << run.report;
    for (unsigned socket = 1; socket <= 2; ++socket) {
        SCOPED_TRACE("socket " + std::to_string(socket));
        const FixUpSocket& s = kFixUpSockets[socket - 1];
        // The image one page on: logical block L, page p holds image page
        // 64 L + p + 1; T's page 0 the image's first page.
        for (uint32_t logical = 0; logical < kFileBlocks; ++logical)
            shortimage::ExpectImagePages(run, socket, image, s.imageBlocks[logical], logical * kPages + 1);
        EXPECT_EQ(run.DevicePage(socket, kTable, 0), shortimage::ImagePage(image, 0));
        // Slot 0 the count, slot 1 + b block b's replacement; 1024 slots
        // of 16 bits, low byte first, in the main area of pages 1 and 2,
        // slot 2048 in page 3.
        PageBytes slots(3 * shortimage::kMainBytes, 0xFF);
        slots[0] = static_cast<uint8_t>(s.replacements.size());
        slots[1] = 0x00;
        for (const auto& [bad, replacement] : s.replacements) {
            slots[2 * (1 + bad)] = static_cast<uint8_t>(replacement);
            slots[2 * (1 + bad) + 1] = static_cast<uint8_t>(replacement >> 8);
        }
        for (uint32_t page = 1; page <= 3; ++page)
            shortimage::ExpectBytesAt(
                run, socket, kTable, page, 0,
                PageBytes(slots.begin() + (page - 1) * shortimage::kMainBytes,
                          slots.begin() + page * shortimage::kMainBytes));
        shortimage::ExpectErasedFrom(run, socket, kTable, 4);
        shortimage::ExpectPassedWithBlocksBeyondImage(run, socket, s.beyond);
    }
}

INSTANTIATE_TEST_SUITE_P(Fpga, ShortImageFixUp, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Accelerated" : "Standard"); });

} // namespace
