#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "include/ByteOrder.h"
#include "lm/LoadModule.h"

namespace {

std::string Text(const uint8_t* bytes, size_t size)
{
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

// Every byte from `from` to the end of the field is zero.
bool ZeroFilled(const uint8_t* begin, const uint8_t* end)
{
    for (const uint8_t* p = begin; p != end; ++p)
        if (*p)
            return false;
    return true;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "Builddate=" then month name, day without padding, year, hh:mm:ss.
bool IsBuildDate(const std::string& line)
{
    std::istringstream in(line);
    std::string key, month, day, year, time;
    std::getline(in, key, '=');
    in >> month >> day >> year >> time;
    const std::string months[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
    const auto digits = [](const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; };
    return key == "Builddate" && std::find(std::begin(months), std::end(months), month) != std::end(months) &&
           digits(day) && day[0] != '0' && day.size() <= 2 && digits(year) && year.size() == 4 && time.size() == 8 &&
           digits(time.substr(0, 2)) && time[2] == ':' && digits(time.substr(3, 2)) && time[5] == ':' &&
           digits(time.substr(6, 2)) && line == key + "=" + month + " " + day + " " + year + " " + time;
}

TEST(ConfigurationRecord, HeaderWordsAreBigEndian)
{
    const uint8_t* r = lm_configuration.data();
    ASSERT_EQ(sizeof(lm_configuration), 4164u);
    EXPECT_EQ(ByteOrder::LoadBe32(r + 0), 0x2BAD4ADAu);
    const uint8_t marker[] = {0x2B, 0xAD, 0x4A, 0xDA};
    EXPECT_TRUE(std::equal(marker, marker + 4, r));
    EXPECT_EQ(ByteOrder::LoadBe32(r + 4), 4096u);
    EXPECT_EQ(ByteOrder::LoadBe32(r + 8), 270u);
    EXPECT_EQ(ByteOrder::LoadBe32(r + 12), 0u);
    EXPECT_EQ(ByteOrder::LoadBe32(r + 16), 0u);
    EXPECT_TRUE(ZeroFilled(r + 24, r + 36));
    EXPECT_EQ(Text(r + 36, 16), std::string("OSE load module") + '\0');
    EXPECT_TRUE(ZeroFilled(r + 36 + 15, r + 68));
}

TEST(ConfigurationRecord, TextIsTheEightLinesZeroFilled)
{
    const uint8_t* text = lm_configuration.data() + 68;
    const std::string expected =
        "OSE_LM_IDENTITY=7A0E5B2D\n"
        "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
        "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
        "OSE_LM_POOL_SIZE=0x8000\n"
        "OSE_LM_SUPERVISOR_MODE=YES\n"
        "OSE_LM_MAIN_NAME=7A0E5B2D\n"
        "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
        "OSE_LM_MAIN_PRIORITY=20\n";
    EXPECT_EQ(Text(text, expected.size()), expected);
    EXPECT_TRUE(ZeroFilled(text + expected.size(), lm_configuration.data() + lm_configuration.size()));
}

TEST(SignatureBlock, TitleAndFiveLines)
{
    const uint8_t* b = algo_signature.data();
    ASSERT_EQ(sizeof(algo_signature), 1040u);
    const std::string title = "Velquor Corporation Algorithm";
    EXPECT_EQ(Text(b, title.size()), title);
    EXPECT_TRUE(ZeroFilled(b + title.size(), b + 40));

    const std::string text(reinterpret_cast<const char*>(b + 40));
    ASSERT_LT(text.size(), 1000u);
    EXPECT_TRUE(ZeroFilled(b + 40 + text.size(), b + 1040));

#if defined(__clang__)
    const std::string compiler = "clang " __clang_version__;
#else
    const std::string compiler = "GCC " __VERSION__;
#endif
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 5u) << text;
    EXPECT_EQ(lines[0], "OS=OSE 4.3.1");
    EXPECT_EQ(lines[1], "Compiler=" + compiler);
    EXPECT_TRUE(IsBuildDate(lines[2])) << lines[2];
    EXPECT_EQ(lines[3], "Encryption=1");
    const std::string signature = "Signature=";
    ASSERT_EQ(lines[4].substr(0, signature.size()), signature);
    const std::string value = lines[4].substr(signature.size());
    EXPECT_EQ(value.size(), 58u);
    EXPECT_EQ(value.find_first_not_of("0123456789ABCDEF"), std::string::npos) << value;
}

} // namespace
