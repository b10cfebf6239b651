// BBM ICERA (ID 152): header copies one to one, the boot code area and the
// file-system partitions each skipping from its own start, the header and
// bitmap pages with their fragment codes, the area checks of each socket,
// and the bitmaps read back from the header copies.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bbm/table/BBMgr_ICERA.h"
#include "include/ByteOrder.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/ReserveTables.h"
#include "tests/support/SchemeHarness.h"
#include "tests/support/TableCodes.h"

namespace {

// 200 blocks of 4 pages, 20 allowed bad blocks: 180 blocks to program.
Geometry Part(uint8_t width = 8)
{
    Geometry g;
    g.devBlocks = 200;
    g.imageBlocks = 200;
    g.pagesPerBlock = 4;
    g.maxBad = 20;
    if (width == 16) {
        g.width = 16;
        g.pageWords = 1024;
        g.spareWords = 32;
    }
    return g;
}

struct Icera {
    explicit Icera(Geometry g = Part(), std::map<std::string, uint32_t> features = {}) : h(g)
    {
        h.Features(features);
        scheme = h.Make(&BBMgr_ICERA::Construct);
    }

    Bytes Page(uint32_t block, uint32_t page, unsigned dut, BadBlockMgr::DATA_MODE_E* mode = nullptr)
    {
        ImagePageInfo info = h.Window();
        BadBlockMgr::DATA_MODE_E m = BadBlockMgr::DATA_MODE_GANG;
        unsigned char* data[4] = {};
        scheme->PageDataGet(block, page, m, data, info);
        if (mode != nullptr)
            *mode = m;
        return data[dut] ? Bytes(data[dut], data[dut] + h.PageBytes()) : Bytes{};
    }

    Bytes Image(uint32_t block, uint32_t page)
    {
        h.Window();
        return Bytes(h.ImagePage(block, page), h.ImagePage(block, page) + h.PageBytes());
    }

    SchemeHarness h;
    SchemePtr scheme;
};

// The codes of a page in its byte view: field k at main + 8 + 16k, each
// set to 0 and then to the code of its 528-byte fragment, in order.
void Codes(Bytes& page, uint32_t main)
{
    for (uint32_t k = 0; k < page.size() / 528; ++k) {
        page[main + 8 + 16 * k] = 0;
        page[main + 9 + 16 * k] = 0;
        const uint16_t code = IceraCodeReference(page.data() + 528 * k, 528);
        page[main + 8 + 16 * k] = static_cast<uint8_t>(code);
        page[main + 9 + 16 * k] = static_cast<uint8_t>(code >> 8);
    }
}

// Header page of copy `copy` over the image page, in bus order.
Bytes HeaderPage(Bytes image, uint32_t devBlocks, uint32_t copy, const std::array<uint32_t, 4>& boot, uint32_t main,
                 bool wide)
{
    if (wide)
        SwapPairs(image.data(), image.size());
    ByteOrder::StoreLe32(&image[16], devBlocks);
    ByteOrder::StoreLe32(&image[20], copy);
    for (unsigned j = 0; j < 4; ++j)
        ByteOrder::StoreLe32(&image[24 + 4 * j], boot[j]);
    ByteOrder::StoreLe32(&image[0], IceraChecksumReference(&image[4], 56));
    Codes(image, main);
    if (wide)
        SwapPairs(image.data(), image.size());
    return image;
}

Bytes BitmapPage(const std::vector<uint32_t>& bad, uint32_t pageBytes, uint32_t main, bool wide)
{
    Bytes page(pageBytes, 0xFF);
    std::fill(page.begin(), page.begin() + main, 0x00);
    for (uint32_t b : bad)
        page[b / 8] |= static_cast<uint8_t>(1u << (b % 8));
    Codes(page, main);
    if (wide)
        SwapPairs(page.data(), page.size());
    return page;
}

TEST(Icera, CodesAndChecksumsMatchTheirDefinitions)
{
    EXPECT_EQ(BBMgr_ICERA::mphalnand_ECCCalculate(Bytes(528, 0x00).data(), 528), 0);
    EXPECT_EQ(BBMgr_ICERA::mphalnand_ECCCalculate(Bytes(528, 0xFF).data(), 528), 0);
    Bytes one(528, 0);
    one[5] = 0x01;
    EXPECT_EQ(BBMgr_ICERA::mphalnand_ECCCalculate(one.data(), 528), 0x5D);
    for (uint32_t seed : {1u, 8u, 123456u}) {
        const Bytes d = Lcg(seed, 528);
        EXPECT_EQ(BBMgr_ICERA::mphalnand_ECCCalculate(d.data(), 528), IceraCodeReference(d.data(), 528)) << seed;
    }
    EXPECT_EQ(BBMgr_ICERA::CalculateChecksumI4(Bytes(56, 0x00).data(), 56), 0xFFFFFFFFu);
    EXPECT_EQ(BBMgr_ICERA::CalculateChecksumI4(Bytes(56, 0xFF).data(), 56), 0xFFFF0000u);
    Bytes groups(56);
    for (unsigned i = 0; i < 56; ++i)
        groups[i] = static_cast<uint8_t>(i % 4 + 1);
    EXPECT_EQ(BBMgr_ICERA::CalculateChecksumI4(groups.data(), 56), 0xFFFFF1C1u);
}

TEST(Icera, TheDefaultLayoutPlacesTheBootCopiesAndTheFileSystem)
{
    Icera s;
    EXPECT_EQ(s.scheme->NumBlocksProgGet(), 180u);
    for (uint32_t b : {7u, 8u, 15u, 16u, 179u})
        EXPECT_EQ(s.h.host.BlockSelectedGet(1, b), b >= 8 && b < 16 ? 0 : 1) << "block " << b;
    EXPECT_EQ(s.h.host.BlockFlagBatches(), 1u);
    ASSERT_FALSE(s.h.PowerUp(*s.scheme, {{5, 0x2}, {17, 0x2}, {2, 0x4}}));
    EXPECT_EQ(SchemeHarness::Translate(*s.scheme, 2), (std::array<uint32_t, 4>{2, 2, 2, 2}));
    EXPECT_EQ(SchemeHarness::Translate(*s.scheme, 5), (std::array<uint32_t, 4>{5, 6, 5, 5}));
    EXPECT_EQ(SchemeHarness::Translate(*s.scheme, 7), (std::array<uint32_t, 4>{7, 8, 7, 7}));
    EXPECT_EQ(SchemeHarness::Translate(*s.scheme, 16), (std::array<uint32_t, 4>{16, 16, 16, 16}));
    EXPECT_EQ(SchemeHarness::Translate(*s.scheme, 17), (std::array<uint32_t, 4>{17, 18, 17, 17}));
    EXPECT_EQ(s.scheme->BBMDisturbBlankCheck(), 0);
}

TEST(Icera, WritesTheHeaderAndBitmapPagesOfEveryCopy)
{
    for (uint8_t width : {8, 16}) {
        for (int hostSwaps : {0, 1}) {
            SCOPED_TRACE(testing::Message() << int{width} << "-bit, host flag " << hostSwaps);
            Icera s(Part(width));
            s.h.host.HostFlagSet(8, hostSwaps);
            ASSERT_FALSE(s.h.PowerUp(*s.scheme, {{5, 0x2}, {40, 0x3}, {199, 0x1}}));
            const bool wide = width == 16;
            for (uint32_t copy = 0; copy < 4; ++copy) {
                // Bad block 5 moves boot copies 1 to 3 on DUT2: 4, 6, 7, 8.
                EXPECT_EQ(s.Page(copy, 0, 1), HeaderPage(s.Image(copy, 0), 200, copy, {4, 6, 7, 8}, 2048, wide));
                EXPECT_EQ(s.Page(copy, 0, 3), HeaderPage(s.Image(copy, 0), 200, copy, {4, 5, 6, 7}, 2048, wide));
                EXPECT_EQ(s.Page(copy, 1, 0), BitmapPage({40, 199}, 2112, 2048, wide));
                EXPECT_EQ(s.Page(copy, 1, 1), BitmapPage({5, 40}, 2112, 2048, wide));
                BadBlockMgr::DATA_MODE_E mode{};
                EXPECT_EQ(s.Page(copy, 2, 0, &mode), s.Image(copy, 2));
                EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
            }
        }
    }
}

TEST(Icera, ASmallPageHasOneFragmentCode)
{
    Geometry g = Part();
    g.pageWords = 512;
    g.spareWords = 16;
    Icera s(g);
    ASSERT_FALSE(s.h.PowerUp(*s.scheme, {{9, 0x1}}));
    EXPECT_EQ(s.Page(0, 1, 0), BitmapPage({9}, 528, 512, false));
}

TEST(Icera, PartitionsTakeTheirStartsBlocksAndSpareBlocksFromTheFeatures)
{
    struct Case {
        const char* name;
        std::map<std::string, uint32_t> features;
        const char* trace; // a line of the partition trace
    };
    const Case cases[] = {
        {"partition 1 after 14 spare blocks",
         {{"ICERA: Filesystem 1st Partition Blocks", 100}, {"ICERA: Filesystem 2nd Partition Start Block", 130}},
         "FS partition[#0], start blok = #16, used data blocks = #100, bb max = #14\n"},
        {"partition 1 to the end",
         {{"ICERA: Filesystem 1st Partition Blocks", 100}, {"ICERA: Filesystem 2nd Partition Start Block", 130}},
         "FS partition[#1], start blok = #130, used data blocks = #50, bb max = #20\n"},
        {"a start at partition 0's start is absent",
         {{"ICERA: Filesystem 2nd Partition Start Block", 16}},
         "FS partition[#0], start blok = #16, used data blocks = #164, bb max = #20\n"},
        {"a start past the blocks to program is absent",
         {{"ICERA: Filesystem 2nd Partition Start Block", 180}},
         "FS partition[#0], start blok = #16, used data blocks = #164, bb max = #20\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::DebugOutput::Clear();
        Icera s(Part(), c.features);
        EXPECT_NE(sim::DebugOutput::Text().find(c.trace), std::string::npos) << sim::DebugOutput::Text();
    }
    // Blocks between partition 0's data and partition 1 leave the mask;
    // partition 1's blocks skip from its own start.
    Icera s(Part(), cases[0].features);
    for (uint32_t b : {115u, 116u, 129u, 130u})
        EXPECT_EQ(s.h.host.BlockSelectedGet(1, b), b >= 116 && b < 130 ? 0 : 1) << "block " << b;
    ASSERT_FALSE(s.h.PowerUp(*s.scheme, {{120, 0x1}, {131, 0x1}}));
    EXPECT_EQ(SchemeHarness::Translate(*s.scheme, 115)[0], 115u);
    EXPECT_EQ(SchemeHarness::Translate(*s.scheme, 130)[0], 130u);
    EXPECT_EQ(SchemeHarness::Translate(*s.scheme, 131)[0], 132u);
}

TEST(Icera, SettingsThatItCannotServeAreRefused)
{
    struct Case {
        const char* name;
        Geometry g;
        std::map<std::string, uint32_t> features;
        uint32_t code;
        const char* text;
    };
    Geometry large = Part();
    large.devBlocks = 16385;
    large.imageBlocks = 100;
    Geometry narrowSpare = Part();
    narrowSpare.spareWords = 16;
    const Case cases[] = {
        {"no header copy", Part(), {{"ICERA: Header Copies", 0}}, 553,
         "Invalid setting for \"ICERA: Header Copies\": 0 (at least 1)"},
        {"one header copy", Part(), {{"ICERA: Header Copies", 1}}, 553, "Too many BB allowed in header area!"},
        {"3 of 4 header copies bad", Part(), {{"ICERA: Max BB in Header Area", 3}}, 553,
         "Too many BB allowed in header area!"},
        {"a file system inside the boot area", Part(), {{"ICERA: Boot Code Copies", 13}}, 553,
         "Filesystem start block error"},
        {"a file system past the part", Part(), {{"ICERA: Filesystem Start Block", 201}}, 553,
         "Invalid setting for \"ICERA: Filesystem Start Block\": 201 (at most 200)"},
        {"a file system at the largest block number", Part(), {{"ICERA: Filesystem Start Block", 0xFFFFFFFF}}, 553,
         "Invalid setting for \"ICERA: Filesystem Start Block\": 4294967295 (at most 200)"},
        {"overlapping partitions", Part(),
         {{"ICERA: Filesystem 1st Partition Blocks", 100}, {"ICERA: Filesystem 2nd Partition Start Block", 110}}, 553,
         "FS partition settings overlapped!"},
        {"a large page with a small spare area", narrowSpare, {}, 552,
         "The table codes need 42 spare bytes, the part has 16"},
        {"a bitmap larger than a page", large, {}, 552,
         "The bad-block bitmap of 16385 blocks exceeds the 2048 bytes of a main area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::DebugOutput::Clear();
        const sim::ErrorRecord e = InitializeError(c.g, c.features, &BBMgr_ICERA::Construct);
        EXPECT_EQ(e.file, "BBMgr_ICERA.cpp");
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.text, c.text);
        const bool overlapped = std::string(c.text) == "FS partition settings overlapped!";
        EXPECT_EQ(sim::DebugOutput::Text().find(
                      "ERROR, current FS partition[#0], start blok = #16, used data blocks = #100, bb max = #-6\n"
                      "ERROR, next FS partition[#1], start blok = #110\n") != std::string::npos,
                  overlapped);
    }
}

TEST(Icera, EachSocketFailsAtItsFirstAreaWithTooManyBadBlocks)
{
    std::vector<uint32_t> nine;
    for (uint32_t b = 4; b < 13; ++b)
        nine.push_back(b);
    std::vector<uint32_t> fifteen;
    for (uint32_t b = 101; b < 116; ++b)
        fifteen.push_back(b);
    struct Case {
        std::vector<uint32_t> bad;
        const char* message;
    };
    const Case cases[] = {
        {{2}, "There are too many bad blocks(1) within header copy area on DUT3, only #0 BB allowed\n"},
        {nine, "There are too many bad blocks(9) within boot code copy area on DUT3, only #8 BB allowed\n"},
        {fifteen, "There are too many bad blocks(15) within FS partition(0) on DUT3, only #14 BB allowed\n"},
        {{2, 101}, "There are too many bad blocks(1) within header copy area on DUT3, only #0 BB allowed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Icera s(Part(), {{"ICERA: Filesystem 1st Partition Blocks", 100}, {"ICERA: Filesystem 2nd Partition Start Block", 130}});
        EXPECT_FALSE(s.h.PowerUp(*s.scheme, On(0x2, c.bad)));
        EXPECT_EQ(s.h.host.EventLog().back(), c.message);
        EXPECT_EQ(s.h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x2, 0, 1}}));
    }
    // A refused failure ends the checks of the other sockets.
    Icera s;
    s.h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    EXPECT_TRUE(s.h.PowerUp(*s.scheme, {{2, 0x3}}));
    EXPECT_EQ(s.h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x1, 0, 1}}));
}

TEST(Icera, ATolerantHeaderAreaLeavesABadHeaderBlockUnprogrammed)
{
    Icera s(Part(), {{"ICERA: Max BB in Header Area", 1}});
    EXPECT_EQ(s.scheme->BBMDisturbBlankCheck(), 1);
    ASSERT_FALSE(s.h.PowerUp(*s.scheme, {{1, 0x4}}));
    EXPECT_TRUE(s.h.Miscompares().empty());
    for (uint32_t page = 0; page < 4; ++page) {
        BadBlockMgr::DATA_MODE_E mode{};
        EXPECT_TRUE(s.Page(1, page, 2, &mode).empty()) << "page " << page;
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
        EXPECT_FALSE(s.Page(1, page, 0).empty());
        EXPECT_FALSE(s.Page(0, page, 2).empty());
    }
    EXPECT_EQ(s.Page(1, 3, 0), s.Image(1, 3));
}

TEST(Icera, TheBitmapsOfAllCopiesGiveTheBadBlocks)
{
    for (uint8_t width : {8, 16}) {
        SCOPED_TRACE(testing::Message() << int{width} << "-bit");
        const bool wide = width == 16;
        Icera s(Part(width));
        EXPECT_EQ(s.scheme->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
        EXPECT_EQ(s.scheme->BB_TableGetNumPages(), 4);
        EXPECT_EQ(s.scheme->BB_InitialHandleBBMark(), 1);
        for (int copy = 0; copy < 4; ++copy) {
            int block = -1, page = -1;
            EXPECT_EQ(s.scheme->BB_TableQueryPage(copy, block, page), 1);
            EXPECT_EQ(block, copy);
            EXPECT_EQ(page, 1);
            // Copy c of DUT d names blocks 20 + d and 100 + c.
            std::vector<uint16_t> words[4];
            uint16_t* buffers[4];
            for (unsigned d = 0; d < 4; ++d) {
                words[d] = ScanWords(BitmapPage({20 + d, 100u + static_cast<uint32_t>(copy)}, 2112, 2048, wide), wide);
                buffers[d] = words[d].data();
            }
            EXPECT_FALSE(s.scheme->BB_GetBadBlockInfo(std::vector<uint8_t>(200).data())) << "not every copy yet";
            EXPECT_EQ(s.scheme->BB_TableAnalyzeResult(copy, buffers), 1);
        }
        int block = 0, page = 0;
        EXPECT_EQ(s.scheme->BB_TableQueryPage(4, block, page), 0);
        std::vector<uint8_t> table(200, 0xEE);
        ASSERT_TRUE(s.scheme->BB_GetBadBlockInfo(table.data()));
        std::vector<uint8_t> expected(200, 0);
        for (unsigned d = 0; d < 4; ++d)
            expected[20 + d] = static_cast<uint8_t>(1u << d);
        for (uint32_t c = 0; c < 4; ++c)
            expected[100 + c] = 0x0F;
        EXPECT_EQ(table, expected);
    }
}

TEST(Icera, AWrongCodeInAnyCopyEndsTheReadingWithoutATable)
{
    Icera s;
    s.scheme->BB_InitialHandleBBMark();
    Bytes good = BitmapPage({7}, 2112, 2048, false);
    Bytes bad = good;
    bad[1000] ^= 0x10; // a flipped bit in fragment 1
    std::vector<uint16_t> goodWords = ScanWords(good, false), badWords = ScanWords(bad, false);
    uint16_t* first[4] = {goodWords.data(), goodWords.data(), goodWords.data(), goodWords.data()};
    uint16_t* second[4] = {goodWords.data(), badWords.data(), goodWords.data(), goodWords.data()};
    EXPECT_EQ(s.scheme->BB_TableAnalyzeResult(0, first), 1);
    sim::DebugOutput::Clear();
    EXPECT_EQ(s.scheme->BB_TableAnalyzeResult(1, second), 0);
    EXPECT_EQ(s.h.host.EventLog().back(), "BB_TableAnalyzeResult ECC mismatch!\n");
    const uint16_t stored = IceraCodeReference(good.data() + 528, 528);
    const uint16_t real = IceraCodeReference(bad.data() + 528, 528);
    char lines[300];
    std::snprintf(lines, sizeof lines,
                  "BBMgr_ICERA::BB_TableAnalyzeResult pageindex = #1\n"
                  "dut#1 ecc mismatch while  fragment = 0x1, ecclocation = #2072 offset = #528\n"
                  "ecc = 0x%X, realecc = 0x%X\n",
                  real, stored);
    EXPECT_EQ(sim::DebugOutput::Text(), lines);
    EXPECT_FALSE(s.scheme->BB_GetBadBlockInfo(std::vector<uint8_t>(200).data()));
    // A blank part's copies fail their codes.
    std::vector<uint16_t> blank(2112, 0xFFFF);
    uint16_t* blanks[4] = {blank.data(), blank.data(), blank.data(), blank.data()};
    s.scheme->BB_InitialHandleBBMark();
    EXPECT_EQ(s.scheme->BB_TableAnalyzeResult(0, blanks), 0);
}

TEST(Icera, TracesAndGivesBackItsBuffers)
{
    sim::DebugOutput::Clear();
    Icera s;
    const std::string trace = sim::DebugOutput::Text();
    EXPECT_EQ(trace.rfind("BBMgr_ICERA::Initialize ()\n"
                          "m_mainarea_sz_bytes = #2048, m_spare_sz_bytes = #64, m_page_sz_bytes = #2112\n",
                          0),
              0u);
    EXPECT_NE(trace.find("BBMgr_ICERA:\nm_dwNumHeaderCpy = #4, m_dwMaxBBallowedWithinHeaderArea = #0\n"
                         "m_dwBootCodeBlocks = #1, m_dwBootCodeCopies = #4, m_dwImageFSStartBlock = #16\n"
                         "FS partition[#0], start blok = #16, used data blocks = #164, bb max = #20\n"),
              std::string::npos);
    EXPECT_EQ(s.h.host.LiveBuffers(), 9u);
    sim::DebugOutput::Clear();
    s.scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_ICERA: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(s.h.host.LiveBuffers(), 0u);
}

} // namespace
