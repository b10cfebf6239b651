// Whole jobs of the reserve schemes whose tables lie at the top of the part
// with an image of four blocks on the 2048 blocks of the NAND02GW3B:
// MTK_MTD_MP's two signed map sectors in the pool of M + 2 blocks at the
// part's end, and Samsung Windows CE style's fix-up table in the highest
// good block of the top M + 1; every socket's sectors and tables byte for
// byte from its own bad blocks, the image blocks where the schemes put
// them.
#include <gtest/gtest.h>

#include "tests/support/ReserveTables.h"
#include "tests/support/ShortImageJob.h"

namespace {

using shortimage::kPages;

constexpr uint32_t kFileBlocks = 4;
constexpr uint32_t kMaxBad = 20;

const char* Fpga(bool accelerated)
{
    return accelerated ? "accelerated" : "standard";
}

std::string MaxBad()
{
    return shortimage::Feature("BB: max allowed", kMaxBad);
}

// ---- MTK_MTD_MP ------------------------------------------------------------

// The pool is blocks 2048 - (20 + 2) = 2026 to 2047: map block 2 on its
// first good block, map block 1 on the next, replacements from the top.
struct PoolSocket {
    std::vector<uint32_t> bad;
    std::vector<uint32_t> imageBlocks;
    uint32_t map2, map1;
};

// Socket 2: image block 1 bad, replaced by the pool's top block; the pool's
// first block bad, so that the map blocks move up by one.
const PoolSocket kPoolSockets[2] = {{{}, {0, 1, 2, 3}, 2026, 2027}, {{1, 2026}, {0, 2047, 2, 3}, 2027, 2028}};

class ShortImagePool : public ::testing::TestWithParam<bool> {};

TEST_P(ShortImagePool, BothMapSectorsInThePoolOfEverySocket)
{
    const std::string image = shortimage::MainImage(kFileBlocks);
    testsupport::TempFolder folder;
    const shortimage::JobRun run = shortimage::RunJob(folder, image, Fpga(GetParam()), 214, MaxBad(),
                                                      {kPoolSockets[0].bad, kPoolSockets[1].bad});
    ASSERT_EQ(run.status, 0) << run.err << run.report;
    for (unsigned socket = 1; socket <= 2; ++socket) {
        SCOPED_TRACE("socket " + std::to_string(socket));
        const PoolSocket& s = kPoolSockets[socket - 1];
        shortimage::ExpectImageBlocks(run, socket, image, s.imageBlocks);
        const Bytes sector2 = PoolMapSector2(s.bad, shortimage::kDeviceBlocks, kMaxBad, shortimage::kPageBytes);
        EXPECT_EQ(run.DevicePage(socket, s.map2, 0), sector2);
        EXPECT_EQ(run.DevicePage(socket, s.map1, 0), PoolMapSector1(sector2));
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
    std::vector<uint32_t> beyond;
};

const FixUpSocket kFixUpSockets[2] = {{{}, {0, 1, 2, 3}, {kTable}}, {{2}, {0, 1, 2046, 3}, {2, kTable}}};

class ShortImageFixUp : public ::testing::TestWithParam<bool> {};

TEST_P(ShortImageFixUp, TheTableBlockAtTheTopOfEverySocket)
{
    const std::string image = shortimage::MainImage(kFileBlocks);
    testsupport::TempFolder folder;
    const shortimage::JobRun run = shortimage::RunJob(folder, image, Fpga(GetParam()), 16, MaxBad(),
                                                      {kFixUpSockets[0].bad, {kFixUpSockets[1].bad, MarkedPart(2)}});
    ASSERT_EQ(run.status, 0) << run.err << run.report;
    // The table's pages: 1024 main and 32 spare slots of 16 bits each; the
    // full ones carry the image's first spare area, erased here.
    const uint32_t tablePages = kPages - 1;
    const Bytes erasedSpare(shortimage::kPageBytes - shortimage::kMainBytes, 0xFF);
    for (unsigned socket = 1; socket <= 2; ++socket) {
        SCOPED_TRACE("socket " + std::to_string(socket));
        const FixUpSocket& s = kFixUpSockets[socket - 1];
        // The image one page on: logical block L, page p holds image page
        // 64 L + p + 1; T's page 0 the image's first page.
        for (uint32_t logical = 0; logical < kFileBlocks; ++logical)
            shortimage::ExpectImagePages(run, socket, image, s.imageBlocks[logical], logical * kPages + 1);
        const Fixup fixup = FixupReference(s.bad, shortimage::kDeviceBlocks, kMaxBad);
        ASSERT_EQ(fixup.table, kTable);
        EXPECT_EQ(run.DevicePage(socket, kTable, 0), shortimage::ImagePage(image, 0));
        const Bytes table = FixupPages(fixup, shortimage::kMainBytes / 2,
                                       (shortimage::kPageBytes - shortimage::kMainBytes) / 2, tablePages, erasedSpare);
        for (uint32_t page = 1; page <= tablePages; ++page)
            ASSERT_EQ(run.DevicePage(socket, kTable, page),
                      Bytes(table.begin() + (page - 1) * shortimage::kPageBytes,
                            table.begin() + page * shortimage::kPageBytes))
                << "table page " << page;
        shortimage::ExpectPassedWithBlocksBeyondImage(run, socket, s.beyond);
    }
}

INSTANTIATE_TEST_SUITE_P(Fpga, ShortImageFixUp, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Accelerated" : "Standard"); });

} // namespace
