// The file-system format schemes of the FlashFX, X-Loader, PocketMory and
// HCC EFFS families in the registry: each ID builds its own class.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "bbm/SchemeList.h"
#include "bbm/format/BBMgr_Datalight_v3.h"
#include "bbm/format/BBMgr_Datalight_v33.h"
#include "bbm/format/BBMgr_Datalight_v33_BCM5892.h"
#include "bbm/format/BBMgr_Datalight_v3_MVECC.h"
#include "bbm/format/BBMgr_Datalight_v41.h"
#include "bbm/format/BBMgr_Datalight_v41_OMAP.h"
#include "bbm/format/BBMgr_SAM_PocketMory.h"
#include "bbm/format/BBMgr_Skip_HCC_EFFS.h"
#include "bbm/format/BBMgr_TI_XL_FFX3.h"
#include "tests/support/SchemeHarness.h"

namespace {

struct Entry {
    uint32_t id;
    const char* name;
    const std::type_info& type;
};

void PrintTo(const Entry& e, std::ostream* os)
{
    *os << e.name;
}

class FormatRegistry : public ::testing::TestWithParam<Entry> {};

TEST_P(FormatRegistry, SchemeIdBuildsItsClassAndPostsItsName)
{
    RegisterBBSchemes();
    SchemeHarness h;
    SchemePtr scheme = h.ConstructById(GetParam().id);
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(typeid(*scheme), GetParam().type);
    EXPECT_EQ(h.host.EventLog(), (std::vector<std::string>{std::string("Bad blocking scheme = ") + GetParam().name}));
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, FormatRegistry,
    ::testing::Values(Entry{111, "Samsung PocketMory Filesystem", typeid(BBMgr_SAMSUNG_Pocketmory)},
                      Entry{76, "Datalight FlashFX Pro 3.0", typeid(BBMgrDatalight_v3)},
                      Entry{141, "TI X-Loader and FFX3.0", typeid(BBMgr_TI_XL_FFX3)},
                      Entry{142, "FlashFX Pro 3.0 with MarvelECC", typeid(BBMgrDatalight_v3MVECC)},
                      Entry{166, "Skip HCC EFFS", typeid(BBMgr_Skip_HCC_EFFS)},
                      Entry{206, "Datalight FlashFX Pro 3.3", typeid(BBMgrDatalight_v33)},
                      Entry{208, "FlashFX Pro 3.3 with BCM5892", typeid(BBMgrDatalight_v33_BCM5892)},
                      Entry{210, "Datalight FlashFX Pro 4.1", typeid(BBMgrDatalight_v41)},
                      Entry{212, "FlashFX Pro 4.1 with OMAP", typeid(BBMgrDatalight_v41_OMAP)}),
    [](const auto& info) { return "Id" + std::to_string(info.param.id); });

} // namespace
