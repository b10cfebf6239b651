// The mark-program builder: the codes it writes, its host buffer, and the
// programs that the mark settings give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "bbm/MarkProgram.h"
#include "tests/support/SchemeHarness.h"

namespace {

using Code = MarkProgram::Code;

std::vector<uint16_t> Codes(const MarkProgram& program, size_t length)
{
    return std::vector<uint16_t>(program.Codes(), program.Codes() + length);
}

TEST(MarkProgram, BuildsSkipCodesAroundTheGivenOnesAndGivesTheBufferBack)
{
    SchemeHarness h;
    const size_t before = h.host.LiveBuffers();
    {
        MarkProgram program(&h.host);
        EXPECT_FALSE(program.Built());
        EXPECT_EQ(program.Codes(), nullptr);
        program.Build(9, {{0, 3}, {5, 3}, {6, 15}});
        ASSERT_TRUE(program.Built());
        EXPECT_EQ(Codes(program, 9), (std::vector<uint16_t>{3, 0, 0, 0, 0, 3, 15, 0, 0}));
        EXPECT_EQ(h.host.LiveBuffers(), before + 1);
    }
    EXPECT_EQ(h.host.LiveBuffers(), before);
    EXPECT_EQ(h.host.BadFrees(), 0u);
}

TEST(MarkProgram, WithoutHostMemoryStaysUnbuilt)
{
    SchemeHarness h;
    MarkProgram program(&h.host);
    h.host.BufAllocFailAt(1);
    program.Build(64, {{63, 15}});
    EXPECT_FALSE(program.Built());
    EXPECT_EQ(program.Codes(), nullptr);
}

TEST(MarkProgram, MasksChooseTheComparedPartOfAWord)
{
    EXPECT_EQ(MarkProgram::MaskedCode(0), std::optional<uint16_t>(BadBlockMgr::SPMARK_AND_WORD));
    EXPECT_EQ(MarkProgram::MaskedCode(1), std::optional<uint16_t>(BadBlockMgr::SPMARK_AND_LOW));
    EXPECT_EQ(MarkProgram::MaskedCode(2), std::optional<uint16_t>(BadBlockMgr::SPMARK_AND_HIGH));
    EXPECT_EQ(MarkProgram::MaskedCode(3), std::nullopt);
}

struct SettingCase {
    const char* name;
    uint32_t wordBytes;
    uint32_t pageWords;
    MarkProgram::Settings settings;
    std::vector<std::pair<uint32_t, uint16_t>> codes;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class SettingCodes : public ::testing::TestWithParam<SettingCase> {};

TEST_P(SettingCodes, AreTheAndCodesOfWord0Word5AndTheOffset)
{
    std::vector<std::pair<uint32_t, uint16_t>> got;
    for (const Code& c : MarkProgram::SettingCodes(GetParam().settings, GetParam().wordBytes, GetParam().pageWords))
        got.emplace_back(c.position, c.code);
    EXPECT_EQ(got, GetParam().codes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingCodes,
    ::testing::Values(SettingCase{"Byte512", 1, 512, {}, {{0, 3}, {5, 3}}},
                      SettingCase{"Byte2048", 1, 2048, {}, {{0, 3}}},
                      SettingCase{"Byte2048Offset2", 1, 2048, {1, 2, 2}, {{0, 3}, {2, 3}}},
                      SettingCase{"OffsetWithoutValid", 1, 2048, {0, 9, 0}, {{0, 3}}},
                      SettingCase{"Word256", 2, 256, {}, {{0, 1}, {5, 1}}},
                      SettingCase{"Word1024MasksWithoutValid", 2, 1024, {0, 2, 2}, {{0, 1}}},
                      SettingCase{"Word1024Offset2Masks2", 2, 1024, {1, 2, 2}, {{0, 5}, {2, 5}}},
                      SettingCase{"Word256Offset3Masks2", 2, 256, {1, 3, 2}, {{0, 5}, {5, 5}, {3, 5}}},
                      SettingCase{"Word256Offset2Masks1", 2, 256, {1, 2, 1}, {{0, 3}, {5, 3}, {2, 3}}},
                      SettingCase{"Word256Masks3KeepsTheWord", 2, 256, {1, 7, 3}, {{0, 1}, {5, 1}, {7, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkProgram, ReachEndsAtTheLastCodeOrTheSpareArea)
{
    EXPECT_EQ(MarkProgram::Reach(64, 64), 63u);
    EXPECT_EQ(MarkProgram::Reach(64, 16), 16u);
    EXPECT_EQ(MarkProgram::Reach(16, 8), 8u);
    EXPECT_EQ(MarkProgram::Reach(9, 64), 8u);
}

TEST(MarkProgram, SettingsAreReadFromTheOptionalFeatures)
{
    SchemeHarness h;
    EXPECT_EQ(MarkProgram::Settings::Read(h.host).valid, 0u);
    h.Features({{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 9}, {"Bad Block Mark Masks", 2}});
    const MarkProgram::Settings s = MarkProgram::Settings::Read(h.host);
    EXPECT_EQ(s.valid, 1u);
    EXPECT_EQ(s.offset, 9u);
    EXPECT_EQ(s.masks, 2u);
}

} // namespace
