// Samsung Windows CE style (ID 16): the table block at the highest good
// block of the top M + 1, replacements down from below it, the bad-block
// fix-up table with its count, slots and spare codes, the image shifted by
// one page, the socket checks and the settings.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bbm/table/BBMgr_SamMS.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/ReserveTables.h"
#include "tests/support/SchemeHarness.h"

namespace {

// 300 blocks of 4 pages of 256 + 8 words, 10 reserve blocks: the table block
// is logical 289, and the table of 301 slots fills page 1 and part of page 2.
Geometry Part(uint8_t width = 16)
{
    Geometry g;
    g.devBlocks = 300;
    g.imageBlocks = 290;
    g.pagesPerBlock = 4;
    g.maxBad = 10;
    g.width = width;
    // Both widths give pages of 512 + 16 bytes, so one set of expected tables serves both.
    g.pageWords = width == 16 ? 256 : 512;
    g.spareWords = width == 16 ? 8 : 16;
    return g;
}

// Holds a harness with its image and an initialized scheme, and reads back pages in the form the
// tests compare. PowerUp is left to each test, because the bad blocks differ.
struct SamMS {
    explicit SamMS(Geometry g = Part()) : h(g)
    {
        h.Window();
        // The window passed to PageDataGet is not enough: the scheme takes the image's first page,
        // and the page following a window, from the host.
        h.host.ImageSet(h.image);
        scheme = h.Make(&BBMgr_SamMS::Construct);
    }

    // Copies one page as the socket with index dut gets it. The result is empty when the scheme
    // leaves that socket's pointer null, which is how a failed socket shows. Without a window
    // argument the harness's own window is used.
    Bytes Page(uint32_t block, uint32_t page, unsigned dut, BadBlockMgr::DATA_MODE_E* mode = nullptr,
               ImagePageInfo* window = nullptr)
    {
        ImagePageInfo info = window ? *window : h.Window();
        BadBlockMgr::DATA_MODE_E m = BadBlockMgr::DATA_MODE_GANG;
        unsigned char* data[4] = {};
        scheme->PageDataGet(block, page, m, data, info);
        if (mode != nullptr)
            *mode = m;
        return data[dut] ? Bytes(data[dut], data[dut] + h.PageBytes()) : Bytes{};
    }

    Bytes Image(uint32_t block, uint32_t page) const
    {
        return Bytes(h.ImagePage(block, page), h.ImagePage(block, page) + h.PageBytes());
    }

    // The table block's pages 1 to 3 of DUT d.
    Bytes Table(unsigned dut)
    {
        // Page 0 is left out because it carries the image's first page, not table entries.
        Bytes t;
        for (uint32_t page = 1; page < 4; ++page) {
            const Bytes p = Page(289, page, dut);
            t.insert(t.end(), p.begin(), p.end());
        }
        return t;
    }

    // Builds the reference for Table from a fix-up result: 256 two-byte entries per page over
    // three pages, with the spare area of the image's first page as the source for the spare
    // bytes.
    Bytes Expected(const Fixup& f)
    {
        const uint32_t main = h.geometry.pageWords * h.geometry.width / 8;
        const Bytes image0 = Image(0, 0);
        const Bytes spare(image0.begin() + main, image0.end());
        return FixupPages(f, main / 2, static_cast<uint32_t>(spare.size() / 2), 3, spare);
    }

    // Declared before the scheme, so the scheme is destroyed first, while the host that counts its
    // buffers still exists.
    SchemeHarness h;
    SchemePtr scheme;
};

TEST(SamMS, TheTableBlockTakesTheHighestGoodBlockAndReplacementsGoDownFromIt)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> bad;
        uint32_t table, count;
        std::vector<std::pair<uint32_t, uint32_t>> literal; // (bad, replacement)
    };
    // The count covers bad blocks passed over as well as those replaced. In the last case 299 is
    // the table; 298, 295 and 291 are passed over and six blocks are replaced, giving 9.
    // Replacements are handed out in ascending order of the bad blocks: 1 to 297, 40 to 296, 150
    // to 294, and at the end 298 to 290.
    const Case cases[] = {
        {"no bad block", {}, 299, 0, {}},
        {"a bad top block", {7, 299}, 298, 3, {{7, 297}, {299, 296}}},
        {"a candidate that is itself bad", {7, 297}, 299, 3, {{7, 298}, {297, 296}}},
        {"bad blocks through the part", {1, 40, 150, 291, 295, 298}, 299, 9, {{150, 294}, {298, 290}}},
    };
    for (uint8_t width : {16, 8}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << int{width} << "-bit");
            SamMS s(Part(width));
            BadBlocks bad;
            for (uint32_t b : c.bad)
                bad[b] = 0x2;
            ASSERT_FALSE(s.h.PowerUp(*s.scheme, bad));
            EXPECT_TRUE(s.h.Miscompares().empty());
            const Fixup f = FixupReference(c.bad, 300, 10);
            // The reference is first held against the literal numbers, so the scheme is not merely
            // compared with a helper that could share its error.
            EXPECT_EQ(f.table, c.table);
            EXPECT_EQ(f.count, c.count);
            for (auto [b, r] : c.literal)
                EXPECT_EQ(f.slots[b], r) << "block " << b;
            EXPECT_EQ(s.Table(1), s.Expected(f));
            EXPECT_EQ(s.Table(0), s.Expected(FixupReference({}, 300, 10)));
            EXPECT_EQ(SchemeHarness::Translate(*s.scheme, 289), (std::array<uint32_t, 4>{299, f.table, 299, 299}));
            for (uint32_t b : c.bad) {
                // Logical 289 is the table block, checked above, and higher blocks lie in the
                // reserve, so neither follows the replacement rule.
                if (b >= 289)
                    continue;
                EXPECT_EQ(SchemeHarness::Translate(*s.scheme, b), (std::array<uint32_t, 4>{b, f.slots[b], b, b}));
            }
        }
    }
}

// Page p of block b gets image page 4 * b + p + 1, so the last page of a block comes from the next
// block. The image's first page, left over by the shift, goes to page 0 of the table block.
TEST(SamMS, TheImageIsShiftedByOnePage)
{
    SamMS s;
    ASSERT_FALSE(s.h.PowerUp(*s.scheme, {}));
    BadBlockMgr::DATA_MODE_E mode{};
    EXPECT_EQ(s.Page(0, 0, 0, &mode), s.Image(0, 1));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(s.Page(0, 3, 2), s.Image(1, 0));
    EXPECT_EQ(s.Page(288, 3, 1), s.Image(289, 0));
    EXPECT_EQ(s.Page(289, 0, 3, &mode), s.Image(0, 0));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    // The window's last block takes the next block's first page from the host.
    ImagePageInfo window = s.h.Window();
    // The window ends with block 14, so page 0 of block 15 lies outside it.
    window.firstBlock = 10;
    window.blockCount = 5;
    EXPECT_EQ(s.Page(14, 3, 0, nullptr, &window), s.Image(15, 0));
}

// The scheme is kept from one job to the next: each power-up takes the
// image's first page, and its spare area for the table pages, as the image
// then has it.
TEST(SamMS, EachPowerUpTakesTheImagesFirstPageAsItIsThen)
{
    SamMS s;
    ASSERT_FALSE(s.h.PowerUp(*s.scheme, {}));
    ASSERT_EQ(s.Page(289, 0, 0), s.Image(0, 0));
    // Inverting every byte changes main and spare area alike, so a copy kept from the first
    // power-up would differ in both the page and the table's spare codes.
    for (uint32_t i = 0; i < s.h.PageBytes(); ++i)
        s.h.image[i] = static_cast<uint8_t>(~s.h.image[i]);
    s.h.host.ImageSet(s.h.image);
    ASSERT_FALSE(s.h.PowerUp(*s.scheme, {}));
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        EXPECT_EQ(s.Page(289, 0, dut), s.Image(0, 0));
        EXPECT_EQ(s.Table(dut), s.Expected(FixupReference({}, 300, 10)));
    }
}

TEST(SamMS, ASocketWithMBadBlocksCountedFails)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> bad;
    };
    // With block 299 bad as well: ten bad top blocks count M = 10 before
    // the table; the other cases reach it while it is built.
    const Case cases[] = {
        {"ten bad top blocks", {290, 291, 292, 293, 294, 295, 296, 297, 298}},
        {"bad blocks passed over", {2, 3, 295, 296, 297, 298}},
        {"ten bad blocks", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    // In the second case 299 to 295 are passed over (5), the table takes 294, and the replacements
    // for 2, 3, 295, 296 and 297 bring the count to 10. In the third, 299 counts 1 and blocks 1 to
    // 9 add nine.
    for (const Case& c : cases) {
        for (bool hostStops : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (hostStops ? ", host stops" : ""));
            SamMS s;
            if (hostStops)
                s.h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
            BadBlocks bad;
            for (uint32_t b : c.bad)
                bad[b] = 0x8;
            bad[299] = 0x8;
            // The miscompare is reported under either policy; only the return value of PowerUp
            // follows the host's decision.
            EXPECT_EQ(s.h.PowerUp(*s.scheme, bad), hostStops);
            EXPECT_EQ(s.h.host.EventLog().back(), "Number of bad blocks exceeds maximum on dut1");
            EXPECT_EQ(s.h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x8, 0, 1}}));
            // A failed socket has no physical block for any logical block tried here, neither the
            // table nor user block 0, and gets no page data.
            EXPECT_EQ(SchemeHarness::Translate(*s.scheme, 289)[3], 0xFFFFFFFFu);
            EXPECT_EQ(SchemeHarness::Translate(*s.scheme, 0)[3], 0xFFFFFFFFu);
            EXPECT_TRUE(s.Page(289, 1, 3).empty());
        }
    }
}

// A 4096-block part with a window over the table block only.
TEST(SamMS, AFullTableOverSeventeenPages)
{
    Geometry g = Part();
    g.devBlocks = 4096;
    g.imageBlocks = 4016;
    g.pagesPerBlock = 32;
    g.maxBad = 80;
    SchemeHarness h(g);
    const uint32_t pageBytes = h.PageBytes();
    const Bytes first = Lcg(3, pageBytes);
    // The host gets just the image's first page, the one page the table block needs from it.
    h.host.ImageSet(first);
    SchemePtr scheme = h.Make(&BBMgr_SamMS::Construct);
    ASSERT_FALSE(h.PowerUp(*scheme, {}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 4015), (std::array<uint32_t, 4>{4095, 4095, 4095, 4095}));
    // Uses another seed than the first page, so page 0 served from the window instead of the host
    // would be noticed.
    Bytes block = Lcg(4, size_t{32} * pageBytes);
    ImagePageInfo window{};
    window.bufferStart = block.data();
    window.lastValid = block.data() + block.size() - 1;
    window.imageOffset = 4015u * 32 * pageBytes;
    window.firstBlock = 4015;
    window.blockCount = 1;
    Bytes table;
    for (uint32_t page = 0; page < 32; ++page) {
        BadBlockMgr::DATA_MODE_E mode{};
        unsigned char* data[4] = {};
        scheme->PageDataGet(4015, page, mode, data, window);
        ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
        const Bytes got(data[0], data[0] + pageBytes);
        if (page == 0) {
            EXPECT_EQ(got, first);
            continue;
        }
        table.insert(table.end(), got.begin(), got.end());
    }
    const Bytes spare(first.begin() + 512, first.end());
    // The 4097 slots at 256 per page fill 16 pages and put one entry on the 17th; the expected
    // table runs over all 31 pages after page 0.
    EXPECT_EQ(table, FixupPages(FixupReference({}, 4096, 80), 256, 8, 31, spare));
    // Page 17 holds the last entry and no spare code.
    const size_t page17 = size_t{16} * pageBytes;
    EXPECT_EQ(Bytes(table.begin() + page17, table.begin() + page17 + 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(table.begin() + page17 + 512, table.begin() + page17 + 528), Bytes(16, 0xFF));
    // The table starts at page 1, so index 15 is page 16, the last full one, which still carries
    // the spare code.
    EXPECT_EQ(Bytes(table.begin() + 15 * pageBytes + 512, table.begin() + 15 * pageBytes + 520),
              Bytes(spare.begin(), spare.begin() + 8));
}

TEST(SamMS, SettingsThatItCannotServeAreRefused)
{
    struct Case {
        const char* name;
        Geometry g;
        uint32_t code;
        const char* text;
    };
    // Each geometry departs from Part in one respect and keeps the other settings consistent with
    // it, so that the intended check is the one that reports. For example, 800 blocks go with an
    // image of 790.
    Geometry onePage = Part();
    onePage.pagesPerBlock = 1;
    Geometry big = Part();
    big.devBlocks = 800;
    big.imageBlocks = 790;
    Geometry noReserve = Part();
    noReserve.maxBad = 0;
    noReserve.imageBlocks = 300;
    Geometry smallImage = Part();
    smallImage.imageBlocks = 289;
    // The limit of 767 is three table pages of 256 entries less one slot. An image of 289 blocks
    // ends at 288, one short of the table block.
    const Case cases[] = {
        {"one page per block", onePage, 553, "Bad pBFFI"},
        {"a table past its block", big, 552, "A fix-up table of 800 blocks does not fit the 767 entries of a table block"},
        {"no reserve", noReserve, 553, "Invalid setting for \"BB: max allowed\": 0 (at least 1, below 300)"},
        {"an image short of the table block", smallImage, 553, "The image of 289 blocks does not reach the table block 289"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sim::ErrorRecord e = InitializeError(c.g, {}, &BBMgr_SamMS::Construct);
        EXPECT_EQ(e.file, "BBMgr_SamMS.cpp");
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.text, c.text);
    }
}

TEST(SamMS, ScansForMarksAtSpareWord2AndGivesBackItsBuffers)
{
    SamMS s;
    EXPECT_EQ(s.scheme->GetBadBlockMarkOffset(), 2u);
    // The 290 blocks are 300 less the 10 in reserve, and include the table block.
    EXPECT_EQ(s.scheme->NumBlocksProgGet(), 290u);
    EXPECT_EQ(s.scheme->NumBlocksReadGet(), 290u);
    EXPECT_EQ(s.h.host.LiveBuffers(), 7u);
    sim::DebugOutput::Clear();
    // Destroying the scheme must release the buffers by itself; the harness is still alive here.
    s.scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_SamMS: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(s.h.host.LiveBuffers(), 0u);
}

} // namespace
