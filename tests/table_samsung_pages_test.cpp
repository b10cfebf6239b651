// Every Samsung control-block scheme on four sockets with different bad
// blocks, on each page geometry and bus width with the host's swapped flag
// off and on: the device block of every image block, and every page of every
// PCB block, byte for byte against the layouts worked out in
// tests/support/SamsungGolden.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/table/BBMgr_ADI_XSR.h"
#include "bbm/table/BBMgr_GBBM22_Corvell.h"
#include "bbm/table/BBMgr_GBBM22_SMDImageFormat.h"
#include "bbm/table/BBMgr_GBBM2.h"
#include "bbm/table/BBMgr_GBBM2_PIA_RFS121.h"
#include "bbm/table/BBMgr_GBBM2_UPCB.h"
#include "tests/support/SamsungGolden.h"
#include "tests/support/SchemeHarness.h"

namespace {

using namespace SamsungGolden;

// Bad blocks of DUT1 to DUT4 with U = 2, S = 20, R = 48 on 64 blocks: below
// U, at S - 1 and S, in both areas and inside the RBA (R, R + 2, D - 1).
const std::vector<uint32_t> kBad[4] = {{}, {1, 5, 19, 20, 50}, {30, 55, 63}, {3, 4, 25, 26, 27, 48}};

// words and spareWords count bus words, not bytes: 1024 words at width 16 and 2048 words at width
// 8 are both a page of 2048 bytes.
struct PageGeometry {
    const char* name;
    uint32_t words, spareWords;
    uint8_t width;
    bool swapped;
};

// The swapped flag is set only on 16-bit rows. The names end up in the test names, so they keep to
// letters and digits.
const PageGeometry kGeometries[] = {
    {"512x8", 512, 16, 8, false},        {"512x16", 512, 16, 16, false}, {"512x16Swapped", 512, 16, 16, true},
    {"1024x16", 1024, 32, 16, false},    {"1024x16Swapped", 1024, 32, 16, true},
    {"2048x8", 2048, 64, 8, false},
};

struct SchemeCase {
    const char* name;
    BadBlockMgr* (*construct)(BadBlockMgr::BB_SCHEME_PARAMS*);
    // Selects the golden layout, while construct selects the class under test. The two must name
    // the same scheme, or the comparison is between different layouts.
    uint32_t scheme;
    uint32_t lpcbLocation;
};

// Gbbm2Upcb runs twice because its LPCB can lie in two places; the other rows leave lpcbLocation
// at 0.
const SchemeCase kSchemes[] = {
    {"Gbbm22", &BBMgr_GBBM22_SMDImageFormat::Construct, kGbbm22, 0},
    {"Corvell", &BBMgr_GBBM22_Corvell::Construct, kCorvell, 0},
    {"Xsr", &BBMgr_ADI_XSR::Construct, kXsr, 0},
    {"Gbbm2", &BBMgr_GBBM2::Construct, kGbbm2, 0},
    {"Gbbm2Upcb", &BBMgr_GBBM2_UPCB::Construct, kGbbm2Upcb, 0},
    {"Gbbm2UpcbLastBlock", &BBMgr_GBBM2_UPCB::Construct, kGbbm2Upcb, 1},
    {"Pia", &BBMgr_GBBM2_PIA_RFS121::Construct, kPia, 0},
};

// gtest finds these by argument-dependent lookup and prints the name in place of a raw dump of the
// struct.
void PrintTo(const SchemeCase& s, std::ostream* os) { *os << s.name; }
void PrintTo(const PageGeometry& g, std::ostream* os) { *os << g.name; }

using Param = std::tuple<SchemeCase, PageGeometry>;

// Holds one configuration twice: h drives the real scheme and setup feeds the golden model. A
// setting changed in one must be changed in the other.
class SamsungPages : public ::testing::TestWithParam<Param> {
protected:
    SamsungPages() : h(HarnessGeometry())
    {
        const auto& [scheme, geometry] = GetParam();
        setup.scheme = scheme.scheme;
        setup.lpcbLocation = scheme.lpcbLocation;
        // Converts words to bytes for the golden model: 1024 * 16 / 8 = 2048 main bytes and 32 *
        // 16 / 8 = 64 spare bytes.
        setup.geometry = {geometry.words * geometry.width / 8, geometry.spareWords * geometry.width / 8,
                          geometry.width == 16, geometry.swapped};
        // The last two numbers of the rows chain without a gap: 0 + 20 = 20, 20 + 10 = 30, 30 + 14
        // = 44.
        setup.partitions = {{1, 0x10, 0, 20}, {2, 0x20, 20, 10}, {3, 0x31, 30, 14}};
        if (scheme.scheme == kGbbm22 || scheme.scheme == kCorvell) {
            setup.partitions.resize(2);
            setup.epiaId = 0xE1A;
            setup.epiaSize = 0x1234;
            setup.epia1 = "EPIA information one";
            h.host.FeatureTextSet("EPIAInf1", setup.epia1);
        }
        // Comes after setup is filled in, because the feature values are derived from it.
        h.Features(setup.Features());
        h.host.HostFlagSet(8, geometry.swapped ? 1 : 0);
    }

    // Static because it runs in the initializer list, before h or setup exists; GetParam() can
    // already be used there.
    static Geometry HarnessGeometry()
    {
        const PageGeometry& geometry = std::get<1>(GetParam());
        Geometry g;
        g.devBlocks = 64;
        g.imageBlocks = 64;
        // Must agree with the eight pages that the test loop walks in each PCB block.
        g.pagesPerBlock = 8;
        g.pageWords = geometry.words;
        g.spareWords = geometry.spareWords;
        g.width = geometry.width;
        return g;
    }

    SchemeHarness h;
    Config setup;
};

TEST_P(SamsungPages, EveryImageBlockAndEveryPcbPageLieWhereTheLayoutSays)
{
    SchemePtr scheme = h.Make(std::get<0>(GetParam()).construct);
    BadBlocks bad;
    // Turns the lists per socket into one mask per block, with bit 0 for DUT1: block 48 is bad on
    // DUT4 alone and gets 0x8.
    for (unsigned dut = 0; dut < 4; ++dut)
        for (uint32_t b : kBad[dut])
            bad[b] |= static_cast<uint8_t>(1u << dut);
    // PowerUp can return false although a socket has failed, so the empty miscompare list is
    // checked as well.
    ASSERT_FALSE(h.PowerUp(*scheme, bad));
    EXPECT_TRUE(h.Miscompares().empty());

    ImagePageInfo info = h.Window();
    // Lets the golden model fetch original image pages as copies.
    const ImagePages image = [&](uint32_t block, uint32_t page) {
        const uint8_t* at = h.ImagePage(block, page);
        return PcbRef::Page(at, at + h.PageBytes());
    };
    const uint32_t n = setup.UserBlocks();
    ASSERT_EQ(scheme->NumBlocksProgGet(), n + setup.PcbBlocks());
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut + 1));
        const Socket socket = Place(setup, kBad[dut]);
        for (uint32_t logical = 0; logical < n; ++logical)
            ASSERT_EQ(SchemeHarness::Translate(*scheme, logical)[dut], UserBlock(setup, socket, logical))
                << "logical " << logical;
        // The PCB blocks follow the user blocks in logical order: with 46 user blocks, k = 0 is
        // logical block 46.
        for (uint32_t k = 0; k < setup.PcbBlocks(); ++k) {
            ASSERT_EQ(SchemeHarness::Translate(*scheme, n + k)[dut], socket.pcbs[k]) << "PCB block " << k;
            for (uint32_t page = 0; page < 8; ++page) {
                BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
                // Cleared for each page, so a socket that gets no page shows as null and not as
                // the pointer of the page before.
                unsigned char* data[4] = {};
                scheme->PageDataGet(n + k, page, mode, data, info);
                ASSERT_NE(data[dut], nullptr);
                const PcbRef::Page served(data[dut], data[dut] + h.PageBytes());
                ASSERT_EQ(served, PcbPage(setup, socket, k, page, image)) << "PCB block " << k << " page " << page;
            }
        }
    }
}

// GBBM2 has no large-page layout of 2048 words.
std::vector<Param> Cases()
{
    std::vector<Param> cases;
    // Seven schemes on six geometries less one pair give 41 cases. The test is on words, so GBBM2
    // still runs on 1024x16 although that page also has 2048 bytes.
    for (const SchemeCase& s : kSchemes)
        for (const PageGeometry& g : kGeometries)
            if (!(s.scheme == kGbbm2 && g.words == 2048))
                cases.emplace_back(s, g);
    return cases;
}

// Gives names such as Gbbm2Upcb_512x16Swapped, which stay unique because both parts are unique
// within their tables.
INSTANTIATE_TEST_SUITE_P(Schemes, SamsungPages, ::testing::ValuesIn(Cases()), [](const auto& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
});

} // namespace
