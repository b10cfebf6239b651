// The i.MX generic multiple-partition schemes with a flash bad-block table
// (IDs 220 and 173): placement, every socket's table pages read by a
// Linux-style reader from the parts after whole jobs on both FPGA kinds
// (8-bit, and 16-bit parts with host flag 8 off and on), the controller
// codes checked here, the read-back of the tables at the next power-up, and
// the settings, messages and socket failures.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bbm/format/BBMgr_GMPF_NFC_IMX35_BBT.h"
#include "bbm/format/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"
#include "include/ProgAPI.h"
#include "tests/support/ImxChecks.h"
#include "tests/support/PartitionJob.h"
#include "tests/support/SchemeHarness.h"

namespace {

using imxcheck::Bytes;

constexpr uint32_t kImx35 = 220;
constexpr uint32_t kImx = 173;

// The bytes as the target reads them: on a 16-bit bus without host flag 8
// each pair of the bus order exchanged.
Bytes Plain(Bytes page, bool wide, bool flag8)
{
    // Exchanging pairs is its own inverse, so the same call also turns target order back into bus
    // order; the fixture and the read-back test use it both ways. On 8-bit parts the flag has no
    // effect and the bytes pass through.
    if (wide && !flag8)
        for (size_t i = 0; i + 1 < page.size(); i += 2)
            std::swap(page[i], page[i + 1]);
    return page;
}

// Each byte holds four blocks, two bits apiece, with the lowest block in the low bits. Block 17
// from byte 528 is byte 532, bits 2 and 3, so 0xFF becomes 0xF3. The field is cleared by masking,
// so clearing a block twice changes nothing and the three neighbours keep their state.
void ClearField(Bytes& page, uint32_t at, uint32_t block)
{
    page[at + block / 4] &= static_cast<uint8_t>(~(3u << (2 * (block % 4))));
}

// These sixteen bytes go to offsets 512 to 527, behind the first 512 bytes of the page. They can
// be constants because that first sector must be all 0xFF: the codes at the end of each row hold
// for that content and no other.
const Bytes kMainSpare = {'B', 'b', 't', '0', 0x01, 0xFF, 0xFF, 0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
const Bytes kMirrorSpare = {'1', 't', 'b', 'B', 0x01, 0xFF, 0xFF, 0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};

// The table page of ID 220 from its image page (both as the target reads
// them), the parities of sectors 1 and 2 taken from `part` and checked apart.
Bytes Expected220(const Bytes& image, const std::set<uint32_t>& bad, bool main, const Bytes& part)
{
    Bytes page = image;
    std::copy(main ? kMainSpare.begin() : kMirrorSpare.begin(), main ? kMainSpare.end() : kMirrorSpare.end(),
              page.begin() + 512);
    // Blocks 0 to 2047 end at byte 528 + 511 = 1039. The next 16 bytes are the second sector's
    // spare bytes, so higher blocks use a base 16 larger: block 2048 is 544 + 512 = 1056, the
    // first byte of the third sector.
    for (uint32_t b : bad)
        ClearField(page, b < 2048 ? 528 : 544, b);
    // The nine code bytes sit at offset 519 of each 528-byte sector: 528 + 519 = 1047 and 1056 +
    // 519 = 1575. Copying them from the part makes a comparison blind to them, so a caller has to
    // check the codes in another way, with ImxRsSectorValid or fixed bytes.
    for (uint32_t at : {1047u, 1575u})
        std::copy_n(part.begin() + at, 9, page.begin() + at);
    return page;
}

// The table page of ID 173 from its image page, with L = 512: the codes
// worked out bit by bit.
Bytes Expected173(const Bytes& image, const std::set<uint32_t>& bad)
{
    Bytes page = image;
    // The image has its signature at byte 0, where the table goes, so the whole sector is blanked
    // before the bad blocks are cleared in it.
    std::fill_n(page.begin(), 512, 0xFF);
    for (uint32_t b : bad)
        ClearField(page, 0, b);
    const Bytes signature = {'B', 'b', 't', '0', 0x01, 0xFF};
    std::copy(signature.begin(), signature.end(), page.begin() + 512);
    // Both codes are taken after the table and the signature are in place, since they cover them:
    // one all 512 table bytes, the other the first three signature bytes. Moving this up would
    // give the codes of an unfinished page.
    const uint32_t sector = imxcheck::ImxHamming(page.data(), 512), spare = imxcheck::ImxHamming(&page[512], 3);
    for (int i = 0; i < 3; ++i)
        page[518 + i] = static_cast<uint8_t>(sector >> (8 * i));
    // Only the low 16 bits of the spare code are stored, low byte first, right behind the three
    // bytes of the sector code.
    page[521] = static_cast<uint8_t>(spare);
    page[522] = static_cast<uint8_t>(spare >> 8);
    return page;
}

// The triples have to agree with ClearField as Expected220 uses it: byte 528 starts at block 0 and
// byte 1056 at block 2048. Offset 516 is the version byte behind the four signature characters.
const imxcheck::TableLayout kLayout220{512, 516, {{528, 0, 2048}, {1056, 2048, 2048}}};
const imxcheck::TableLayout kLayout173{512, 516, {{0, 0, 2048}}};

// The partition features; an unused partition has Start and End 0xFFFFFFFF.
std::map<std::string, uint32_t> ImxFeatures(const std::vector<JobPartition>& partitions)
{
    std::map<std::string, uint32_t> features = PartitionFeatures("QMP Partition", 1, partitions, 16);
    // Feature names count from 1 while the vector counts from 0. With two partitions given, this
    // sets the End of partitions 3 to 16.
    for (size_t i = partitions.size(); i < 16; ++i) {
        std::string end = "QMP Partition ";
        end += std::to_string(i + 1);
        end += " End";
        features[end] = 0xFFFFFFFF;
    }
    return features;
}

// ---- Whole jobs ----------------------------------------------------------

struct GmpfCase {
    // The path chooses how the job drives the parts, wide also chooses the smaller layout of
    // LayoutOf, and flag8 matters only together with wide.
    OpsPath path;
    uint32_t id;
    bool wide;
    bool flag8;
};

// GoogleTest needs unique parameter names made of letters, digits and underscores. Two 8-bit cases
// that differ only in flag8 would get the same name here.
std::string Name(const GmpfCase& c)
{
    return PathName(c.path) + "_ID" + std::to_string(c.id) + (c.wide ? (c.flag8 ? "_16bit_flag8" : "_16bit") : "");
}

struct GmpfLayout {
    uint32_t blocks;
    std::vector<JobPartition> partitions;  // the last one keeps its blocks one to one
    // One set per socket, DUT1 first.
    std::vector<std::set<uint32_t>> bad;
};
// The bad blocks are chosen so that each socket tests something else: DUT1 has two in the first
// partition's data, DUT2 has the very last block bad so that its tables move down, DUT3 has none,
// and DUT4 has one in each partition. The block counts must match the parts that Records
// describes.
GmpfLayout LayoutOf(bool wide)
{
    if (wide)
        return {32, {{1, 19, 15, 1}, {20, 31, 4, 20}}, {{5, 12}, {31}, {}, {3, 30}}};
    return {64, {{1, 39, 30, 1}, {40, 63, 6, 40}}, {{5, 30}, {63}, {}, {10, 50}}};
}

class GmpfJob : public ::testing::TestWithParam<GmpfCase> {
protected:
    // The members are built in the order of their declaration, so layout is ready when the body
    // reads it. Records uses nothing but the test parameter and can therefore be called while the
    // fixture is still being built.
    GmpfJob() : layout(LayoutOf(GetParam().wide)), job(GetParam().path, Records())
    {
        for (unsigned dut = 1; dut <= 4; ++dut)
            for (uint32_t block : layout.bad[dut - 1])
                job.rig.FactoryBad(dut, block);
        job.rig.host.HostFlagSet(FlashProgAPI::kHostFlagSwapped, GetParam().flag8);
        // The image carries empty table pages in its last two blocks.
        for (uint32_t block : {layout.blocks - 2, layout.blocks - 1}) {
            // The 1584 bytes are three sectors of 528 bytes, as far as the table page of ID 220
            // reaches. Both blocks are prepared for either ID, although ID 173 takes its table
            // from the last one alone.
            const size_t at = size_t{block} * job.PagesPerBlock() * job.PageBytes();
            std::fill_n(job.image.begin() + static_cast<std::ptrdiff_t>(at), 1584, 0xFF);
            if (GetParam().id == kImx) {
                // The signature is written in target order and Plain turns it into the bus order
                // of the image.
                Bytes signature = Plain({'B', 'b', 't', '0', 0x01, 0xFF}, Wide(), Flag8());
                std::copy(signature.begin(), signature.end(), job.image.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
        job.rig.host.ImageSet(job.image);
    }
    NandRecords Records() const
    {
        NandRecords r = GetParam().wide ? NandRecords::LargePage16(1024) : NandRecords::Sized(64, 2);
        r.params.BlkBadMax = 6;
        return r;
    }
    bool Wide() const { return GetParam().wide; }
    bool Flag8() const { return GetParam().flag8; }
    uint32_t D() const { return layout.blocks; }
    // ID 220 keeps a main table in the last logical block and a mirror in the one before it; ID
    // 173 has the main table alone.
    uint32_t TableBlocks() const { return GetParam().id == kImx35 ? 2 : 1; }
    // Maps logical to physical blocks for one socket by three rules: the first partition skips bad
    // blocks, the last keeps its numbers, and table k takes the k-th good block from the top. With
    // 64 blocks and block 63 bad, the main table goes to 62 and the mirror to 61.
    Placement Places(unsigned dut) const
    {
        const std::set<uint32_t>& bad = layout.bad[dut - 1];
        Placement placement = PartitionPlacement({layout.partitions[0]}, bad);
        const JobPartition& last = layout.partitions.back();
        for (uint32_t x = 0; x < last.length; ++x)
            placement[last.start + x] = last.start + x;
        const std::vector<uint32_t> list(bad.begin(), bad.end());
        for (uint32_t k = 1; k <= TableBlocks(); ++k)
            placement[D() - k] = GoodFromTop(list, k, D());
        return placement;
    }
    Bytes PlainPart(unsigned dut, uint32_t block) { return Plain(job.PartPage(dut, block, 0), Wide(), Flag8()); }
    Bytes PlainImage(uint32_t block) { return Plain(job.ImagePage(block, 0), Wide(), Flag8()); }

    // Checks each table twice: the reader shows that a target would find it and get the right bad
    // blocks, and the byte comparison shows that nothing else in the page changed.
    void CheckTables(unsigned dut, const std::set<uint32_t>& bad)
    {
        const Placement places = Places(dut);
        for (uint32_t k = 1; k <= TableBlocks(); ++k) {
            const uint32_t logical = D() - k;
            SCOPED_TRACE("table block " + std::to_string(logical) + " on " + std::to_string(places.at(logical)));
            const Bytes part = PlainPart(dut, places.at(logical));
            const char* pattern = k == 1 ? "Bbt0" : "1tbB";
            const imxcheck::BbtRead read =
                imxcheck::ReadBbt(part, GetParam().id == kImx35 ? kLayout220 : kLayout173, pattern);
            EXPECT_TRUE(read.found);
            EXPECT_EQ(read.bad, bad);
            if (GetParam().id == kImx35) {
                // The part's own page supplies the codes of the second and third sector here, so
                // the loop below is what tests them.
                EXPECT_EQ(part, Expected220(PlainImage(logical), bad, k == 1, part));
                for (uint32_t sector : {0u, 528u, 1056u})
                    EXPECT_TRUE(imxcheck::ImxRsSectorValid(&part[sector])) << "sector at " << sector;
            } else {
                EXPECT_EQ(part, Expected173(PlainImage(logical), bad));
            }
            // Only page 0 of a table block is generated; page 1 must come from the image as it
            // stands.
            EXPECT_EQ(job.PartPage(dut, places.at(logical), 1), job.ImagePage(logical, 1));
        }
    }

    GmpfLayout layout;
    FreshModule platform;
    OpsJob job;
};

TEST_P(GmpfJob, PlacesThePartitionsAndWritesEverySocketsTables)
{
    job.Start(GetParam().id, ImxFeatures(layout.partitions));
    EXPECT_EQ(job.rig.host.BlockFlagBatches(), 1u);
    // Placement without bad blocks gives the logical numbers of the partitions' data. The loop
    // below compares for equality, so a block selected without need fails as well, such as the
    // unused mirror block of ID 173.
    std::set<uint32_t> selected = LogicalBlocks(PartitionPlacement(layout.partitions, {}));
    for (uint32_t k = 1; k <= TableBlocks(); ++k)
        selected.insert(D() - k);
    for (uint32_t block = 0; block < D(); ++block)
        EXPECT_EQ(job.rig.host.BlockSelectedGet(1, block) != 0, selected.count(block) == 1) << block;
    ASSERT_EQ(job.Program(0, D()).result, 0);
    ASSERT_EQ(job.Verify(0, D()).result, 0);
    EXPECT_EQ(job.Violations(), std::vector<std::string>{});
    EXPECT_EQ(job.FailedSockets(), std::set<uint32_t>{});
    // The log line carries this prefix for both IDs.
    EXPECT_FALSE(job.rig.EventLogWith("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # " + std::to_string(D() - 1)).empty());
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        for (const auto& [logical, block] : Places(dut)) {
            // Table blocks differ from the image in page 0 and are left to CheckTables.
            if (logical >= D() - TableBlocks())
                continue;
            for (uint32_t page = 0; page < job.PagesPerBlock(); ++page)
                ASSERT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page)) << logical;
        }
        CheckTables(dut, layout.bad[dut - 1]);
    }
    // DUT2 is the one socket whose last block is bad, so exactly one line is expected. Messages
    // number the sockets the other way round, 5 minus the DUT number, which makes DUT2 socket 3. A
    // mirror that moves gets no line of its own: with 16-bit parts DUT4's mirror goes from 30 to
    // 29 unreported.
    const std::vector<std::string> mapped = job.rig.EventLogWith("Mapped socket");
    EXPECT_EQ(mapped, std::vector<std::string>{"Mapped socket: 3  BB/PP-table blocks to: " + std::to_string(D() - 2) +
                                               " "});
}

// The next power-up reads the tables back: a block that only DUT1's table
// names is listed, and a fresh part put in DUT3's socket fails, whichever
// "bad block detection" the job sets.
TEST_P(GmpfJob, ReadsTheTablesBackAtTheNextPowerUp)
{
    job.Start(GetParam().id, ImxFeatures(layout.partitions));
    ASSERT_EQ(job.Program(0, D()).result, 0);
    // The parts keep what was programmed, and the edits below are made between the two power-ups,
    // so that the second one has to read them from the parts.
    ASSERT_EQ(job.rig.PowerDown().result.value_or(0), 0);

    // DUT1's target retired block 17 in its table.
    const uint32_t mainBlock = Places(1).at(D() - 1);
    Bytes table = PlainPart(1, mainBlock);
    // The table starts at byte 528 for ID 220 and at byte 0 for ID 173. The codes in the page are
    // left as they were, and block 17 is still expected in the list below.
    ClearField(table, GetParam().id == kImx35 ? 528 : 0, 17);
    table = Plain(table, Wide(), Flag8());
    sim::NandPart& dut1 = job.rig.programmer.Part(1);
    std::vector<uint8_t> raw = table;
    dut1.PageLoad(mainBlock, 0, raw.data());
    // DUT3 gets a fresh part with a factory bad block of its own.
    sim::NandPart& dut3 = job.rig.programmer.Part(3);
    const Bytes erased(job.PageBytes(), 0xFF);
    for (uint32_t block = 0; block < D(); ++block)
        for (uint32_t page = 0; page < job.PagesPerBlock(); ++page)
            dut3.PageLoad(block, page, erased.data());
    // The mark has to follow the loop, because loading 0xFF into every page would wipe it out.
    dut3.MarkFactoryBad(9);

    // The setting is changed before Initialize, and each pass ends with a power-down so that the
    // next one starts afresh. The expectations are the same for both values.
    for (uint32_t detection : {2u, 1u}) {
        SCOPED_TRACE("bad block detection " + std::to_string(detection));
        job.rig.host.FeatureSet("bad block detection", detection);
        ASSERT_FALSE(job.rig.Initialize().error);
        const sim::OperationOutcome up = job.rig.PowerUp();
        ASSERT_FALSE(up.error) << up.error->text;
        // Each entry has one bit per socket: bit 0 for DUT1, bit 1 for DUT2.
        const std::vector<uint8_t> primary = job.rig.PrimaryTable();
        std::set<uint32_t> dut1Bad = layout.bad[0];
        dut1Bad.insert(17);
        for (uint32_t block : dut1Bad)
            EXPECT_EQ(primary[block] & 0x1, 0x1) << "DUT1 block " << block;
        for (uint32_t block : layout.bad[1])
            EXPECT_EQ(primary[block] & 0x2, 0x2) << "DUT2 block " << block;
        // The block that holds the table must not show up as bad itself, or the scheme would lose
        // its own table.
        EXPECT_EQ(primary[mainBlock] & 0x1, 0) << "the table's own block";
        EXPECT_TRUE(job.FailedSockets().count(2)) << "the fresh part in DUT3's socket";
        EXPECT_FALSE(job.rig.EventLogWith("Fresh and Reprogram devices are mixed").empty());
        ASSERT_EQ(job.rig.PowerDown().result.value_or(0), 0);
    }
    // The host keeps the records of both passes, so this asks for at least one report on DUT3,
    // whose mask is 0x4, and not for one per pass.
    bool reported = false;
    for (const sim::MiscompareRecord& m : job.rig.host.Miscompares())
        reported = reported || (m.dutMask == 0x4 && m.address == 0x4242 && m.value == 1);
    EXPECT_TRUE(reported);
}

// ID 173 has no 16-bit case because it refuses pages of 1024 main-area words, as
// GeometriesAndMarkProgram checks. The two 16-bit cases share out flag 8 between the paths.
INSTANTIATE_TEST_SUITE_P(Paths, GmpfJob,
                         ::testing::Values(GmpfCase{OpsPath::Registers, kImx35, false, false},
                                           GmpfCase{OpsPath::Sequencer, kImx35, false, false},
                                           GmpfCase{OpsPath::Registers, kImx, false, false},
                                           GmpfCase{OpsPath::Sequencer, kImx, false, false},
                                           GmpfCase{OpsPath::Registers, kImx35, true, false},
                                           GmpfCase{OpsPath::Sequencer, kImx35, true, true}),
                         [](const auto& info) { return Name(info.param); });

// ---- Placement, pages and settings on the harness ------------------------

using Construct = BadBlockMgr* (*)(BadBlockMgr::BB_SCHEME_PARAMS*);
// The tests choose by position: index 0 is ID 220, index 1 is ID 173.
const Construct kConstructs[] = {&BBMgr_GMPF_NFC_IMX35_BBT::Construct, &BBMgr_GMPF_NFC_IMX_ECC_BBT::Construct};

// Two pages per block are enough, since the tables use page 0 alone. The default of 2048 blocks is
// also the most that ID 173 accepts.
Geometry Part(uint32_t blocks = 2048)
{
    Geometry g;
    g.devBlocks = g.imageBlocks = blocks;
    g.pagesPerBlock = 2;
    g.maxBad = 20;
    return g;
}

// The first partition has 100 blocks for 90 blocks of data, which leaves room for ten bad ones.
// The second keeps data in 100 to 103, and its upper end holds the tables.
const std::vector<JobPartition> kExample = {{0, 99, 90, 0}, {100, 2047, 4, 100}};

struct Harness {
    // The image's last two blocks carry empty table pages, with the
    // signature at byte 0 for ID 173.
    explicit Harness(Geometry g = Part(), const std::vector<JobPartition>& partitions = kExample, bool imx = false)
        : h(g)
    {
        h.Features(ImxFeatures(partitions));
        h.Window();
        for (uint32_t block : {g.devBlocks - 2, g.devBlocks - 1}) {
            uint8_t* page = const_cast<uint8_t*>(h.ImagePage(block, 0));
            std::fill_n(page, 1584, 0xFF);
            // ID 220 must not get this signature: it demands an empty first sector and would
            // refuse the image.
            if (imx)
                std::copy_n("Bbt0\x01\xFF", 6, page);
        }
    }
    // Fetches page 0 as the scheme would hand it to one socket; dut counts from 0. The mode starts
    // as gang, so the check proves that the scheme itself switched to separate data per socket.
    // The result is a copy and does not depend on later calls.
    Bytes Page0(BadBlockMgr& scheme, uint32_t block, unsigned dut)
    {
        ImagePageInfo info = h.Window();
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        unsigned char* data[4] = {};
        scheme.PageDataGet(block, 0, mode, data, info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
        return Bytes(data[dut], data[dut] + h.PageBytes());
    }
    Bytes Image(uint32_t block) const { return Bytes(h.ImagePage(block, 0), h.ImagePage(block, 0) + h.PageBytes()); }
    SchemeHarness h;
};

TEST(GmpfImxMaps, PartitionsSkipAndTheLastKeepsItsBlocks)
{
    for (Construct construct : kConstructs) {
        const bool imx35 = construct == kConstructs[0];
        Harness t(Part(), kExample, !imx35);
        SchemePtr scheme = t.h.Make(construct);
        SCOPED_TRACE(imx35 ? "220" : "173");
        // The second number of each pair is a socket mask: blocks 5 and 6 are bad on DUT1, 2046
        // and 2047 on DUT2.
        ASSERT_FALSE(t.h.PowerUp(*scheme, {{5, 0x1}, {6, 0x1}, {2046, 0x2}, {2047, 0x2}}));
        // Two bad blocks in front shift the data by two, so 5 goes to 7 and the last data block,
        // 89, to 91.
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 5)[0], 7u);
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 89)[0], 91u);
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 2047)[0], 2047u);
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 1000)[0], 1000u) << "outside the partitions' data";
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 2047)[1], 2045u);
        // For ID 220 block 2046 is the mirror and takes the second good block from the top, 2044.
        // For ID 173 it is no table block and keeps its number, even though it is bad on this
        // socket.
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 2046)[1], imx35 ? 2044u : 2046u);
        EXPECT_EQ(t.h.host.EventLog().back(), "Mapped socket: 3  BB/PP-table blocks to: 2045 ");
        for (uint32_t block : {0u, 89u, 100u, 103u, 2047u})
            EXPECT_TRUE(t.h.host.BlockSelectedGet(1, block)) << block;
        for (uint32_t block : {90u, 99u, 104u, 2045u})
            EXPECT_FALSE(t.h.host.BlockSelectedGet(1, block)) << block;
        EXPECT_EQ(t.h.host.BlockSelectedGet(1, 2046) != 0, imx35);
        // One block is reported for both IDs, the main table, although ID 220 writes a mirror too.
        EXPECT_EQ(scheme->GetNumBlocksPreProg(), 1u);
        uint32_t phys[4] = {};
        EXPECT_EQ(scheme->GetPreProgBlock(0, phys), 2047);
        EXPECT_EQ(phys[1], 2045u);
        EXPECT_EQ(t.h.host.EventLog().back(), "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 2047 ");
        // 2048 is the first number past the part, so this pins the upper limit.
        EXPECT_EQ(ReportedBy([&] { SchemeHarness::Translate(*scheme, 2048); }).text, "Wrong Block # Passed In");
    }
}

// The sockets are worked through from mask 0x1 to 0x8, which the messages call DUT4 down to DUT1.
// The first case fails on every socket without any bad block. The second has 11 bad blocks in a
// partition with room for 10: 89 good blocks for 90 of data. The third fails since the last
// partition moves nothing.
TEST(GmpfImxMaps, SocketFailures)
{
    struct Case {
        const char* what;
        std::vector<JobPartition> partitions;
        BadBlocks bad;
        std::vector<std::string> lines;
        std::vector<MiscompareCall> calls;
    };
    const Case cases[] = {
        {"last partition of one block", {{0, 99, 90, 0}, {100, 100, 1, 100}}, {},
         {"Too many bad (0) blocks in partition 1 on DUT4", "Too many bad (0) blocks in partition 1 on DUT3",
          "Too many bad (0) blocks in partition 1 on DUT2", "Too many bad (0) blocks in partition 1 on DUT1"},
         {{AlgorithmTypes::READ, 0x1, 0, 0x4444}, {AlgorithmTypes::READ, 0x2, 0, 0x4444},
          {AlgorithmTypes::READ, 0x4, 0, 0x4444}, {AlgorithmTypes::READ, 0x8, 0, 0x4444}}},
        {"first partition over-full", kExample, {{10, 0x2}, {11, 0x2}, {12, 0x2}, {13, 0x2}, {14, 0x2}, {15, 0x2},
                                                  {16, 0x2}, {17, 0x2}, {18, 0x2}, {19, 0x2}, {20, 0x2}},
         {"Not enough blocks in partition 0 on DUT3 \n"}, {{AlgorithmTypes::READ, 0x2, 0, 1}}},
        {"last partition's data on a bad block", kExample, {{102, 0x8}},
         {"Partition 1 has no place for image block 102 on Skt1\n"}, {{AlgorithmTypes::READ, 0x8, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness t(Part(), c.partitions);
        t.h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
        SchemePtr scheme = t.h.Make(kConstructs[0]);
        // Making the scheme writes lines as well, so only those added by the power-up are
        // compared.
        const size_t before = t.h.host.EventLog().size();
        EXPECT_FALSE(t.h.PowerUp(*scheme, c.bad));
        EXPECT_EQ(std::vector<std::string>(t.h.host.EventLog().begin() + static_cast<std::ptrdiff_t>(before),
                                           t.h.host.EventLog().end()),
                  c.lines);
        EXPECT_EQ(t.h.Miscompares(), c.calls);
    }
    // The same failure with a host that stops: the power-up now ends with an error, where the
    // cases above run on to the end.
    Harness stop(Part(), cases[0].partitions);
    stop.h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    SchemePtr scheme = stop.h.Make(kConstructs[1]);
    EXPECT_TRUE(stop.h.PowerUp(*scheme, {}));
}

TEST(GmpfImxTables, Imx35TablePage)
{
    // More than 2048 blocks are needed to bring the third sector of the page into use; block 2050
    // is its first byte, bits 4 and 5, hence 0xCF.
    Harness t(Part(2060), {{0, 99, 90, 0}, {100, 2059, 4, 100}});
    SchemePtr scheme = t.h.Make(kConstructs[0]);
    ASSERT_FALSE(t.h.PowerUp(*scheme, {{17, 0x1}, {2050, 0x2}}));
    const Bytes main = t.Page0(*scheme, 2059, 0);
    EXPECT_EQ(main, Expected220(t.Image(2059), {17}, true, main));
    // Expected220 copies these nine bytes from the page under test, so they are compared with
    // fixed values here.
    EXPECT_EQ(Bytes(main.begin() + 1047, main.begin() + 1056),
              (Bytes{0x4E, 0xA1, 0xDD, 0xB5, 0x3D, 0xF3, 0x68, 0xFB, 0xE8}));
    const Bytes mirror = t.Page0(*scheme, 2058, 1);
    EXPECT_EQ(mirror[1056], 0xCF) << "block 2050";
    EXPECT_EQ(mirror, Expected220(t.Image(2058), {2050}, false, mirror));
    EXPECT_TRUE(imxcheck::ImxRsSectorValid(&mirror[1056]));
    EXPECT_EQ(t.h.host.EventLog().back(), "GMPF_NFC_IMX35_BBT PageDataGet 2058 Page:0 Size:2112");
}

TEST(GmpfImxTables, Imx35RefusesAnImageWhoseFirstSectorIsNotEmpty)
{
    Harness t;
    // Byte 100 lies in the first sector, whose stored codes suit nothing but 0xFF. The power-up
    // still passes; the refusal comes when the page is asked for.
    const_cast<uint8_t*>(t.h.ImagePage(2047, 0))[100] = 0x00;
    SchemePtr scheme = t.h.Make(kConstructs[0]);
    ASSERT_FALSE(t.h.PowerUp(*scheme, {}));
    const sim::ErrorRecord e = ReportedBy([&] { t.Page0(*scheme, 2047, 0); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.text, "Bbt0 Signature has wrong ECC value.");
    EXPECT_EQ(t.h.host.EventLog().back().rfind("BB-TABLE ECC Calculation Error! 207 ", 0), 0u);
}

TEST(GmpfImxTables, Imx35On16BitPartsChecksTheBytesAsWritten)
{
    for (int flag8 : {0, 1}) {
        SCOPED_TRACE("host flag 8 = " + std::to_string(flag8));
        Geometry g = Part();
        g.width = 16;
        // 1024 and 32 words are the same 2048 + 64 bytes as on 8-bit parts, so the table offsets
        // stay valid.
        g.pageWords = 1024;
        g.spareWords = 32;
        Harness t(g);
        t.h.host.HostFlagSet(FlashProgAPI::kHostFlagSwapped, flag8);
        SchemePtr scheme = t.h.Make(kConstructs[0]);
        ASSERT_FALSE(t.h.PowerUp(*scheme, {{17, 0x1}}));
        // The codes must hold for the bytes as the target reads them, so the page is put into that
        // order before any check.
        const Bytes plain = Plain(t.Page0(*scheme, 2047, 0), true, flag8);
        EXPECT_EQ(plain, Expected220(Plain(t.Image(2047), true, flag8), {17}, true, plain));
        for (uint32_t sector : {0u, 528u, 1056u})
            EXPECT_TRUE(imxcheck::ImxRsSectorValid(&plain[sector]));
    }
}

TEST(GmpfImxTables, ImxTablePage)
{
    Harness t(Part(), kExample, true);
    SchemePtr scheme = t.h.Make(kConstructs[1]);
    ASSERT_FALSE(t.h.PowerUp(*scheme, {{0x11, 0x4}, {4, 0x8}}));
    for (unsigned dut = 0; dut < 4; ++dut) {
        // Mask 0x4 is DUT3 with block 17 and mask 0x8 is DUT4 with block 4. The first two sockets
        // get an empty table, which shows that no socket sees another's bad blocks.
        const std::set<uint32_t> bad = dut == 2 ? std::set<uint32_t>{17} : dut == 3 ? std::set<uint32_t>{4} : std::set<uint32_t>{};
        EXPECT_EQ(t.Page0(*scheme, 2047, dut), Expected173(t.Image(2047), bad)) << "DUT" << dut + 1;
    }
    const Bytes empty = t.Page0(*scheme, 2047, 0);
    EXPECT_EQ(Bytes(empty.begin() + 518, empty.begin() + 523), (Bytes{0xFF, 0xFF, 0xFF, 0xAA, 0x01}));
    EXPECT_EQ(t.h.host.EventLog().front().rfind("BBMgr_GMPF_NFC_IMX_ECC_BBT was built on ", 0), 0u);

    // Byte 4 is the version. It is changed after the power-up and after good pages were fetched,
    // so the error shows that the image is checked again at each fetch.
    const_cast<uint8_t*>(t.h.ImagePage(2047, 0))[4] = 0x02;
    const sim::ErrorRecord e = ReportedBy([&] { t.Page0(*scheme, 2047, 0); });
    EXPECT_EQ(e.text, "Bbt0 Signature not found in image.bin");
    EXPECT_EQ(t.h.host.EventLog().back(), "BB-TABLE not found in image.bin - 0");
}

TEST(GmpfImxTables, ReadBackRules)
{
    // Page 0 of the last four blocks, read as the scan stores it: one
    // native word per byte of an 8-bit part.
    struct Case {
        const char* what;
        Construct construct;
        // tableAt is where the table starts in the page; the positions in bytes count from there.
        uint32_t tableAt, signatureAt;
        uint8_t signatureVersion;
        std::vector<std::pair<uint32_t, uint8_t>> bytes;  // table bytes
        std::set<uint32_t> bad;
    };
    // A field of 00 marks a bad block, while 11 and 10 count as good. Byte 3 covers blocks 12 to
    // 15, so 0x0F leaves 12 and 13 good and marks 14 and 15. Byte 511 with 0x3F marks block 2047,
    // which is where the table was read from, and is therefore ignored.
    const Case cases[] = {
        {"220, block 17", kConstructs[0], 528, 512, 1, {{4, 0xF3}}, {17}},
        {"220, fields 10 are good", kConstructs[0], 528, 512, 1, {{4, 0xAA}}, {}},
        {"220, 0F marks two", kConstructs[0], 528, 512, 1, {{3, 0x0F}}, {14, 15}},
        {"220, version 2", kConstructs[0], 528, 512, 2, {{4, 0xF3}}, {}},
        {"173, block 17", kConstructs[1], 0, 512, 1, {{4, 0xF3}}, {17}},
        {"173, the table's own block", kConstructs[1], 0, 512, 1, {{511, 0x3F}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness t(Part(), kExample, c.construct == kConstructs[1]);
        SchemePtr scheme = t.h.Make(c.construct);
        ASSERT_EQ(scheme->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
        ASSERT_EQ(scheme->BB_TableGetNumPages(), 4);
        // The calls follow the order of a scan: initial handling, then a query and an analysis for
        // each of the four pages, and the collected result last.
        scheme->BB_InitialHandleBBMark();
        std::vector<uint16_t> words(2112, 0xFFFF);
        std::vector<uint16_t> blank(2112, 0xFFFF);
        const char* pattern = "Bbt0";
        for (int i = 0; i < 4; ++i)
            words[c.signatureAt + i] = static_cast<uint16_t>(0xFF00 | static_cast<uint8_t>(pattern[i]));
        words[c.signatureAt + 4] = 0xFF00 | c.signatureVersion;
        for (auto [i, value] : c.bytes)
            words[c.tableAt + i] = 0xFF00 | value;
        // Only the second socket, DUT2, has a table, and only in the last of the four blocks,
        // 2047. The other pages read as blank.
        uint16_t* pages[4] = {blank.data(), words.data(), blank.data(), blank.data()};
        uint16_t* blanks[4] = {blank.data(), blank.data(), blank.data(), blank.data()};
        for (int index = 0; index < 4; ++index) {
            // The page starts as 1 so that the expected 0 must have been written by the query.
            int block = 0, page = 1;
            ASSERT_EQ(scheme->BB_TableQueryPage(index, block, page), 1);
            EXPECT_EQ(block, 2044 + index);
            EXPECT_EQ(page, 0);
            EXPECT_EQ(scheme->BB_TableAnalyzeResult(index, index == 3 ? pages : blanks), 1);
        }
        // An index past the four pages is turned down, even with a valid table in the buffers.
        EXPECT_EQ(scheme->BB_TableAnalyzeResult(4, pages), 0);
        std::vector<uint8_t> table(2048, 0);
        const bool found = scheme->BB_GetBadBlockInfo(table.data());
        if (c.signatureVersion != 1) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        std::set<uint32_t> bad;
        // Bit 1 belongs to DUT2, the socket that was given the table.
        for (uint32_t b = 0; b < 2048; ++b)
            if (table[b] & 0x2)
                bad.insert(b);
        EXPECT_EQ(bad, c.bad);
        // The three sockets without a table among one with it fail.
        EXPECT_EQ(t.h.Miscompares().size(), 3u);
    }
}

TEST(GmpfImxSetup, PartitionChecks)
{
    struct Case {
        const char* what;
        std::vector<JobPartition> partitions;
        std::string text;
    };
    const Case cases[] = {
        {"End past the part", {{0, 2049, 10, 0}}, "Partition End Address exceeds device size."},
        {"End before Start", {{0, 99, 10, 0}, {200, 150, 1, 200}}, "Partition Start address exceeds end address."},
        {"overlap", {{0, 99, 10, 0}, {99, 150, 1, 99}}, "Partition overlap."},
        {"unused before used", {{0xFFFFFFFF, 0xFFFFFFFF, 0, 0}, {99, 150, 1, 99}}, "Partition overlap."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness t(Part(), c.partitions);
        // Construct leaves Initialize to the test, so that its error can be caught. The partitions
        // are checked there, before any power-up.
        SchemePtr scheme = t.h.Construct(kConstructs[0]);
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.file, "BBMgr_GMPF_NFC_IMX35_BBT.cpp");
    }
    // A single partition is accepted, so the checks above do not depend on there being two.
    Harness ok(Part(), {{0, 99, 90, 0}});
    SchemePtr scheme = ok.h.Make(kConstructs[0]);
    ASSERT_FALSE(ok.h.PowerUp(*scheme, {}));
}

TEST(GmpfImxSetup, GeometriesAndMarkProgram)
{
    Geometry small = Part();
    small.pageWords = 512;
    small.spareWords = 16;
    Geometry big = Part(4100);
    Geometry wide = Part();
    wide.width = 16;
    wide.pageWords = 1024;
    wide.spareWords = 32;
    struct Case {
        Construct construct;
        Geometry geometry;
        std::string text;
    };
    // The limits follow from the page: 528 bytes are fewer than the 1584 needed, two sectors of
    // 512 bytes at four blocks each hold 4096 blocks, and the single sector of ID 173 holds 2048.
    const Case cases[] = {
        {kConstructs[0], small, "Pages of 528 bytes are not served: the table page needs 1584 bytes"},
        {kConstructs[0], big, "Parts of 4100 blocks are not served: the table page holds 4096 blocks"},
        {kConstructs[1], wide, "Pages of 1024 main-area words are not served: the table page needs 2048"},
        {kConstructs[1], Part(2049), "Parts of 2049 blocks are not served: the table page holds 2048 blocks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SchemeHarness h(c.geometry);
        SchemePtr scheme = h.Construct(c.construct);
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(e.text, c.text);
    }

    struct Marks {
        Geometry geometry;
        std::map<std::string, uint32_t> features;
        // Pairs of position and code; positions not named must be 0.
        std::vector<std::pair<uint32_t, uint16_t>> codes;
    };
    const Marks marks[] = {
        {Part(), {}, {{0, 3}}},
        {Part(), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 10}}, {{0, 3}, {10, 3}}},
        {wide, {}, {{0, 1}}},
        {wide, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}, {"Bad Block Mark Masks", 2}},
         {{0, 5}, {7, 5}}},
    };
    for (const Marks& m : marks) {
        Harness t(m.geometry);
        t.h.Features(m.features);
        SchemePtr scheme = t.h.Make(kConstructs[0]);
        ASSERT_TRUE(scheme->HasSpecialBBmark());
        std::vector<uint16_t> expected(64, 0);
        for (auto [at, code] : m.codes)
            expected[at] = code;
        // The last entry is 15 whatever the settings, which is why an offset of 63 is refused
        // further down and 62 is the highest allowed.
        expected[63] = 15;
        const uint16_t* program = scheme->GetSpecialBBmark();
        EXPECT_EQ(std::vector<uint16_t>(program, program + 64), expected);
    }
    Harness far;
    far.h.Features({{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}});
    SchemePtr scheme = far.h.Construct(kConstructs[0]);
    EXPECT_EQ(ReportedBy([&] { scheme->Initialize(); }).text,
              "Invalid setting for \"Bad Block Marker Offset\": 63 (at most 62)");
}

// Each host buffer that Initialize takes (page buffers, bad-block info,
// maps, mark program), when the host has none to give, ends it with 553.
TEST(GmpfImxSetup, EveryBufferTheHostCannotGiveIsReported)
{
    for (Construct construct : kConstructs) {
        // This run counts the buffers that Initialize takes, and the loop then makes each of them
        // fail in turn in a new harness. Numbering by live buffers works as long as Initialize
        // frees none on the way and each harness starts with the same count.
        Harness counted;
        SchemePtr built = counted.h.Construct(construct);
        const size_t before = counted.h.host.LiveBuffers();
        built->Initialize();
        const size_t after = counted.h.host.LiveBuffers();
        // Without this check a scheme that took no buffers would pass with an empty loop.
        ASSERT_GT(after, before);
        for (size_t n = before + 1; n <= after; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            Harness t;
            t.h.host.BufAllocFailAt(static_cast<unsigned>(n));
            SchemePtr scheme = t.h.Construct(construct);
            const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
            EXPECT_EQ(e.code, 553u);
            EXPECT_EQ(e.text, "Malloc is not successful.");
        }
    }
}

TEST(GmpfImxSetup, DebugLinesAndBuffers)
{
    Harness t;
    // The setting has to be in place before the scheme is made, because the messages start there.
    t.h.host.FeatureSet("Debug Messages in Eventlog", 1);
    {
        SchemePtr scheme = t.h.Make(kConstructs[0]);
        EXPECT_EQ(t.h.host.EventLog().front().rfind("BBMgr_GMPF_NFC_IMX35_BBT was built on ", 0), 0u);
        ASSERT_FALSE(t.h.PowerUp(*scheme, {{5, 0x1}}));
        const std::vector<std::string>& log = t.h.host.EventLog();
        auto has = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
        EXPECT_TRUE(has("Skt P StartB EndB Size BB"));
        // Socket 4 is DUT1: partition 0 from 0 to 99 with 90 blocks of data and one bad block.
        EXPECT_TRUE(has("  4 0    0   99   90    1"));
        EXPECT_TRUE(has("SKT:4, Blocks mapped 5 --> 6"));
        t.Page0(*scheme, 2047, 0);
        // The location is hexadecimal: block 5 is in byte 528 + 1 = 529, or 0x211, and clearing
        // its bits 2 and 3 gives f3.
        EXPECT_TRUE(has("Dut: 4 Tbl:1: Adding B.Blk#    5 loc: 211 dat:f3  1"));
    }
    // The inner scope has destroyed the scheme by now, so each buffer it took must have been given
    // back, and none freed wrongly.
    EXPECT_EQ(t.h.host.LiveBuffers(), 0u);
    EXPECT_EQ(t.h.host.BadFrees(), 0u);
}

} // namespace
