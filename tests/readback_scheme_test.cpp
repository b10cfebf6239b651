// The read-back scheme on its own: which chip blocks a read walks and where
// they land in the image, the bad blocks it leaves out, its mark program,
// and the settings it refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bbm/skip/BBMgr_ReadBack.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/SchemeTestHost.h"

using testing::Contains;
using testing::ElementsAre;

namespace {

// Host part: 64 device blocks, an image of 32 blocks of 4 pages of 20 bytes.
class ReadBackScheme : public testing::Test {
protected:
    // Runs before the members are destroyed, so the scheme is released while the host and the
    // params it was built from still exist.
    ~ReadBackScheme() override { Drop(); }

    // Replaces any earlier scheme. Settings are added to host.features and not removed here, so a
    // test that calls Make again has to clear the map first if old settings must not carry over.
    BadBlockMgr& Make(const std::map<std::string, uint32_t>& settings = {})
    {
        // Dropping first leaves scheme null if Construct throws, so the old object cannot be
        // deleted a second time by the destructor.
        Drop();
        for (const auto& [name, value] : settings)
            host.features[name] = value;
        scheme = BBMgr_ReadBack::Construct(&params);
        scheme->Initialize();
        scheme->NewDevicesNotify();
        return *scheme;
    }
    void Drop()
    {
        if (scheme != nullptr)
            scheme->DeleteObj();
        scheme = nullptr;
    }

    // Whether image block n is read, and from which chip block.
    bool Read(uint32_t n, uint32_t page = 0)
    {
        // Starts as null, because a block that is left out shows only as a pointer that is still
        // null after the call.
        unsigned char* data = nullptr;
        scheme->PageDataGetRead(n, page, data, window);
        if (data != nullptr) {
            // Pages lie in the image in block and page order: block 10, page 0 must point to byte
            // (10 * 4 + 0) * 20 = 800.
            EXPECT_EQ(data, image.data() + (n * 4 + page) * 20) << "block " << n;
        }
        return data != nullptr;
    }
    uint32_t Chip(uint32_t n)
    {
        uint32_t phys[4] = {};
        scheme->BlockNumTranslate(n, phys);
        // Comparing the array with four copies of its first entry shows that all sockets get the
        // same chip block.
        EXPECT_THAT(phys, ElementsAre(phys[0], phys[0], phys[0], phys[0]));
        return phys[0];
    }
    std::vector<uint32_t> ReadBlocks()
    {
        std::vector<uint32_t> read;
        // The bound comes from the scheme, so the result covers both ways in which blocks are left
        // out: a shorter walk and a null page pointer.
        for (uint32_t n = 0; n < scheme->NumBlocksReadGet(); ++n) {
            if (Read(n))
                read.push_back(n);
        }
        return read;
    }

    // The order of these members matters: params is made from host, and window points into image,
    // so each follows what it uses. Resizing image would leave the pointers in window dangling.
    SchemeTestHost host;
    BadBlockMgr::BB_SCHEME_PARAMS params = host.Params();
    BadBlockMgr* scheme = nullptr;
    std::vector<unsigned char> image = std::vector<unsigned char>(32 * 4 * 20);
    // The second pointer is the last byte itself, not one past it. The image has 32 * 4 * 20 =
    // 2560 bytes, so it stands at offset 2559.
    ImagePageInfo window{image.data(), image.data() + image.size() - 1, 0, 0, 32, {}};
};

std::vector<uint32_t> Range(uint32_t first, uint32_t count)
{
    std::vector<uint32_t> r;
    for (uint32_t n = first; n < first + count; ++n)
        r.push_back(n);
    return r;
}

TEST_F(ReadBackScheme, ChosenChipBlocksLandInPlaceOrMovedToImageBlockZero)
{
    struct Case {
        std::map<std::string, uint32_t> settings;
        uint32_t walked;
        std::vector<uint32_t> read;
        uint32_t firstChip;  // chip block of image block read[0]
    };
    // In place, the walk covers all 32 image blocks and those outside the range give no data.
    // Moved, it covers just the blocks read: 5 from chip block 10 fill image blocks 0 to 4. From
    // block 10, 22 blocks reach the end of the 32, so 23 is one too many. Moved from 20, 44 device
    // blocks remain but the image holds 32, which come from chip blocks 20 to 51.
    const Case cases[] = {
        {{}, 32, Range(0, 32), 0},
        {{{"BBM RB: Read Chip Blocks From", 10}, {"BBM RB: Total Read Blocks", 5}}, 32, Range(10, 5), 10},
        {{{"BBM RB: Move Read Blocks", 1}, {"BBM RB: Read Chip Blocks From", 10}, {"BBM RB: Total Read Blocks", 5}},
         5, Range(0, 5), 10},
        // A count of 0 or one too large takes the rest of the range.
        {{{"BBM RB: Read Chip Blocks From", 10}, {"BBM RB: Total Read Blocks", 0}}, 32, Range(10, 22), 10},
        {{{"BBM RB: Read Chip Blocks From", 10}, {"BBM RB: Total Read Blocks", 23}}, 32, Range(10, 22), 10},
        // A start past the range falls back to block 0.
        {{{"BBM RB: Read Chip Blocks From", 32}}, 32, Range(0, 32), 0},
        // Moving reads from the whole device, cut to the image.
        {{{"BBM RB: Move Read Blocks", 1}, {"BBM RB: Read Chip Blocks From", 20}, {"BBM RB: Total Read Blocks", 0}},
         32, Range(0, 32), 20},
    };
    for (const Case& c : cases) {
        host.features.clear();
        Make(c.settings);
        EXPECT_EQ(scheme->NumBlocksProgGet(), c.walked);
        EXPECT_EQ(scheme->NumBlocksReadGet(), c.walked);
        EXPECT_EQ(ReadBlocks(), c.read);
        EXPECT_EQ(Chip(c.read[0]), c.firstChip);
    }
}

// Without "BBM RB: Total Read Blocks" the count keeps its default whatever
// the start block; the summary shows that range, and a read walks the part
// of it that the image and the device share.
TEST_F(ReadBackScheme, AStartBlockWithoutACountKeepsTheDefaultCount)
{
    // The default count of 32 makes the summary end at 10 + 32 - 1 = 41, while the read in place
    // stops at image block 31 and so gives 22 blocks.
    Make({{"BBM RB: Read Chip Blocks From", 10}});
    EXPECT_EQ(ReadBlocks(), Range(10, 22));
    EXPECT_THAT(host.event_log, Contains("Only blocks #10th ~ #41th of the chip will be read and other location of the "
                                         "image file is meaningless\n"));
    EXPECT_THAT(host.event_log,
                Contains("#10th ~ #41th blocks of the chip will located at the same location of the image file.\n"));
}

// With an image as large as the device the default count from a start block
// runs past the device's end; the summary names blocks up to its last one.
TEST_F(ReadBackScheme, TheSummaryEndsAtTheDevicesLastBlock)
{
    // Has to change before Make, which hands params to Construct. The end of the range, 10 + 32 -
    // 1 = 41, is then cut to 31.
    params.dev_blocks = 32;
    Make({{"BBM RB: Read Chip Blocks From", 10}});
    EXPECT_EQ(scheme->NumBlocksProgGet(), 32u);
    EXPECT_EQ(ReadBlocks(), Range(10, 22));
    EXPECT_THAT(host.event_log, Contains("Only blocks #10th ~ #31th of the chip will be read and other location of the "
                                         "image file is meaningless\n"));
    EXPECT_THAT(host.event_log,
                Contains("#10th ~ #31th blocks of the chip will located at the same location of the image file.\n"));
}

TEST_F(ReadBackScheme, MovedBlocksNeverReachPastTheDeviceEnd)
{
    // Without a count the moved range would end 40 blocks past the device.
    Make({{"BBM RB: Move Read Blocks", 1}, {"BBM RB: Read Chip Blocks From", 40}});
    // From block 40, 64 - 40 = 24 blocks are left, so the last image block is 23 and comes from
    // chip block 40 + 23 = 63.
    EXPECT_EQ(scheme->NumBlocksProgGet(), 24u);
    EXPECT_EQ(Chip(scheme->NumBlocksProgGet() - 1), 63u);
    EXPECT_THAT(host.event_log, Contains("Only blocks #40th ~ #63th of the chip will be read and other location of the "
                                         "image file is meaningless\n"));
    EXPECT_THAT(host.event_log,
                Contains("#40th ~ #63th blocks of the chip will located from 0th ~ #23th blocks of the image file.\n"));
}

TEST_F(ReadBackScheme, ABlockBadOnAnySocketIsReadFromNoneUnlessBadBlocksAreRead)
{
    for (uint32_t readBad : {0u, 1u}) {
        host.features.clear();
        Make({{"BBM RB: Read Bad Blocks", readBad}});
        scheme->ReportBadBlock(0x4, 7);  // DUT3 only
        // Removes what was printed before, so the text compared below holds just the lines of the
        // two reads and the translation. The good block 8 adds none.
        sim::DebugOutput::Clear();
        EXPECT_EQ(Read(7), readBad == 1);
        EXPECT_TRUE(Read(8));
        // A bad block still translates to its own number; this scheme looks for no replacement.
        EXPECT_EQ(Chip(7), 7u);
        if (readBad == 0) {
            EXPECT_EQ(sim::DebugOutput::Text(), "PageDataGetRead Bad block at dut #2, block #7\n"
                                                "BlockNumTranslate Bad block at dut #2, block #7\n");
        }
    }
}

TEST_F(ReadBackScheme, MovedBlocksAreJudgedByTheChipBlockRead)
{
    // Chip block 12 lands in image block 12 - 10 = 2. A lookup by image block number would find
    // nothing bad in 0 to 7 and would read all eight.
    Make({{"BBM RB: Move Read Blocks", 1}, {"BBM RB: Read Chip Blocks From", 10}, {"BBM RB: Total Read Blocks", 8}});
    scheme->ReportBadBlock(0x1, 12);
    EXPECT_FALSE(Read(2)) << "image block 2 holds bad chip block 12";
    EXPECT_TRUE(Read(4));
    EXPECT_EQ(ReadBlocks(), (std::vector<uint32_t>{0, 1, 3, 4, 5, 6, 7}));
}

TEST_F(ReadBackScheme, NoSocketIsFailedForItsBadBlocks)
{
    Make();
    for (uint32_t b : {0u, 1u, 2u, 3u})
        scheme->ReportBadBlock(0xF, b);
    // Four blocks bad on all sockets must give neither a true result nor a miscompare, since a
    // read leaves such blocks out instead of failing the part.
    EXPECT_FALSE(scheme->BadBlocksReadNotify());
    EXPECT_TRUE(host.miscompares.empty());
}

TEST_F(ReadBackScheme, VerifyComparesExactlyThePagesThatAreRead)
{
    Make({{"BBM RB: Read Chip Blocks From", 4}, {"BBM RB: Total Read Blocks", 2}});
    for (uint32_t n : {3u, 4u, 5u, 6u}) {
        // Starts as SET, so that finding GANG afterwards shows the scheme changed it. All four
        // sockets then share one data pointer.
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
        unsigned char* data[4] = {};
        scheme->PageDataGet(n, 1, mode, data, window);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
        EXPECT_THAT(data, ElementsAre(data[0], data[0], data[0], data[0]));
        // Blocks 4 and 5 are in the range, 3 and 6 lie just outside it. Read checks the address
        // too: block 4, page 1 is at byte (4 * 4 + 1) * 20 = 340.
        EXPECT_EQ(data[0] != nullptr, Read(n, 1)) << n;
    }
}

TEST_F(ReadBackScheme, APageOutsideTheWindowIsError40)
{
    Make();
    // Block 31, page 3 fills bytes 2540 to 2559. With the end moved back by one byte the page fits
    // only in part, and that is refused like a page wholly outside.
    window.lastValid -= 1;
    unsigned char* data = nullptr;
    const ReportedError error = ErrorFrom([&] { scheme->PageDataGetRead(31, 3, data, window); });
    EXPECT_EQ(error.code, 40u);
    EXPECT_EQ(error.text, "");
}

TEST_F(ReadBackScheme, AnEmptyWindowHoldsNoPage)
{
    Make();
    window.imageOffset = 0;
    // Since lastValid is inclusive, an empty window ends one byte before it starts. Even the first
    // page must then be refused.
    window.lastValid = window.bufferStart - 1;
    unsigned char* data = nullptr;
    const ReportedError error = ErrorFrom([&] { scheme->PageDataGetRead(0, 0, data, window); });
    EXPECT_EQ(error.code, 40u);
}

TEST_F(ReadBackScheme, MarkStyleBuildsAOneWordMarkProgram)
{
    EXPECT_FALSE(Make().HasSpecialBBmark());
    host.features.clear();
    Make({{"BBM RB: BB Mark Style", 2}, {"BBM RB: BB Mark Location", 1}});
    ASSERT_TRUE(scheme->HasSpecialBBmark());
    const uint16_t* program = scheme->GetSpecialBBmark();
    // The pointer carries no length, so the test copies out the five words it expects.
    EXPECT_EQ(std::vector<uint16_t>(program, program + 5), (std::vector<uint16_t>{0, 2, 15, 15, 15}));
    EXPECT_THAT(host.event_log, Contains("BB mark located at #1th of spare area, style is 0x2\n"));
}

TEST_F(ReadBackScheme, BadMarkSettingsAreRefusedByName)
{
    // Each case trips one check: a style without a location, a location of 4, and a style of 7
    // beside a location that other settings use without error.
    const std::pair<std::map<std::string, uint32_t>, std::string> cases[] = {
        {{{"BBM RB: BB Mark Style", 1}}, "'BBM RB: BB Mark Location' missed"},
        {{{"BBM RB: BB Mark Style", 1}, {"BBM RB: BB Mark Location", 4}}, "'BBM RB: BB Mark Location' has bad value"},
        {{{"BBM RB: BB Mark Style", 7}, {"BBM RB: BB Mark Location", 0}}, "'BBM RB: BB Mark Style' has bad value"},
    };
    for (const auto& [settings, text] : cases) {
        host.features.clear();
        const ReportedError error = ErrorFrom([&] { Make(settings); });
        EXPECT_EQ(error.code, 553u);
        EXPECT_EQ(error.text, text);
        EXPECT_EQ(error.file, "BBMgr_ReadBack.cpp");
    }
}

TEST_F(ReadBackScheme, DestructorGivesTheMarkProgramBack)
{
    Make({{"BBM RB: BB Mark Style", 1}, {"BBM RB: BB Mark Location", 0}});
    // Set up while the scheme is alive, because the expected pointer has to be fetched from it,
    // and before Drop, which makes the call.
    EXPECT_CALL(host.api, BufFree(scheme->GetSpecialBBmark()));
    sim::DebugOutput::Clear();
    Drop();
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_ReadBack: dtor\nBadBlockMgr: dtor\n");
}

} // namespace
