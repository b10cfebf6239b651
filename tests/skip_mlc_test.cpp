// MLC page-skip schemes: pages served without data are neither programmed
// nor verified on any socket.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "bbm/skip/BBMgr_Skip_MLC.h"
#include "bbm/skip/BBMgr_Skip_MLC2.h"
#include "bbm/skip/BBMgr_Skip_MLC3.h"
#include "bbm/skip/BBMgr_Skip_MLC4.h"
#include "bbm/skip/BBMgr_Skip_MLC5.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/SchemeHarness.h"

namespace {

using Construct = BadBlockMgr* (*)(BadBlockMgr::BB_SCHEME_PARAMS*);

Geometry MlcPart()
{
    Geometry g;
    g.pagesPerBlock = 128;
    g.pageWords = 512;
    g.spareWords = 16;
    g.imageBlocks = 2;
    return g;
}

struct Block0Pages {
    const char* name;
    Construct construct;
    std::set<uint32_t> leftOut;
};

class MlcBlock0 : public ::testing::TestWithParam<Block0Pages> {};

TEST_P(MlcBlock0, ServesItsPagesOfImageBlock0WithoutDataInProgramAndVerify)
{
    SchemeHarness h(MlcPart());
    SchemePtr scheme = h.Make(GetParam().construct);
    ImagePageInfo info = h.Window();
    for (uint32_t operation : {3u, 5u}) {
        h.host.OperationSet(operation);
        for (uint32_t block = 0; block < 2; ++block)
            for (uint32_t page = 0; page < 128; ++page) {
                BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
                unsigned char* data[4] = {};
                scheme->PageDataGet(block, page, mode, data, info);
                ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
                const bool leftOut = block == 0 && GetParam().leftOut.count(page);
                for (unsigned char* p : data)
                    ASSERT_EQ(p, leftOut ? nullptr : h.ImagePage(block, page)) << block << "/" << page;
            }
    }
}

const std::set<uint32_t> kMlc2Pages = {4, 5, 6, 7, 8, 9, 126, 127};

INSTANTIATE_TEST_SUITE_P(
    Schemes, MlcBlock0,
    ::testing::Values(Block0Pages{"MLC", &BBMgr_Skip_MLC::Construct, {2, 3, 4, 5, 126, 127}},
                      Block0Pages{"MLC2", &BBMgr_Skip_MLC2::Construct, kMlc2Pages},
                      Block0Pages{"MLC4", &BBMgr_Skip_MLC4::Construct, kMlc2Pages},
                      Block0Pages{"MLC5", &BBMgr_Skip_MLC5::Construct, kMlc2Pages}),
    [](const auto& info) { return std::string(info.param.name); });

class Mlc3 : public ::testing::Test {
protected:
    Mlc3() : h(MlcPart()), scheme(h.Make(&BBMgr_Skip_MLC3::Construct)), info(h.Window())
    {
        Erase(1, 3);
        Erase(1, 4);
        page(1, 4)[h.PageBytes() - 1] = 0xFE;  // last spare byte
        Erase(0, 7);
        page(0, 7)[0] = 0x7F;                  // first main byte
    }
    uint8_t* page(uint32_t block, uint32_t p) { return const_cast<uint8_t*>(h.ImagePage(block, p)); }
    void Erase(uint32_t block, uint32_t p) { std::memset(page(block, p), 0xFF, h.PageBytes()); }
    unsigned char* Served(uint32_t block, uint32_t p)
    {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
        unsigned char* data[4] = {};
        scheme->PageDataGet(block, p, mode, data, info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
        for (unsigned d = 1; d < 4; ++d)
            EXPECT_EQ(data[d], data[0]);
        return data[0];
    }
    SchemeHarness h;
    SchemePtr scheme;
    ImagePageInfo info;
};

TEST_F(Mlc3, LeavesAnErasedImagePageUnprogrammed)
{
    h.host.OperationSet(3);
    sim::DebugOutput::Clear();
    EXPECT_EQ(Served(1, 3), nullptr);
    EXPECT_EQ(sim::DebugOutput::Text(), "Page Skip on Blk = 1, Page = 3\n");
}

TEST_F(Mlc3, ProgramsAPageWithOneByteNotErasedInMainOrSpare)
{
    h.host.OperationSet(3);
    EXPECT_EQ(Served(1, 4), h.ImagePage(1, 4));
    EXPECT_EQ(Served(0, 7), h.ImagePage(0, 7));
    EXPECT_EQ(Served(0, 2), h.ImagePage(0, 2));
}

TEST_F(Mlc3, VerifiesTheErasedPageAgainstTheImage)
{
    h.host.OperationSet(5);
    EXPECT_EQ(Served(1, 3), h.ImagePage(1, 3));
}

TEST(Mlc3Wide, ComparesTheWholePageOfA16BitPart)
{
    Geometry g = MlcPart();
    g.width = 16;
    SchemeHarness h(g);
    SchemePtr scheme = h.Make(&BBMgr_Skip_MLC3::Construct);
    ImagePageInfo info = h.Window();
    uint8_t* p = const_cast<uint8_t*>(h.ImagePage(1, 0));
    std::memset(p, 0xFF, h.PageBytes());
    p[h.PageBytes() - 2] = 0x00;  // in the second half of the page
    h.host.OperationSet(3);
    BadBlockMgr::DATA_MODE_E mode;
    unsigned char* data[4] = {};
    scheme->PageDataGet(1, 0, mode, data, info);
    EXPECT_EQ(data[0], p);
}

} // namespace
