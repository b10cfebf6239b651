// The i.MX, U-Boot, Linux-table and mixed-style schemes in the registry:
// each ID builds its own class.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "bbm/SchemeList.h"
#include "bbm/format/BBMgr_GMPF_NFC_IMX35_BBT.h"
#include "bbm/format/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"
#include "bbm/format/BBMgr_MPF_Uboot.h"
#include "bbm/format/BBMgr_MixedStyleMPF.h"
#include "bbm/format/BBMgr_NFC_GMPF_LinBBT.h"
#include "bbm/format/BBMgr_Skip_MX31.h"
#include "bbm/format/BBMgr_Skip_MX51.h"
#include "bbm/format/BBMgr_Skip_iMX51_2Kpage.h"
#include "tests/support/SchemeHarness.h"

namespace {

struct Entry {
    uint32_t id;
    const char* name;
    const std::type_info& type;
};

void PrintTo(const Entry& e, std::ostream* os) { *os << e.name; }

class FormatRegistry : public ::testing::TestWithParam<Entry> {};

TEST_P(FormatRegistry, SchemeIdBuildsItsClassAndPostsItsName)
{
    RegisterBBSchemes();
    Geometry g;
    g.devBlocks = 2048;
    SchemeHarness h(g);
    h.host.FeatureSet("Bad block handling type", GetParam().id);
    BadBlockMgr::BB_SCHEME_PARAMS params{};
    params.dev_blocks = g.devBlocks;
    params.image_blocks = g.imageBlocks;
    params.pages_per_block = g.pagesPerBlock;
    params.blk_bad_max = g.maxBad;
    params.page_size = g.pageWords;
    params.spare_size = g.spareWords;
    params.prog_api_p = &h.host;
    params.data_width = g.width;
    SchemePtr scheme(BadBlockMgr::Construct(&params, nullptr));
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(typeid(*scheme), GetParam().type);
    EXPECT_EQ(h.host.EventLog(), (std::vector<std::string>{std::string("Bad blocking scheme = ") + GetParam().name}));
}

INSTANTIATE_TEST_SUITE_P(Schemes, FormatRegistry,
                         ::testing::Values(Entry{134, "Skip_MX31", typeid(BBMgr_Skip_MX31)},
                                           Entry{156, "Mixed style Multiple Partition", typeid(BBMgr_MixedStyleMPF)},
                                           Entry{160, "Multi-Partition w NFC an BBT", typeid(BBMgr_NFC_GMPF_LinBBT)},
                                           Entry{173, "Generic MPF NFC_IMX_ECC & BBT", typeid(BBMgr_GMPF_NFC_IMX_ECC_BBT)},
                                           Entry{220, "Generic MPF NFC_IMX35_ECC & BBT", typeid(BBMgr_GMPF_NFC_IMX35_BBT)},
                                           Entry{177, "Skip_MX51", typeid(BBMgr_Skip_MX51)},
                                           Entry{197, "Skip_iMX51_2Kpage", typeid(BBMgr_Skip_iMX51_2Kpage)},
                                           Entry{184, "Multiple Partition Uboot", typeid(BBMgr_MPF_Uboot)}),
                         [](const auto& info) { return "Id" + std::to_string(info.param.id); });

} // namespace
