// Every scheme that places image blocks as the Skip scheme does: the same
// device block per socket, the same counts, and error 40 in its own file.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/skip/BBMgr_Block0Only.h"
#include "bbm/skip/BBMgr_Delcastre_Nav_Skip.h"
#include "bbm/skip/BBMgr_EMP_ROVI2V.h"
#include "bbm/skip/BBMgr_Marrowin_Nav_Skip.h"
#include "bbm/skip/BBMgr_Skip.h"
#include "bbm/skip/BBMgr_Skip_BBMark.h"
#include "bbm/skip/BBMgr_Skip_Ketterby.h"
#include "bbm/skip/BBMgr_Skip_MLC.h"
#include "bbm/skip/BBMgr_Skip_MLC2.h"
#include "bbm/skip/BBMgr_Skip_MLC3.h"
#include "bbm/skip/BBMgr_Skip_MLC4.h"
#include "bbm/skip/BBMgr_Skip_MLC5.h"
#include "bbm/skip/BBMgr_Skip_Monahans_ECC.h"
#include "bbm/skip/BBMgr_Skip_PrivateArea.h"
#include "bbm/skip/BBMgr_Skip_Quillon.h"
#include "bbm/skip/BBMgr_Skip_RGB.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/SchemeHarness.h"

namespace {

struct SkipLike {
    const char* name;
    BadBlockMgr* (*construct)(BadBlockMgr::BB_SCHEME_PARAMS*);
    const char* file;  // the scheme's own, that its error 40 names
    const char* dtor;
};

void PrintTo(const SkipLike& s, std::ostream* os) { *os << s.name; }

class SkipLikePlacement : public ::testing::TestWithParam<SkipLike> {
protected:
    static Geometry SmallPart()
    {
        Geometry g;
        g.devBlocks = 256;
        g.maxBad = 12;
        g.imageBlocks = 300;
        return g;
    }
    void SetFeatures(sim::Host& host)
    {
        host.FeatureSet("Bad Block Marker Offset", 7);
        host.FeatureSet("Required good block area: Start block", 0);
        host.FeatureSet("Required good block area: Number of blocks", 10);
        host.FeatureSet("Blocks of Private Area", 244);
    }
};

TEST_P(SkipLikePlacement, PlacesImageBlockLOnTheLthGoodBlockOfEachSocket)
{
    SchemeHarness h(SmallPart());
    SetFeatures(h.host);
    SchemePtr scheme = h.Make(GetParam().construct);
    std::mt19937 random(11);
    std::vector<uint32_t> bad[4];
    BadBlocks table;
    for (unsigned d = 0; d < 4; ++d)
        while (bad[d].size() < 4 * d) {
            const uint32_t block = 10 + random() % (h.geometry.devBlocks - 10);
            if (table[block] & (1u << d))
                continue;
            table[block] |= static_cast<uint8_t>(1u << d);
            bad[d].push_back(block);
        }
    ASSERT_FALSE(h.PowerUp(*scheme, table));
    EXPECT_TRUE(h.Miscompares().empty());
    ASSERT_EQ(scheme->NumBlocksProgGet(), 244u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 244u);
    for (uint32_t logical = 0; logical < 244; ++logical) {
        const auto phys = SchemeHarness::Translate(*scheme, logical);
        for (unsigned d = 0; d < 4; ++d)
            ASSERT_EQ(phys[d], NthGoodBlock(bad[d], logical)) << "DUT" << d + 1 << " logical " << logical;
    }
}

TEST_P(SkipLikePlacement, APlacePastTheDeviceEndIsError40)
{
    SchemeHarness h(SmallPart());
    SetFeatures(h.host);
    SchemePtr scheme = h.Make(GetParam().construct);
    h.PowerUp(*scheme, {{200, 0x4}, {201, 0x4}});
    const sim::ErrorRecord e = ReportedBy([&] { SchemeHarness::Translate(*scheme, 254); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_EQ(e.file, GetParam().file);
}

TEST_P(SkipLikePlacement, DestructorWritesItsClassLineThenTheBaseLineAndGivesBackItsBuffers)
{
    SchemeHarness h(SmallPart());
    SetFeatures(h.host);
    SchemePtr scheme = h.Make(GetParam().construct);
    sim::DebugOutput::Clear();
    scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(), std::string(GetParam().dtor) + "BadBlockMgr: dtor\n");
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, SkipLikePlacement,
    ::testing::Values(SkipLike{"Skip", &BBMgr_Skip::Construct, "BBMgr_Skip.cpp", "BBMgr_Skip: dtor\n"},
                      SkipLike{"Qualcomm", &BBMgr_Qualcomm::Construct, "BBMgr_Qualcomm.cpp",
                               "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\n"},
                      SkipLike{"Marrowin", &BBMgr_Marrowin_Nav_Skip::Construct, "BBMgr_Marrowin_Nav_Skip.cpp",
                               "BBMgr_Marrowin_Nav_Skip: dtor\n"},
                      SkipLike{"Delcastre", &BBMgr_Delcastre_Nav_Skip::Construct, "BBMgr_Delcastre_Nav_Skip.cpp",
                               "BBMgr_Delcastre_Nav_Skip: dtor\n"},
                      SkipLike{"EMP", &BBMgr_EMP_ROVI2V::Construct, "BBMgr_EMP_ROVI2V.cpp",
                               "BBMgr_EMP_ROVI2V:\tdtor\n"},
                      SkipLike{"Monahans", &BBMgr_Skip_Monahans_ECC::Construct, "BBMgr_Skip_Monahans_ECC.cpp",
                               "BBMgr_Skip_Monahans_ECC: dtor\n"},
                      SkipLike{"BBMark", &BBMgr_Skip_BBMark::Construct, "BBMgr_Skip_BBMark.cpp",
                               "BBMgr_Skip_BBMark: dtor\n"},
                      SkipLike{"RGB", &BBMgr_Skip_RGB::Construct, "BBMgr_Skip_RGB.cpp", "BBMgr_Skip_RGB: dtor\n"},
                      SkipLike{"PRA", &BBMgr_Skip_PRA::Construct, "BBMgr_Skip_PrivateArea.cpp",
                               "BBMgr_Skip_PRA: dtor\n"},
                      SkipLike{"Ketterby", &BBMgr_Skip_Ketterby::Construct, "BBMgr_Skip_Ketterby.cpp",
                               "BBMgr_Skip_Ketterby: dtor\n"},
                      SkipLike{"Quillon", &BBMgr_Skip_Quillon::Construct, "BBMgr_Skip_Quillon.cpp",
                               "BBMgr_Skip_Quillon: dtor\n"},
                      SkipLike{"MLC", &BBMgr_Skip_MLC::Construct, "BBMgr_Skip_MLC.cpp", "BBMgr_Skip_MLC: dtor\n"},
                      SkipLike{"MLC2", &BBMgr_Skip_MLC2::Construct, "BBMgr_Skip_MLC2.cpp", "BBMgr_Skip_MLC2: dtor\n"},
                      SkipLike{"MLC3", &BBMgr_Skip_MLC3::Construct, "BBMgr_Skip_MLC3.cpp", "BBMgr_Skip_MLC3: dtor\n"},
                      SkipLike{"MLC4", &BBMgr_Skip_MLC4::Construct, "BBMgr_Skip_MLC4.cpp", "BBMgr_Skip_MLC4: dtor\n"},
                      SkipLike{"MLC5", &BBMgr_Skip_MLC5::Construct, "BBMgr_Skip_MLC5.cpp", "BBMgr_Skip_MLC5: dtor\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
