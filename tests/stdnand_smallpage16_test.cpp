// A 16-bit part with small pages: spare-area reads, the module's default
// mark program and its rewrites, and the image's marks judged on the same
// spare word as the part's.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "sim/ose/DebugOutput.h"
#include "tests/support/ScanScheme.h"
#include "tests/support/StdNandRig.h"

namespace {

class SmallPage16Test : public ::testing::Test {
protected:
    SmallPage16Test()
    {
        ScanScheme::Prepare();
        std::copy(std::begin(default_BBmark_16bitsmallpage), std::end(default_BBmark_16bitsmallpage), m_saved);
    }
    // The default program is module-wide: every test leaves it as built.
    ~SmallPage16Test() override
    {
        std::copy(std::begin(m_saved), std::end(m_saved), default_BBmark_16bitsmallpage);
    }

    std::unique_ptr<StdNandRig> Rig(uint32_t markWord, const std::vector<std::pair<const char*, uint32_t>>& features)
    {
        NandRecords records = NandRecords::SmallPage16();
        records.geometry.markOffset = markWord;
        auto rig = std::make_unique<StdNandRig>(records);
        rig->host.FeatureSet("Bad block handling type", ScanScheme::kId);
        for (const auto& [name, value] : features)
            rig->host.FeatureSet(name, value);
        rig->Create();
        const sim::OperationOutcome init = rig->Initialize();
        EXPECT_FALSE(init.error) << init.error->text;
        return rig;
    }

    // A page of 256 + 8 words whose spare word `word` is 0x0000.
    static std::vector<uint8_t> PageMarkedAt(int word)
    {
        std::vector<uint8_t> page(528, 0xFF);
        if (word >= 0)
            page[512 + 2 * word] = page[512 + 2 * word + 1] = 0x00;
        return page;
    }

    uint16_t m_saved[kDefaultMarkCodes];
};

TEST_F(SmallPage16Test, DefaultProgramFindsTheMarkWord)
{
    auto rig = Rig(0, {});
    EXPECT_EQ(rig->nand->m_BadBlkmarkOffset, 0);
    EXPECT_EQ(rig->nand->m_DataCompMask, 0);
    rig->FactoryBad(2, 9);
    rig->FactoryBad(4, 30);
    ASSERT_FALSE(rig->PowerUp().error);
    std::vector<uint8_t> expected(32, 0);
    expected[9] = 0x02;
    expected[30] = 0x08;
    EXPECT_EQ(rig->PrimaryTable(), expected);
    EXPECT_TRUE(rig->host.Miscompares().empty());
}

// "BB: mark position" 3 rebuilds the default program around spare word 3:
// the scan and the image check both judge word 3, and only word 3.
TEST_F(SmallPage16Test, RebuiltProgramJudgesTheSameWordOnThePartAndInTheImage)
{
    auto rig = Rig(3, {{"BB: mark position", 3}});
    EXPECT_EQ(rig->nand->m_BadBlkmarkOffset, 3);
    EXPECT_EQ(default_BBmark_16bitsmallpage[3], BadBlockMgr::SPMARK_OR_WORD);
    EXPECT_EQ(default_BBmark_16bitsmallpage[32], BadBlockMgr::SPMARK_END);
    rig->FactoryBad(1, 4);
    rig->programmer.Part(3).PageLoad(5, 0, PageMarkedAt(6).data());  // word 6 is not the mark
    ASSERT_FALSE(rig->PowerUp().error);
    std::vector<uint8_t> expected(32, 0);
    expected[4] = 0x01;
    EXPECT_EQ(rig->PrimaryTable(), expected);

    auto check = [&](std::vector<uint8_t> page) {
        uint8_t* data[4] = {nullptr, nullptr, nullptr, page.data()};
        return rig->host.RunOperation("check", [&] {
            rig->nand->CheckImageBadBlkmark(264, data, BadBlockMgr::DATA_MODE_GANG, 1, 0,
                                            default_BBmark_16bitsmallpage);
        });
    };
    EXPECT_FALSE(check(PageMarkedAt(-1)).error);
    EXPECT_FALSE(check(PageMarkedAt(6)).error);
    const sim::OperationOutcome marked = check(PageMarkedAt(3));
    ASSERT_TRUE(marked.error);
    EXPECT_EQ(marked.error->code, 553u);
    EXPECT_EQ(marked.error->text, "Datafile has invalid bad block mark: blk=1, page=0 BBmark != NULL i =  4\n");
}

TEST_F(SmallPage16Test, MarkMaskRekindsTheDefaultProgram)
{
    auto rig = Rig(0, {{"BB: mark mask", 0xFF00}});
    EXPECT_EQ(rig->nand->m_BBMarkCompMask, 0xFF00);
    EXPECT_EQ(default_BBmark_16bitsmallpage[0], BadBlockMgr::SPMARK_OR_LOW);
    EXPECT_EQ(default_BBmark_16bitsmallpage[6], BadBlockMgr::SPMARK_END);
    // Only the low byte of the mark word counts now.
    std::vector<uint8_t> highByteOnly(528, 0xFF);
    highByteOnly[512] = 0x00;
    rig->programmer.Part(2).PageLoad(7, 0, highByteOnly.data());
    std::vector<uint8_t> lowByteOnly(528, 0xFF);
    lowByteOnly[513] = 0x00;
    rig->programmer.Part(2).PageLoad(8, 1, lowByteOnly.data());
    ASSERT_FALSE(rig->PowerUp().error);
    std::vector<uint8_t> expected(32, 0);
    expected[8] = 0x02;
    EXPECT_EQ(rig->PrimaryTable(), expected);
}

} // namespace
