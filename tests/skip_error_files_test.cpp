// Errors raised in code that several schemes share name the reporting
// scheme's own source file, not the file of the shared code.
#include <gtest/gtest.h>

#include "bbm/skip/BBMgr_1000_Logical_Block_Skip.h"
#include "bbm/skip/BBMgr_1000_Logical_Block_Skip_2.h"
#include "bbm/skip/BBMgr_MODE4.h"
#include "bbm/skip/BBMgr_MODE5.h"
#include "bbm/skip/BBMgr_Skip_Ketterby.h"
#include "bbm/skip/BBMgr_Skip_RGB.h"
#include "tests/support/SchemeHarness.h"

namespace {

struct SharedCheck {
    const char* name;
    BadBlockMgr* (*construct)(BadBlockMgr::BB_SCHEME_PARAMS*);
    Geometry geometry;
    const char* file;
};

void PrintTo(const SharedCheck& c, std::ostream* os) { *os << c.name; }

Geometry Blocks(uint32_t devBlocks)
{
    Geometry g;
    g.devBlocks = devBlocks;
    return g;
}

Geometry SmallSpare()
{
    Geometry g;
    g.spareWords = 16;
    return g;
}

Geometry SmallTablePage()
{
    Geometry g;
    g.pageWords = 64;
    g.maxBad = 100;
    return g;
}

class SharedCheckError : public ::testing::TestWithParam<SharedCheck> {};

TEST_P(SharedCheckError, NamesTheSchemesOwnFile)
{
    SchemeHarness h(GetParam().geometry);
    h.Features({{"Required good block area: Start block", 0}, {"Required good block area: Number of blocks", 4}});
    const sim::ErrorRecord e = ReportedBy([&] { h.Make(GetParam().construct); });
    EXPECT_EQ(e.code, 553u) << e.text;
    EXPECT_EQ(e.file, GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, SharedCheckError,
    ::testing::Values(
        // The zone count of the 1000-block schemes.
        SharedCheck{"LBS", &BBMgr_1000_Logical_Block_Skip::Construct, Blocks(512),
                    "BBMgr_1000_Logical_Block_Skip.cpp"},
        SharedCheck{"LBS2", &BBMgr_2_1000_LogBlock_Skip::Construct, Blocks(512),
                    "BBMgr_1000_Logical_Block_Skip_2.cpp"},
        // The large-page check of the range schemes.
        SharedCheck{"RGB", &BBMgr_Skip_RGB::Construct, SmallSpare(), "BBMgr_Skip_RGB.cpp"},
        SharedCheck{"Ketterby", &BBMgr_Skip_Ketterby::Construct, SmallSpare(), "BBMgr_Skip_Ketterby.cpp"},
        // The table-room check of the Brondel schemes.
        SharedCheck{"Mode4", &BBMgr_MODE4::Construct, SmallTablePage(), "BBMgr_MODE4.cpp"},
        SharedCheck{"Mode5", &BBMgr_MODE5::Construct, SmallTablePage(), "BBMgr_MODE5.cpp"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
