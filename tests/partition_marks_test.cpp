// The partition schemes' bad-block marks judged by the algorithm's real
// power-up scan on 8-bit and 16-bit parts: a block is bad only when every
// AND position of the scheme's program is marked; the image check refuses
// an image that carries such a mark; the QMP page check finds marks in the
// main area.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bbm/SchemeList.h"
#include "tests/support/OpsJob.h"
#include "tests/support/PartitionJob.h"
#include "tests/support/StdNandRig.h"

namespace {

NandRecords Small8() { return NandRecords::Sized(32, 2, 512, 16); }
NandRecords Large8() { return NandRecords::Sized(32, 4, 2048, 64); }
NandRecords Wide16() { return NandRecords::SmallPage16(); }

// Every partition feature of the schemes not used, so that each of them
// initialises with nothing but its mark.
std::map<std::string, uint32_t> NoPartitions()
{
    std::map<std::string, uint32_t> f = PartitionFeatures("QMP Partition", 1, {}, 16);
    f.merge(PartitionFeatures("IMP Partition", 1, {}, 16));
    f.merge(PartitionFeatures("QMP Partition", 0, {}, 1));
    f["QMP Max Partitions"] = 1;
    f["QMP Data Offset"] = 0;
    return f;
}

class MarkScan {
public:
    MarkScan(NandRecords records, uint32_t scheme, const std::map<std::string, uint32_t>& features)
        : rig(std::move(records)), m_scheme(scheme)
    {
        RegisterBBSchemes();
        // The host's image range, erased: no block of it needs a place.
        rig.host.ImageSet({}, rig.records.sectors.back().Last() + 1);
        rig.host.FeatureSet("Bad block handling type", scheme);
        for (const auto& [name, value] : NoPartitions())
            rig.host.FeatureSet(name, value);
        for (const auto& [name, value] : features)
            rig.host.FeatureSet(name, value);
    }

    // 00h in the given bus words of a page of `block` on DUT dut, the rest
    // of the page erased.
    void Mark(unsigned dut, uint32_t block, uint32_t page, const std::vector<uint32_t>& words, bool spare = true,
              uint8_t bothBytes = 0x00)
    {
        const uint32_t wordBytes = rig.records.parms.DataWidthBits() / 8;
        const uint32_t mainBytes = rig.records.params.MainBytesPerPage * wordBytes;
        std::vector<uint8_t> raw(mainBytes + rig.records.params.SpareBytesPerPage * wordBytes, 0xFF);
        for (uint32_t w : words)
            for (uint32_t k = 0; k < wordBytes; ++k)
                raw[(spare ? mainBytes : 0) + w * wordBytes + k] = bothBytes;
        rig.programmer.Part(dut).PageLoad(block, page, raw.data());
    }
    void MarkPages(unsigned dut, uint32_t block, const std::vector<uint32_t>& spareWords)
    {
        for (uint32_t page : {0u, 1u})
            Mark(dut, block, page, spareWords);
    }

    ::testing::AssertionResult PowerUp()
    {
        rig.Create();
        const sim::OperationOutcome init = rig.Initialize();
        if (init.error)
            return ::testing::AssertionFailure() << init.error->text;
        const sim::OperationOutcome up = rig.PowerUp();
        if (up.error)
            return ::testing::AssertionFailure() << up.error->text;
        return ::testing::AssertionSuccess();
    }

    StdNandRig rig;

private:
    uint32_t m_scheme;
};

struct MarkCase {
    const char* name;
    uint32_t id;
    NandRecords (*records)();
    std::map<std::string, uint32_t> features;
    std::vector<uint32_t> marksBad;   // spare words that, all marked, make a block bad
    std::vector<uint32_t> marksGood;  // spare words that leave it good
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class PartitionMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(PartitionMarks, TheScanJudgesBlocksByTheSchemesProgram)
{
    MarkScan scan(GetParam().records(), GetParam().id, GetParam().features);
    scan.MarkPages(2, 9, GetParam().marksBad);
    scan.MarkPages(3, 9, GetParam().marksGood);
    scan.MarkPages(4, 11, GetParam().marksBad);
    ASSERT_TRUE(scan.PowerUp());
    std::vector<uint8_t> expected(scan.rig.records.params.DevBlocks, 0);
    expected[9] = 0x2;
    expected[11] = 0x8;
    EXPECT_EQ(scan.rig.PrimaryTable(), expected);
}

const std::map<std::string, uint32_t> kValidOffset(uint32_t offset)
{
    return {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", offset}};
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, PartitionMarks,
    ::testing::Values(
        MarkCase{"Mpf512Bytes0And5", 26, &Small8, {}, {0, 5}, {0}},
        MarkCase{"Mpf512Byte5Alone", 26, &Small8, {}, {0, 5}, {5}},
        MarkCase{"MpfOffset2", 26, &Large8, kValidOffset(2), {0, 2}, {0}},
        MarkCase{"MpfOmap512", 217, &Small8, {}, {0, 5}, {5}},
        MarkCase{"Olbrecht512", 190, &Small8, {}, {0, 5}, {0}},
        MarkCase{"MlcOffset7", 153, &Large8, kValidOffset(7), {0, 7}, {7}},
        MarkCase{"QmpSpBbmWithoutPageCheck", 219, &Large8, {}, {0}, {5}},
        MarkCase{"Generic512", 116, &Small8, {}, {0, 5}, {0}},
        MarkCase{"Generic2048KeepsTheScansOwn", 116, &Large8, {}, {0}, {5}},
        MarkCase{"XLoader512", 114, &Small8, {}, {0, 5}, {5}},
        MarkCase{"Nfc2048", 129, &Large8, {}, {0, 53}, {0}},
        // Byte 53 lies past a 16-byte spare area: byte 0 alone decides.
        MarkCase{"Nfc512", 129, &Small8, {}, {0}, {5}},
        MarkCase{"Infinion2048", 136, &Large8, {}, {0, 52, 53}, {0, 53}},
        MarkCase{"Marvell2048", 105, &Large8, {}, {0, 5}, {0}},
        MarkCase{"Mpf21Byte5", 115, &Small8, {}, {5}, {0}},
        MarkCase{"Mpf21Position0", 115, &Small8, {{"BB Mark position", 0}}, {0, 5}, {5}},
        MarkCase{"Mpf16BitWords0And5", 26, &Wide16, {}, {0, 5}, {0}},
        MarkCase{"Olbrecht16Bit", 190, &Wide16, {}, {0, 5}, {5}},
        MarkCase{"Generic16Bit", 116, &Wide16, {}, {0, 5}, {5}},
        MarkCase{"Nfc16Bit", 129, &Wide16, {}, {0, 5}, {0}},
        MarkCase{"Mpf21Position6Is16BitWord3", 115, &Wide16, {{"BB Mark position", 6}}, {0, 3}, {3}},
        MarkCase{"UmR210Position6IsWord6", 182, &Wide16, {{"BB Mark position", 6}}, {0, 6}, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The image check at the first program

class ImageMark : public ::testing::TestWithParam<OpsPath> {};

TEST_P(ImageMark, RefusesAnImageWhoseSpareBytesCarryTheSchemesMark)
{
    for (bool both : {false, true}) {
        OpsJob job(GetParam(), Small8());
        const uint32_t spare = job.PageBytes() * job.PagesPerBlock() * 3 + 512;
        job.image[spare] = 0x00;
        job.image[spare + 5] = both ? 0x00 : 0xFF;
        job.rig.host.ImageSet(job.image);
        job.Start(26, PartitionFeatures("QMP Partition", 1, {{0, 31, 32, 0}}, 16));
        const sim::OperationOutcome outcome = job.Program(0, 32);
        if (!both) {
            EXPECT_EQ(outcome.result, 0) << "one mark position alone is no mark";
            continue;
        }
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code, 553u);
        EXPECT_EQ(outcome.error->text.rfind("Datafile has invalid bad block mark: blk=3, page=0", 0), 0u)
            << outcome.error->text;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ImageMark, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

// ---- QMP with Special BB Mark: the page check of the main area

TEST(QmpPageCheck, FindsAMarkOnAnyPageOfItsRangeAtAnyByteOfIt)
{
    MarkScan scan(Large8(), 219,
                  {{"bad block detection", 1},
                   {"BBM location Page within Block", 1},
                   {"BBM location Pages", 2},
                   {"BBM location in Main Area", 100},
                   {"BBM bytes in Main Area", 2}});
    scan.Mark(2, 9, 2, {101}, false);
    scan.Mark(3, 9, 0, {100}, false);
    scan.Mark(4, 11, 1, {99}, false);
    scan.Mark(1, 12, 1, {100}, false);
    scan.Mark(1, 13, 1, {0}, true);
    ASSERT_TRUE(scan.PowerUp());
    std::vector<uint8_t> expected(32, 0);
    expected[9] = 0x2;
    expected[12] = 0x1;
    EXPECT_EQ(scan.rig.PrimaryTable(), expected);
    EXPECT_EQ(scan.rig.EventLogWith("BB location"),
              std::vector<std::string>{
                  "BB location in Main Area: #100(byte or word, depends on device, 0 based), takes #2 bytes\n"});
    EXPECT_EQ(scan.rig.EventLogWith("In page"),
              std::vector<std::string>{"In page #1 to #2, (0 based) of each block\n"});
}

// On a 16-bit bus an odd last byte of the mark compares only the low byte
// of its word; the high byte (the word's first byte in the page) is not.
TEST(QmpPageCheck, AnOddByteOn16BitComparesTheLowByteOnly)
{
    MarkScan scan(Wide16(), 219,
                  {{"bad block detection", 1}, {"BBM location in Main Area", 10}, {"BBM bytes in Main Area", 3}});
    std::vector<uint8_t> raw(528, 0xFF);
    raw[22] = 0x00;  // word 11, high byte
    scan.rig.programmer.Part(2).PageLoad(5, 0, raw.data());
    raw[22] = 0xFF;
    raw[23] = 0x00;  // word 11, low byte
    scan.rig.programmer.Part(3).PageLoad(5, 1, raw.data());
    raw[23] = 0xFF;
    raw[20] = 0x00;  // word 10, high byte: the whole word is compared
    scan.rig.programmer.Part(4).PageLoad(6, 0, raw.data());
    ASSERT_TRUE(scan.PowerUp());
    std::vector<uint8_t> expected(32, 0);
    expected[5] = 0x4;
    expected[6] = 0x8;
    EXPECT_EQ(scan.rig.PrimaryTable(), expected);
}

TEST(QmpPageCheck, NoPagesExamineNothing)
{
    MarkScan scan(Large8(), 219, {{"bad block detection", 1}, {"BBM location Pages", 0}});
    scan.Mark(2, 9, 0, {0}, false);
    scan.MarkPages(3, 10, {0});
    ASSERT_TRUE(scan.PowerUp());
    EXPECT_EQ(scan.rig.PrimaryTable(), std::vector<uint8_t>(32, 0));
}

} // namespace
