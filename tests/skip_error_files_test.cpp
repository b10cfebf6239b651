// Errors raised in code that several schemes share name the reporting
// scheme's own source file, not the file of the shared code, with the line
// there that builds the scheme: the file and line of a report always point
// at one place, read here from the sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
    const char* at;  // what the reported line of that file holds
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

// Line `line` of the module source file named `file`.
std::string SourceLine(const std::string& file, uint32_t line)
{
    const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path().parent_path() / "bbm";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().filename() != file)
            continue;
        std::ifstream in(entry.path());
        std::string text;
        for (uint32_t n = 0; n < line && std::getline(in, text); ++n) {
        }
        return in ? text : "";
    }
    return "";
}

class SharedCheckError : public ::testing::TestWithParam<SharedCheck> {};

TEST_P(SharedCheckError, NamesTheSchemesOwnFile)
{
    SchemeHarness h(GetParam().geometry);
    h.Features({{"Required good block area: Start block", 0}, {"Required good block area: Number of blocks", 4}});
    const sim::ErrorRecord e = ReportedBy([&] { h.Make(GetParam().construct); });
    EXPECT_EQ(e.code, 553u) << e.text;
    EXPECT_EQ(e.file, GetParam().file);
    EXPECT_NE(SourceLine(e.file, e.line).find(GetParam().at), std::string::npos)
        << e.file << " line " << e.line << ": " << SourceLine(e.file, e.line);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, SharedCheckError,
    ::testing::Values(
        // The zone count of the 1000-block schemes.
        SharedCheck{"LBS", &BBMgr_1000_Logical_Block_Skip::Construct, Blocks(512),
                    "BBMgr_1000_Logical_Block_Skip.cpp", "ConstructScheme<BBMgr_1000_Logical_Block_Skip>"},
        SharedCheck{"LBS2", &BBMgr_2_1000_LogBlock_Skip::Construct, Blocks(512),
                    "BBMgr_1000_Logical_Block_Skip_2.cpp", "ConstructScheme<BBMgr_2_1000_LogBlock_Skip>"},
        // The large-page check of the range schemes, asked for by the
        // scheme's own line.
        SharedCheck{"RGB", &BBMgr_Skip_RGB::Construct, SmallSpare(), "BBMgr_Skip_RGB.cpp", "RequireLargePage()"},
        SharedCheck{"Ketterby", &BBMgr_Skip_Ketterby::Construct, SmallSpare(), "BBMgr_Skip_Ketterby.cpp",
                    "RequireLargePage()"},
        // The table-room check of the Brondel schemes.
        SharedCheck{"Mode4", &BBMgr_MODE4::Construct, SmallTablePage(), "BBMgr_MODE4.cpp",
                    "ConstructScheme<BBMgr_MODE4>"},
        SharedCheck{"Mode5", &BBMgr_MODE5::Construct, SmallTablePage(), "BBMgr_MODE5.cpp",
                    "ConstructScheme<BBMgr_MODE5>"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
