// The reserved-area checks of the base: each rule on its own, their order,
// and the choice of checks a scheme makes.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/SchemeHarness.h"
#include "tests/support/ServiceScheme.h"

namespace {

using Area = BadBlockMgr::ReservedArea;

// area lists U, R, M and S in that order, and checks is the bit mask of the rules to apply.
struct AreaCase {
    const char* name;
    uint32_t imageBlocks;
    Area area;
    uint32_t checks;
    const char* text; // null: the layout passes
};

class ReservedArea : public ::testing::TestWithParam<AreaCase> {};

// A part of 100 blocks; the good layout is U = 2, R = 90, M = 10, S = 10.
TEST_P(ReservedArea, ReportsTheFirstFailingCheck)
{
    const AreaCase& c = GetParam();
    Geometry g;
    g.devBlocks = 100;
    g.imageBlocks = c.imageBlocks;
    g.maxBad = 10;
    SchemeHarness h(g);
    SchemePtr scheme = h.Make(&ServiceScheme::Construct);
    auto& service = static_cast<ServiceScheme&>(*scheme);
    if (c.text == nullptr) {
        EXPECT_NO_THROW(service.CheckReservedArea(c.area, c.checks));
        return;
    }
    const sim::ErrorRecord e = ReportedBy([&] { service.CheckReservedArea(c.area, c.checks); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    // The error names the file of the scheme that asked for the checks, not that of the base
    // class.
    EXPECT_EQ(e.file, "ServiceScheme.h");
}

constexpr uint32_t kAll = BadBlockMgr::kAllAreaChecks;
// Leaves out the rule that the RBA ends with the device: an RBA of blocks 80 to 89 passes with
// kFour but not with kAll.
constexpr uint32_t kFour = BadBlockMgr::kAreaChecks;
// The choice of a scheme with a fixed user area at block 8 and no UBA checks.
constexpr uint32_t kBootArea = BadBlockMgr::CHECK_IMAGE | BadBlockMgr::CHECK_RBA |
                               BadBlockMgr::CHECK_SECOND_BELOW_UBA | BadBlockMgr::CHECK_SECOND_IN_RBA;

// Some layouts break several rules to fix the order: {100, 95, 10, 1} with an image of 101 breaks
// the image, UBA and RBA limits, and the image is reported. Limits are tried on both sides: 90 +
// 10 = 100 fits and 91 + 10 does not; with R = 90, U or S may be 89 but not 90. In 32 bits
// 0xFFFFFFF0 + 0x20 wraps to 0x10, which would look like a fit, so the check must not trust that
// sum.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReservedArea,
    ::testing::Values(
        AreaCase{"Good", 50, {2, 90, 10, 10}, kAll, nullptr},
        AreaCase{"WholeDeviceImage", 100, {2, 90, 10, 10}, kAll, nullptr},
        AreaCase{"Image", 101, {100, 95, 10, 1}, kAll, "Image blks exceed device blks"},
        AreaCase{"Uba", 50, {100, 95, 10, 1}, kAll, "UBA area exceeds device size."},
        AreaCase{"Rba", 50, {2, 91, 10, 1}, kAll, "RBA area exceeds device size."},
        AreaCase{"RbaWrapsPastBlock2To32", 50, {2, 0xFFFFFFF0, 0x20, 10}, kFour, "RBA area exceeds device size."},
        AreaCase{"RbaNotAtTheEnd", 50, {2, 80, 10, 1}, kAll, "RBA area is not at the end of the device"},
        AreaCase{"RbaNotAtTheEndUnchecked", 50, {2, 80, 10, 10}, kFour, nullptr},
        AreaCase{"UbaAtRbaStart", 50, {90, 90, 10, 95}, kAll, "UBA start block is in RBA area."},
        AreaCase{"UbaBelowRba", 50, {89, 90, 10, 89}, kAll, nullptr},
        AreaCase{"RbaFromBlock0", 50, {0, 0, 100, 0}, kFour, "UBA start block is in RBA area."},
        AreaCase{"SecondBelowUba", 50, {2, 90, 10, 1}, kAll, "Start of second partition is below UBA start"},
        AreaCase{"SecondAtRbaStart", 50, {2, 90, 10, 90}, kAll, "Start of second partition overlaps with RBA area"},
        AreaCase{"SecondJustBelowRba", 50, {2, 90, 10, 89}, kAll, nullptr},
        AreaCase{"BootAreaAllowsAnRbaBelowTheEnd", 50, {8, 80, 10, 8}, kBootArea, nullptr},
        AreaCase{"BootAreaSecondBelow8", 50, {8, 90, 10, 7}, kBootArea, "Start of second partition is below UBA start"},
        AreaCase{"NoChecks", 200, {200, 200, 200, 0}, 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
