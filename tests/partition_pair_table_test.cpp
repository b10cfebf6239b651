// The skip-in-partitions scheme with a block-pair table (ID 183) and its
// 13-byte BCH code: the code against published and long-division vectors,
// the pair placement, the lost and good counts, every byte of the patched
// table pages per socket against pages the test builds from its own pair
// walk, the refused settings and geometries, socket failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bbm/partition/BBMgr_Skip_Partition_Table.h"
#include "include/ProgAPI.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/PairTablePages.h"
#include "tests/support/LcgBytes.h"
#include "tests/support/SchemeHarness.h"

namespace {

using namespace pair_table;

// Prefills the parity with 0xA5, so a byte that Ecc_13B_BCH leaves unwritten shows up as a
// mismatch. No length goes in, only a pointer, so the message must hold the whole 515 bytes: 512
// of data and 3 more.
Bytes Ecc(const Bytes& message)
{
    Bytes ecc(13, 0xA5);
    BBMgr_Skip_Partition_Table::Ecc_13B_BCH(message.data(), ecc.data());
    return ecc;
}

TEST(ThirteenByteBch, PublishedAndLongDivisionVectors)
{
    // A linear code gives zero parity for a zero message; with the 0xA5 prefill this also proves
    // that the 13 bytes are really written.
    EXPECT_EQ(Ecc(Bytes(515, 0x00)), Bytes(13, 0x00));
    EXPECT_EQ(Ecc(Bytes(515, 0xFF)),
              (Bytes{0xc5, 0x27, 0xb4, 0xb1, 0xff, 0xf9, 0xd5, 0xaa, 0x7b, 0xf6, 0xf9, 0x83, 0x43}));
    Bytes last(515, 0x00);
    last[512] = 0x80;
    EXPECT_EQ(Ecc(last), (Bytes{0x23, 0xfb, 0xc4, 0xc5, 0x41, 0x87, 0x13, 0x0c, 0x7b, 0xe0, 0x14, 0xf9, 0x15}));
    // tools/ecc_vectors.py, by long division over GF(2).
    Bytes a = LcgBytes(11, 512);
    a.insert(a.end(), {0x01, 0x02, 0x03});
    EXPECT_EQ(Ecc(a), (Bytes{0x1C, 0xC8, 0x1C, 0x8D, 0x5A, 0x79, 0x18, 0x69, 0xA3, 0x68, 0x1C, 0xD0, 0x03}));
    Bytes b = LcgBytes(4096, 512);
    b.insert(b.end(), {0xFF, 0xFF, 0xFF});
    EXPECT_EQ(Ecc(b), (Bytes{0x58, 0xCD, 0x88, 0x73, 0x30, 0x25, 0x86, 0x6B, 0xA9, 0x7C, 0x78, 0x5A, 0x77}));
}

TEST(ThirteenByteBch, EveryBitCountsAndTheMessageIsLeftAlone)
{
    Bytes m = LcgBytes(77, 515);
    const Bytes kept = m;
    const Bytes parity = Ecc(m);
    EXPECT_EQ(m, kept);
    EXPECT_EQ(parity, Code515(m));
    // Flips one bit, compares and flips it back, so each of the 4120 messages differs from the
    // kept one in exactly that bit. Position 13, for example, is byte 1 with mask 0x20.
    for (unsigned position = 0; position < 515 * 8; ++position) {
        m[position / 8] ^= static_cast<uint8_t>(1u << (position % 8));
        ASSERT_NE(Ecc(m), parity) << "bit " << position;
        m[position / 8] ^= static_cast<uint8_t>(1u << (position % 8));
    }
}

// The default layout on a part of 4096 blocks of 128 pages of 4096 + 128
// bytes, through the scheme's SET pointers, with a window over the eight
// table blocks only.
class DefaultTable : public ::testing::Test {
protected:
    // The numbers that the tests expect follow from this layout: programming ends at 4096 - 208 =
    // 3888 blocks, the 208 free blocks make 104 spare pairs, and a socket with no bad block has
    // 4096 - 64 = 4032 good ones.
    static constexpr PairLayout kLayout{4096, 64, 3776, 112, 208, 128, 4096};

    // Hands the scheme an image window that starts at block 64, not at block 0; imageOffset says
    // how many image bytes come before it. lastValid points at the last byte itself, not one past
    // it.
    explicit DefaultTable(uint8_t width = 8) : h(Part(width))
    {
        for (unsigned dut = 1; dut <= 4; ++dut)
            h.programmer.DutEnable(dut, true);
        pageBytes = h.PageBytes();
        window = LcgBytes(5, size_t{8} * 128 * pageBytes);
        info.bufferStart = window.data();
        info.lastValid = window.data() + window.size() - 1;
        info.imageOffset = 64 * 128 * pageBytes;
        info.firstBlock = 64;
        info.blockCount = 8;
    }
    // Page sizes are counted in bus words, so dividing by the width keeps the page at 4096 + 128
    // bytes: 4096 + 128 words at 8 bits, 2048 + 64 at 16. That lets the 16-bit tests use the same
    // layout.
    static Geometry Part(uint8_t width)
    {
        Geometry g;
        g.devBlocks = 4096;
        g.imageBlocks = 4096;
        g.pagesPerBlock = 128;
        g.maxBad = 40;
        g.width = width;
        g.pageWords = 4096 * 8 / width;
        g.spareWords = 128 * 8 / width;
        return g;
    }
    // Takes blocks 64 to 71 only, since block - 64 is unsigned and would wrap below that. Block
    // 70, page 86 is page 6 * 128 + 86 = 854 of the window.
    Bytes ImagePage(uint32_t block, uint32_t page) const
    {
        const size_t at = (size_t{block - 64} * 128 + page) * pageBytes;
        return Bytes(window.begin() + static_cast<std::ptrdiff_t>(at),
                     window.begin() + static_cast<std::ptrdiff_t>(at + pageBytes));
    }
    // The four pages the scheme serves.
    std::vector<Bytes> Served(BadBlockMgr& scheme, uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode)
    {
        // One page is copied from each of the four pointers whatever the mode, so the call has to
        // set all of them, in GANG mode too. mode goes in as the caller set it and comes back as
        // the scheme left it.
        unsigned char* data[4] = {};
        scheme.PageDataGet(block, page, mode, data, info);
        std::vector<Bytes> pages;
        for (unsigned d = 0; d < 4; ++d)
            pages.emplace_back(data[d], data[d] + pageBytes);
        return pages;
    }

    SchemeHarness h;
    uint32_t pageBytes;
    Bytes window;
    ImagePageInfo info{};
};

TEST_F(DefaultTable, EachSocketsTablePagesHoldItsPairsCountsAndCodes)
{
    SchemePtr scheme = h.Make(&BBMgr_Skip_Partition_Table::Construct);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 3888u);
    for (uint32_t b = 0; b < 70; ++b)
        EXPECT_EQ(h.host.BlockSelectedGet(1, b) != 0, b >= 64) << b;
    // DUT2: block 70 bad; DUT3: 70 and 71; DUT4: 71 and 72.
    const std::vector<std::set<uint32_t>> bad = {{}, {70}, {70, 71}, {71, 72}};
    BadBlocks table;
    // Turns the sets per socket into one mask per block, with bit 0 for DUT1: block 70 gets 0x6,
    // block 71 gets 0xC and block 72 gets 0x8.
    for (unsigned d = 0; d < 4; ++d)
        for (uint32_t b : bad[d])
            table[b] |= static_cast<uint8_t>(1u << d);
    EXPECT_FALSE(h.PowerUp(*scheme, table));
    std::vector<ExpectedSocket> expected;
    for (unsigned d = 0; d < 4; ++d)
        expected.push_back(Walk(kLayout, bad[d]));
    EXPECT_EQ(expected[0].good, 4032u);
    EXPECT_EQ(expected[0].spare, 104u);
    // One bad block costs its whole pair. Blocks 70 and 71 are one pair, so DUT2 and DUT3 both
    // lose 2 blocks; 71 and 72 lie in two pairs, so DUT4 loses 4.
    EXPECT_EQ(expected[1].lost, 2u);
    EXPECT_EQ(expected[2].lost, 2u);
    EXPECT_EQ(expected[3].lost, 4u);
    for (uint32_t logical : {0u, 63u, 64u, 70u, 71u, 3887u, 3888u, 4095u}) {
        const std::array<uint32_t, 4> phys = SchemeHarness::Translate(*scheme, logical);
        for (unsigned d = 0; d < 4; ++d)
            EXPECT_EQ(phys[d], expected[d].map[logical]) << "DUT" << d + 1 << " logical " << logical;
    }
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 70)[1], 72u);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 71)[1], 73u);

    for (auto [block, page] : {std::pair{64u, 0u}, {64u, 1u}, {65u, 6u}, {70u, 86u}, {70u, 87u}, {71u, 42u},
                               {67u, 127u}}) {
        // Starts at the opposite value, so SET can only come from the call; the check of page 88
        // further down starts at SET for the same reason.
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        const std::vector<Bytes> served = Served(*scheme, block, page, mode);
        ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
        const int k = TableIndex(kLayout, block, page);
        ASSERT_GE(k, 0);
        for (unsigned d = 0; d < 4; ++d)
            EXPECT_EQ(served[d], TablePage(kLayout, expected[d], ImagePage(block, page), block, page, k, 4096))
                << "DUT" << d + 1 << " block " << block << " page " << page;
    }
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
    const std::vector<Bytes> plain = Served(*scheme, 70, 88, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG) << "page 88 of block 70 is not a table page";
    EXPECT_EQ(plain[2], ImagePage(70, 88));
    unsigned char* read = nullptr;
    scheme->PageDataGetRead(70, 86, read, info);
    EXPECT_EQ(Bytes(read, read + pageBytes), ImagePage(70, 86)) << "reads get the image's page";
}

TEST_F(DefaultTable, ASocketWhoseProgrammedBlocksPassTheDeviceFails)
{
    h.host.FeatureSet("SPWT:Free Block Numer", 40);
    SchemePtr scheme = h.Make(&BBMgr_Skip_Partition_Table::Construct);
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    // 25 bad pairs after the table partition's own last block (3839) cost 50
    // blocks: it still fits, the last programmed block (4055) does not.
    BadBlocks table;
    // With 40 free blocks the last programmed block is 4096 - 40 - 1 = 4055; moved on by 50 it
    // would be 4105, past the end. Block 3839 lies before the first bad pair at 3900.
    for (uint32_t pair = 0; pair < 25; ++pair)
        table[3900 + 2 * pair] = 0x1;
    EXPECT_FALSE(h.PowerUp(*scheme, table));
    EXPECT_LT(SchemeHarness::Translate(*scheme, 3839)[0], 4096u);
    EXPECT_GE(SchemeHarness::Translate(*scheme, 4055)[0], 4096u);
    // The log text counts sockets from the other end: mask bit 0, which the miscompare call below
    // reports as 0x1, is printed as DUT4.
    EXPECT_EQ(h.host.EventLog().back(), "Not enough blocks in partition 1 on DUT4 \n");
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x1, 0, 1}}));
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    h.programmer.DutEnable(2, true);
    table.clear();
    for (uint32_t pair = 0; pair < 25; ++pair)
        table[3900 + 2 * pair] = 0x2;
    EXPECT_TRUE(h.PowerUp(*scheme, table)) << "the host said stop";
}

// Takes its parameter through WithParamInterface because DefaultTable already derives from
// ::testing::Test; TestWithParam would bring in a second Test base.
class WideTable : public DefaultTable, public ::testing::WithParamInterface<int> {
protected:
    WideTable() : DefaultTable(16) {}
};

TEST_P(WideTable, TablePagesKeepTheBusOrderOfA16BitPart)
{
    h.host.HostFlagSet(FlashProgAPI::kHostFlagSwapped, GetParam());
    SchemePtr scheme = h.Make(&BBMgr_Skip_Partition_Table::Construct);
    EXPECT_FALSE(h.PowerUp(*scheme, {{66, 0x1}}));
    const ExpectedSocket dut1 = Walk(kLayout, {66});
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    const std::vector<Bytes> served = Served(*scheme, 70, 86, mode);
    Bytes image = ImagePage(70, 86);
    if (!GetParam())
        SwapWords(image); // the image holds each word high byte first
    // TablePage works on the swapped-back byte order, so with the flag at 0 the image is swapped
    // before the patch and the result is swapped again after it. 235 is the table index of block
    // 70, page 86.
    Bytes expected = TablePage(kLayout, dut1, image, 70, 86, 235, 4096);
    if (!GetParam())
        SwapWords(expected);
    EXPECT_EQ(served[0], expected);
}

INSTANTIATE_TEST_SUITE_P(Flag8, WideTable, ::testing::Values(0, 1));

TEST(PairTableSettings, SettingsThePartCannotHoldAreRefused)
{
    struct Case {
        Geometry geometry;
        std::map<std::string, uint32_t> features;
        std::string text;
    };
    Geometry nand02;
    nand02.devBlocks = 2048;
    nand02.imageBlocks = 2048;
    Geometry large = nand02;
    large.devBlocks = 4096;
    large.imageBlocks = 4096;
    large.pagesPerBlock = 128;
    large.pageWords = 4096;
    large.spareWords = 128;
    // The first three cases form a chain: each repairs the setting that stopped the one before and
    // runs into the next check, down to the page size, as 3292 bytes do not fit into 2048. 514
    // free blocks are 257 pairs, one more than the table can list.
    const Case cases[] = {
        {nand02, {}, "Invalid setting for \"SPWT:Table Partition Block Number\": 3776 (the device has 2048 blocks)"},
        {nand02, {{"SPWT:Table Partition Block Number", 1000}},
         "Invalid setting for \"SPWT:Data Partition Start Block\": 112 (the table pages list blocks up to 2158)"},
        {nand02, {{"SPWT:Table Partition Block Number", 1000}, {"SPWT:Data Partition Start Block", 0}},
         "Pages of 2048 + 64 bytes are not served: the table needs 3292 main bytes and 16 spare bytes a sector"},
        {large, {{"SPWT:Free Block Numer", 514}},
         "Invalid setting for \"SPWT:Free Block Numer\": 514 (at most 512: the table lists 256 spare pairs and the "
         "table partition starts at block 64)"},
        {large, {{"SPWT:Table Partition Start Block", 65}},
         "Invalid setting for \"SPWT:Table Partition Start Block\": 65 (an odd block: pairs start on even blocks)"},
        {large, {{"SPWT:Table Partition Start Block", 4098}},
         "Invalid setting for \"SPWT:Table Partition Start Block\": 4098 (the device has 4096 blocks)"},
    };
    for (const Case& c : cases) {
        SchemeHarness h(c.geometry);
        h.Features(c.features);
        const sim::ErrorRecord e = ReportedBy([&] { h.Make(&BBMgr_Skip_Partition_Table::Construct); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.file, "BBMgr_Skip_Partition_Table.cpp");
        EXPECT_EQ(h.host.BlockFlagBatches(), 0u) << "nothing selected before the refusal";
    }
}

TEST(PairTableSettings, DestructorWritesItsTextAndGivesTheBuffersBack)
{
    Geometry g;
    g.devBlocks = 4096;
    g.imageBlocks = 4096;
    g.pagesPerBlock = 128;
    g.pageWords = 4096;
    g.spareWords = 128;
    SchemeHarness h(g);
    {
        SchemePtr scheme = h.Make(&BBMgr_Skip_Partition_Table::Construct);
        EXPECT_EQ(h.host.LiveBuffers(), 8u);
        // Drops the text of the construction, so only destructor lines remain. The scheme dies at
        // the closing brace, derived class before base, while the harness is still there to count
        // the buffers.
        sim::DebugOutput::Clear();
    }
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_Skip_Partition_Table: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
}

} // namespace
