// Straven RBA style (ID 222): replacements counted down from the end of the
// reserved area, the header and the two table copies in block 0 with their
// spare protection, the byte-order modes, the settings and their checks.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bbm/table/BBMgr_Straven_RBA.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/ReserveTables.h"
#include "tests/support/SchemeHarness.h"
#include "tests/support/TableCodes.h"

namespace {

// Takes the page size in bytes and stores it in bus words. 2048 bytes at width 16 become 2048 * 8
// / 16 = 1024 words, and the spare of 2048 / 32 = 64 bytes becomes 32 words.
Geometry Part(uint32_t mainBytes = 2048, uint8_t width = 8)
{
    Geometry g;
    // Block numbers up to 299 need more than eight bits, so both bytes of a table entry's half
    // matter.
    g.devBlocks = 300;
    // The image ends far below the reserved area, so replacements at the end of the part are not
    // image blocks.
    g.imageBlocks = 20;
    g.pagesPerBlock = mainBytes == 512 ? 32 : 64;
    g.maxBad = 40;
    g.width = width;
    g.pageWords = mainBytes * 8 / width;
    g.spareWords = mainBytes / 32 * 8 / width;
    return g;
}

// next = 0 and mode = -1 leave their features unset. The mode needs a negative marker because 0 is
// a mode of its own.
std::map<std::string, uint32_t> Features(uint32_t reserved = 10, uint32_t next = 0, int mode = -1)
{
    std::map<std::string, uint32_t> f{
        {"Svk: Manufactory ID", 0xEC}, {"Svk: Device ID", 0xDA}, {"Svk: Number of Reserved blocks", reserved}};
    if (next != 0)
        f["Svk: Next Block of Reserved Area"] = next;
    if (mode >= 0)
        f["Svk: Data Swap Mode"] = static_cast<uint32_t>(mode);
    return f;
}

// A 32-bit field's bytes b0 (least significant) to b3 in address order.
void Field(Bytes& page, uint32_t at, uint32_t value, int mode)
{
    const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    // For 0x00450123 mode 2 gives 23 01 45 00, mode 1 gives 45 00 23 01 and mode 0 gives 00 45 01
    // 23.
    const int order2[4] = {0, 1, 2, 3}, order1[4] = {2, 3, 0, 1}, order0[4] = {3, 2, 1, 0};
    // Values other than 1 and 2 fall back to the order of mode 0; the mode test relies on this
    // with 7.
    const int* order = mode == 2 ? order2 : mode == 1 ? order1 : order0;
    for (int i = 0; i < 4; ++i)
        page[at + i] = b[order[i]];
}

struct Entry {
    uint32_t bad, replacement;
};

// The entries of a socket: the r-th listed block gets the r-th block below
// `next` that is not bad; FFFF for the reserved area's bad blocks.
std::vector<Entry> Entries(const std::vector<uint32_t>& bad, uint32_t next, uint32_t reserved)
{
    // Keeps the order of the relocation list, which is also the order of the entries in the page.
    std::vector<Entry> out;
    for (const Relocation& r : Relocations(bad, next, reserved))
        out.push_back({r.bad, r.replacement});
    return out;
}

// A scheme on its own harness, ready for power-up. The features go in before Make, since the
// scheme reads them while it is being set up.
struct Straven {
    explicit Straven(Geometry g = Part(), std::map<std::string, uint32_t> features = Features()) : h(g)
    {
        h.Features(features);
        scheme = h.Make(&BBMgrStravenRBA::Construct);
    }

    // Returns a copy of what one socket gets for a page of block 0, or an empty vector if the
    // scheme serves that socket nothing.
    Bytes Page(uint32_t page, unsigned dut, BadBlockMgr::DATA_MODE_E* mode = nullptr)
    {
        ImagePageInfo info = h.Window();
        BadBlockMgr::DATA_MODE_E m = BadBlockMgr::DATA_MODE_GANG;
        unsigned char* data[4] = {};
        scheme->PageDataGet(0, page, m, data, info);
        if (mode != nullptr)
            *mode = m;
        return data[dut] ? Bytes(data[dut], data[dut] + h.PageBytes()) : Bytes{};
    }

    Bytes Image(uint32_t page)
    {
        h.Window();
        return Bytes(h.ImagePage(0, page), h.ImagePage(0, page) + h.PageBytes());
    }

    // Declared before scheme and therefore destroyed after it: the scheme's destructor still gives
    // buffers back to this host.
    SchemeHarness h;
    SchemePtr scheme;
};

// Page 0 and the copy page as the scheme lays them out: the image's bytes with
// the fields, the entries and a free entry after them, and the protection.
Bytes Expected(Straven& s, uint32_t page, const std::vector<Entry>& entries, int mode = 2)
{
    const Geometry& g = s.h.geometry;
    const uint32_t main = g.pageWords * g.width / 8;
    // 512-byte pages keep the copy at the start of page 30, larger ones in the middle of page 63.
    const uint32_t copyPage = main == 512 ? 30 : 63, copyAt = main == 512 ? 0 : 1024;
    // Starting from the image page means that a byte the scheme changes outside its own fields
    // fails the comparison.
    Bytes p = s.Image(page);
    const uint32_t at = page == 0 ? 176 : copyAt;
    if (page == 0) {
        // The shift binds tighter than the or, so the value is 0xDAEC with the maker in the low
        // byte.
        Field(p, 68, 0xEC | 0xDA << 8, mode);
        // Sizes are in bus words: 2048 * 64 = 131072 for an 8-bit part and half of that for a
        // 16-bit part of the same page size.
        Field(p, 72, g.pageWords * g.pagesPerBlock, mode);
        Field(p, 76, g.devBlocks * g.pageWords * g.pagesPerBlock, mode);
        Field(p, 104, g.maxBad, mode);
        // The byte offset of the copy within the block: 30 * 512 = 0x3C00, or 63 * 2048 + 1024 =
        // 0x1FC00.
        Field(p, 108, main == 512 ? 0x3C00 : 0x1FC00, mode);
        Field(p, 132, main, mode);
    } else {
        EXPECT_EQ(page, copyPage);
    }
    // The replacement is the low half and the bad block the high half: block 5 moved to 98 is
    // 0x00050062.
    for (size_t k = 0; k < entries.size(); ++k)
        Field(p, at + 4 * static_cast<uint32_t>(k), entries[k].replacement | entries[k].bad << 16, mode);
    // The free entry marks the table's end. All its bytes are alike, so the mode makes no
    // difference to it.
    Field(p, at + 4 * static_cast<uint32_t>(entries.size()), 0xFFFFFFFF, mode);
    // Only the sector in which the table starts gets new protection. The copy at byte 1024 is in
    // sector 2, so its 16 bytes go to main + 32; for page 0 they go to main + 0.
    const uint32_t sector = at / 512;
    const Bytes protection = StravenProtectionReference(p.data() + 512 * sector);
    std::copy(protection.begin(), protection.end(), p.begin() + main + 16 * sector);
    return p;
}

TEST(Straven, TheSectorProtectionMatchesItsDefinition)
{
    Bytes spare(16);
    BBMgrStravenRBA::GenerateECCandCRC_512(Bytes(512, 0x00).data(), spare.data());
    // Comparing with a separately written reference catches mistakes that generating and checking
    // with the same code would hide.
    EXPECT_EQ(spare, StravenProtectionReference(Bytes(512, 0x00).data()));
    // Bit 0 of byte 0 stands at byte 3 once the words are reversed: lines
    // L2 to L8, column bits 16 to 18, and lines L0, L1 with T.
    Bytes one(512, 0);
    // A single set bit makes the expected code bytes short enough to work out by hand, so this
    // case does not depend on the reference alone.
    one[0] = 0x01;
    BBMgrStravenRBA::GenerateECCandCRC_512(one.data(), spare.data());
    EXPECT_EQ(spare[0], 0x00);
    EXPECT_EQ(Bytes(spare.begin() + 4, spare.begin() + 8), (Bytes{0x18, 0x00, 0xE7, 0x0F}));
    EXPECT_EQ(spare, StravenProtectionReference(one.data()));
    // Fixed seeds give the same mixed data on every run, so a failure can be repeated.
    for (uint32_t seed : {2u, 500u, 65537u}) {
        const Bytes sector = Lcg(seed, 512);
        BBMgrStravenRBA::GenerateECCandCRC_512(sector.data(), spare.data());
        EXPECT_EQ(spare, StravenProtectionReference(sector.data())) << seed;
        // Bytes 1 to 3 are three equal copies, and bytes 12 to 15 repeat bytes 4 to 7.
        EXPECT_EQ(spare[1], spare[2]);
        EXPECT_EQ(spare[1], spare[3]);
        EXPECT_EQ(Bytes(spare.begin() + 4, spare.begin() + 8), Bytes(spare.begin() + 12, spare.begin() + 16));
    }
}

TEST(Straven, ReplacesEachBadBlockDownFromTheEndOfTheReservedArea)
{
    struct Case {
        const char* name;
        uint32_t mainBytes;
        std::vector<uint32_t> bad;
        uint32_t next;
    };
    // In the third case the reserve is 290 to 299. Block 3 skips the bad 299 and takes 298, block
    // 4 takes 297, and 291 and 299 are listed with FFFF.
    const Case cases[] = {
        {"no bad block", 2048, {}, 0},
        {"bad blocks of the reserved area counted but not replaced", 2048, {5, 97, 99}, 100},
        {"bad reserved blocks passed over", 2048, {3, 4, 291, 299}, 0},
        {"512-byte pages", 512, {2, 9, 295}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Straven s(Part(c.mainBytes), Features(10, c.next));
        BadBlocks bad;
        // Bit 3 marks the blocks bad on DUT4 only, which leaves the other sockets to show an
        // unchanged mapping and an empty table.
        for (uint32_t b : c.bad)
            bad[b] = 0x8;
        ASSERT_FALSE(s.h.PowerUp(*s.scheme, bad));
        // next = 0 stands for the feature being unset, in which case the area ends at the part's
        // end, 300.
        const std::vector<Entry> entries = Entries(c.bad, c.next ? c.next : 300, 10);
        EXPECT_EQ(s.Page(0, 3), Expected(s, 0, entries));
        EXPECT_EQ(s.Page(c.mainBytes == 512 ? 30 : 63, 3), Expected(s, c.mainBytes == 512 ? 30 : 63, entries));
        // DUT1 has no bad block and still gets the header fields and a free entry.
        EXPECT_EQ(s.Page(0, 0), Expected(s, 0, {}));
        for (const Entry& e : entries) {
            // Bad blocks past the programmed ones, such as those of the reserved area, have no
            // logical block to translate.
            if (e.bad >= s.scheme->NumBlocksProgGet())
                continue;
            EXPECT_EQ(SchemeHarness::Translate(*s.scheme, e.bad), (std::array<uint32_t, 4>{e.bad, e.bad, e.bad, e.replacement}));
        }
    }
    // The worked example: block 5 goes to 98; 97 and 99 are recorded without a replacement.
    const std::vector<Entry> worked = Entries({5, 97, 99}, 100, 10);
    EXPECT_EQ(worked[0].replacement, 98u);
    EXPECT_EQ(worked[1].replacement, 0xFFFFu);
    EXPECT_EQ(worked[2].replacement, 0xFFFFu);
}

TEST(Straven, TheByteOrderModesLayOutEveryField)
{
    struct Case {
        int mode;
        Bytes entry;
    };
    // Bad block 0x45 replaced by 0x0123: the first good block below 0x124.
    for (const Case& c : {Case{1, {0x45, 0x00, 0x23, 0x01}}, Case{2, {0x23, 0x01, 0x45, 0x00}},
                          Case{0, {0x00, 0x45, 0x01, 0x23}}, Case{7, {0x00, 0x45, 0x01, 0x23}}}) {
        SCOPED_TRACE(c.mode);
        // An end of 0x124 makes the replacement 0x123, whose bytes differ from each other and from
        // 0x45, so a wrong order cannot pass unnoticed.
        Straven s(Part(), Features(10, 0x124, c.mode));
        ASSERT_FALSE(s.h.PowerUp(*s.scheme, {{0x45, 0x1}}));
        const Bytes page = s.Page(0, 0);
        EXPECT_EQ(Bytes(page.begin() + 176, page.begin() + 180), c.entry);
        // The whole page is compared because the mode applies to the header fields as well as the
        // entries.
        EXPECT_EQ(page, Expected(s, 0, {{0x45, 0x123}}, c.mode));
    }
}

TEST(Straven, ASocketWithMoreBadBlocksThanReservedOnesFailsAndIsPlacedNowhere)
{
    for (bool hostStops : {false, true}) {
        SCOPED_TRACE(hostStops);
        // Two reserved blocks, 298 and 299: enough for DUT1 with one bad block, too few for DUT3
        // with three.
        Straven s(Part(), Features(2));
        if (hostStops)
            s.h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
        // The return value follows the host's policy, not the failure itself. What is checked
        // below must hold in both runs.
        EXPECT_EQ(s.h.PowerUp(*s.scheme, {{3, 0x5}, {4, 0x4}, {8, 0x4}}), hostStops);
        // This text counts sockets from 0: DUT2 is index 2, the socket with bit 0x4 in the
        // miscompare mask.
        EXPECT_EQ(s.h.host.EventLog().back(), "Found too many bad blocks: 3, on DUT2, max allowed is 2 \n");
        EXPECT_EQ(s.h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x4, 0, 1}}));
        // The failed socket gets 0xFFFFFFFF, DUT1 gets its replacement, and the two sockets
        // without bad blocks stay on block 3.
        EXPECT_EQ(SchemeHarness::Translate(*s.scheme, 3), (std::array<uint32_t, 4>{299, 3, 0xFFFFFFFF, 3}));
        EXPECT_TRUE(s.Page(0, 2).empty());
        // One socket's failure must not cost DUT1 its table.
        EXPECT_EQ(s.Page(0, 0), Expected(s, 0, {{3, 299}}));
    }
}

TEST(Straven, SettingsThatItCannotServeAreRefused)
{
    struct Case {
        const char* name;
        Geometry g;
        std::map<std::string, uint32_t> features;
        uint32_t code;
        const char* text;
    };
    // Each call starts from the full feature set, so exactly one setting is missing.
    auto without = [](const char* name) {
        auto f = Features();
        f.erase(name);
        return f;
    };
    Geometry wholeImage = Part();
    // With all 300 blocks in the image, an area ending at 299 would take replacements from image
    // blocks.
    wholeImage.imageBlocks = 300;
    Geometry midPage = Part();
    midPage.pageWords = 1024;
    midPage.spareWords = 32;
    // Pages of 2048 bytes put the copy in page 63, which a block of 32 pages does not have.
    Geometry fewPages = Part();
    fewPages.pagesPerBlock = 32;
    Geometry smallPage = Part(512);
    // Lies above both the refused reserve of 85 and the accepted 84.
    smallPage.maxBad = 100;
    // A missing or unusable feature is reported with 553, a geometry that the scheme cannot serve
    // with 552.
    const Case cases[] = {
        {"no maker", Part(), without("Svk: Manufactory ID"), 553, "Missed Special Feature 'Svk: Manufactory ID'"},
        {"no device", Part(), without("Svk: Device ID"), 553, "Missed Special Feature 'Svk: Device ID'"},
        {"no reserve", Part(), without("Svk: Number of Reserved blocks"), 553,
         "Missed Special Feature 'Svk: Number of Reserved blocks'"},
        {"a reserve larger than the part", Part(), Features(301), 553,
         "the value of 'Svk: Number of Reserved blocks' is over range!"},
        {"an end past the part", Part(), Features(10, 301), 553,
         "Invalid setting for \"Svk: Next Block of Reserved Area\": 301 (at most 300)"},
        {"an end among the image blocks", wholeImage, Features(10, 299), 553,
         "Invalid setting for \"Svk: Next Block of Reserved Area\": 299 (at least 300)"},
        {"1024-byte pages", midPage, Features(), 552, "Only 512 and 2048 byte pages are supported by this BBM"},
        {"no page 63", fewPages, Features(), 552, "The table copy needs page 63 of a block of 32 pages"},
        {"a table past its page", smallPage, Features(85), 553,
         "Invalid setting for \"Svk: Number of Reserved blocks\": 85 (at most 84)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sim::ErrorRecord e = InitializeError(c.g, c.features, &BBMgrStravenRBA::Construct);
        EXPECT_EQ(e.file, "BBMgr_Straven_RBA.cpp");
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.text, c.text);
    }
    // 84 entries and a free one fill a 512-byte page from byte 176.
    SchemeHarness h(smallPage);
    h.Features(Features(84));
    EXPECT_NO_THROW(h.Make(&BBMgrStravenRBA::Construct));
}

TEST(Straven, ExcludesTheTopReservedBlocksAndOffersItsTableToTheScan)
{
    Straven s;
    // The default reserve of 10 covers 290 to 299, so 289 is the last block to stay selected. Both
    // ends of the reserve are probed.
    for (uint32_t b : {289u, 290u, 299u})
        EXPECT_EQ(s.h.host.BlockSelectedGet(1, b), b >= 290 ? 0 : 1) << b;
    EXPECT_EQ(s.h.host.BlockFlagBatches(), 1u);
    EXPECT_EQ(s.scheme->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
    EXPECT_EQ(s.scheme->BB_TableGetNumPages(), 1);
    // Started at -1, so the zeros expected below can only come from the query.
    int block = -1, page = -1;
    EXPECT_EQ(s.scheme->BB_TableQueryPage(0, block, page), 1);
    EXPECT_EQ(block, 0);
    EXPECT_EQ(page, 0);
    // There is one table page, so index 1 is refused. The calls after it must also cope with null
    // arguments.
    EXPECT_EQ(s.scheme->BB_TableQueryPage(1, block, page), 0);
    EXPECT_EQ(s.scheme->BB_TableAnalyzeResult(1, nullptr), 0);
    EXPECT_FALSE(s.scheme->BB_GetBadBlockInfo(nullptr));
}

TEST(Straven, A16BitPartCarriesThePagesBytesAsBuiltWhateverTheHostFlag)
{
    for (int hostSwaps : {0, 1}) {
        SCOPED_TRACE(hostSwaps);
        Straven s(Part(2048, 16), Features());
        // Set after construction but before the power-up, so the flag is in force while the pages
        // are built.
        s.h.host.HostFlagSet(8, hostSwaps);
        ASSERT_FALSE(s.h.PowerUp(*s.scheme, {{6, 0x1}}));
        // The same bytes are expected for either flag value; a swap on either setting would break
        // one of the two runs.
        EXPECT_EQ(s.Page(0, 0), Expected(s, 0, {{6, 299}}));
        EXPECT_EQ(s.Page(63, 0), Expected(s, 63, {{6, 299}}));
    }
}

TEST(Straven, ReadsBackEveryEntryOfAValidTableAndNothingElse)
{
    for (uint8_t width : {8, 16}) {
        SCOPED_TRACE(testing::Message() << int{width} << "-bit");
        // The reserve of 30 leaves room for the 21 entries of DUT1, which the default of 10 would
        // not.
        Straven s(Part(2048, width), Features(30));
        ASSERT_FALSE(s.h.PowerUp(*s.scheme, {}));
        // DUT1: 21 entries; DUT2: none, then image bytes; DUT3: an entry past
        // the part ends its table; DUT4: a blank part.
        std::vector<Entry> many;
        // Runs from block 30 with replacement 289 to block 90 with replacement 269.
        for (uint32_t b = 10; b < 31; ++b)
            many.push_back({b * 3, 299 - b});
        // On DUT3 block 400 is past the 300 blocks, so reading stops there and block 9 after it
        // must not be reported.
        Bytes pages[4] = {Expected(s, 0, many), Expected(s, 0, {}), Expected(s, 0, {{4, 290}, {400, 291}, {9, 292}}),
                          Bytes(s.h.PageBytes(), 0xFF)};
        std::vector<uint16_t> words[4];
        uint16_t* buffers[4];
        for (unsigned d = 0; d < 4; ++d) {
            // The vectors live outside the loop because the buffers point into them.
            words[d] = ScanWords(pages[d], width == 16);
            buffers[d] = words[d].data();
        }
        EXPECT_EQ(s.scheme->BB_InitialHandleBBMark(), 1);
        EXPECT_EQ(s.scheme->BB_TableAnalyzeResult(0, buffers), 1);
        // Filled with 0xAA, so a byte that the successful read further down leaves unwritten would
        // show.
        std::vector<uint8_t> table(300, 0xAA);
        // A single active socket without a table makes the whole query fail, even though the other
        // three pages are readable.
        EXPECT_FALSE(s.scheme->BB_GetBadBlockInfo(table.data())) << "DUT4 holds no table";

        // Without the blank part every active DUT gave its table.
        pages[3] = Expected(s, 0, {{7, 299}});
        words[3] = ScanWords(pages[3], width == 16);
        // Assigning the new words can move the vector's storage, so the pointer is taken again.
        buffers[3] = words[3].data();
        // The marker handling is run again before the second analysis, as it was before the first.
        EXPECT_EQ(s.scheme->BB_InitialHandleBBMark(), 1);
        EXPECT_EQ(s.scheme->BB_TableAnalyzeResult(0, buffers), 1);
        ASSERT_TRUE(s.scheme->BB_GetBadBlockInfo(table.data()));
        // The result holds one mask per block, with bit 0 for DUT1.
        std::vector<uint8_t> expected(300, 0);
        for (const Entry& e : many)
            expected[e.bad] |= 0x1;
        // Only block 4 counts for DUT3; DUT2 adds nothing at all.
        expected[4] |= 0x4;
        expected[7] |= 0x8;
        EXPECT_EQ(table, expected);
    }
}

TEST(Straven, APageWithAnotherHeaderOrAFlippedBitHoldsNoTable)
{
    Straven s;
    ASSERT_FALSE(s.h.PowerUp(*s.scheme, {}));
    // The first case's page is correct apart from one changed bit, and so are the next three; each
    // starts from a fresh copy of this page.
    const Bytes good = Expected(s, 0, {{4, 299}});
    struct Case {
        const char* name;
        uint32_t at;
        uint8_t mask;
    };
    // Byte 300 lies behind the table but in the same sector, so damage outside the entries counts
    // too. Byte 5 of the spare is hit in one code copy only, and the table must still be refused.
    // The last case changes nothing and proves that the page is readable.
    for (const Case& c : {Case{"another maker", 68, 0x01}, Case{"another table offset", 108, 0x10},
                          Case{"a flipped bit in the sector", 300, 0x04}, Case{"a flipped code bit", 2048 + 5, 0x80},
                          Case{"none", 0, 0x00}}) {
        SCOPED_TRACE(c.name);
        Bytes page = good;
        page[c.at] ^= c.mask;
        std::vector<uint16_t> words = ScanWords(page, false);
        // All four sockets read the same words, so none of them can supply a table that the others
        // lack.
        uint16_t* buffers[4] = {words.data(), words.data(), words.data(), words.data()};
        s.scheme->BB_InitialHandleBBMark();
        s.scheme->BB_TableAnalyzeResult(0, buffers);
        std::vector<uint8_t> table(300);
        EXPECT_EQ(s.scheme->BB_GetBadBlockInfo(table.data()), c.mask == 0);
    }
}

TEST(Straven, TracesAndGivesBackItsBuffers)
{
    sim::DebugOutput::Clear();
    Straven s;
    // rfind with position 0 tests only the start of the text, so further output after the
    // constructor line is allowed.
    EXPECT_EQ(sim::DebugOutput::Text().rfind("BBMgrStravenRBA: ctor\n", 0), 0u);
    // Counted before any power-up, so these buffers all come from setting the scheme up.
    EXPECT_EQ(s.h.host.LiveBuffers(), 9u);
    sim::DebugOutput::Clear();
    s.scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgrStravenRBA: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(s.h.host.LiveBuffers(), 0u);
    // The host also counts wrong frees, which a live count of zero would not reveal.
    EXPECT_EQ(s.h.host.BadFrees(), 0u);
}

} // namespace
