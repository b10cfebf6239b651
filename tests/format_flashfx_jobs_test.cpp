// Whole jobs of the FlashFX Pro 3.0 family (IDs 76, 210, 212, 142) and of
// TI X-Loader with FFX3.0 (141) on four sockets with bad blocks in the main
// area and in the reserved area, by the register path and by the sequencer
// path, on an 8-bit part and on a 16-bit part with host flag 8 clear and
// set: every image block on the block that the map rule, worked out here,
// gives it, no two on one block, and both block map copies byte for byte;
// with one socket that the reserved area cannot serve, the same for the
// others and nothing on that socket's part.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "include/ProgAPI.h"
#include "tests/support/FlashFxCodes.h"
#include "tests/support/OpsJob.h"

namespace {

constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kBad = 0x7FFFFFFE;
constexpr uint32_t kBmp = 0x7FFFFFFF;
constexpr uint32_t kBlocks = 256;

// The map of one socket and where its blocks go.
struct Placement {
    std::vector<uint32_t> entries; // entry k for block D - 1 - k
    uint32_t copy0 = 0;
    std::map<uint32_t, uint32_t> replacement;
};

// Reserved bad blocks first, the copies in the highest two adjacent free
// reserved blocks (never the area's first), then the main area's bad blocks
// from the top down over the free entries.
Placement FreePairRule(const std::set<uint32_t>& bad, uint32_t reserved)
{
    const uint32_t last = kBlocks - 1, start = kBlocks - reserved;
    Placement p;
    p.entries.assign(reserved, kFree);
    for (uint32_t b : bad)
        if (b >= start)
            p.entries[last - b] = kBad;
    for (uint32_t k = 0; k + 2 < reserved; ++k)
        if (p.entries[k] == kFree && p.entries[k + 1] == kFree) {
            p.entries[k] = p.entries[k + 1] = kBmp;
            p.copy0 = last - k - 1;
            break;
        }
    uint32_t c = last;
    for (uint32_t b : bad) {
        if (b >= start)
            break;
        while (p.entries[last - c] != kFree)
            --c;
        p.replacement[b] = c;
        p.entries[last - c] = 0x80000000 | b;
        --c;
    }
    return p;
}

// From the top: a bad block takes an entry, a good block above a bad one is
// given up with it, two good blocks take the copies; then each bad block of
// [first, reserved area) the next entries, passing bad blocks.
template <class Entry>
Placement TopScanRule(const std::set<uint32_t>& bad, uint32_t reserved, uint32_t first, Entry entry)
{
    const uint32_t last = kBlocks - 1, start = kBlocks - reserved;
    Placement p;
    p.entries.assign(reserved, kFree);
    uint32_t k = 0, c = last;
    for (auto it = bad.rbegin(); it != bad.rend(); ++it) {
        if (*it == c) {
            p.entries[k++] = kBad;
            c -= 1;
        } else if (*it == c - 1) {
            p.entries[k++] = kBad;
            p.entries[k++] = kBad;
            c -= 2;
        } else {
            break;
        }
    }
    p.entries[k++] = kBmp;
    p.entries[k++] = kBmp;
    p.copy0 = c - 1;
    for (uint32_t b : bad) {
        if (b >= start)
            break;
        if (b < first)
            continue;
        while (bad.count(last - k))
            p.entries[k++] = kBad;
        p.replacement[b] = last - k;
        p.entries[k++] = entry(b);
    }
    return p;
}

struct Part {
    const char* name;
    bool bus16, swapped;
    uint32_t mainBytes, spareBytes, pages;

    NandRecords Records() const
    {
        return bus16 ? NandRecords::LargePage16(mainBytes / 2, kBlocks) : NandRecords::Sized(kBlocks, pages);
    }
};

const Part kParts[] = {{"x8", false, false, 2048, 64, 2}, {"x16", true, false, 2048, 64, 4},
                       {"x16Flag8", true, true, 2048, 64, 4}};

enum class Spare { None, StatusAndSmartMedia, OmapMark, Monahans };

struct Scheme {
    const char* name;
    uint32_t id;
    bool topScan;
    Spare spare;
};

const Scheme kFx30[] = {{"Fx30", 76, false, Spare::None},
                        {"Fx41", 210, false, Spare::StatusAndSmartMedia},
                        {"Fx41Omap", 212, false, Spare::OmapMark},
                        {"MarvelEcc", 142, true, Spare::Monahans}};

// R = 256 x 24 / 1024 = 6: reserved blocks 250 to 255, at most 4 bad blocks
// per socket. DUT2 and DUT4 have bad blocks at the top of the reserved area.
const std::set<uint32_t> kFx30Bad[4] = {{3, 120}, {7, 100, 252, 255}, {}, {40, 200, 254}};

// The copy page as the target reads it, then in bus order.
Bytes CopyPage(const Scheme& s, const Part& part, const Placement& p, unsigned copy, uint32_t pages)
{
    const uint32_t reserved = kBlocks * 24 / 1024;
    const uint32_t entries = (part.mainBytes - 32) / 4;
    std::vector<uint32_t> all = p.entries;
    all.resize(entries, kFree);
    const BmpPage bmp{WithOddParity(kBlocks - reserved, 31, 32),
                      static_cast<uint16_t>(WithOddParity(part.mainBytes * pages, 15, 32)),
                      static_cast<uint16_t>(WithOddParity(reserved, 15, 16)), all};
    Bytes page = BmpPageBytes(bmp, copy, part.mainBytes, part.spareBytes, false);
    uint8_t* spare = page.data() + part.mainBytes;
    switch (s.spare) {
    case Spare::None:
        break;
    case Spare::StatusAndSmartMedia:
        // The status byte at offset 7 of the bus-order buffer.
        spare[part.bus16 ? 6 : 7] = 0x0F;
        for (uint32_t sector = 0; sector < 4; ++sector) {
            const Code3 code = DclReference(page.data() + 512 * sector, 512);
            for (uint32_t from : {12u, 8u})
                std::copy(code.begin(), code.end(), spare + from + 3 * sector);
        }
        break;
    case Spare::OmapMark:
        spare[3] = 0x00;
        break;
    case Spare::Monahans:
        for (uint32_t sector = 0; sector < 4; ++sector) {
            const auto code = Monahans6Ref(page.data() + 512 * sector, 1);
            std::copy(code.begin(), code.end(), spare + 40 + 6 * sector);
        }
        break;
    }
    return part.bus16 ? PairsExchanged(page) : page;
}

// Bad blocks as the scan finds them: the mark byte on an 8-bit part; on a
// 16-bit part the FlashFX scan judges spare words 0 and 2 together.
void MarkBad(OpsJob& job, const Part& part, unsigned dut, uint32_t block)
{
    if (!part.bus16) {
        job.rig.FactoryBad(dut, block);
        return;
    }
    Bytes marked(job.PageBytes(), 0xFF);
    for (uint32_t word : {0u, 2u})
        marked[part.mainBytes + 2 * word] = marked[part.mainBytes + 2 * word + 1] = 0x00;
    for (uint32_t page : {0u, 1u})
        job.rig.programmer.Part(dut).PageLoad(block, page, marked.data());
}

// Host flag 8 as the part has it, and each socket's bad blocks marked by
// `mark` (DUT, block).
template <class Mark>
void PrepareParts(OpsJob& job, const Part& part, const std::set<uint32_t> (&bad)[4], Mark mark)
{
    job.rig.host.HostFlagSet(FlashProgAPI::kHostFlagSwapped, part.swapped ? 1 : 0);
    for (unsigned dut = 1; dut <= 4; ++dut)
        for (uint32_t b : bad[dut - 1])
            mark(dut, b);
}

// A job whose image fills the main area, N = 250 blocks, on parts with
// these bad blocks.
struct Fx30Job {
    static constexpr uint32_t kUser = 250;

    Fx30Job(OpsPath path, const Part& part, const std::set<uint32_t> (&bad)[4]) : job(path, part.Records())
    {
        PrepareParts(job, part, bad, [&](unsigned dut, uint32_t b) { MarkBad(job, part, dut, b); });
        const size_t userBytes = size_t{kUser} * job.PagesPerBlock() * job.PageBytes();
        job.rig.host.ImageSet(Bytes(job.image.begin(), job.image.begin() + static_cast<std::ptrdiff_t>(userBytes)));
    }

    OpsJob job;
};

// Every image block of DUT dut on the block that the scheme's map rule
// gives it, no two on one block, and both copies byte for byte.
void ExpectFx30Socket(OpsJob& job, const Scheme& scheme, const Part& part, unsigned dut,
                      const std::set<uint32_t>& bad)
{
    SCOPED_TRACE("DUT" + std::to_string(dut));
    const Placement p = scheme.topScan ? TopScanRule(bad, 6, 0, [](uint32_t b) { return 0x80000000 | b; })
                                       : FreePairRule(bad, 6);
    std::set<uint32_t> used = {p.copy0, p.copy0 + 1};
    for (uint32_t logical = 0; logical < Fx30Job::kUser; ++logical) {
        const uint32_t block = p.replacement.count(logical) ? p.replacement.at(logical) : logical;
        ASSERT_FALSE(bad.count(block)) << "logical " << logical;
        ASSERT_TRUE(used.insert(block).second) << "two logical blocks on block " << block;
        for (uint32_t page = 0; page < job.PagesPerBlock(); ++page)
            ASSERT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page))
                << "logical " << logical << " page " << page;
    }
    for (unsigned copy = 0; copy < 2; ++copy) {
        EXPECT_EQ(job.PartPage(dut, p.copy0 + copy, 0), CopyPage(scheme, part, p, copy, job.PagesPerBlock()))
            << "copy " << copy;
        for (uint32_t page = 1; page < job.PagesPerBlock(); ++page)
            EXPECT_EQ(job.PartPage(dut, p.copy0 + copy, page), Bytes(job.PageBytes(), 0xFF));
    }
}

// A socket failed at power-up: every page but its bad blocks' is erased.
void ExpectUnprogrammed(OpsJob& job, unsigned dut, const std::set<uint32_t>& bad)
{
    for (uint32_t block = 0; block < kBlocks; ++block)
        for (uint32_t page = 0; page < job.PagesPerBlock() && !bad.count(block); ++page)
            ASSERT_TRUE(job.rig.programmer.Part(dut).PageErased(block, page)) << "DUT" << dut << " block " << block;
}

using JobCase = std::tuple<OpsPath, Scheme, Part>;

std::string JobCaseName(const ::testing::TestParamInfo<JobCase>& info)
{
    return PathName(std::get<0>(info.param)) + std::get<1>(info.param).name + std::get<2>(info.param).name;
}

class FlashFx30Jobs : public ::testing::TestWithParam<JobCase> {};

TEST_P(FlashFx30Jobs, EveryImageBlockOnItsPlaceAndBothCopiesOnEverySocket)
{
    const auto& [path, scheme, part] = GetParam();
    Fx30Job fx(path, part, kFx30Bad);
    OpsJob& job = fx.job;
    job.Start(scheme.id);
    ASSERT_EQ(job.rig.nand->m_bb_mgr_p->NumBlocksProgGet(), Fx30Job::kUser + 2);
    EXPECT_EQ(job.Program(0, kBlocks).result, 0);
    EXPECT_EQ(job.Verify(0, kBlocks).result, 0);
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    EXPECT_TRUE(job.FailedSockets().empty());
    const std::vector<std::string> violations = job.Violations();
    EXPECT_TRUE(violations.empty()) << violations.front();
    for (unsigned dut = 1; dut <= 4; ++dut)
        ExpectFx30Socket(job, scheme, part, dut, kFx30Bad[dut - 1]);
}

INSTANTIATE_TEST_SUITE_P(Paths, FlashFx30Jobs,
                         ::testing::Combine(::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                                            ::testing::ValuesIn(kFx30), ::testing::ValuesIn(kParts)),
                         JobCaseName);

// DUT3 has 5 bad blocks, more than the reserved area can serve besides the
// two copies: that socket fails at power-up and is left untouched, and the
// others are programmed and verified with their copies.
const std::set<uint32_t> kFx30OneFails[4] = {{3, 120}, {7, 100, 252, 255}, {10, 60, 130, 250, 253}, {40, 200, 254}};

class FlashFx30FailedSocket : public ::testing::TestWithParam<JobCase> {};

TEST_P(FlashFx30FailedSocket, TheOtherSocketsGetTheirImageAndCopies)
{
    const auto& [path, scheme, part] = GetParam();
    Fx30Job fx(path, part, kFx30OneFails);
    OpsJob& job = fx.job;
    job.Start(scheme.id);
    EXPECT_EQ(job.FailedSockets(), std::set<uint32_t>{2});
    EXPECT_EQ(job.Program(0, kBlocks).result, 0);
    EXPECT_EQ(job.Verify(0, kBlocks).result, 0);
    EXPECT_TRUE(job.rig.EventLogWith("invalid bad block mark").empty());
    EXPECT_EQ(job.FailedSockets(), std::set<uint32_t>{2});
    for (unsigned dut : {1u, 2u, 4u})
        ExpectFx30Socket(job, scheme, part, dut, kFx30OneFails[dut - 1]);
    ExpectUnprogrammed(job, 3, kFx30OneFails[2]);
}

INSTANTIATE_TEST_SUITE_P(Paths, FlashFx30FailedSocket,
                         ::testing::Combine(::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                                            ::testing::ValuesIn(kFx30), ::testing::Values(kParts[0], kParts[2])),
                         JobCaseName);

class OmapJobs : public ::testing::TestWithParam<OpsPath> {};

// Verify leaves out the spare area of the blocks whose ECC the controller
// owns: from block 4 on by default.
TEST_P(OmapJobs, VerifyLeavesOutTheSpareAreaFromTheControllersBlocksOn)
{
    for (uint32_t block : {3u, 4u}) {
        SCOPED_TRACE(block);
        OpsJob job(GetParam(), NandRecords::Sized(kBlocks, 2));
        job.rig.host.ImageSet(Bytes(job.image.begin(), job.image.begin() + 250 * 2 * 2112));
        job.Start(212);
        ASSERT_EQ(job.Program(0, 8).result, 0);
        Bytes raw = job.PartPage(3, block, 1);
        raw[2048 + 10] ^= 0x01;
        job.rig.programmer.Part(3).PageLoad(block, 1, raw.data());
        EXPECT_EQ(job.Verify(0, 8).result, 0);
        const auto& miscompares = job.rig.host.Miscompares();
        if (block < 4) {
            ASSERT_EQ(miscompares.size(), 1u);
            EXPECT_EQ(miscompares[0].dutMask, 0x4);
            EXPECT_EQ(miscompares[0].address, block << 12 | 1);
        } else {
            EXPECT_TRUE(miscompares.empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, OmapJobs, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

// ---------------------------------------------------------------------------
// TI X-Loader and FFX3.0: image 1 in blocks 0 to 5 (4 blocks of code), image
// 2 in 6 to 11 (4 blocks), the file system from 12; R = 3 x 244 / 128 = 5,
// reserved blocks 251 to 255.

const std::set<uint32_t> kTiBad[4] = {{2, 8, 100}, {4, 5, 251}, {11, 250, 254}, {}};

uint32_t TiPlace(const std::set<uint32_t>& bad, uint32_t logical, const Placement& fs)
{
    auto skip = [&](uint32_t start) {
        uint32_t block = start;
        for (uint32_t good = 0;; ++block)
            if (!bad.count(block) && good++ == logical - start)
                return block;
    };
    if (logical < 4)
        return skip(0);
    if (logical >= 6 && logical < 10)
        return skip(6);
    return fs.replacement.count(logical) ? fs.replacement.at(logical) : logical;
}

struct TiJob {
    static constexpr uint32_t kUser = 251;

    TiJob(OpsPath path, const Part& part, const std::set<uint32_t> (&bad)[4]) : job(path, part.Records())
    {
        PrepareParts(job, part, bad, [&](unsigned dut, uint32_t b) { job.rig.FactoryBad(dut, b); });
        job.Start(141, {{"TI Partition: 2nd Image Start Block", 6},
                        {"TI Partition: FS Image Start Block", 12},
                        {"TI Partition: 1st Image Code Size (blocks)", 4},
                        {"TI Partition: 2nd Image Code Size (blocks)", 4}});
    }

    OpsJob job;
};

void ExpectTiSocket(OpsJob& job, const Part& part, unsigned dut, const std::set<uint32_t>& bad)
{
    SCOPED_TRACE("DUT" + std::to_string(dut));
    const Placement fs = TopScanRule(bad, 5, 12, [](uint32_t b) { return WithOddParity(b - 12, 31, 32); });
    std::set<uint32_t> used = {fs.copy0, fs.copy0 + 1};
    for (uint32_t logical = 0; logical < TiJob::kUser; ++logical) {
        if ((logical >= 4 && logical < 6) || (logical >= 10 && logical < 12))
            continue; // padding
        const uint32_t block = TiPlace(bad, logical, fs);
        ASSERT_FALSE(bad.count(block)) << "logical " << logical;
        ASSERT_TRUE(used.insert(block).second) << "two logical blocks on block " << block;
        for (uint32_t page = 0; page < job.PagesPerBlock(); ++page)
            ASSERT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page)) << "logical " << logical;
    }
    std::vector<uint32_t> entries = fs.entries;
    entries.resize(504, kFree);
    const BmpPage bmp{WithOddParity(244 - 5, 31, 32),
                      static_cast<uint16_t>(WithOddParity((part.mainBytes / (part.bus16 ? 2 : 1) * job.PagesPerBlock()) & 0xFFFF, 15, 16)),
                      static_cast<uint16_t>(WithOddParity(5, 15, 16)), entries};
    for (unsigned copy = 0; copy < 2; ++copy)
        EXPECT_EQ(job.PartPage(dut, fs.copy0 + copy, 0),
                  BmpPageBytes(bmp, copy, part.mainBytes, part.spareBytes, part.bus16));
}

using TiCase = std::tuple<OpsPath, Part>;

std::string TiCaseName(const ::testing::TestParamInfo<TiCase>& info)
{
    return PathName(std::get<0>(info.param)) + std::get<1>(info.param).name;
}

class TiXLoaderJobs : public ::testing::TestWithParam<TiCase> {};

TEST_P(TiXLoaderJobs, BootImagesInTheirAreasAndTheFileSystemWithItsMap)
{
    const auto& [path, part] = GetParam();
    TiJob ti(path, part, kTiBad);
    OpsJob& job = ti.job;
    ASSERT_EQ(job.rig.nand->m_bb_mgr_p->NumBlocksProgGet(), TiJob::kUser + 2);
    EXPECT_EQ(job.Program(0, kBlocks).result, 0);
    EXPECT_EQ(job.Verify(0, kBlocks).result, 0);
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    const std::vector<std::string> violations = job.Violations();
    EXPECT_TRUE(violations.empty()) << violations.front();
    for (unsigned dut = 1; dut <= 4; ++dut)
        ExpectTiSocket(job, part, dut, kTiBad[dut - 1]);
}

INSTANTIATE_TEST_SUITE_P(Paths, TiXLoaderJobs,
                         ::testing::Combine(::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                                            ::testing::ValuesIn(kParts)),
                         TiCaseName);

// DUT4 has 4 bad blocks, more than the 5 reserved blocks can serve besides
// the two copies: only that socket fails.
const std::set<uint32_t> kTiOneFails[4] = {{2, 8, 100}, {4, 5, 251}, {11, 250, 254}, {20, 100, 252, 254}};

class TiXLoaderFailedSocket : public ::testing::TestWithParam<TiCase> {};

TEST_P(TiXLoaderFailedSocket, TheOtherSocketsGetTheirImagesAndCopies)
{
    const auto& [path, part] = GetParam();
    TiJob ti(path, part, kTiOneFails);
    OpsJob& job = ti.job;
    EXPECT_EQ(job.FailedSockets(), std::set<uint32_t>{1});
    EXPECT_EQ(job.Program(0, kBlocks).result, 0);
    EXPECT_EQ(job.Verify(0, kBlocks).result, 0);
    EXPECT_TRUE(job.rig.EventLogWith("invalid bad block mark").empty());
    EXPECT_EQ(job.FailedSockets(), std::set<uint32_t>{1});
    for (unsigned dut = 1; dut <= 3; ++dut)
        ExpectTiSocket(job, part, dut, kTiOneFails[dut - 1]);
    ExpectUnprogrammed(job, 4, kTiOneFails[3]);
}

INSTANTIATE_TEST_SUITE_P(Paths, TiXLoaderFailedSocket,
                         ::testing::Combine(::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                                            ::testing::Values(kParts[0], kParts[2])),
                         TiCaseName);

} // namespace
