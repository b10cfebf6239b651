// The Samsung control-block schemes in the registry: each ID builds its own class.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "bbm/SchemeList.h"
#include "bbm/table/BBMgr_ADI_XSR.h"
#include "bbm/table/BBMgr_GBBM22_Corvell.h"
#include "bbm/table/BBMgr_GBBM22_SMDImageFormat.h"
#include "bbm/table/BBMgr_GBBM2.h"
#include "bbm/table/BBMgr_GBBM2_PIA_RFS121.h"
#include "bbm/table/BBMgr_GBBM2_UPCB.h"
#include "tests/support/SchemeHarness.h"

namespace {

// One registry row: the ID set as a host feature, the name expected in the event log and the exact
// class expected.
struct Entry {
    uint32_t id;
    const char* name;
    // A reference because type_info cannot be copied; the object that typeid yields lives until
    // the program ends.
    const std::type_info& type;
};

void PrintTo(const Entry& e, std::ostream* os) { *os << e.name; }

class SamsungRegistry : public ::testing::TestWithParam<Entry> {};

TEST_P(SamsungRegistry, SchemeIdBuildsItsClassAndPostsItsName)
{
    // Runs in each case, before Construct looks up the ID, so that a case also works when run
    // alone.
    RegisterBBSchemes();
    SchemeHarness h;
    // The ID is not among the params: the lookup reaches it through the host passed as prog_api_p.
    h.host.FeatureSet("Bad block handling type", GetParam().id);
    BadBlockMgr::BB_SCHEME_PARAMS params{};
    params.dev_blocks = h.geometry.devBlocks;
    params.image_blocks = h.geometry.imageBlocks;
    params.pages_per_block = h.geometry.pagesPerBlock;
    params.blk_bad_max = h.geometry.maxBad;
    params.page_size = h.geometry.pageWords;
    params.spare_size = h.geometry.spareWords;
    params.prog_api_p = &h.host;
    params.data_width = h.geometry.width;
    SchemePtr scheme(BadBlockMgr::Construct(&params, nullptr));
    ASSERT_NE(scheme, nullptr);
    // typeid of the dereferenced pointer gives the dynamic type, so a class derived from the
    // expected one would fail too. The null check has to come first.
    EXPECT_EQ(typeid(*scheme), GetParam().type);
    // Compares the whole log, so one further event would fail the case.
    EXPECT_EQ(h.host.EventLog(), (std::vector<std::string>{std::string("Bad blocking scheme = ") + GetParam().name}));
}

// Cases are named by ID because the scheme names contain spaces and dots, which gtest does not
// accept.
INSTANTIATE_TEST_SUITE_P(
    Schemes, SamsungRegistry,
    ::testing::Values(Entry{33, "Samsung GBBM2", typeid(BBMgr_GBBM2)},
                      Entry{28, "Samsung GBBM2_UPCB", typeid(BBMgr_GBBM2_UPCB)},
                      Entry{95, "GBBM v2.2 for SMD Image Format", typeid(BBMgr_GBBM22_SMDImageFormat)},
                      Entry{112, "Corvell GBBM v2.2", typeid(BBMgr_GBBM22_Corvell)},
                      Entry{77, "Samsung GBBM2.2 For PIA File", typeid(BBMgr_GBBM2_PIA_RFS121)},
                      Entry{172, "XSR with ADI solution", typeid(BBMgr_ADI_XSR)}),
    [](const auto& info) { return std::to_string(info.param.id); });

} // namespace
