// The parts' contents in the dump layout, on a small part: a dump covers the
// part up to its last block that is not erased and is a prefix of the whole
// part's dump; a preload puts a dump back into a part; and which socket each
// of the module's texts is about.
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "sim/SimClock.h"
#include "tests/support/TempFolder.h"
#include "tools/runner/Job.h"
#include "tools/runner/ModuleText.h"
#include "tools/runner/PartDump.h"

namespace {

// A part of 6 blocks of 2 pages of 4 + 2 bytes.
sim::NandGeometry Small()
{
    sim::NandGeometry g;
    g.blocks = 6;
    g.pagesPerBlock = 2;
    g.mainBytes = 4;
    g.spareBytes = 2;
    return g;
}

std::string WholeDump(const sim::NandPart& part)
{
    std::ostringstream out;
    part.Dump(out);
    return out.str();
}

TEST(PartDump, CoversThePartUpToItsLastBlockThatHoldsMoreThanFactoryMarks)
{
    const sim::SimClock clock;
    sim::NandPart part(Small(), clock);
    EXPECT_EQ(runner::UsedBlocks(part), 0u);
    const uint8_t page[6] = {1, 2, 3, 4, 0xFF, 0xFF};
    part.PageLoad(1, 0, page);
    part.PageLoad(3, 1, page);  // the last page of block 3
    EXPECT_EQ(runner::UsedBlocks(part), 4u);
    part.MarkFactoryBad(5);     // a factory mark alone leaves the dump where it was
    EXPECT_EQ(runner::UsedBlocks(part), 4u);
    const uint8_t data[6] = {9, 9, 9, 9, 0xFF, 0xFF};
    part.PageLoad(5, 1, data);  // anything beside the mark counts
    EXPECT_EQ(runner::UsedBlocks(part), 6u);

    const std::string whole = WholeDump(part);
    ASSERT_EQ(whole.size(), 6u * 2 * 6);
    for (uint32_t blocks : {0u, 1u, 4u, 6u}) {
        std::ostringstream out;
        runner::DumpBlocks(part, blocks, out);
        EXPECT_TRUE(out.good());
        EXPECT_EQ(out.str(), whole.substr(0, blocks * 2 * 6)) << blocks;
    }
    // Block 3's last page, where the dump of 4 blocks ends.
    EXPECT_EQ(whole.substr(3 * 12 + 6, 6), std::string("\x01\x02\x03\x04\xFF\xFF", 6));
}

TEST(PartDump, PreloadPutsADumpBackPageByPage)
{
    const sim::SimClock clock;
    sim::NandPart written(Small(), clock);
    const uint8_t a[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0x00, 0xFF};
    const uint8_t b[6] = {0xB0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    written.PageLoad(0, 1, a);
    written.PageLoad(2, 0, b);
    std::ostringstream prefix;
    runner::DumpBlocks(written, runner::UsedBlocks(written), prefix);
    ASSERT_EQ(prefix.str().size(), 3u * 12);

    testsupport::TempFolder folder;
    runner::InputFile in(folder.Write("part.dump", prefix.str()), "preload part.dump");
    runner::PreloadCheck(in, Small());
    sim::NandPart loaded(Small(), clock);
    const uint8_t old[6] = {9, 9, 9, 9, 9, 9};
    loaded.PageLoad(1, 0, old);   // within the dump: replaced by its erased page
    loaded.PageLoad(4, 0, old);   // beyond the dump: kept
    runner::Preload(loaded, in);
    EXPECT_EQ(loaded.PageRead(0, 1), std::vector<uint8_t>(a, a + 6));
    EXPECT_EQ(loaded.PageRead(2, 0), std::vector<uint8_t>(b, b + 6));
    EXPECT_TRUE(loaded.PageErased(1, 0));
    EXPECT_EQ(loaded.PageRead(4, 0), std::vector<uint8_t>(old, old + 6));
}

TEST(PartDump, PreloadRefusesWhatIsNoDumpOfThePart)
{
    testsupport::TempFolder folder;
    const struct {
        size_t bytes;
        const char* message;
    } cases[] = {
        {7, "p.dump: 7 bytes is not a whole number of 6-byte pages"},
        {6 * 2 * 6 + 6, "p.dump: is larger than the part: 78 bytes, at most 72"},
    };
    for (const auto& c : cases) {
        runner::InputFile in(folder.Write("p.dump", std::string(c.bytes, '\xFF')), "p.dump");
        try {
            runner::PreloadCheck(in, Small());
            ADD_FAILURE() << c.message << ": taken";
        } catch (const runner::JobError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    runner::InputFile whole(folder.Write("p.dump", std::string(72, '\xFF')), "p.dump");
    EXPECT_NO_THROW(runner::PreloadCheck(whole, Small()));
}

TEST(ModuleText, NamesSocketsOutrightAndKeepsDutNumbersApart)
{
    struct Case {
        const char* text;
        std::set<uint32_t> sockets;
        std::set<uint32_t> duts;
    };
    const Case cases[] = {
        {"Skt2 bad blocks= < 1> 0,", {2}, {}},
        {"To many bad blocks on Skt3, need:5 blocks", {3}, {}},
        {"Skt4 bad blocks= <disabled> ", {4}, {}},
        {"StdNand::IDCheckLoop(): failed on socket(s): 1, 3, ", {1, 3}, {}},
        {"StdNand::BadBlockMemUpdate(): ID read failed at blk=7 on socket(s): 4, ", {4}, {}},
        {"Datafile has invalid bad block mark: blk=0, page=0 skt=3 BBmark != NULL i =  2", {3}, {}},
        // StdNand numbers these DUTs from 0: Dut#1 is DUT2, socket 3.
        {"Dut#1 found ErrorBits#8 till byte#10 (in one page), block=#0, page=#0", {3}, {}},
        {"Too many bad blocks in DUT1 (Zone 0: 3 blks)", {}, {1}},
        {"Device FS Start block is bad on DUT 2.", {}, {2}},
        {"Skt12 bad blocks", {}, {}},
        {"Not enough blocks in partition 0 on DUT5 ", {}, {}},
        {"Bad blocking scheme = Skip Bad Blocks", {}, {}},
        {"StdNand::IDCheckLoop: count = 256", {}, {}},
        {"sockets 1 and 2", {}, {}},
    };
    for (const Case& c : cases) {
        const runner::SocketNames names = runner::SocketNamesOf(c.text);
        EXPECT_EQ(names.sockets, c.sockets) << c.text;
        EXPECT_EQ(names.duts, c.duts) << c.text;
    }
}

TEST(ModuleText, ADutLineGoesToTheSocketOfTheMiscompareAfterIt)
{
    using Texts = std::map<uint32_t, std::vector<std::string>>;
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        std::vector<runner::SocketFailure> failures;
        Texts bySocket;
        std::vector<std::string> unclaimed;
    };
    const Case cases[] = {
        {"DUT number: DUT3 is socket 2",
         {"Block 0 for map table is bad on DUT3."},
         {{1, {2}}},
         {{2, {"Block 0 for map table is bad on DUT3."}}},
         {}},
        {"socket number: DUT2 is socket 2",
         {"Not enough blocks in partition 0 on DUT2 \n"},
         {{1, {2}}},
         {{2, {"Not enough blocks in partition 0 on DUT2 "}}},
         {}},
        {"two sockets failing, each after its line",
         {"Bad blocking scheme = X", "Found too many bad blocks: 3, on DUT1, max allowed is 2 \n",
          "Found too many bad blocks: 4, on DUT4, max allowed is 2 \n"},
         {{2, {1}}, {3, {4}}},
         {{1, {"Found too many bad blocks: 3, on DUT1, max allowed is 2 "}},
          {4, {"Found too many bad blocks: 4, on DUT4, max allowed is 2 "}}},
         {}},
        {"the miscompare after the line fails neither socket the line can mean",
         {"Too many bad blocks in DUT1 (Zone 0: 3 blks)"},
         {{1, {2}}},
         {},
         {"Too many bad blocks in DUT1 (Zone 0: 3 blks)"}},
        {"no miscompare after the line",
         {"Too many bad blocks in DUT1 (Zone 0: 3 blks)"},
         {{0, {4}}},
         {},
         {"Too many bad blocks in DUT1 (Zone 0: 3 blks)"}},
        {"one miscompare for both sockets the line can mean",
         {"Block 0 for map table is bad on DUT3."},
         {{1, {2, 3}}},
         {},
         {"Block 0 for map table is bad on DUT3."}},
        {"sockets named outright need no miscompare; lines of an entry apart",
         {"Skt1 bad blocks= < 0>\nSkt2 bad blocks= < 1> 5,\n", "Dut#0 found ErrorBits#3 till byte#1"},
         {},
         {{1, {"Skt1 bad blocks= < 0>"}},
          {2, {"Skt2 bad blocks= < 1> 5,"}},
          {4, {"Dut#0 found ErrorBits#3 till byte#1"}}},
         {}},
    };
    for (const Case& c : cases) {
        const runner::AttributedTexts texts = runner::AttributeEventLog(c.entries, c.failures);
        EXPECT_EQ(texts.bySocket, c.bySocket) << c.name;
        EXPECT_EQ(texts.unclaimed, c.unclaimed) << c.name;
    }
}

TEST(ModuleText, TrimmedDropsOnlyTheLineEnds)
{
    EXPECT_EQ(runner::Trimmed("m_BadBlkmarkOffset = 0\n"), "m_BadBlkmarkOffset = 0");
    EXPECT_EQ(runner::Trimmed("a\r\n\n"), "a");
    EXPECT_EQ(runner::Trimmed("a\nb "), "a\nb ");
    EXPECT_EQ(runner::Trimmed("\n"), "");
}

} // namespace
