// The base's good-block searches against counts written here from their
// definitions, block by block, on sockets with different bad blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/support/SchemeHarness.h"
#include "tests/support/ServiceScheme.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kBlocks = 64;

// Bad blocks of DUT1 to DUT4: none; runs at both ends; a run and the top
// two blocks; a pair in the middle.
const std::set<uint32_t> kBad[4] = {{}, {0, 1, 2, 5, 6, 7, 63}, {10, 11, 12, 40, 62, 63}, {30, 31}};

bool Good(unsigned dut, uint32_t block) { return block < kBlocks && !kBad[dut].count(block); }

uint32_t FirstRun(unsigned dut, uint32_t from, uint32_t count)
{
    for (uint32_t first = from; first + count <= kBlocks; ++first) {
        uint32_t good = 0;
        while (good < count && Good(dut, first + good))
            ++good;
        if (good == count)
            return first;
    }
    return kNone;
}

uint32_t NthBelow(unsigned dut, uint32_t top, uint32_t k)
{
    const uint32_t block = GoodFromTop(std::vector<uint32_t>(kBad[dut].begin(), kBad[dut].end()), k, top);
    return block < kBlocks ? block : kNone;
}

uint32_t HighestOnAll(uint32_t top)
{
    for (uint32_t block = std::min(top, kBlocks); block-- > 0;)
        if (Good(0, block) && Good(1, block) && Good(2, block) && Good(3, block))
            return block;
    return kNone;
}

class GoodBlocks : public ::testing::Test {
protected:
    GoodBlocks() : h(Part()), scheme(h.Make(&ServiceScheme::Construct))
    {
        BadBlocks table;
        for (unsigned d = 0; d < 4; ++d)
            for (uint32_t b : kBad[d])
                table[b] |= static_cast<uint8_t>(1u << d);
        h.PowerUp(*scheme, table);
    }

    static Geometry Part()
    {
        Geometry g;
        g.devBlocks = kBlocks;
        g.imageBlocks = 32;
        g.maxBad = 8;
        return g;
    }

    ServiceScheme& S() { return static_cast<ServiceScheme&>(*scheme); }

    SchemeHarness h;
    SchemePtr scheme;
};

TEST_F(GoodBlocks, FirstGoodBlockAndFirstRunAtOrAfterABlock)
{
    for (unsigned d = 0; d < 4; ++d)
        for (uint32_t from = 0; from <= kBlocks + 2; ++from) {
            SCOPED_TRACE("DUT" + std::to_string(d + 1) + " from " + std::to_string(from));
            EXPECT_EQ(S().FirstGoodFrom(d, from), FirstRun(d, from, 1));
            for (uint32_t count = 1; count <= 4; ++count)
                EXPECT_EQ(S().FirstGoodRun(d, from, count), FirstRun(d, from, count)) << count;
        }
    // A few by hand: past the run at 5 to 7, and no pair from 61 on DUT3.
    EXPECT_EQ(S().FirstGoodFrom(1, 5), 8u);
    EXPECT_EQ(S().FirstGoodRun(1, 3, 2), 3u);
    EXPECT_EQ(S().FirstGoodRun(1, 4, 2), 8u);
    EXPECT_EQ(S().FirstGoodRun(2, 9, 3), 13u);
    EXPECT_EQ(S().FirstGoodRun(2, 60, 2), 60u);
    EXPECT_EQ(S().FirstGoodRun(2, 61, 2), kNone);
    EXPECT_EQ(S().FirstGoodFrom(1, 63), kNone);
}

TEST_F(GoodBlocks, NthGoodBlockCountedDownFromATop)
{
    for (unsigned d = 0; d < 4; ++d)
        for (uint32_t top = 0; top <= kBlocks; ++top)
            for (uint32_t k = 0; k <= kBlocks + 1; ++k)
                ASSERT_EQ(S().NthGoodBelow(d, top, k), NthBelow(d, top, k))
                    << "DUT" << d + 1 << " top " << top << " k " << k;
    // Bad blocks at or above the top do not count: block 62 is the first
    // below 62 on DUT3 although 62 and 63 are bad.
    EXPECT_EQ(S().NthGoodBelow(2, 62, 1), 61u);
    EXPECT_EQ(S().NthGoodBelow(2, 64, 1), 61u);
    EXPECT_EQ(S().NthGoodBelow(2, 64, 22), 39u);
    // DUT2 has 57 good blocks: the 57th from the top is block 3, a 58th none.
    EXPECT_EQ(S().NthGoodBelow(1, 64, 57), 3u);
    EXPECT_EQ(S().NthGoodBelow(1, 64, 58), kNone);
    EXPECT_EQ(S().NthGoodBelow(0, 3, 0), kNone);
}

TEST_F(GoodBlocks, ATopAboveTheDeviceFindsOnlyDeviceBlocks)
{
    EXPECT_EQ(S().NthGoodBelow(0, kBlocks + 2, 2), kNone) << "block 64 is not on the part";
    EXPECT_EQ(S().NthGoodBelow(0, kBlocks + 2, 3), 63u);
    EXPECT_EQ(S().HighestGoodOnAll(kBlocks + 5), HighestOnAll(kBlocks));
}

TEST_F(GoodBlocks, HighestBlockGoodOnEveryDut)
{
    for (uint32_t top = 0; top <= kBlocks; ++top)
        EXPECT_EQ(S().HighestGoodOnAll(top), HighestOnAll(top)) << top;
    EXPECT_EQ(S().HighestGoodOnAll(kBlocks), 61u);
    EXPECT_EQ(S().HighestGoodOnAll(3), kNone) << "blocks 0 to 2 are bad on DUT2";
}

TEST_F(GoodBlocks, OnlyListedEntriesCount)
{
    // A DUT with more bad blocks than allowed keeps the first ones listed.
    SchemeHarness small(Part());
    small.geometry.maxBad = 2;
    SchemePtr s = small.Make(&ServiceScheme::Construct);
    small.PowerUp(*s, {{4, 0x1}, {5, 0x1}, {6, 0x1}});
    auto& service = static_cast<ServiceScheme&>(*s);
    ASSERT_EQ(service.m_bad_blk_listed[0], 2u);
    EXPECT_EQ(service.FirstGoodFrom(0, 4), 6u);
    EXPECT_EQ(service.NthGoodBelow(0, 7, 1), 6u);
}

TEST_F(GoodBlocks, ReplacementIsTheValueOfTheBlocksEntry)
{
    ServiceScheme& s = S();
    s.m_bad_blk_list[1][1].value = 60; // block 1 of DUT2
    s.m_bad_blk_list[1][6].value = 44; // block 63 of DUT2
    EXPECT_EQ(s.ReplacementOf(1, 1), 60u);
    EXPECT_EQ(s.ReplacementOf(1, 63), 44u);
    EXPECT_EQ(s.ReplacementOf(1, 0), 0u) << "a listed block whose value the scheme left at zero";
    EXPECT_EQ(s.ReplacementOf(1, 3), 3u) << "a good block stays";
    EXPECT_EQ(s.ReplacementOf(0, 1), 1u) << "another DUT's list";
}

} // namespace
