// The i.MX31 and i.MX51 DPS skip schemes: placement of the image area and of
// the last four blocks, every socket's DPS block and boot bad-block table
// read from the parts after whole jobs on both FPGA kinds, their codes
// checked bit by bit here, and the settings and image checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bbm/format/BBMgr_Skip_MX31.h"
#include "bbm/format/BBMgr_Skip_MX51.h"
#include "tests/support/ImxChecks.h"
#include "tests/support/OpsJob.h"
#include "tests/support/SchemeHarness.h"

namespace {

using imxcheck::Bytes;
using imxcheck::Le32;
using imxcheck::PutLe32;

constexpr uint32_t kBlocks = 64;
constexpr uint32_t kMaxBad = 6;
constexpr uint32_t kDpsBlock = kBlocks - 4;

struct DpsShape {
    uint32_t id;
    uint32_t mainBytes, spareBytes, pages;
    uint32_t dpsBytes, sectorSpare, dpsPages;
};
const DpsShape kMx31{134, 2048, 64, 10, 0x4200, 16, 8};
const DpsShape kMx51{177, 4096, 224, 5, 0x4380, 26, 4};

uint32_t At(const DpsShape& s, uint32_t offset)
{
    return offset + s.sectorSpare * (offset / 512);
}
uint32_t EntryAt(const DpsShape& s, uint32_t i)
{
    return At(s, 96 + 48 * i);
}

struct DpsEntry {
    uint32_t flag, block;
};
// Entries 0 to 2 name image blocks 10, 20 and 30 and entry 3 block 0, so
// that block 30 holds the i.MX51 boot table; entry 5 is unused, entry 8
// lies just before the first sector's spare bytes, entry 9 after them,
// entry 15 names a DPS block.
const DpsEntry kEntries[16] = {{1, 10}, {1, 20}, {1, 30}, {1, 0},     {1, 53},    {0xFF, 7}, {1, 40}, {1, 45},
                               {1, 33}, {0, 21}, {1, 2},  {0xFF, 9}, {0xFF, 9}, {0xFF, 9}, {0xFF, 9}, {2, 63}};

// Writes the DPS block's signature, two fields and the entries into the
// image's block D - 4, and a "BADT" page at block 30.
void WriteDps(const DpsShape& s, Bytes& image, uint32_t pageBytes, bool badtSigned = true)
{
    uint8_t* dps = image.data() + size_t{kDpsBlock} * s.pages * pageBytes;
    PutLe32(dps, 0x400DB1B1);
    PutLe32(dps + At(s, 52), 0x11111111);
    PutLe32(dps + At(s, 68), 0x22222222);
    for (uint32_t i = 0; i < 16; ++i) {
        PutLe32(dps + EntryAt(s, i) + 4, kEntries[i].flag);
        PutLe32(dps + EntryAt(s, i) + 8, kEntries[i].block);
    }
    uint8_t* table = image.data() + size_t{30} * s.pages * pageBytes;
    std::copy_n(badtSigned ? "BADT" : "BAdT", 4, table);
}

// Where DUT d's image block lands: below D - M skipping bad blocks from 0,
// the last four on the last good blocks, counted down.
uint32_t Place(uint32_t logical, const std::set<uint32_t>& bad)
{
    const std::vector<uint32_t> list(bad.begin(), bad.end());
    if (logical >= kDpsBlock)
        return GoodFromTop(list, kBlocks - logical, kBlocks);
    if (logical < kBlocks - kMaxBad)
        return NthGoodBlock(list, logical);
    return 0xFFFFFFFF;
}

// The DPS block DUT d should carry, worked out from the image: the fields
// and entries of both parts, the i.MX51 words, and the i.MX31 Hamming codes
// (the i.MX51 BCH bytes are taken from the part and checked apart).
Bytes ExpectedDps(const DpsShape& s, const Bytes& image, uint32_t pageBytes, const std::set<uint32_t>& bad,
                  const Bytes& part)
{
    const uint8_t* dps = image.data() + size_t{kDpsBlock} * s.pages * pageBytes;
    Bytes expected(dps, dps + s.dpsBytes);
    PutLe32(&expected[At(s, 52)], Place(kBlocks - kMaxBad - 4, bad));
    PutLe32(&expected[At(s, 68)], static_cast<uint32_t>(bad.size()));
    for (uint32_t i = 0; i < 16; ++i)
        if (kEntries[i].flag != 0xFF)
            PutLe32(&expected[EntryAt(s, i) + 8], Place(kEntries[i].block, bad));
    if (s.id == kMx31.id) {
        for (uint32_t l = 0; l < 12; ++l) {
            uint8_t* sector = &expected[528 * l];
            const uint32_t data = imxcheck::ImxHamming(sector, 512), spare = imxcheck::ImxHamming(sector + 512, 3);
            for (int k = 0; k < 3; ++k)
                sector[518 + k] = static_cast<uint8_t>(data >> (8 * k));
            sector[521] = static_cast<uint8_t>(spare);
            sector[522] = static_cast<uint8_t>(spare >> 8);
        }
    } else {
        PutLe32(&expected[40], 0xCB000002);
        PutLe32(&expected[56], 1);
        PutLe32(&expected[60], 1);
        for (uint32_t sector = 0; sector < 2; ++sector)
            std::copy_n(part.begin() + 538 * sector + 524, 14, expected.begin() + 538 * sector + 524);
    }
    return expected;
}

// ---- Whole jobs ----------------------------------------------------------

// DUT1 skips low bad blocks, DUT2 has D-1 and D-3 bad, DUT3 none, DUT4
// exactly the allowed number, all low.
const std::vector<std::set<uint32_t>> kBad = {{5, 30}, {61, 63}, {}, {10, 11, 12, 13, 14, 15}};

struct JobCase {
    OpsPath path;
    const DpsShape* shape;
};

class DpsJob : public ::testing::TestWithParam<JobCase> {
protected:
    DpsJob() : shape(*GetParam().shape), platform(), job(GetParam().path, Records())
    {
        for (unsigned dut = 1; dut <= 4; ++dut)
            for (uint32_t block : kBad[dut - 1])
                job.rig.FactoryBad(dut, block);
        WriteDps(shape, job.image, job.PageBytes());
        job.rig.host.ImageSet(job.image);
    }
    NandRecords Records() const
    {
        NandRecords r = NandRecords::Sized(kBlocks, shape.pages, shape.mainBytes, shape.spareBytes);
        r.params.BlkBadMax = kMaxBad;
        return r;
    }
    Bytes PartBytes(unsigned dut, uint32_t block, uint32_t pages)
    {
        Bytes bytes;
        for (uint32_t p = 0; p < pages; ++p) {
            const Bytes page = job.PartPage(dut, block, p);
            bytes.insert(bytes.end(), page.begin(), page.end());
        }
        return bytes;
    }

    const DpsShape& shape;
    FreshModule platform;
    OpsJob job;
};

TEST_P(DpsJob, PlacesTheImageAndPatchesEverySocketsDpsBlock)
{
    job.Start(shape.id);
    EXPECT_EQ(job.rig.host.BlockFlagBatches(), 1u);
    for (uint32_t block = 0; block < kBlocks; ++block)
        EXPECT_EQ(job.rig.host.BlockSelectedGet(1, block) != 0,
                  block < kBlocks - kMaxBad - 4 || block >= kDpsBlock) << "block " << block;
    ASSERT_EQ(job.Program(0, kBlocks).result, 0);
    ASSERT_EQ(job.Verify(0, kBlocks).result, 0);
    EXPECT_EQ(job.Violations(), std::vector<std::string>{});
    EXPECT_EQ(job.FailedSockets(), std::set<uint32_t>{});

    const uint32_t pageBytes = job.PageBytes();
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::set<uint32_t>& bad = kBad[dut - 1];
        std::set<uint32_t> used;
        for (uint32_t logical = 0; logical < kBlocks - kMaxBad - 4; ++logical) {
            const uint32_t block = Place(logical, bad);
            used.insert(block);
            // The i.MX51 boot table page is checked on its own.
            for (uint32_t page = shape.id == kMx51.id && logical == 30 ? 1 : 0; page < shape.pages; ++page)
                ASSERT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page)) << logical << "/" << page;
        }
        for (uint32_t logical = kDpsBlock; logical < kBlocks; ++logical) {
            const uint32_t block = Place(logical, bad);
            ASSERT_TRUE(used.insert(block).second) << "block " << block << " holds two image blocks";
            const Bytes part = PartBytes(dut, block, shape.dpsPages);
            ASSERT_EQ(part.size(), shape.dpsBytes);
            EXPECT_EQ(part, ExpectedDps(shape, job.image, pageBytes, bad, part)) << "DPS of image block " << logical;
            if (shape.id == kMx51.id) {
                for (uint32_t sector = 0; sector < 2; ++sector)
                    EXPECT_TRUE(imxcheck::ImxBchValid(&part[538 * sector], 524, &part[538 * sector + 524], 8));
            }
            for (uint32_t page = shape.dpsPages; page < shape.pages; ++page)
                EXPECT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page));
        }
        for (uint32_t block = 0; block < kBlocks; ++block)
            if (!used.count(block) && !bad.count(block)) {
                EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(block, 0)) << "block " << block;
            }
    }
    // DUT4 with the most allowed bad blocks ends its image area just below the DPS blocks.
    EXPECT_EQ(Place(kBlocks - kMaxBad - 5, kBad[3]), kDpsBlock - 1);
    EXPECT_EQ(Place(kBlocks - 1, kBad[1]), 62u);
    EXPECT_EQ(Place(kBlocks - 4, kBad[1]), 58u);
}

// The i.MX51 scheme's boot table.
class Mx51Job : public DpsJob {};

TEST_P(Mx51Job, BootTableOfEachSocketWithBadBlocks)
{
    job.Start(shape.id);
    ASSERT_EQ(job.Program(0, kBlocks).result, 0);
    ASSERT_EQ(job.Verify(0, kBlocks).result, 0);
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::set<uint32_t>& bad = kBad[dut - 1];
        Bytes expected = job.ImagePage(30, 0);
        const Bytes part = job.PartPage(dut, Place(30, bad), 0);
        if (!bad.empty()) {
            PutLe32(&expected[4], static_cast<uint32_t>(bad.size()));
            uint32_t at = 8;
            for (uint32_t block : bad) {
                PutLe32(&expected[at], block);
                at += 4;
            }
            std::copy_n(part.begin() + 524, 14, expected.begin() + 524);
            EXPECT_TRUE(imxcheck::ImxBchValid(part.data(), 524, &part[524], 8));
        }
        EXPECT_EQ(part, expected);
    }
}

std::string CaseName(const ::testing::TestParamInfo<JobCase>& info)
{
    return PathName(info.param.path) + "_ID" + std::to_string(info.param.shape->id);
}

INSTANTIATE_TEST_SUITE_P(Paths, DpsJob,
                         ::testing::Values(JobCase{OpsPath::Registers, &kMx31}, JobCase{OpsPath::Sequencer, &kMx31},
                                           JobCase{OpsPath::Registers, &kMx51}, JobCase{OpsPath::Sequencer, &kMx51}),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Paths, Mx51Job,
                         ::testing::Values(JobCase{OpsPath::Registers, &kMx51}, JobCase{OpsPath::Sequencer, &kMx51}),
                         CaseName);

// ---- Settings, geometries and images -------------------------------------

Geometry Part(const DpsShape& s, uint32_t blocks = kBlocks, uint32_t maxBad = kMaxBad)
{
    Geometry g;
    g.devBlocks = g.imageBlocks = blocks;
    g.pagesPerBlock = s.pages;
    g.maxBad = maxBad;
    g.pageWords = s.mainBytes;
    g.spareWords = s.spareBytes;
    return g;
}

// A harness whose host holds an image with the DPS block.
struct DpsHarness {
    DpsHarness(const DpsShape& s, Geometry g, bool badtSigned = true) : shape(s), h(g)
    {
        h.Window();
        if (g.width == 8 && g.pageWords == s.mainBytes)
            WriteDps(s, h.image, h.PageBytes(), badtSigned);
        h.host.ImageSet(h.image);
    }
    BadBlockMgr* (*Construct() const)(BadBlockMgr::BB_SCHEME_PARAMS*)
    {
        return shape.id == kMx31.id ? &BBMgr_Skip_MX31::Construct : &BBMgr_Skip_MX51::Construct;
    }
    Bytes Page0(BadBlockMgr& scheme, uint32_t block, unsigned dut)
    {
        ImagePageInfo info = h.Window();
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        unsigned char* data[4] = {};
        scheme.PageDataGet(block, 0, mode, data, info);
        return Bytes(data[dut], data[dut] + h.PageBytes());
    }
    const DpsShape& shape;
    SchemeHarness h;
};

TEST(DpsSetup, MarkerOffsetSetting)
{
    struct Case {
        const DpsShape* shape;
        uint32_t mainBytes;
        int offset;  // -1: absent
        uint32_t markOffset;
        bool refused;
    };
    const Case cases[] = {
        {&kMx31, 2048, 1, 48, false},  {&kMx31, 2048, 2, 0, false},  {&kMx31, 2048, -1, 0, false},
        {&kMx31, 512, 1, 0, true},     {&kMx51, 4096, 0, 0, false},  {&kMx51, 4096, 2, 96, false},
        {&kMx51, 4096, 3, 183, false}, {&kMx51, 4096, 1, 0, false},  {&kMx51, 4096, -1, 0, false},
        {&kMx51, 2048, 0, 0, true},    {&kMx51, 2048, 2, 0, true},   {&kMx51, 2048, 3, 0, true},
        {&kMx51, 2048, 4, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shape->id) + " main " + std::to_string(c.mainBytes) + " offset " +
                     std::to_string(c.offset));
        Geometry g = Part(*c.shape);
        g.pageWords = c.mainBytes;
        SchemeHarness h(g);
        if (c.offset >= 0)
            h.host.FeatureSet("Bad Block Marker Offset", static_cast<uint32_t>(c.offset));
        auto construct = c.shape->id == kMx31.id ? &BBMgr_Skip_MX31::Construct : &BBMgr_Skip_MX51::Construct;
        if (c.refused) {
            const sim::ErrorRecord e = ReportedBy([&] { h.Construct(construct); });
            EXPECT_EQ(e.code, 553u);
            EXPECT_EQ(e.text, "Invalid setting for \"BB Marker Offset\"");
            continue;
        }
        SchemePtr scheme = h.Construct(construct);
        EXPECT_EQ(scheme->GetBadBlockMarkOffset(), c.markOffset);
    }
}

TEST(DpsSetup, RefusesPartsAndImagesItCannotServe)
{
    struct Case {
        const char* what;
        const DpsShape* shape;
        Geometry geometry;
        uint32_t code;
        std::string text;
    };
    Geometry wide31 = Part(kMx31);
    wide31.width = 16;
    wide31.pageWords = 1024;
    wide31.spareWords = 32;
    Geometry small31 = Part(kMx31);
    small31.pageWords = 512;
    small31.spareWords = 16;
    Geometry wide51 = Part(kMx51);
    wide51.width = 16;
    wide51.pageWords = 2048;
    wide51.spareWords = 112;
    Geometry small51 = Part(kMx51);
    small51.pageWords = 2048;
    small51.spareWords = 64;
    const Case cases[] = {
        {"16-bit i.MX31", &kMx31, wide31, 553, "device data width specified niether 16 nor 8!?"},
        {"small pages i.MX31", &kMx31, small31, 552,
         "Pages of 528 bytes are not served: the DPS block is eight pages of 2112 bytes"},
        {"16-bit i.MX51", &kMx51, wide51, 553, "device data width specified neither 16 nor 8!?"},
        {"2 KB pages i.MX51", &kMx51, small51, 40, ""},
        {"no room", &kMx31, Part(kMx31, kBlocks, kBlocks - 4), 553, "\"BB: max allowed\" 60 leaves no room for the image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DpsHarness d(*c.shape, c.geometry);
        SchemePtr scheme = d.h.Construct(d.Construct());
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.file, c.shape->id == kMx31.id ? "BBMgr_Skip_MX31.cpp" : "BBMgr_Skip_MX51.cpp");
    }
}

TEST(DpsSetup, ChecksTheImagesDpsBlock)
{
    struct Case {
        const char* what;
        void (*spoil)(const DpsShape& s, Bytes& image, size_t dpsAt);
        uint32_t code;
        std::string text;
    };
    const Case cases[] = {
        {"signature", [](const DpsShape&, Bytes& image, size_t at) { image[at + 2] = 0x0E; }, 40, ""},
        {"entry past the part",
         [](const DpsShape& s, Bytes& image, size_t at) { PutLe32(&image[at + EntryAt(s, 7) + 8], kBlocks); }, 552,
         "DPS entry 7 names image block 64 of a part of 64 blocks"},
        {"image short of it", [](const DpsShape&, Bytes& image, size_t at) { image.resize(at); }, 552,
         "ImageBufGet Failed"},
    };
    for (const DpsShape* shape : {&kMx31, &kMx51})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(shape->id) + " " + c.what);
            DpsHarness d(*shape, Part(*shape));
            Bytes image = d.h.image;
            c.spoil(*shape, image, size_t{kDpsBlock} * shape->pages * d.h.PageBytes());
            d.h.host.ImageSet(image);
            SchemePtr scheme = d.h.Construct(d.Construct());
            const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
            EXPECT_EQ(e.code, c.code);
            EXPECT_EQ(e.text, c.text);
            if (shape->id == kMx51.id && c.code == 40) {
                EXPECT_EQ(d.h.host.EventLog().back(), "Wrong DPS Signature in data file");
            }
        }
}

TEST(DpsSetup, GivesBackItsHostBuffers)
{
    for (const DpsShape* shape : {&kMx31, &kMx51}) {
        DpsHarness d(*shape, Part(*shape));
        {
            SchemePtr scheme = d.h.Make(d.Construct());
            EXPECT_GT(d.h.host.LiveBuffers(), 0u);
        }
        EXPECT_EQ(d.h.host.LiveBuffers(), 0u) << shape->id;
        EXPECT_EQ(d.h.host.BadFrees(), 0u);
    }
}

TEST(DpsSetup, AnImageBlockInThePaddingHasNoPlace)
{
    DpsHarness d(kMx31, Part(kMx31));
    SchemePtr scheme = d.h.Make(d.Construct());
    ASSERT_FALSE(d.h.PowerUp(*scheme, {{5, 0x1}}));
    for (uint32_t logical = kBlocks - kMaxBad; logical < kDpsBlock; ++logical)
        EXPECT_EQ(SchemeHarness::Translate(*scheme, logical)[0], 0xFFFFFFFFu);
    EXPECT_EQ(SchemeHarness::Translate(*scheme, kBlocks - kMaxBad - 1)[0], kBlocks - kMaxBad) << "mapped, never selected";
    EXPECT_EQ(scheme->NumBlocksProgGet(), kBlocks);
    EXPECT_EQ(scheme->NumBlocksReadGet(), kBlocks);
}

TEST(DpsSetup, TheHostsStopEndsThePowerUp)
{
    DpsHarness d(kMx31, Part(kMx31));
    d.h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    SchemePtr scheme = d.h.Make(d.Construct());
    EXPECT_TRUE(d.h.PowerUp(*scheme, {{0, 0x2}}));
}

// ---- The i.MX51 mark program and boot table ------------------------------

TEST(Mx51Setup, MarkProgram)
{
    struct Case {
        std::map<std::string, uint32_t> features;
        std::vector<uint32_t> andCodes;  // positions with code 3
    };
    const Case cases[] = {
        {{}, {0}},
        {{{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 8}}, {0, 8}},
        {{{"Special BB Mark Valid", 0}, {"Bad Block Marker Offset", 8}}, {0}},
        {{{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 198}}, {0, 198}},
    };
    for (const Case& c : cases) {
        DpsHarness d(kMx51, Part(kMx51));
        d.h.Features(c.features);
        SchemePtr scheme = d.h.Make(d.Construct());
        ASSERT_TRUE(scheme->HasSpecialBBmark());
        std::vector<uint16_t> expected(200, 0);
        for (uint32_t at : c.andCodes)
            expected[at] = 3;
        expected[199] = 15;
        const uint16_t* codes = scheme->GetSpecialBBmark();
        EXPECT_EQ(std::vector<uint16_t>(codes, codes + 200), expected);
    }
    DpsHarness d(kMx51, Part(kMx51));
    d.h.Features({{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 199}});
    SchemePtr scheme = d.h.Construct(d.Construct());
    const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
    EXPECT_EQ(e.text, "Invalid setting for \"Bad Block Marker Offset\": 199 (at most 198)");
}

TEST(Mx51Setup, BootTablePage)
{
    DpsHarness d(kMx51, Part(kMx51));
    SchemePtr scheme = d.h.Make(d.Construct());
    ASSERT_FALSE(d.h.PowerUp(*scheme, {{5, 0x1}, {50, 0x1}, {9, 0x4}}));
    const Bytes image(d.h.ImagePage(30, 0), d.h.ImagePage(30, 0) + d.h.PageBytes());
    const Bytes dut1 = d.Page0(*scheme, 30, 0);
    EXPECT_EQ(Bytes(dut1.begin() + 4, dut1.begin() + 16),
              (Bytes{0x02, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Bytes(dut1.begin() + 16, dut1.begin() + 524), Bytes(image.begin() + 16, image.begin() + 524));
    EXPECT_TRUE(imxcheck::ImxBchValid(dut1.data(), 524, &dut1[524], 8));
    EXPECT_EQ(Bytes(dut1.begin() + 538, dut1.end()), Bytes(image.begin() + 538, image.end()));
    EXPECT_EQ(d.Page0(*scheme, 30, 1), image) << "a socket without bad blocks keeps the image's page";
    EXPECT_EQ(d.Page0(*scheme, 20, 0), Bytes(d.h.ImagePage(20, 0), d.h.ImagePage(20, 0) + d.h.PageBytes()));
    EXPECT_TRUE(d.h.Miscompares().empty());
}

TEST(Mx51Setup, BootTableListEndsBeforeItsParity)
{
    constexpr uint32_t kMany = 140;
    DpsHarness d(kMx51, Part(kMx51, 256, kMany + 10));
    // The DPS block of this part lies at its own block D - 4.
    WriteDps(kMx51, d.h.image, d.h.PageBytes());
    std::copy_n(d.h.image.begin() + static_cast<std::ptrdiff_t>(size_t{kDpsBlock} * kMx51.pages * d.h.PageBytes()),
                kMx51.dpsBytes,
                d.h.image.begin() + static_cast<std::ptrdiff_t>(size_t{252} * kMx51.pages * d.h.PageBytes()));
    d.h.host.ImageSet(d.h.image);
    SchemePtr scheme = d.h.Make(d.Construct());
    BadBlocks bad;
    for (uint32_t b = 100; b < 100 + kMany; ++b)
        bad[b] = 0x8;
    ASSERT_FALSE(d.h.PowerUp(*scheme, bad));
    const Bytes page = d.Page0(*scheme, 30, 3);
    EXPECT_EQ(Le32(&page[4]), kMany);
    for (uint32_t i = 0; i < 129; ++i)
        ASSERT_EQ(Le32(&page[8 + 4 * i]), 100 + i) << i;
    EXPECT_TRUE(imxcheck::ImxBchValid(page.data(), 524, &page[524], 8));
}

TEST(Mx51Setup, BootTableWithoutItsSignatureFailsTheSocket)
{
    for (bool stop : {false, true}) {
        DpsHarness d(kMx51, Part(kMx51), false);
        if (stop)
            d.h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
        SchemePtr scheme = d.h.Make(d.Construct());
        ASSERT_FALSE(d.h.PowerUp(*scheme, {{5, 0x2}}));
        d.Page0(*scheme, 30, 1);
        EXPECT_EQ(d.h.Miscompares(), std::vector<MiscompareCall>({{AlgorithmTypes::READ, 0x2, 0, 1}}));
        EXPECT_EQ(d.h.host.EventLog().back(), "BBT Signature is not correct in SKT3");
    }
}

TEST(Mx51Setup, WithoutATablePairNoPageChanges)
{
    DpsHarness d(kMx51, Part(kMx51));
    uint8_t* dps = d.h.image.data() + size_t{kDpsBlock} * kMx51.pages * d.h.PageBytes();
    for (uint32_t i = 0; i < 16; ++i)
        PutLe32(dps + EntryAt(kMx51, i) + 8, 10 + i);
    d.h.host.ImageSet(d.h.image);
    SchemePtr scheme = d.h.Make(d.Construct());
    ASSERT_FALSE(d.h.PowerUp(*scheme, {{5, 0xF}}));
    for (uint32_t block : {0u, 25u, 30u})
        EXPECT_EQ(d.Page0(*scheme, block, 0), Bytes(d.h.ImagePage(block, 0), d.h.ImagePage(block, 0) + d.h.PageBytes()))
            << block;
}

} // namespace
