// What the Samsung control-block schemes share, one table per rule across
// the schemes: the layout refusals, the mandatory features, the host masks,
// the room of one-sector map tables and the destructors.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sim/ose/DebugOutput.h"
#include "tests/support/SamsungUnit.h"

namespace {

using namespace SamsungGolden;

// One row is the default configuration with a few settings changed, and the error that Initialize
// must then report.
struct Refusal {
    const char* name;
    uint32_t scheme;
    // Laid over the scheme's default features, so a row lists only what differs. {kRbaStart, 47}
    // leaves the RBA at its 16 blocks.
    std::map<std::string, uint32_t> features;
    uint32_t imageBlocks;
    std::string text; // empty: accepted
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class Refusals : public ::testing::TestWithParam<Refusal> {};

// 64 blocks: U = 2, S = 20, R = 48, M = 16, B = 4.
TEST_P(Refusals, ReportTheFirstFailingSettingWithError553InTheSchemesFile)
{
    const Refusal& r = GetParam();
    Config c = DefaultConfig(r.scheme);
    // Set before the unit is built, since the unit takes its geometry from the configuration.
    c.imageBlocks = r.imageBlocks;
    SamsungUnit u(c);
    u.h.Features(r.features);
    // Construct leaves Initialize to the test, so the error can be caught around that single call.
    SchemePtr scheme = u.h.Construct(ConstructOf(r.scheme));
    // Accepted rows sit next to a limit and show that the check does not refuse one value too
    // many.
    if (r.text.empty()) {
        EXPECT_NO_THROW(scheme->Initialize());
        return;
    }
    const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, r.text);
    EXPECT_EQ(e.file, FileOf(r.scheme));
}

// Feature names exactly as the host stores them. The mandatory-feature test below uses them too,
// and the error texts quote kRbaSize word for word.
const char* const kRbaSize = "RBA area: Number of blocks";
const char* const kRbaStart = "RBA area: Start block";
const char* const kUbaStart = "UBA area: Start block";
const char* const kUnlocked = "Unlocked area: Start block";

// The default RBA is 48 + 16 = 64: start 49 ends at 65, past the part, and start 47 ends at 63,
// short of it. Size 5 also ends short, at 53, so its text shows that the PCB count is checked
// first. With size 0xFFFFFFFF a 32-bit sum 48 + size would wrap to 47 and seem to fit. Image 17 is
// below 2 + 16 = 18, while 18 passes with no user block left. For XSR, image 53 ends at block 52
// and misses PCB block 53.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Refusals,
    ::testing::Values(
        // The seven checks of the schemes with a user area from U.
        Refusal{"ImageBeyondThePart", kGbbm22, {}, 65, "Image blks exceed device blks"},
        Refusal{"UbaBeyondThePart", kGbbm22, {{kUbaStart, 64}}, 64, "UBA area exceeds device size."},
        Refusal{"RbaBeyondThePart", kGbbm22, {{kRbaStart, 49}}, 64, "RBA area exceeds device size."},
        Refusal{"RbaNotAtTheEnd", kGbbm22, {{kRbaStart, 47}}, 64, "RBA area is not at the end of the device"},
        Refusal{"UbaInTheRba", kGbbm22, {{kUbaStart, 50}}, 64, "UBA start block is in RBA area."},
        Refusal{"UnlockedBelowUba", kGbbm22, {{kUnlocked, 1}}, 64, "Start of second partition is below UBA start"},
        Refusal{"UnlockedAtTheUbaStart", kGbbm22, {{kUnlocked, 2}}, 64, ""},
        Refusal{"UnlockedAtTheRba", kGbbm22, {{kUnlocked, 48}}, 64, "Start of second partition overlaps with RBA area"},
        Refusal{"CorvellRbaNotAtTheEnd", kCorvell, {{kRbaStart, 47}}, 64, "RBA area is not at the end of the device"},
        Refusal{"Gbbm2UnlockedAtTheRba", kGbbm2, {{kUnlocked, 48}}, 64,
                "Start of second partition overlaps with RBA area"},
        Refusal{"UpcbUbaInTheRba", kGbbm2Upcb, {{kUbaStart, 48}}, 64, "UBA start block is in RBA area."},
        Refusal{"PiaUnlockedBelowUba", kPia, {{kUnlocked, 1}}, 64, "Start of second partition is below UBA start"},
        // An RBA that cannot hold the PCB blocks, and one that just does.
        Refusal{"RbaBelowSixBlocks", kGbbm22, {{kRbaSize, 5}}, 64,
                "\"RBA area: Number of blocks\" 5 is fewer than the 6 PCB blocks"},
        Refusal{"RbaOfSixBlocks", kGbbm22, {{kRbaSize, 6}, {kRbaStart, 58}}, 64, ""},
        Refusal{"XsrRbaBelowSixBlocks", kXsr, {{kRbaSize, 5}}, 64,
                "\"RBA area: Number of blocks\" 5 is fewer than the 6 PCB blocks"},
        Refusal{"PiaRbaBelowSixBlocks", kPia, {{kRbaSize, 4}}, 64,
                "\"RBA area: Number of blocks\" 4 is fewer than the 6 PCB blocks"},
        Refusal{"Gbbm2RbaBelowThreeBlocks", kGbbm2, {{kRbaSize, 2}}, 64,
                "\"RBA area: Number of blocks\" 2 is fewer than the 3 PCB blocks"},
        Refusal{"UpcbRbaOfThreeBlocks", kGbbm2Upcb, {{kRbaSize, 3}, {kRbaStart, 61}}, 64, ""},
        // An RBA larger than the part, refused before its bad-block lists are made.
        Refusal{"RbaOfTheLargestCount", kGbbm22, {{kRbaSize, 0xFFFFFFFF}}, 64, "RBA area exceeds device size."},
        Refusal{"PiaRbaOfTheLargestCount", kPia, {{kRbaSize, 0xFFFFFFFF}}, 64, "RBA area exceeds device size."},
        Refusal{"XsrRbaOfTheLargestCount", kXsr, {{kRbaSize, 0xFFFFFFFF}}, 64, "RBA area exceeds device size."},
        Refusal{"Gbbm2RbaOfTheLargestCount", kGbbm2, {{kRbaSize, 0xFFFFFFFF}}, 64, "RBA area exceeds device size."},
        // An image too small for N to exist.
        Refusal{"ImageBelowUbaAndRba", kGbbm22, {}, 17, "Image blks 17 are fewer than the UBA start 2 plus the 16 RBA blks"},
        Refusal{"PiaImageBelowUbaAndRba", kPia, {}, 10, "Image blks 10 are fewer than the UBA start 2 plus the 16 RBA blks"},
        Refusal{"Gbbm2ImageOfUbaAndRba", kGbbm2, {}, 18, ""},
        // The partition count of GBBM v2.2.
        Refusal{"TooManyPartitionEntries", kGbbm22, {{"NumOfPartEntry", 32}}, 64,
                "\"NumOfPartEntry\" 32 is more than the 31 partition entries"},
        // The LPCB in the image's last block needs the part's last block in the image.
        Refusal{"LpcbInTheLastBlockOfASmallImage", kGbbm2Upcb, {{"LPCB location in image file", 1}}, 60,
                "\"LPCB location in image file\" 1 needs an image of all 64 device blks, not 60"},
        Refusal{"LpcbInTheLastBlockOfAWholeImage", kGbbm2Upcb, {{"LPCB location in image file", 1}}, 64, ""},
        // XSR: the user area after the boot area, no UBA checks, the PCB blocks in the image.
        Refusal{"XsrImageBeyondThePart", kXsr, {}, 65, "Image blks exceed device blks"},
        Refusal{"XsrRbaBeyondThePart", kXsr, {{kRbaStart, 49}}, 64, "RBA area exceeds device size."},
        Refusal{"XsrRbaBeforeThePartsEnd", kXsr, {{kRbaStart, 40}}, 64, ""},
        Refusal{"XsrUnlockedInTheBootArea", kXsr, {{kUnlocked, 7}}, 64, "Start of second partition is below UBA start"},
        Refusal{"XsrUnlockedAfterTheBootArea", kXsr, {{kUnlocked, 8}}, 64, ""},
        Refusal{"XsrUnlockedAtTheRba", kXsr, {{kUnlocked, 48}}, 64, "Start of second partition overlaps with RBA area"},
        Refusal{"XsrBootAreaOfEightBlocks", kXsr, {{"BootCode SizeBlock", 8}}, 64,
                "bootloader block size overlaps with XSR area"},
        Refusal{"XsrBootAreaOfSevenBlocks", kXsr, {{"BootCode SizeBlock", 7}}, 64, ""},
        Refusal{"XsrImageEndingInThePcbBlocks", kXsr, {}, 53, "Image blks 53 end before the PCB blocks 48 to 53"},
        Refusal{"XsrImageHoldingThePcbBlocks", kXsr, {}, 54, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Removes one feature at a time from an otherwise complete set, so the text must name that feature
// and no other.
TEST(SamsungFeatures, EveryLayoutFeatureIsMandatory)
{
    const std::map<uint32_t, std::vector<std::string>> mandatory{
        {kGbbm22,
         {"NumOfPartEntry", "Partition 2 Length", kUnlocked, kRbaSize, kRbaStart, kUbaStart, "EPIAID", "EPIASize"}},
        {kCorvell, {"NumOfPartEntry", "Partition 1 ID", "EPIASize"}},
        {kXsr, {kUnlocked, kRbaSize, kRbaStart, "BootCode SizeBlock"}},
        {kGbbm2, {kUnlocked, kRbaSize, kRbaStart, kUbaStart, "OS: Start block", "OS: Number of blocks"}},
        {kGbbm2Upcb, {kUbaStart, "OS: Number of blocks", "LPCB location in image file"}},
        {kPia, {kUnlocked, kRbaSize, kRbaStart, kUbaStart}},
    };
    for (const auto& [scheme, names] : mandatory)
        for (const std::string& name : names) {
            SCOPED_TRACE(std::to_string(scheme) + ": " + name);
            const Config c = DefaultConfig(scheme);
            // Uses the bare harness in place of SamsungUnit, so that the reduced set below is the
            // one the scheme sees.
            SchemeHarness h(PartGeometry(c));
            std::map<std::string, uint32_t> features = c.Features();
            // erase returns 1 only if the name was in the set; a misspelled name would otherwise
            // remove nothing and test nothing.
            ASSERT_EQ(features.erase(name), 1u);
            h.Features(features);
            SchemePtr s = h.Construct(ConstructOf(scheme));
            const sim::ErrorRecord e = ReportedBy([&] { s->Initialize(); });
            EXPECT_EQ(e.text, "Missing parameter: " + name);
            EXPECT_EQ(e.file, FileOf(scheme));
        }
}

// The PCB logical blocks N to N + PCB blocks - 1 join both host masks, not
// the device's R and up; GBBM2_UPCB adds none but still applies the masks.
TEST(SamsungMasks, SelectThePcbLogicalBlocksInBothHostMasks)
{
    // The range is half open, first included and end not, so {0, 0} selects nothing.
    struct Case {
        uint32_t scheme;
        uint32_t first, end;
    };
    // N is 64 - 2 - 16 = 46. Six PCB blocks then give 46 to 51 and the three of GBBM2 give 46 to
    // 48.
    for (const Case& t : {Case{kGbbm22, 46, 52}, Case{kCorvell, 46, 52}, Case{kPia, 46, 52}, Case{kGbbm2, 46, 49},
                          Case{kGbbm2Upcb, 0, 0}}) {
        SCOPED_TRACE(t.scheme);
        SamsungUnit u(DefaultConfig(t.scheme));
        // Clears both masks before the scheme is made, so a block found selected afterwards was
        // selected by the scheme.
        for (uint32_t selection : {0u, 1u})
            for (uint32_t b = 40; b < 56; ++b)
                u.h.host.BlockFlagSet(selection, b, 0);
        SchemePtr scheme = u.h.Make(ConstructOf(t.scheme));
        // The window of 40 to 55 reaches past both ends of the range and includes R = 48.
        // Selecting device blocks from R up would miss 46 and 47 and wrongly take 52 to 55.
        for (uint32_t selection : {0u, 1u})
            for (uint32_t b = 40; b < 56; ++b)
                EXPECT_EQ(u.h.host.BlockSelectedGet(selection, b), b >= t.first && b < t.end) << selection << " " << b;
        // One batch is expected for GBBM2_UPCB too, which is how applying the masks shows when no
        // block is added.
        EXPECT_EQ(u.h.host.BlockFlagBatches(), 1u);
    }
}

// D = 256 of 2 pages, U = 2, S = 50, R = 100, M = 156: one-sector map tables
// hold 127 listed blocks of a socket however many the RBA could replace.
TEST(SamsungMapRoom, OneSectorMapsFailASocketWithMoreThan127ListedBlocks)
{
    for (uint32_t scheme : {kXsr, kGbbm2, kPia}) {
        // The last count that fits and the first that does not.
        for (uint32_t listed : {127u, 128u}) {
            SCOPED_TRACE(std::to_string(scheme) + ": " + std::to_string(listed));
            Config c = DefaultConfig(scheme);
            c.devBlocks = c.imageBlocks = 256;
            c.pagesPerBlock = 2;
            c.S = 50;
            c.R = 100;
            // 100 + 156 = 256 keeps the RBA at the end of the part, so Initialize accepts the
            // layout and 128 replacements would find room there.
            c.M = 156;
            SamsungUnit u(c);
            SchemePtr s = u.h.Make(ConstructOf(scheme));
            // User blocks from the boot area's end or U, then RBA blocks.
            std::vector<uint32_t> bad;
            // XSR lists the 92 blocks from 8 to 99, the others the 98 blocks from 2 to 99.
            for (uint32_t b = scheme == kXsr ? 8 : 2; b < 100; ++b)
                bad.push_back(b);
            // Fills up from block 110, inside the RBA. For 127 entries XSR goes on to block 144
            // and the others to 138.
            for (uint32_t b = 110; bad.size() < listed; ++b)
                bad.push_back(b);
            // The list goes to DUT3 alone. PowerUp returns false for both counts, so the failure
            // has to be read from the log and the miscompares.
            EXPECT_FALSE(u.h.PowerUp(*s, PerDut({{}, {}, bad})));
            ImagePageInfo info = u.h.Window();
            // Takes the third PCB block where a scheme has six and the first where it has three.
            const uint32_t pcb = c.UserBlocks() + (c.PcbBlocks() == 6 ? 2 : 0);
            const uint32_t bytes = c.geometry.PageBytes();
            // DUT1 has no bad block and must get its page in both runs, even when DUT3 has failed.
            EXPECT_FALSE(Served(*s, info, pcb, 0, 0, bytes).empty());
            if (listed == 127) {
                EXPECT_TRUE(u.h.Miscompares().empty());
                // The empty image callback means that the golden page is worked out here without
                // any image page.
                EXPECT_EQ(Served(*s, info, pcb, 0, 2, bytes), PcbPage(c, Place(c, bad), pcb - c.UserBlocks(), 0, {}));
                continue;
            }
            // The text counts sockets from 1, so DUT3 is index 2. The blank and the line feed at
            // its end are part of the event.
            EXPECT_EQ(u.h.host.EventLog().back(), "Map table is too small for 128 blocks on DUT3 \n");
            // Exactly one miscompare, with mask 0x4 for bit 2, which is DUT3. The sockets that fit
            // must not be reported.
            EXPECT_EQ(u.h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x4, 0, 1}}));
            EXPECT_TRUE(Served(*s, info, pcb, 0, 2, bytes).empty()) << "no PCB page for the failed socket";
        }
    }
}

// Every power-up builds every page anew: a second one with other bad blocks
// leaves nothing of the first, spare codes of 16-bit pages included.
TEST(SamsungPowerUps, ASecondPowerUpRebuildsEveryPage)
{
    for (uint32_t scheme : {kGbbm22, kXsr, kGbbm2, kGbbm2Upcb, kPia}) {
        SCOPED_TRACE(scheme);
        Config c = DefaultConfig(scheme);
        // 2048 main and 64 spare bytes on a 16-bit bus without swapping; the 2112 bytes compared
        // below are their sum.
        c.geometry = {2048, 64, true, false};
        SamsungUnit u(c);
        SchemePtr s = u.h.Make(ConstructOf(scheme));
        // The first power-up gives DUT1 the bad blocks 21, 30 and 63. None of them is bad in the
        // second, so a trace of them in a page is left over.
        ASSERT_FALSE(u.h.PowerUp(*s, PerDut({{21, 30, 63}, {5}})));
        ASSERT_FALSE(u.h.PowerUp(*s, PerDut({{9}, {5, 49}})));
        ImagePageInfo info = u.h.Window();
        const ImagePages image = [&](uint32_t block, uint32_t page) {
            const uint8_t* at = u.h.ImagePage(block, page);
            return PcbRef::Page(at, at + u.h.PageBytes());
        };
        // The expected pages are placed from block 9 alone, DUT1's list in the second power-up.
        const Socket socket = Place(c, {9});
        for (uint32_t k = 0; k < c.PcbBlocks(); ++k)
            for (uint32_t page = 0; page < 2; ++page)
                EXPECT_EQ(Served(*s, info, c.UserBlocks() + k, page, 0, 2112), PcbPage(c, socket, k, page, image))
                    << "PCB block " << k << " page " << page;
    }
}

// Checks the trace of each destructor and the host's buffer count after it.
TEST(SamsungDestructors, GiveBackEveryBuffer)
{
    const std::map<uint32_t, std::string> texts{
        {kGbbm22, "BBMgr_GBBM22_SMDImageFormat: dtor\n"}, {kCorvell, "BBMgr_GBBM22_Corvell: dtor\n"},
        {kXsr, "BBMgr_ADI_XSR: dtor\n"},                  {kGbbm2, "BBMgr_GBBM2: dtor\n"},
        {kGbbm2Upcb, "BBMgr_GBBM2_UPCB: dtor\n"},         {kPia, "BBMgr_GBBM2_PIA_RFS121: dtor\n"},
    };
    for (const auto& [scheme, text] : texts) {
        SamsungUnit u(DefaultConfig(scheme));
        SchemePtr s = u.h.Make(ConstructOf(scheme));
        // Powers up first, so that buffers taken while the pages are built are counted as well.
        ASSERT_FALSE(u.h.PowerUp(*s, PerDut({{5}})));
        // Drops the output of construction and power-up, because the comparison below is on the
        // whole text.
        sim::DebugOutput::Clear();
        s.reset();
        // C++ runs the derived destructor before the base one, which fixes the order of the two
        // lines.
        EXPECT_EQ(sim::DebugOutput::Text(), text + "BadBlockMgr: dtor\n");
        // The host belongs to u and outlives the scheme, so its count can still be read here.
        EXPECT_EQ(u.h.host.LiveBuffers(), 0u);
    }
}

} // namespace
