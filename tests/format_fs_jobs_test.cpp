// Whole jobs of FlashFX Pro 3.3 and its BCM5892 variant (IDs 206, 208),
// Samsung PocketMory (111) and Skip HCC EFFS (166) on four sockets with
// different bad blocks, by the register path and by the sequencer path, on
// 8-bit parts and 16-bit parts with host flag 8 clear and set: every image
// block where the scheme's rule, worked out here, puts it, no two on one
// block, and every generated page byte for byte.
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

struct Part {
    const char* name;
    bool bus16, swapped;
};

const Part kParts[] = {{"x8", false, false}, {"x16", true, false}, {"x16Flag8", true, true}};

// 64 blocks of 4 pages of 2048 + 64 bytes on either bus.
NandRecords Records(const Part& part)
{
    return part.bus16 ? NandRecords::LargePage16(1024, 64) : NandRecords::Sized(64, 4);
}

void Expect(OpsJob& job, uint32_t blocks)
{
    EXPECT_EQ(job.Program(0, blocks).result, 0);
    EXPECT_EQ(job.Verify(0, blocks).result, 0);
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    EXPECT_TRUE(job.FailedSockets().empty());
    const std::vector<std::string> violations = job.Violations();
    EXPECT_TRUE(violations.empty()) << violations.front();
}

// ---------------------------------------------------------------------------
// FlashFX Pro 3.3: "BB: max allowed" 6, the reserved area from block 58,
// the header in place of image block 62.

const std::set<uint32_t> kFx33Bad[4] = {{3, 63}, {5, 9, 60}, {}, {20, 61, 62}};

struct Fx33Placement {
    uint32_t header, next;
    std::map<uint32_t, uint32_t> replacement;
    std::map<uint32_t, uint32_t> entries;
};

// The two highest good blocks hold the header's next position and the
// header; bad blocks up to the reserved area's start take the good blocks
// below the header from the top, the others keep their number.
Fx33Placement Fx33Rule(const std::set<uint32_t>& bad)
{
    Fx33Placement p;
    std::vector<uint32_t> good;
    for (uint32_t b = 64; b-- > 58;)
        if (!bad.count(b))
            good.push_back(b);
    p.next = good[0];
    p.header = good[1];
    size_t i = 2;
    for (uint32_t b : bad) {
        const uint32_t holder = b > 58 ? b : good[i++];
        p.replacement[b] = holder;
        p.entries[64 - holder] = b;
    }
    p.entries[64 - p.header] = 0x10000000 | p.header;
    p.entries[64 - p.next] = 0x10000000 | p.next;
    return p;
}

struct Fx33Case {
    uint32_t id;
    Part part;
};

// The BCM5892 tag starts in spare byte 1, which a 16-bit part reads as
// half of its bad-block mark word: that layout is 8-bit only.
const Fx33Case kFx33Cases[] = {{206, kParts[0]}, {206, kParts[1]}, {206, kParts[2]}, {208, kParts[0]}};

class Fx33Jobs : public ::testing::TestWithParam<std::tuple<OpsPath, Fx33Case>> {};

TEST_P(Fx33Jobs, ImageOnItsBlocksAndTheHeaderInItsBlock)
{
    const auto& [path, c] = GetParam();
    const uint32_t id = c.id;
    const Part& part = c.part;
    OpsJob job(path, Records(part));
    job.rig.host.HostFlagSet(FlashProgAPI::kHostFlagSwapped, part.swapped ? 1 : 0);
    for (unsigned dut = 1; dut <= 4; ++dut)
        for (uint32_t b : kFx33Bad[dut - 1])
            job.rig.FactoryBad(dut, b);
    job.Start(id, {{"BB: max allowed", 6}});
    Expect(job, 64);
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::set<uint32_t>& bad = kFx33Bad[dut - 1];
        const Fx33Placement p = Fx33Rule(bad);
        std::set<uint32_t> used = {p.header};
        for (uint32_t logical = 0; logical < 58; ++logical) {
            const uint32_t block = p.replacement.count(logical) ? p.replacement.at(logical) : logical;
            ASSERT_FALSE(bad.count(block));
            ASSERT_TRUE(used.insert(block).second) << "two logical blocks on block " << block;
            for (uint32_t page = 0; page < 4; ++page)
                ASSERT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page)) << "logical " << logical;
        }
        const Bytes image = job.ImagePage(62, 0);
        Bytes plain = part.bus16 ? PairsExchanged(image) : image;
        const Bytes header = DbbmHeader({64, 4, 2048, 6}, p.next, p.entries);
        std::fill(plain.begin(), plain.begin() + 2048, 0xFF);
        std::copy(header.begin(), header.end(), plain.begin());
        if (id == 208) {
            const Bytes spare = BcmSpare(plain, part.bus16 ? PairsExchanged(image) : image, 2048, 32);
            std::copy(spare.begin(), spare.end(), plain.begin() + 2048);
        }
        EXPECT_EQ(job.PartPage(dut, p.header, 0), part.bus16 ? PairsExchanged(plain) : plain);
        for (uint32_t page = 1; page < 4; ++page)
            EXPECT_EQ(job.PartPage(dut, p.header, page), job.ImagePage(62, page));
        for (uint32_t block = 58; block < 64; ++block) {
            if (!used.count(block) && !bad.count(block) && block != p.next) {
                EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(block, 0)) << "reserved block " << block;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Fx33Jobs,
                         ::testing::Combine(::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                                            ::testing::ValuesIn(kFx33Cases)),
                         [](const auto& info) {
                             return PathName(std::get<0>(info.param)) + "Id" + std::to_string(std::get<1>(info.param).id) +
                                    std::get<1>(info.param).part.name;
                         });

// ---------------------------------------------------------------------------
// PocketMory with one bank: plain 1-2, TOC 3-5, pairs 6-13, data 14-23,
// context 24-31, reserve 32-39, data 40-63; the pool's image blocks are empty.

const std::map<std::string, uint32_t> kPocketMory = {
    {"PocketMory 1 Start", 1},  {"PocketMory 1 End", 2},   {"PocketMory 1 Length", 2},  {"PocketMory 1 Option", 0},
    {"PocketMory 2 Start", 3},  {"PocketMory 2 End", 5},   {"PocketMory 2 Length", 1},  {"PocketMory 2 Option", 0},
    {"PocketMory 3 Start", 6},  {"PocketMory 3 End", 13},  {"PocketMory 3 Length", 4},  {"PocketMory 3 Option", 0},
    {"PocketMory 4 Start", 14}, {"PocketMory 4 End", 23},  {"PocketMory 4 Length", 10}, {"PocketMory 4 Option", 0},
    {"PocketMory 5 Start", 24}, {"PocketMory 5 End", 31},  {"PocketMory 5 Length", 1},  {"PocketMory 5 Option", 0},
    {"PocketMory 6 Start", 32}, {"PocketMory 6 End", 39},  {"PocketMory 6 Length", 0},  {"PocketMory 6 Option", 0},
    {"PocketMory 7 Start", 40}, {"PocketMory 7 End", 63},  {"PocketMory 7 Length", 20}, {"PocketMory 7 Option", 0}};

const std::set<uint32_t> kPmBad[4] = {{15, 41}, {3, 7, 24, 50}, {}, {14, 34}};
// The bad blocks that the context record counts: those of the data areas,
// the context area and the pool.
const uint8_t kPmCounted[4] = {2, 2, 0, 2};
// Where each socket's moved blocks go: the TOC block, the pairs, the
// context block and the replaced data blocks.
const std::map<uint32_t, uint32_t> kPmMoved[4] = {
    {{15, 32}, {41, 33}}, {{3, 4}, {6, 8}, {7, 9}, {8, 10}, {9, 11}, {24, 25}, {50, 32}}, {}, {{14, 32}}};
// Logical blocks that the image fills: all but the pads.
bool PmSelected(uint32_t logical)
{
    return !((logical >= 4 && logical < 6) || (logical >= 10 && logical < 14) || (logical >= 25 && logical < 32) ||
             logical >= 60);
}

// Spare byte 1 of the generated pages is 0x00, half of a 16-bit part's
// bad-block mark word: the layout is that of 8-bit parts.
class PocketMoryJobs : public ::testing::TestWithParam<OpsPath> {};

TEST_P(PocketMoryJobs, PartitionsOnTheirBlocksAndTheContextPageOfEverySocket)
{
    const OpsPath path = GetParam();
    const Part& part = kParts[0];
    OpsJob job(path, Records(part));
    job.rig.host.HostFlagSet(FlashProgAPI::kHostFlagSwapped, part.swapped ? 1 : 0);
    const uint32_t blockBytes = 4 * job.PageBytes();
    std::fill(job.image.begin() + 32 * blockBytes, job.image.begin() + 40 * blockBytes, 0xFF);
    // An erased page among the data is left out too.
    std::fill(job.image.begin() + 2 * blockBytes + job.PageBytes(), job.image.begin() + 2 * blockBytes + 2 * job.PageBytes(),
              0xFF);
    job.rig.host.ImageSet(job.image);
    for (unsigned dut = 1; dut <= 4; ++dut)
        for (uint32_t b : kPmBad[dut - 1])
            job.rig.FactoryBad(dut, b);
    job.Start(111, kPocketMory);
    Expect(job, 64);
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::set<uint32_t>& bad = kPmBad[dut - 1];
        const auto& moved = kPmMoved[dut - 1];
        std::set<uint32_t> used;
        for (uint32_t logical = 0; logical < 60; ++logical) {
            if (!PmSelected(logical) || (logical >= 32 && logical < 40))
                continue;
            const uint32_t block = moved.count(logical) ? moved.at(logical) : logical;
            ASSERT_FALSE(bad.count(block)) << "logical " << logical;
            ASSERT_TRUE(used.insert(block).second) << "two logical blocks on block " << block;
            for (uint32_t page = logical == 24 ? 1 : 0; page < 4; ++page)
                ASSERT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page)) << "logical " << logical;
        }
        EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(2, 1));
        // The context page: the record, zeros to the end of the main area,
        // the spare area with its codes.
        const Bytes context = job.PartPage(dut, moved.count(24) ? moved.at(24) : 24, 0);
        const Bytes plain = part.bus16 && !part.swapped ? PairsExchanged(context) : context;
        EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 4), (Bytes{0, 0, 0, 0}));
        EXPECT_EQ(plain[144], kPmCounted[dut - 1]) << "bad-block count";
        EXPECT_TRUE(std::all_of(plain.begin() + 2012, plain.begin() + 2048, [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(plain[2048 + 8], 0x00);
        const Bytes main(plain.begin(), plain.begin() + 2048);
        for (uint32_t s = 0; s < 4; ++s) {
            const auto code = PocketMoryBchReference(main.data() + 512 * s, 512);
            EXPECT_EQ(Bytes(plain.begin() + 2048 + 16 + 8 * s, plain.begin() + 2048 + 23 + 8 * s),
                      Bytes(code.begin(), code.end()))
                << "sector " << s;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, PocketMoryJobs, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

// ---------------------------------------------------------------------------
// Skip HCC EFFS

const std::set<uint32_t> kEffsBad[4] = {{3}, {1, 5}, {}, {2, 60}};

class EffsJobs : public ::testing::TestWithParam<std::tuple<OpsPath, Part>> {};

TEST_P(EffsJobs, SkippedImageAndEachSocketsListPage)
{
    const auto& [path, part] = GetParam();
    OpsJob job(path, Records(part));
    job.rig.host.HostFlagSet(FlashProgAPI::kHostFlagSwapped, part.swapped ? 1 : 0);
    for (unsigned dut = 1; dut <= 4; ++dut)
        for (uint32_t b : kEffsBad[dut - 1])
            job.rig.FactoryBad(dut, b);
    job.Start(166);
    // The most bad blocks allowed are 4.
    ASSERT_EQ(job.rig.nand->m_bb_mgr_p->NumBlocksProgGet(), 60u);
    Expect(job, 60);
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::set<uint32_t>& bad = kEffsBad[dut - 1];
        for (uint32_t logical = 0; logical < 60; ++logical)
            for (uint32_t page = 0; page < (logical == 0 ? 3u : 4u); ++page)
                ASSERT_EQ(job.PartPage(dut, OpsJob::SkipPlace(logical, bad), page), job.ImagePage(logical, page))
                    << "logical " << logical;
        const Bytes list = EffsListPage(std::vector<uint16_t>(bad.begin(), bad.end()));
        EXPECT_EQ(job.PartPage(dut, 0, 3), part.bus16 && !part.swapped ? PairsExchanged(list) : list);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, EffsJobs,
                         ::testing::Combine(::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                                            ::testing::ValuesIn(kParts)),
                         [](const auto& info) {
                             return PathName(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

} // namespace
