// Skip HCC EFFS: the skip placement, and each socket's bad-block list page
// in the last page of image block 0 with its CRC and its check word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/format/BBMgr_Skip_HCC_EFFS.h"
#include "include/ProgAPI.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/FlashFxCodes.h"
#include "tests/support/SchemeHarness.h"

namespace {

Geometry Part(uint8_t width = 8, uint32_t mainBytes = 2048, uint32_t spareBytes = 64)
{
    Geometry g;
    g.imageBlocks = 20;
    g.pagesPerBlock = 64;
    g.pageWords = mainBytes * 8 / width;
    g.spareWords = spareBytes * 8 / width;
    g.width = width;
    return g;
}

Bytes ListPage(BadBlockMgr& scheme, SchemeHarness& h, unsigned d)
{
    ImagePageInfo info = h.Window();
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    unsigned char* data[4] = {};
    scheme.PageDataGet(0, 63, mode, data, info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return Bytes(data[d], data[d] + h.PageBytes());
}

TEST(EffsCodes, CrcAndCheckWordVectors)
{
    const Bytes abc = {'a', 'b', 'c'};
    EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(abc.data(), 3), 0x03794644u);
    EXPECT_EQ(EffsCrcReference(abc.data(), 3), 0x03794644u);
    const Bytes digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(digits.data(), 9), 0x04FC6C0Au);
    Bytes main(2048, 0);
    EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(main.data(), 2048), 0u);
    main[0] = 0x01;
    EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(main.data(), 2048), 0x0000FFFFu);
    main[0] = 0;
    main[3] = 0x80;
    EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(main.data(), 2048), 0x001FFFE0u);
    for (uint32_t seed : {3u, 4242u}) {
        const Bytes r = LcgBytes(seed, 2048);
        EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(r.data(), 2048), EffsCheckWordReference(r.data(), 2048));
        EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(r.data(), 2040), EffsCrcReference(r.data(), 2040));
    }
}

TEST(Effs, EverySocketGetsItsListPageInTheLastPageOfBlock0)
{
    SchemeHarness h(Part());
    SchemePtr scheme = h.Make(&BBMgr_Skip_HCC_EFFS::Construct);
    ASSERT_FALSE(h.PowerUp(*scheme, {{3, 0x1}, {7, 0x3}, {700, 0x1}}));
    EXPECT_EQ(ListPage(*scheme, h, 0), EffsListPage({3, 7, 700}));
    EXPECT_EQ(ListPage(*scheme, h, 1), EffsListPage({7}));
    // Sockets without bad blocks, active or not: 00 00 and the known codes.
    const Bytes empty = ListPage(*scheme, h, 3);
    EXPECT_EQ(empty, EffsListPage({}));
    EXPECT_EQ(Bytes(empty.begin() + 4, empty.begin() + 10), (Bytes{0x7C, 0x8C, 0x68, 0x81, 0x00, 0x00}));
    EXPECT_EQ(Bytes(empty.begin() + 2052, empty.begin() + 2056), (Bytes{0xD9, 0xFF, 0x26, 0x00}));
    EXPECT_EQ(ListPage(*scheme, h, 2), empty);

    ImagePageInfo info = h.Window();
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
    unsigned char* data[4] = {};
    for (auto [block, page] : {std::pair{0u, 62u}, std::pair{1u, 63u}}) {
        scheme->PageDataGet(block, page, mode, data, info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
        EXPECT_EQ(data[0], h.ImagePage(block, page));
    }
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 0), (std::array<uint32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 6), (std::array<uint32_t, 4>{8, 6, 6, 6}));
    EXPECT_EQ(scheme->NumBlocksProgGet(), 20u);
}

TEST(Effs, SixteenBitPageFollowsHostFlag8)
{
    for (int flag8 : {0, 1}) {
        SchemeHarness h(Part(16));
        h.host.HostFlagSet(FlashProgAPI::kHostFlagSwapped, flag8);
        SchemePtr scheme = h.Make(&BBMgr_Skip_HCC_EFFS::Construct);
        ASSERT_FALSE(h.PowerUp(*scheme, {{5, 0x4}}));
        const Bytes plain = EffsListPage({5});
        EXPECT_EQ(ListPage(*scheme, h, 2), flag8 ? plain : PairsExchanged(plain)) << flag8;
    }
}

TEST(Effs, RefusesPagesOutsideTheLayoutAndListsItCannotHold)
{
    for (const Geometry& g : {Part(8, 512, 16), Part(8, 4096, 128), Part(8, 2048, 8)}) {
        SchemeHarness h(g);
        SchemePtr scheme = h.Construct(&BBMgr_Skip_HCC_EFFS::Construct);
        const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(e.file, "BBMgr_Skip_HCC_EFFS.cpp");
    }
    Geometry g = Part();
    g.maxBad = 1020;
    SchemeHarness h(g);
    SchemePtr scheme = h.Construct(&BBMgr_Skip_HCC_EFFS::Construct);
    const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "\"BB: max allowed\" 1020 exceeds the 1019 bad blocks that the table page holds");
    g.maxBad = 1019;
    SchemeHarness fits(g);
    EXPECT_NO_THROW(fits.Make(&BBMgr_Skip_HCC_EFFS::Construct));
}

TEST(Effs, ABadBlock0FailsTheSocketAndTheHostsStopEndsThePowerUp)
{
    SchemeHarness h(Part());
    SchemePtr scheme = h.Make(&BBMgr_Skip_HCC_EFFS::Construct);
    EXPECT_FALSE(h.PowerUp(*scheme, {{0, 0x2}}));
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x2, 0, 1}}));
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    EXPECT_TRUE(h.PowerUp(*scheme, {{0, 0x2}}));
}

TEST(Effs, DestructorGivesBackTheListPages)
{
    SchemeHarness h(Part());
    SchemePtr scheme = h.Make(&BBMgr_Skip_HCC_EFFS::Construct);
    ASSERT_FALSE(h.PowerUp(*scheme, {}));
    sim::DebugOutput::Clear();
    scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_Skip_HCC_EFFS: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
}

} // namespace
