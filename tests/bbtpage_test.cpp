// The flash bad-block table page: templates, fields and the writer, read
// back by a reader in the manner of Linux nand_bbt (pattern, version byte,
// two bits per block, 11 good and anything else bad), and the two read rules.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "bbm/format/BbtPage.h"

namespace {

using Page = std::vector<uint8_t>;
using Entry = BadBlockMgr::BB_LIST_ENTRY;

// The test's page layout: signature and version at byte 0, the table area
// from byte 8, 512 bytes for 2048 blocks, then a byte that must stay 0xFF.
constexpr uint32_t kAreaAt = 8;
constexpr uint32_t kAreaBytes = 512;

struct LinuxTable {
    bool found;
    std::set<uint32_t> bad;
};

LinuxTable LinuxRead(const Page& page, const char* pattern, uint32_t blocks)
{
    if (std::memcmp(page.data(), pattern, 4) != 0 || page[4] != 0x01)
        return {false, {}};
    LinuxTable table{true, {}};
    for (uint32_t b = 0; b < blocks; ++b)
        if ((page[kAreaAt + (b >> 2)] >> ((b & 3) * 2) & 3) != 3)
            table.bad.insert(b);
    return table;
}

Page Built(const uint8_t (&signature)[8], const std::vector<uint32_t>& bad, bool* all = nullptr)
{
    Page page(2112, 0xFF);
    std::memcpy(page.data(), signature, 8);
    std::vector<Entry> list;
    for (uint32_t b : bad)
        list.push_back({b, 0x1234});
    const bool fits = BbtPage::WriteList(page.data() + kAreaAt, kAreaBytes, list.data(), static_cast<uint32_t>(list.size()));
    if (all)
        *all = fits;
    return page;
}

TEST(BbtPage, TemplatesHoldSignatureVersionAndFill)
{
    EXPECT_EQ(Page(BbtPage::table1, BbtPage::table1 + 8), (Page{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Page(BbtPage::table0, BbtPage::table0 + 8), (Page{0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xFF}));
}

TEST(BbtPage, FieldsOfFourBlocksShareAByte)
{
    const uint8_t masks[4] = {0xFC, 0xF3, 0xCF, 0x3F};
    for (uint32_t b = 0; b < 8; ++b) {
        EXPECT_EQ(BbtPage::FieldByte(b), b / 4);
        EXPECT_EQ(BbtPage::ClearMask(b), masks[b % 4]) << b;
        uint8_t area[2] = {0xFF, 0xFF};
        ASSERT_TRUE(BbtPage::SetField(area, 2, b, BbtPage::kBad));
        EXPECT_EQ(area[b / 4], masks[b % 4]);
        EXPECT_EQ(area[1 - b / 4], 0xFF);
        EXPECT_EQ(BbtPage::Field(area, b), BbtPage::kBad);
        ASSERT_TRUE(BbtPage::SetField(area, 2, b, 0x2));
        EXPECT_EQ(BbtPage::Field(area, b), 0x2);
        ASSERT_TRUE(BbtPage::SetField(area, 2, b, BbtPage::kGood));
        EXPECT_EQ(area[b / 4], 0xFF);
    }
}

TEST(BbtPage, WriterClearsOnlyTheListedBlocks)
{
    const Page empty = Built(BbtPage::table1, {});
    EXPECT_EQ(Page(empty.begin() + kAreaAt, empty.end()), Page(2112 - kAreaAt, 0xFF))
        << "no bad block: the area is all 0xFF";
    EXPECT_EQ(Built(BbtPage::table1, {0})[kAreaAt], 0xFC);
    EXPECT_EQ(Built(BbtPage::table1, {0, 1, 2, 3})[kAreaAt], 0x00);
    EXPECT_EQ(Built(BbtPage::table1, {6, 9})[kAreaAt + 1], 0xCF);
    EXPECT_EQ(Built(BbtPage::table1, {6, 9})[kAreaAt + 2], 0xF3);

    const std::vector<uint32_t> bad = {0, 5, 6, 7, 100, 1023, 1024, 2047};
    for (const auto& [signature, pattern] : {std::pair{&BbtPage::table1, "Bbt0"}, std::pair{&BbtPage::table0, "1tbB"}}) {
        bool all = false;
        const Page page = Built(*signature, bad, &all);
        EXPECT_TRUE(all);
        const LinuxTable read = LinuxRead(page, pattern, 2048);
        ASSERT_TRUE(read.found) << pattern;
        EXPECT_EQ(read.bad, std::set<uint32_t>(bad.begin(), bad.end())) << pattern;
        for (uint32_t b = 0; b < 2048; ++b)
            for (auto rule : {BbtPage::ReadRule::ZeroIsBad, BbtPage::ReadRule::OnlyElevenIsGood})
                ASSERT_EQ(BbtPage::IsBad(page.data() + kAreaAt, b, rule), read.bad.count(b) != 0) << b;
    }
    EXPECT_FALSE(LinuxRead(Built(BbtPage::table0, bad), "Bbt0", 2048).found) << "a mirror is not a main table";
    Page other_version = Built(BbtPage::table1, bad);
    other_version[4] = 0x02;
    EXPECT_FALSE(LinuxRead(other_version, "Bbt0", 2048).found);
}

TEST(BbtPage, ABlockPastTheAreaIsNotWritten)
{
    bool all = true;
    const Page page = Built(BbtPage::table1, {3, 2048, 2049}, &all);
    EXPECT_FALSE(all);
    EXPECT_EQ(page[kAreaAt], 0x3F) << "the blocks that fit are written";
    EXPECT_EQ(page[kAreaAt + kAreaBytes], 0xFF) << "nothing past the area";
    uint8_t area[1] = {0xFF};
    EXPECT_FALSE(BbtPage::SetField(area, 1, 4, BbtPage::kBad));
    EXPECT_EQ(area[0], 0xFF);
}

TEST(BbtPage, ReadRulesDifferOnFields01And10)
{
    const uint8_t area[3] = {0xAA, 0x0F, 0x59}; // 10 10 10 10; 00 00 11 11; 01 01 10 01
    const bool zero_is_bad[12] = {false, false, false, false, false, false, true, true, false, false, false, false};
    for (uint32_t b = 0; b < 12; ++b) {
        EXPECT_EQ(BbtPage::IsBad(area, b, BbtPage::ReadRule::ZeroIsBad), zero_is_bad[b]) << b;
        EXPECT_EQ(BbtPage::IsBad(area, b, BbtPage::ReadRule::OnlyElevenIsGood), b != 4 && b != 5) << b;
    }
}

} // namespace
