// Whole jobs of the Tellurion2 layouts (IDs 51 and 65 with four language
// groups), by the register path and the sequencer path, on a part of 4096
// blocks of 2 pages of 512 + 16 bytes with different bad blocks per socket:
// every selected image block lies where the layout worked out in
// tests/support/Tellurion2Model.h puts it, page 0 of logical blocks 0 and 65
// holds the socket's management page and the address tables the socket's
// own addresses; a socket whose region overflows fails alone, and no block
// is programmed twice.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/OpsJob.h"
#include "tests/support/Tellurion2Model.h"

namespace {

using namespace tellurion;

constexpr uint32_t kBlocks = 4096;
constexpr uint32_t kBlockMain = 1024;

struct JobLayout {
    uint32_t id;
    uint32_t languages;
    std::vector<uint32_t> tables; // table, ECC block, target: for each block table
    uint32_t rangeFirst, oneBlock; // the range of logical blocks kept on one block
};

const JobLayout kLayouts[] = {{51, 0, {79, 80, 81}, 82, 192}, {65, 4, {80, 81, 82, 84, 85, 86}, 88, 128}};

void PrintTo(const JobLayout& l, std::ostream* os) { *os << "ID" << l.id; }

class TellurionJob : public ::testing::TestWithParam<std::tuple<OpsPath, JobLayout>> {
protected:
    TellurionJob() : job(std::get<0>(GetParam()), Records()) {}
    static NandRecords Records()
    {
        NandRecords r = NandRecords::Sized(kBlocks, 2, 512, 16);
        r.params.BlkBadMax = 8;
        return r;
    }
    const JobLayout& Layout() const { return std::get<1>(GetParam()); }
    Socket Model(const std::set<uint32_t>& bad) const { return Socket(kBlocks, Layout().languages, bad); }
    static Bytes Block(const OpsJob& j, uint32_t logical)
    {
        const size_t bytes = size_t{2} * j.PageBytes();
        return Bytes(j.image.begin() + static_cast<std::ptrdiff_t>(logical * bytes),
                     j.image.begin() + static_cast<std::ptrdiff_t>((logical + 1) * bytes));
    }
    void Put(uint32_t block, uint32_t at, uint32_t w)
    {
        uint8_t* p = job.image.data() + size_t{block} * 2 * job.PageBytes() + at;
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t>(w >> (24 - 8 * i));
    }
    // Marks each DUT's bad blocks and starts the layout's job.
    void Start(OpsJob& j, const std::vector<std::set<uint32_t>>& bad) const
    {
        for (unsigned dut = 1; dut <= 4; ++dut)
            for (uint32_t b : bad[dut - 1])
                j.rig.FactoryBad(dut, b);
        std::map<std::string, uint32_t> features;
        if (Layout().languages != 0)
            features["Tellurion2 - language cnt"] = Layout().languages;
        j.Start(Layout().id, features);
    }

    // DUT dut's part after the job: every selected image block on the
    // block its layout gives, page 0 of logical blocks 0 and 65 the
    // socket's management page, the address tables the socket's copies;
    // a selected block without a place holds no image data; every other
    // good block erased.
    void ExpectLaidOut(OpsJob& j, unsigned dut, const std::set<uint32_t>& bad) const
    {
        const auto Block = [&j](uint32_t logical) { return TellurionJob::Block(j, logical); };
        const Socket m = Model(bad);
        std::map<uint32_t, Bytes> copies;
        const auto fix = [&](uint32_t table, uint32_t ecc, uint32_t into) {
            Bytes t = Block(table), e = copies.count(ecc) ? copies[ecc] : Block(ecc);
            m.FixUp(t, e, kBlockMain, into, Block(table));
            copies[table] = t;
            copies[ecc] = e;
        };
        for (size_t t = 0; t < Layout().tables.size(); t += 3)
            fix(Layout().tables[t], Layout().tables[t + 1], Layout().tables[t + 2]);
        for (uint32_t s : m.S)
            for (auto [table, ecc] : {std::pair{0u, 2u}, {1u, 3u}, {68u, 69u}})
                fix(s + table, s + ecc, kNone);
        const Bytes management = m.Management(j.PageBytes(), kBlockMain);
        std::set<uint32_t> used;
        for (uint32_t logical = 0; logical < kBlocks; ++logical) {
            if (!j.rig.host.BlockSelectedGet(1, logical))
                continue;
            const uint32_t block = m.Place(logical);
            if (block == kNone) {
                ASSERT_EQ(Block(logical), Bytes(Block(logical).size(), 0xFF))
                    << "DUT" << dut << " logical " << logical << " holds data and has no place";
                continue;
            }
            used.insert(block);
            Bytes expected = copies.count(logical) ? copies[logical] : Block(logical);
            if (logical == 0 || logical == 65)
                std::copy(management.begin(), management.end(), expected.begin());
            for (uint32_t page = 0; page < 2; ++page)
                ASSERT_EQ(j.PartPage(dut, block, page),
                          Bytes(expected.begin() + page * j.PageBytes(),
                                expected.begin() + (page + 1) * j.PageBytes()))
                    << "DUT" << dut << " logical " << logical << " page " << page << " on block " << block;
        }
        for (uint32_t block = 0; block < kBlocks; ++block) {
            if (!used.count(block) && !bad.count(block)) {
                ASSERT_TRUE(j.rig.programmer.Part(dut).PageErased(block, 0)) << "DUT" << dut << " block " << block;
            }
        }
    }

    OpsJob job;
};

TEST_P(TellurionJob, EachSocketHoldsItsLayoutItsManagementPageAndItsAddresses)
{
    const Socket plain = Model({});
    // Address tables: words into the table's target, a skipped region, group 0.
    for (size_t t = 0; t < Layout().tables.size(); t += 3)
        for (uint32_t i = 0; i < 3; ++i) {
            const uint32_t blocks[] = {Layout().tables[t + 2], 300, plain.S[0] + 70};
            Put(Layout().tables[t], 4 * i, blocks[i] * kBlockMain + 8 * i);
            Put(plain.S[0], 4 * i, blocks[i] * kBlockMain + 8 * i);
            Put(plain.S[1] + 68, 4 * i, blocks[i] * kBlockMain + 8 * i);
        }
    job.rig.host.ImageSet(job.image);
    // The image's regions end in blocks the host does not program.
    std::vector<uint32_t> lasts = {64, 448};
    if (plain.N == 0)
        lasts.insert(lasts.end(), {512, kBlocks - 1525, kBlocks - 1});
    else
        lasts.insert(lasts.end(), {384, plain.S[0] - 1});
    for (uint32_t s : plain.S)
        lasts.insert(lasts.end(), {s + 67, s + 397});
    for (uint32_t last : lasts)
        for (uint32_t b = last - 3; b <= last; ++b)
            job.rig.host.BlockFlagSet(1, b, 0);

    const std::vector<std::set<uint32_t>> bad = {
        {66, plain.S[0] + 1}, {5, 80, 300}, {}, {1, 2, 3, 4, 5, 6}};
    Start(job, bad);
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{1}));
    EXPECT_EQ(job.rig.EventLogWith("no place"),
              std::vector<std::string>{"The region of blocks 1 to 64 has no place for image block 59 on Skt1\n"});

    EXPECT_EQ(job.Program(0, kBlocks).result, 0);
    EXPECT_EQ(job.Verify(0, kBlocks).result, 0);
    EXPECT_EQ(job.Violations(), std::vector<std::string>{});
    for (unsigned dut = 1; dut <= 3; ++dut)
        ExpectLaidOut(job, dut, bad[dut - 1]);
}

// An image that ends before the groups (the host's range erased after it),
// with the block of the one-block range bad on DUT1: that block is never
// programmed, and DUT1 fails only when the image holds data there. Bad
// blocks that leave erased image blocks without a place fail no socket.
TEST_P(TellurionJob, AShortImageLeavesABadOneBlockRangeUnprogrammed)
{
    for (bool rangeData : {true, false}) {
        SCOPED_TRACE(rangeData ? "data in the one block" : "the one block erased");
        OpsJob local(std::get<0>(GetParam()), Records());
        if (!rangeData)
            std::fill_n(local.image.begin() + Layout().oneBlock * 2 * local.PageBytes(), 2 * local.PageBytes(), 0xFF);
        local.FileOfBlocks(200);
        const std::vector<std::set<uint32_t>> bad = {{Layout().oneBlock, 700}, {300}, {450, 3000}, {}};
        Start(local, bad);
        const std::string line = "The region of blocks " + std::to_string(Layout().rangeFirst) + " to " +
                                 std::to_string(Layout().oneBlock) + " has no place for image block " +
                                 std::to_string(Layout().oneBlock) + " on Skt4\n";
        EXPECT_EQ(local.FailedSockets(), rangeData ? std::set<uint32_t>{4} : std::set<uint32_t>{});
        EXPECT_EQ(local.rig.EventLogWith("no place"), rangeData ? std::vector<std::string>{line} : std::vector<std::string>{});
        EXPECT_EQ(local.Program(0, kBlocks).result, 0);
        EXPECT_EQ(local.Verify(0, kBlocks).result, 0);
        EXPECT_EQ(local.Violations(), std::vector<std::string>{});
        for (uint32_t page = 0; page < 2; ++page)
            EXPECT_EQ(local.rig.programmer.Part(1).ProgramCount(Layout().oneBlock, page), 0u) << "page " << page;
        for (unsigned dut = rangeData ? 2 : 1; dut <= 4; ++dut)
            ExpectLaidOut(local, dut, bad[dut - 1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TellurionJob,
                         ::testing::Combine(::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                                            ::testing::ValuesIn(kLayouts)),
                         [](const auto& info) {
                             return PathName(std::get<0>(info.param)) + "_ID" +
                                    std::to_string(std::get<1>(info.param).id);
                         });

} // namespace
