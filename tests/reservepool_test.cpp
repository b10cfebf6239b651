// The reserve pool of the table schemes: replacements counted down from its
// top or up from its bottom past the listed blocks, kept in the list
// entries, the checks of a top that a feature sets, and failed sockets that
// are placed nowhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "bbm/table/ReservePool.h"
#include "tests/support/SchemeHarness.h"

namespace {

// Holds both pools over one set of bad block lists. Assign writes into the list entries whichever
// pool it is called on, so the later call counts. Translation goes through down alone.
class PoolScheme : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<PoolScheme>(params, 0); }
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override { down.Translate(logical, phys); }
    uint32_t NumBlocksProgGet() override { return m_image_blocks; }
    uint32_t NumBlocksReadGet() override { return m_image_blocks; }

    // Returns a copy of the listed entries, so a list taken earlier does not change with a later
    // Assign.
    std::vector<BB_LIST_ENTRY> List(unsigned dut) const
    {
        return {m_bad_blk_list[dut].get(), m_bad_blk_list[dut].get() + m_bad_blk_listed[dut]};
    }

    ReservePool down{*this, ReservePool::Direction::Downward};
    ReservePool up{*this, ReservePool::Direction::Upward};
};

Geometry Part()
{
    Geometry g;
    g.devBlocks = 100;
    g.imageBlocks = 100;
    g.maxBad = 8;
    return g;
}

// duts is a socket mask; by default the blocks are bad on socket 0 alone.
BadBlocks Bad(const std::vector<uint32_t>& blocks, uint8_t duts = 0x1)
{
    BadBlocks bad;
    for (uint32_t b : blocks)
        bad[b] = duts;
    return bad;
}

// The i-th block (from 0) of [bottom, top) in the given direction that is not bad.
uint32_t Expected(const std::vector<uint32_t>& bad, uint32_t bottom, uint32_t top, bool downward, uint32_t i)
{
    // Works out the answer without the pool, by collecting the good blocks and indexing them. With
    // 91, 98 and 99 bad in [90, 100), i = 0, 1, 2 give 97, 96, 95 downward and 90, 92, 93 upward.
    // Past the last good block the result is 0xFFFFFFFF, the value an entry holds when it has no
    // place.
    std::vector<uint32_t> good;
    for (uint32_t b = bottom; b < top; ++b)
        if (std::find(bad.begin(), bad.end(), b) == bad.end())
            good.push_back(b);
    if (downward)
        std::reverse(good.begin(), good.end());
    return i < good.size() ? good[i] : 0xFFFFFFFF;
}

TEST(ReservePool, ReplacesEachListedBlockBelowTheLimitFromEitherEndOfThePool)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> bad;
        uint32_t bottom, top, limit;
    };
    // top is exclusive, so with top 98 block 99 is outside the pool. In the last case 99 is the
    // one good block: 3 takes it and 4 gets no place.
    const Case cases[] = {
        {"no bad pool block", {5, 9}, 90, 100, 90},
        {"bad pool blocks passed over", {5, 9, 12, 91, 98, 99}, 90, 100, 90},
        {"top below the device end", {5, 9, 95, 97, 99}, 90, 98, 90},
        {"every pool block bad but one", {3, 4, 95, 96, 97, 98}, 95, 100, 95},
    };
    for (const Case& c : cases) {
        for (bool downward : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (downward ? ", downward" : ", upward"));
            SchemeHarness h(Part());
            SchemePtr scheme = h.Make(&PoolScheme::Construct);
            auto& s = static_cast<PoolScheme&>(*scheme);
            ASSERT_FALSE(h.PowerUp(s, Bad(c.bad)));
            ReservePool& pool = downward ? s.down : s.up;
            pool.Bounds(c.bottom, c.top);
            const uint32_t unplaced = pool.Assign(0, c.limit);
            uint32_t replaced = 0;
            // Assign returns the first block left without a place, or 0xFFFFFFFF when all of them
            // have one, hence this start value.
            uint32_t first_unplaced = 0xFFFFFFFF;
            for (const auto& entry : s.List(0)) {
                // Bad blocks from the limit upward, such as those in the pool itself, get no
                // replacement and must not advance the count in replaced.
                if (entry.block >= c.limit) {
                    EXPECT_EQ(entry.value, entry.block) << "block " << entry.block << " keeps its place";
                    continue;
                }
                const uint32_t want = Expected(c.bad, c.bottom, c.top, downward, replaced++);
                EXPECT_EQ(entry.value, want) << "block " << entry.block;
                if (want == 0xFFFFFFFF && first_unplaced == 0xFFFFFFFF)
                    first_unplaced = entry.block;
            }
            EXPECT_EQ(unplaced, first_unplaced);
        }
    }
}

TEST(ReservePool, APoolTooSmallLeavesTheLaterBlocksWithoutAPlace)
{
    SchemeHarness h(Part());
    SchemePtr scheme = h.Make(&PoolScheme::Construct);
    auto& s = static_cast<PoolScheme&>(*scheme);
    ASSERT_FALSE(h.PowerUp(s, Bad({4, 6, 7, 98})));
    // Block 98 is bad, so 97 to 99 offer two places for three blocks: 4 takes 99, 6 takes 97, and
    // 7 is returned as the first one left over.
    s.down.Bounds(97, 100);
    EXPECT_EQ(s.down.Assign(0, 97), 7u);
    EXPECT_EQ(s.List(0)[0].value, 99u);
    EXPECT_EQ(s.List(0)[1].value, 97u);
    EXPECT_EQ(s.List(0)[2].value, 0xFFFFFFFFu);
    // Assigning the same list from the other end overwrites the entries, so 4 and 6 swap their
    // places.
    s.up.Bounds(97, 100);
    EXPECT_EQ(s.up.Assign(0, 97), 7u);
    EXPECT_EQ(s.List(0)[0].value, 97u);
    EXPECT_EQ(s.List(0)[1].value, 99u);
    // An empty pool places nothing.
    s.down.Bounds(97, 97);
    EXPECT_EQ(s.down.Assign(0, 97), 4u);
}

TEST(ReservePool, EachSocketHasItsOwnTopAndItsOwnList)
{
    SchemeHarness h(Part());
    SchemePtr scheme = h.Make(&PoolScheme::Construct);
    auto& s = static_cast<PoolScheme&>(*scheme);
    ASSERT_FALSE(h.PowerUp(s, {{7, 0x3}, {99, 0x2}}));
    s.down.Bounds(90, 100);
    // Narrows socket 1 alone, so it has to follow the call that sets every socket. Block 7 then
    // goes to 99 on socket 0 and to 98 on socket 1, while sockets 2 and 3 do not list it and keep
    // 7.
    s.down.Bounds(1, 90, 99);
    s.down.Assign(0, 90);
    s.down.Assign(1, 90);
    EXPECT_EQ(SchemeHarness::Translate(s, 7), (std::array<uint32_t, 4>{99, 98, 7, 7}));
    EXPECT_EQ(s.down.Top(1), 99u);
    EXPECT_EQ(s.down.Bottom(1), 90u);
}

TEST(ReservePool, AFailedSocketIsPlacedNowhereUntilTheNextPowerUp)
{
    SchemeHarness h(Part());
    SchemePtr scheme = h.Make(&PoolScheme::Construct);
    auto& s = static_cast<PoolScheme&>(*scheme);
    ASSERT_FALSE(h.PowerUp(s, Bad({7}, 0xF)));
    s.down.Bounds(90, 100);
    for (unsigned d = 0; d < 4; ++d)
        s.down.Assign(d, 90);
    // Fail takes effect without a new Assign and covers the whole socket: even the good block 8
    // has no place on it.
    s.down.Fail(2);
    EXPECT_TRUE(s.down.Failed(2));
    EXPECT_EQ(SchemeHarness::Translate(s, 7), (std::array<uint32_t, 4>{99, 99, 0xFFFFFFFF, 99}));
    EXPECT_EQ(SchemeHarness::Translate(s, 8), (std::array<uint32_t, 4>{8, 8, 0xFFFFFFFF, 8}));
    s.down.Restart();
    EXPECT_FALSE(s.down.Failed(2));
    EXPECT_EQ(SchemeHarness::Translate(s, 8), (std::array<uint32_t, 4>{8, 8, 8, 8}));
}

TEST(ReservePool, ATopSetByAFeatureStaysOnThePartAndAboveTheProgrammedBlocks)
{
    struct Case {
        uint32_t top, blocks, limit;
        const char* text; // null: accepted
    };
    // An accepted top lies between limit + blocks and the 100 blocks of the device. With limit 90
    // and 10 blocks, 100 is just enough and 99 is one short. With limit 0 the programmed blocks
    // alone set the minimum, so 5 is refused against 10.
    const Case cases[] = {
        {100, 10, 90, nullptr},
        {101, 10, 90, "Invalid setting for \"Top\": 101 (at most 100)"},
        {99, 10, 90, "Invalid setting for \"Top\": 99 (at least 100)"},
        {60, 10, 50, nullptr},
        {5, 10, 0, "Invalid setting for \"Top\": 5 (at least 10)"},
        {0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "top " << c.top << " blocks " << c.blocks << " limit " << c.limit);
        SchemeHarness h(Part());
        SchemePtr scheme = h.Make(&PoolScheme::Construct);
        auto& s = static_cast<PoolScheme&>(*scheme);
        if (c.text == nullptr) {
            EXPECT_NO_THROW(s.down.CheckTop("Top", c.top, c.blocks, c.limit));
            continue;
        }
        const sim::ErrorRecord e = ReportedBy([&] { s.down.CheckTop("Top", c.top, c.blocks, c.limit); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
    }
}

TEST(ReservePool, ReplacingWithinTheReserveFailsEachSocketWithMoreBadBlocks)
{
    for (bool hostStops : {false, true}) {
        SCOPED_TRACE(hostStops);
        SchemeHarness h(Part());
        if (hostStops)
            h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
        SchemePtr scheme = h.Make(&PoolScheme::Construct);
        auto& s = static_cast<PoolScheme&>(*scheme);
        // DUT1 and DUT3 list three blocks, DUT2 two.
        ASSERT_FALSE(h.PowerUp(s, {{4, 0x7}, {5, 0x7}, {95, 0x5}}));
        s.down.Bounds(92, 100);
        std::vector<uint32_t> built;
        // The maximum applies to all listed blocks, those in the pool included: 4, 5 and 95 make
        // three, one more than the 2 allowed. A socket over the maximum is reported and the loop
        // goes on, so the later sockets are handled even when the host stops and the result is
        // true. The callback runs just for the sockets that did not fail, 1 and 3.
        EXPECT_EQ(s.down.ReplaceWithin(2, [&](uint32_t dut) { built.push_back(dut); }), hostStops);
        EXPECT_EQ(built, (std::vector<uint32_t>{1, 3}));
        // The last line belongs to the second failed socket. This text counts sockets from 0, so
        // its DUT2 is mask 0x4.
        EXPECT_EQ(h.host.EventLog().back(), "Found too many bad blocks: 3, on DUT2, max allowed is 2 \n");
        EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x1, 0, 1},
                                                                {AlgorithmTypes::READ, 0x4, 0, 1}}));
        // The failed sockets 0 and 2 have no place for the block, socket 1 takes the top of the
        // pool, and socket 3 lists nothing and keeps 4.
        EXPECT_EQ(SchemeHarness::Translate(s, 4), (std::array<uint32_t, 4>{0xFFFFFFFF, 99, 0xFFFFFFFF, 4}));
        EXPECT_EQ(SchemeHarness::Translate(s, 5), (std::array<uint32_t, 4>{0xFFFFFFFF, 98, 0xFFFFFFFF, 5}));
    }
}

} // namespace
