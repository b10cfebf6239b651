// The reserved-area table schemes in the registry: each ID builds its own
// class and posts its display name.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "bbm/SchemeList.h"
#include "bbm/table/BBMgr_ICERA.h"
#include "bbm/table/BBMgr_MTK_VNT.h"
#include "bbm/table/BBMgr_Monahans.h"
#include "bbm/table/BBMgr_Monahans_AtmelECC.h"
#include "bbm/table/BBMgr_Pentacor_NAND.h"
#include "bbm/table/BBMgr_RQ_HIFFS.h"
#include "bbm/table/BBMgr_SamMS.h"
#include "bbm/table/BBMgr_Straven_RBA.h"
#include "bbm/table/BBMgr_ZEM_No_Map.h"
#include "bbm/table/BBMgr_ZEM_No_Map_Config.h"
#include "tests/support/SchemeHarness.h"

namespace {

struct Entry {
    uint32_t id;
    const char* name;
    // A reference is enough, because the object that typeid yields lives until the program ends.
    const std::type_info& type;
};

void PrintTo(const Entry& e, std::ostream* os) { *os << e.name; }

class ReserveRegistry : public ::testing::TestWithParam<Entry> {};

TEST_P(ReserveRegistry, SchemeIdBuildsItsClassAndPostsItsName)
{
    // The IDs must be registered before Construct looks one up. The body runs for each entry, so
    // one process may make this call many times.
    RegisterBBSchemes();
    Geometry g;
    g.devBlocks = 2048;
    SchemeHarness h(g);
    // The scheme ID is passed as a feature of the host, so it has to be set before Construct runs.
    h.host.FeatureSet("Bad block handling type", GetParam().id);
    // Filled by hand, because here the base class has to choose the scheme. The braces zero the
    // fields that are not set below.
    BadBlockMgr::BB_SCHEME_PARAMS params{};
    params.dev_blocks = g.devBlocks;
    params.image_blocks = g.imageBlocks;
    params.pages_per_block = g.pagesPerBlock;
    params.blk_bad_max = g.maxBad;
    params.page_size = g.pageWords;
    params.spare_size = g.spareWords;
    params.prog_api_p = &h.host;
    params.data_width = g.width;
    // Declared after h and therefore destroyed first, while the host it was given still exists.
    SchemePtr scheme(BadBlockMgr::Construct(&params, nullptr));
    // The next check dereferences scheme, so a null result has to end the test here.
    ASSERT_NE(scheme, nullptr);
    // typeid of a polymorphic object gives its dynamic type, so a scheme of a base or derived
    // class would not pass.
    EXPECT_EQ(typeid(*scheme), GetParam().type);
    // Compares the whole log, so an extra line fails as well.
    EXPECT_EQ(h.host.EventLog(), (std::vector<std::string>{std::string("Bad blocking scheme = ") + GetParam().name}));
}

INSTANTIATE_TEST_SUITE_P(Schemes, ReserveRegistry,
                         ::testing::Values(Entry{16, "Samsung Windows CE style", typeid(BBMgr_SamMS)},
                                           Entry{108, "Monahans BBM", typeid(BBMgr_Monahans)},
                                           Entry{127, "ZEM No Map style", typeid(BBMgrZEM_No_Map)},
                                           Entry{152, "BBM ICERA", typeid(BBMgr_ICERA)},
                                           Entry{174, "Pentacor NAND", typeid(BBMgr_Pentacor_NAND)},
                                           Entry{201, "Monahans with AtmelECC", typeid(BBMgr_Monahans_AtmelECC)},
                                           Entry{148, "VNT NAND Training", typeid(BBMgr_MTK_VNT)},
                                           Entry{214, "MTK_MTD_MP", typeid(BBMgr_RQ_HIFFS)},
                                           Entry{169, "ZEM No Map Config style", typeid(BBMgrZEM_No_Map_Config)},
                                           Entry{222, "Straven RBA style", typeid(BBMgrStravenRBA)}),
                         [](const auto& info) { return "Id" + std::to_string(info.param.id); });

} // namespace
