// Scheme ID 0: image block n on device block n everywhere, no socket ever
// failed, and the one mark-offset setting it knows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bbm/BBMgr_None.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/SchemeTestHost.h"

using testing::ElementsAre;

namespace {

class NoneScheme : public testing::Test {
protected:
    ~NoneScheme() override
    {
        if (scheme != nullptr)
            scheme->DeleteObj();
    }

    BadBlockMgr& Make()
    {
        scheme = BBMgr_None::Construct(&params);
        return *scheme;
    }

    SchemeTestHost host;
    BadBlockMgr::BB_SCHEME_PARAMS params = host.Params();
    BadBlockMgr* scheme = nullptr;
};

TEST_F(NoneScheme, EveryLogicalBlockStaysInPlaceOnEverySocket)
{
    BadBlockMgr& s = Make();
    s.Initialize();
    s.NewDevicesNotify();
    s.ReportBadBlock(0x5, 7);
    uint32_t phys[4] = {};
    s.BlockNumTranslate(7, phys);
    EXPECT_THAT(phys, ElementsAre(7u, 7u, 7u, 7u));
    s.BlockNumTranslate(63, phys);
    EXPECT_THAT(phys, ElementsAre(63u, 63u, 63u, 63u));
}

TEST_F(NoneScheme, ProgrammingIsCutToTheDeviceButReadingIsNot)
{
    const std::pair<uint32_t, uint32_t> images[] = {{100, 64}, {32, 32}, {64, 64}};
    for (auto [image_blocks, programmed] : images) {
        params.image_blocks = image_blocks;
        BadBlockMgr& s = Make();
        EXPECT_EQ(s.NumBlocksProgGet(), programmed);
        EXPECT_EQ(s.NumBlocksReadGet(), image_blocks);
        scheme->DeleteObj();
        scheme = nullptr;
    }
}

TEST_F(NoneScheme, NoSocketIsFailedForItsBadBlocks)
{
    host.features["Required good block area: Start block"] = 0;
    host.features["Required good block area: Number of blocks"] = 10;
    BadBlockMgr& s = Make();
    s.Initialize();
    s.NewDevicesNotify();
    for (uint32_t block : {0u, 1u, 2u, 3u, 4u})
        s.ReportBadBlock(0xF, block);
    host.event_log.clear();
    EXPECT_FALSE(s.BadBlocksReadNotify());
    EXPECT_TRUE(host.miscompares.empty());
    EXPECT_TRUE(host.event_log.empty());
}

TEST_F(NoneScheme, MarkerOffsetSettingMovesTheMarkOnLargePagesOnly)
{
    struct Case {
        bool present;
        uint32_t value;
        uint32_t page_size;
        uint32_t offset;
    };
    const Case cases[] = {
        {false, 0, 0x800, 0}, {true, 1, 0x800, 0x30}, {true, 0, 0x800, 0}, {true, 2, 0x800, 0}, {true, 2, 0x200, 0},
    };
    for (const Case& c : cases) {
        host.features.erase("Bad Block Marker Offset");
        if (c.present)
            host.features["Bad Block Marker Offset"] = c.value;
        params.page_size = c.page_size;
        EXPECT_EQ(Make().GetBadBlockMarkOffset(), c.offset);
        scheme->DeleteObj();
        scheme = nullptr;
    }
}

TEST_F(NoneScheme, MarkerOffsetOnSmallPagesIsRefusedAndFreesThePool)
{
    void* first = &Make();
    scheme->DeleteObj();
    scheme = nullptr;

    host.features["Bad Block Marker Offset"] = 1;
    params.page_size = 0x200;
    const ReportedError error = ErrorFrom([&] { Make(); });
    EXPECT_EQ(error.code, 553u);
    EXPECT_EQ(error.text, "Invalid setting for \"BB Marker Offset\"");
    EXPECT_EQ(error.file, "BBMgr_None.cpp");
    host.features.erase("Bad Block Marker Offset");
    EXPECT_EQ(&Make(), first) << "the refused object's piece went back to the pool";
}

TEST_F(NoneScheme, DestructorWritesItsLineThenTheBaseLine)
{
    Make();
    sim::DebugOutput::Clear();
    scheme->DeleteObj();
    scheme = nullptr;
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_None: dtor\nBadBlockMgr: dtor\n");
}

} // namespace
