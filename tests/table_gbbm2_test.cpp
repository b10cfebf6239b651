// Samsung GBBM2 and GBBM2_UPCB: what they post, the page sizes, the image's
// pages in the LPCB, the LPCB location with its page outside the window,
// and the read-back of the PCB blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/table/BBMgr_GBBM2.h"
#include "bbm/table/BBMgr_GBBM2_UPCB.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/SamsungUnit.h"

namespace {

using namespace SamsungGolden;
using Bytes = PcbRef::Page;

// 64 blocks of 8 pages, U = 2, S = 20, R = 48, M = 16: N = 46.
Config Gbbm2(uint32_t scheme = kGbbm2, uint32_t mainBytes = 512, uint32_t spareBytes = 16)
{
    Config c;
    c.scheme = scheme;
    c.geometry = {mainBytes, spareBytes, false, false};
    return c;
}

TEST(Gbbm2, PostsItsAreasAndCountsThreePcbBlocksAfterTheUserBlocks)
{
    for (auto [scheme, construct, reads] :
         {std::tuple{kGbbm2, &BBMgr_GBBM2::Construct, 46u}, std::tuple{kGbbm2Upcb, &BBMgr_GBBM2_UPCB::Construct, 49u}}) {
        SamsungUnit u(Gbbm2(scheme));
        SchemePtr scheme_ = u.h.Make(construct);
        std::vector<std::string> lines{"m_usRBAStartNo=48, m_usRBABlkAmount=16", "m_usUBAStartNo=2"};
        if (scheme == kGbbm2Upcb)
            lines.push_back("m_LPCB_Location=0, Next block after UPCB#2");
        lines.push_back("m_UnlockedAreaStartBlk=20");
        EXPECT_EQ(u.h.host.EventLog(), lines);
        EXPECT_EQ(scheme_->NumBlocksProgGet(), 49u);
        EXPECT_EQ(scheme_->NumBlocksReadGet(), reads);
    }
}

TEST(Gbbm2, PageSizesWithoutALayoutAreRefusedAtPowerUp)
{
    for (auto [mainBytes, spareBytes] : {std::pair{2048u, 64u}, std::pair{256u, 8u}}) {
        SamsungUnit u(Gbbm2(kGbbm2, mainBytes, spareBytes));
        SchemePtr scheme = u.h.Make(&BBMgr_GBBM2::Construct);
        const sim::ErrorRecord e = ReportedBy([&] { u.h.PowerUp(*scheme, {}); });
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(e.text, "Under development.");
    }
}

// LPCB pages 2 and 3 of 512-byte parts are the image's pages of logical
// block N + 2, the same for every socket.
TEST(Gbbm2, LockedPcbPages2And3AreTheImagesOwn)
{
    SamsungUnit u(Gbbm2());
    SchemePtr scheme = u.h.Make(&BBMgr_GBBM2::Construct);
    ASSERT_FALSE(u.h.PowerUp(*scheme, PerDut({{}, {63}})));
    ImagePageInfo info = u.h.Window();
    for (uint32_t page : {2u, 3u}) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
        unsigned char* data[4] = {};
        scheme->PageDataGet(48, page, mode, data, info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
        for (unsigned dut = 0; dut < 4; ++dut)
            EXPECT_EQ(data[dut], u.h.ImagePage(48, page));
    }
}

// Values 2 and 3 program as 0 does; only the posted line differs.
TEST(Gbbm2Upcb, AnnouncesTheLpcbLocationAndTreatsUnknownValuesAs0)
{
    struct Case {
        uint32_t value;
        const char* line;
    };
    Bytes expected;
    for (const Case& t : {Case{0, "m_LPCB_Location=0, Next block after UPCB#2"},
                          Case{2, "m_LPCB_Location=2, Last block of device image (DLL handle)"},
                          Case{3, "Error: m_LPCB_Location = 3 is larger than 2"}}) {
        SamsungUnit u(Gbbm2(kGbbm2Upcb, 2048, 64));
        u.h.host.FeatureSet("LPCB location in image file", t.value);
        SchemePtr scheme = u.h.Make(&BBMgr_GBBM2_UPCB::Construct);
        EXPECT_EQ(u.h.host.EventLog()[2], t.line);
        ASSERT_FALSE(u.h.PowerUp(*scheme, PerDut({{30}})));
        ImagePageInfo info = u.h.Window();
        const Bytes lpcb = Served(*scheme, info, 48, 0, 0, 2112);
        if (expected.empty())
            expected = lpcb;
        EXPECT_EQ(lpcb, expected);
    }
}

// With the LPCB in the image's last block, that block's page comes from the
// host when the window does not hold it, into the scheme's own page.
TEST(Gbbm2Upcb, FetchesTheLastBlocksPageFromOutsideTheWindow)
{
    Config c = Gbbm2(kGbbm2Upcb, 2048, 64);
    c.lpcbLocation = 1;
    SamsungUnit u(c);
    SchemePtr scheme = u.h.Make(&BBMgr_GBBM2_UPCB::Construct);
    ASSERT_FALSE(u.h.PowerUp(*scheme, PerDut({{}, {}, {63}})));
    u.h.Window();
    u.h.host.ImageSet(u.h.image);
    // A window of blocks 0 to 48 only.
    ImagePageInfo info = u.h.Window();
    info.lastValid = u.h.image.data() + 49 * 8 * 2112 - 1;
    info.blockCount = 49;
    const ImagePages image = [&](uint32_t block, uint32_t page) {
        const uint8_t* at = u.h.ImagePage(block, page);
        return Bytes(at, at + 2112);
    };
    const Socket socket = Place(c, {63});
    EXPECT_EQ(Served(*scheme, info, 48, 0, 2, 2112), PcbPage(c, socket, 2, 0, image));
    EXPECT_EQ(image(63, 0)[1024], Served(*scheme, info, 48, 0, 2, 2112)[1024]);

    auto& upcb = static_cast<BBMgr_GBBM2_UPCB&>(*scheme);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
    unsigned char* data[4] = {};
    upcb.PageDataGetExtra(63, 7, mode, data, info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(Bytes(data[3], data[3] + 2112), image(63, 7));
    EXPECT_EQ(ReportedBy([&] { upcb.PageDataGetExtra(64, 0, mode, data, info); }).code, 40u);
    EXPECT_EQ(ReportedBy([&] { upcb.PageDataGetExtra(63, 8, mode, data, info); }).code, 40u);
}

// Read jobs read the LPCB into the image's last block at location 1, into
// its own place otherwise; a window without that block is error 40, not a
// page read into nowhere.
TEST(Gbbm2Upcb, ReadsTheLockedPcbBackToItsPlaceInTheImage)
{
    for (uint32_t location : {0u, 1u}) {
        Config c = Gbbm2(kGbbm2Upcb, 2048, 64);
        c.lpcbLocation = location;
        SamsungUnit u(c);
        SchemePtr scheme = u.h.Make(&BBMgr_GBBM2_UPCB::Construct);
        ASSERT_FALSE(u.h.PowerUp(*scheme, {}));
        ImagePageInfo info = u.h.Window();
        unsigned char* data = nullptr;
        scheme->PageDataGetRead(48, 3, data, info);
        EXPECT_EQ(data, u.h.ImagePage(location == 1 ? 63 : 48, 3));
        scheme->PageDataGetRead(47, 3, data, info);
        EXPECT_EQ(data, u.h.ImagePage(47, 3));
        info.lastValid = u.h.image.data() + 49 * 8 * 2112 - 1;
        if (location == 1) {
            EXPECT_EQ(ReportedBy([&] { scheme->PageDataGetRead(48, 3, data, info); }).code, 40u);
        }
    }
}

} // namespace
