// Replacement from both ends of the reserved area: the PCB blocks of each
// socket, the replacement of each bad block by area, and the meeting of the
// two ends, on a 64-block part with the RBA from block 48.
#include <gtest/gtest.h>

#include <vector>

#include "bbm/table/RbaReplacement.h"
#include "tests/support/SchemeHarness.h"

namespace {

// The replacement alone, over a layout set by the test.
class TwoCursorScheme : public RbaReplacement {
public:
    using RbaReplacement::ControlBlocks;
    // The constructor reads this value, because Construct takes only the scheme parameters. A test
    // therefore sets it before it calls h.Make.
    static inline ControlBlocks next_blocks{4, 2, 0};

    TwoCursorScheme(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
        : RbaReplacement(params, bbmark_offset, next_blocks)
    {
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<TwoCursorScheme>(params, 0); }
    uint32_t NumBlocksReadGet() override { return 0; }

    // Writes the area fields directly, so that a test can choose any layout. They must be set
    // before CalculateReplacementBlks runs. Bad blocks from s upward draw their replacements from
    // the low end of the RBA, and those below s from its high end.
    void Layout(uint32_t u, uint32_t s, uint32_t r, uint32_t m, uint32_t n)
    {
        m_usUBAStartNo = u;
        m_UnlockedAreaStartBlk = s;
        m_usRBAStartNo = r;
        m_usRBABlkAmount = m;
        m_usUserBlkAmount = n;
    }
    using RbaReplacement::CalculateReplacementBlks;
    using RbaReplacement::PcbBlock;
    uint32_t Replacement(unsigned dut, uint32_t block) const { return ReplacementOf(dut, block); }
};

struct Case {
    const char* name;
    TwoCursorScheme::ControlBlocks blocks;
    std::vector<uint32_t> bad;
    std::vector<uint32_t> pcbs;                              // PCB blocks, the upper ones first
    // A bad block inside the RBA is expected to map to itself, and one below the third
    // ControlBlocks value to 0.
    std::vector<std::pair<uint32_t, uint32_t>> replacements; // bad block -> replacement
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TwoCursors : public ::testing::TestWithParam<Case> {};

// U = 4, S = 20, R = 48, M = 16 of 64 blocks.
TEST_P(TwoCursors, PlacesPcbBlocksAndReplacements)
{
    const Case& c = GetParam();
    Geometry g;
    g.devBlocks = 64;
    g.maxBad = 16;
    SchemeHarness h(g);
    TwoCursorScheme::next_blocks = c.blocks;
    SchemePtr scheme = h.Make(&TwoCursorScheme::Construct);
    auto& rba = static_cast<TwoCursorScheme&>(*scheme);
    rba.Layout(4, 20, 48, 16, 10);
    BadBlocks bad;
    // Mask bit 2 stands for socket index 2, the one the checks below ask for. The other sockets
    // stay without bad blocks.
    for (uint32_t b : c.bad)
        bad[b] = 0x4;
    rba.NewDevicesNotify();
    for (const auto& [block, mask] : bad)
        rba.ReportBadBlock(mask, block);
    // The calculation works from the layout and the blocks reported so far, so it comes after
    // both.
    rba.CalculateReplacementBlks();
    for (unsigned k = 0; k < c.pcbs.size(); ++k) {
        EXPECT_EQ(rba.PcbBlock(k, 2), c.pcbs[k]) << "PCB block " << k;
        // Nothing shifts the PCB blocks of socket 0. With 4 upper blocks, k = 3 gives 51, k = 4
        // gives 63 and k = 5 gives 62.
        EXPECT_EQ(rba.PcbBlock(k, 0), k < c.blocks.upper ? 48 + k : 63 - (k - c.blocks.upper))
            << "a socket without bad blocks, PCB block " << k;
    }
    for (const auto& [block, replacement] : c.replacements)
        EXPECT_EQ(rba.Replacement(2, block), replacement) << "block " << block;
}

// Replacements go on from where the PCB blocks of each end stopped. With 53 and 59 bad, the upper
// PCB blocks fill 48 to 51, so block 21 takes 52 and block 22 passes over 53 to 54. With 2, 19 and
// 20 bad, S = 20 splits them: 2 and 19 take 61 and 60, next to PCB blocks 63 and 62, while 20
// takes 52.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TwoCursors,
    ::testing::Values(
        Case{"NoBadBlocks", {4, 2, 0}, {}, {48, 49, 50, 51, 63, 62}, {}},
        Case{"ThirdRbaBlockBadShiftsTheUpperPcbs", {4, 2, 0}, {30, 50}, {48, 49, 51, 52, 63, 62}, {{30, 53}}},
        Case{"LastBlockBadShiftsTheLowerPcbs", {4, 2, 0}, {10, 63}, {48, 49, 50, 51, 62, 61}, {{10, 60}}},
        Case{"RbaBadBlockKeepsItsNumberAndIsPassedOver",
             {4, 2, 0},
             {21, 22, 23, 24, 53, 59},
             {48, 49, 50, 51, 63, 62},
             {{21, 52}, {22, 54}, {23, 55}, {24, 56}, {53, 53}, {59, 59}}},
        Case{"BlocksBelowTheUnlockedStartGoDownBelowUToo",
             {4, 2, 0},
             {2, 19, 20},
             {48, 49, 50, 51, 63, 62},
             {{2, 61}, {19, 60}, {20, 52}}},
        Case{"BootAreaBlocksTakeNoReplacement", {4, 2, 8}, {3, 9}, {48, 49, 50, 51, 63, 62}, {{3, 0}, {9, 61}}},
        Case{"ThreePcbBlocks", {2, 1, 0}, {5, 25, 48}, {49, 50, 63}, {{5, 62}, {25, 51}, {48, 48}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TwoCursorMeeting, BothEndsMeetingIsRbaTableOverflow)
{
    Geometry g;
    g.devBlocks = 64;
    g.maxBad = 16;
    // Two bad blocks fill 60 and 61 exactly, which must still pass. A third finds no block left
    // between the PCB blocks of the two ends.
    for (uint32_t unlocked_bad : {2u, 3u}) {
        SCOPED_TRACE(unlocked_bad);
        SchemeHarness h(g);
        TwoCursorScheme::next_blocks = {4, 2, 0};
        SchemePtr scheme = h.Make(&TwoCursorScheme::Construct);
        auto& rba = static_cast<TwoCursorScheme&>(*scheme);
        // R = 56: PCB blocks 56-59 and 63, 62 leave 60 and 61.
        rba.Layout(0, 20, 56, 8, 10);
        rba.NewDevicesNotify();
        for (uint32_t b = 0; b < unlocked_bad; ++b)
            rba.ReportBadBlock(0x1, 30 + b);
        if (unlocked_bad == 2) {
            rba.CalculateReplacementBlks();
            EXPECT_EQ(rba.Replacement(0, 31), 61u);
            continue;
        }
        const sim::ErrorRecord e = ReportedBy([&] { rba.CalculateReplacementBlks(); });
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(e.text, "RBA table overflow");
    }
}

// Blocks 5, 6 and 7 lie below S = 20 and are replaced downward: 61, then 60, and the third would
// run into PCB block 59. The overflow has to be noticed from this end as well, here on socket 3.
TEST(TwoCursorMeeting, ALockedAreaThatRunsPastTheRbaIsRbaTableOverflow)
{
    Geometry g;
    g.devBlocks = 64;
    g.maxBad = 16;
    SchemeHarness h(g);
    TwoCursorScheme::next_blocks = {4, 2, 0};
    SchemePtr scheme = h.Make(&TwoCursorScheme::Construct);
    auto& rba = static_cast<TwoCursorScheme&>(*scheme);
    rba.Layout(0, 20, 56, 8, 10);
    rba.NewDevicesNotify();
    for (uint32_t b : {5u, 6u, 7u})
        rba.ReportBadBlock(0x8, b);
    const sim::ErrorRecord e = ReportedBy([&] { rba.CalculateReplacementBlks(); });
    EXPECT_EQ(e.text, "RBA table overflow");
}

} // namespace
