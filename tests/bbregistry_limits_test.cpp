// The registry's limits: a null entry, and the 257th registration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bbm/BadBlockMgr.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/RecordingScheme.h"
#include "tests/support/SchemeTestHost.h"

namespace {

template <uint32_t Id>
bool TestQuery(BadBlockMgr::BB_SUPPORT_QUERY_E question, void** answer)
{
    const BadBlockMgr::BB_SCHEME_IDENTITY scheme{"Test scheme", Id, "..\\TestScheme.cpp", &RecordingScheme::Construct};
    return BadBlockMgr::AnswerQuery(scheme, question, answer);
}

// One program, one sequence: the registry only ever grows.
TEST(RegistryLimits, NullEntryAndFullRegistry)
{
    SchemeTestHost host;
    BadBlockMgr::BB_SCHEME_PARAMS params = host.Params();

    ASSERT_EQ(BadBlockMgr::AddBBScheme(nullptr), 1);
    const ReportedError error = ErrorFrom([] { BadBlockMgr::GetAllBBSchemes(); });
    EXPECT_EQ(error.code, 32u);
    EXPECT_EQ(error.text, "assert failed: fpQuery!=NULL");

    for (int count = 2; count < 256; ++count)
        ASSERT_EQ(BadBlockMgr::AddBBScheme(&TestQuery<0xC1>), count);
    ASSERT_EQ(BadBlockMgr::AddBBScheme(&TestQuery<0xC2>), 256);

    sim::DebugOutput::Clear();
    EXPECT_EQ(BadBlockMgr::AddBBScheme(&TestQuery<0xC3>), -1);
    EXPECT_EQ(sim::DebugOutput::Text(), "BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #256\n");

    // The lookup passes the null entry by, and the last entry is still there.
    host.features["Bad block handling type"] = 0xC2;
    BadBlockMgr* scheme = BadBlockMgr::Construct(&params, nullptr);
    EXPECT_NE(dynamic_cast<RecordingScheme*>(scheme), nullptr);
    scheme->DeleteObj();
    BadBlockMgr::QueryFn query = nullptr;
    EXPECT_FALSE(BadBlockMgr::GetBBSchemeCallBack(0xC3, &query));
    EXPECT_EQ(query, nullptr);
}

} // namespace
