// The registry's rules with test schemes: registration answers, the first
// scheme with an ID wins, failing queries, and a listing long enough to be
// written in pieces.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "bbm/BBMgr_None.h"
#include "bbm/BadBlockMgr.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/RecordingScheme.h"
#include "tests/support/SchemeTestHost.h"

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

namespace {

using Query = BadBlockMgr::BB_SUPPORT_QUERY_E;

// A test scheme with ID `Id` that answers every question but `Refused`
// (-1: none) and builds a RecordingScheme, or hands out no constructor.
template <uint32_t Id, int Refused = -1, bool NoCtor = false>
bool TestQuery(Query question, void** answer)
{
    static const std::string name = "Test scheme " + std::to_string(Id);
    if (static_cast<int>(question) == Refused)
        return false;
    const BadBlockMgr::BB_SCHEME_IDENTITY scheme{name.c_str(), Id, "..\\TestScheme.cpp",
                                                 NoCtor ? nullptr : &RecordingScheme::Construct};
    return BadBlockMgr::AnswerQuery(scheme, question, answer);
}

// The same ID as TestQuery<0xE1>, registered after it.
bool LaterQueryWithTheSameId(Query question, void** answer)
{
    const BadBlockMgr::BB_SCHEME_IDENTITY scheme{"Later", 0xE1, "..\\Later.cpp", &BBMgr_None::Construct};
    return BadBlockMgr::AnswerQuery(scheme, question, answer);
}

class Registry : public testing::Test {
protected:
    BadBlockMgr* ConstructId(uint32_t id)
    {
        host.features["Bad block handling type"] = id;
        return BadBlockMgr::Construct(&params, nullptr);
    }

    std::string ConstructError(uint32_t id)
    {
        const ReportedError error = ErrorFrom([&] { ConstructId(id); });
        EXPECT_EQ(error.code, 553u);
        return error.text;
    }

    std::string Listing()
    {
        sim::DebugOutput::Clear();
        BadBlockMgr::GetAllBBSchemes();
        return sim::DebugOutput::Text();
    }

    SchemeTestHost host;
    BadBlockMgr::BB_SCHEME_PARAMS params = host.Params();
};

TEST_F(Registry, RegistrationAnswersTheNewCount)
{
    const int before = BadBlockMgr::GetAllBBSchemes();
    EXPECT_EQ(BadBlockMgr::AddBBScheme(&TestQuery<0xE0>), before + 1);
    EXPECT_EQ(BadBlockMgr::AddBBScheme(&TestQuery<0xE0>), before + 2);
    EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), before + 2);
}

TEST_F(Registry, FirstRegisteredSchemeWithTheIdIsBuilt)
{
    BadBlockMgr::AddBBScheme(&TestQuery<0xE1>);
    BadBlockMgr::AddBBScheme(&LaterQueryWithTheSameId);
    BadBlockMgr* scheme = ConstructId(0xE1);
    EXPECT_NE(dynamic_cast<RecordingScheme*>(scheme), nullptr);
    EXPECT_THAT(host.event_log, ElementsAre("Bad blocking scheme = Test scheme 225"));
    scheme->DeleteObj();

    BadBlockMgr::QueryFn query = nullptr;
    EXPECT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0xE1, &query));
    EXPECT_EQ(query, &TestQuery<0xE1>);
}

TEST_F(Registry, SchemesThatCannotAnswerOrBuildAreErrors)
{
    BadBlockMgr::AddBBScheme(&TestQuery<0xE2, BadBlockMgr::BB_QUERY_NAME>);
    BadBlockMgr::AddBBScheme(&TestQuery<0xE3, BadBlockMgr::BB_QUERY_CTOR>);
    BadBlockMgr::AddBBScheme(&TestQuery<0xE4, -1, true>);
    BadBlockMgr::AddBBScheme(&TestQuery<0xE5, BadBlockMgr::BB_QUERY_ID>);
    EXPECT_EQ(ConstructError(0xE2), "Error querying BadBlocking Scheme");
    EXPECT_TRUE(host.event_log.empty());
    EXPECT_EQ(ConstructError(0xE3), "Error constructing BadBlocking Scheme");
    EXPECT_EQ(ConstructError(0xE4), "Error constructing BadBlocking Scheme");
    EXPECT_EQ(ConstructError(0xE5), "Unsupported Bad block handling type ID=0xE5") << "no ID, never found";
    EXPECT_THAT(host.event_log, ElementsAre("Bad blocking scheme = Test scheme 227", "Bad blocking scheme = Test scheme 228"));

    BadBlockMgr* scheme = nullptr;
    EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(&TestQuery<0xE4, -1, true>, &params, &scheme));
    EXPECT_EQ(scheme, nullptr);
    const char* name = "unchanged";
    EXPECT_FALSE(BadBlockMgr::BBSchemeGetName(&TestQuery<0xE2, BadBlockMgr::BB_QUERY_NAME>, &name));
    EXPECT_EQ(name, nullptr);
}

TEST_F(Registry, SchemeThatCannotAnswerIsListedAsAnError)
{
    BadBlockMgr::AddBBScheme(&TestQuery<0xE6, BadBlockMgr::BB_QUERY_FILENAME>);
    BadBlockMgr::AddBBScheme(&TestQuery<0xE7>);
    EXPECT_THAT(Listing(), EndsWith("Error querying BadBlocking Scheme\n"
                                    "    Test scheme 231               \tID=0xE7  FileName=..\\TestScheme.cpp   \n"));
}

TEST_F(Registry, LongListingArrivesWhole)
{
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        BadBlockMgr::AddBBScheme(&TestQuery<0x1E8>);
        expected += "    Test scheme 488               \tID=0x1E8  FileName=..\\TestScheme.cpp   \n";
    }
    const std::string listing = Listing();
    EXPECT_THAT(listing, testing::StartsWith("Registered Bad Blocking schemes are:\n"));
    EXPECT_THAT(listing, EndsWith(expected));
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), BadBlockMgr::GetAllBBSchemes() + 1);
}

TEST_F(Registry, RecordingSchemeIsBuiltByItsId)
{
    BadBlockMgr::AddBBScheme(&RecordingScheme::QueryBBScheme);
    BadBlockMgr* scheme = ConstructId(RecordingScheme::kId);
    ASSERT_NE(dynamic_cast<RecordingScheme*>(scheme), nullptr);
    EXPECT_THAT(host.event_log, ElementsAre(std::string("Bad blocking scheme = ") + RecordingScheme::kName));
    scheme->DeleteObj();
}

} // namespace
