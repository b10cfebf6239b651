// The module's start-up registers the bad-block schemes.
#include <gtest/gtest.h>

#include "bbm/BBMgr_None.h"
#include "bbm/BadBlockMgr.h"
#include "sim/host/PlainProgrammer.h"
#include "sim/ose/LoadModule.h"
#include "tests/support/TestAlgorithm.h"

namespace {

TEST(StartUp, RegistersTheModulesSchemes)
{
    testsupport::TestAlgorithm::Reset();
    sim::PlainProgrammer programmer;
    Bus::Install(&programmer.Bus());
    sim::LoadModuleStart();

    BadBlockMgr::QueryFn query = nullptr;
    EXPECT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0, &query));
    EXPECT_EQ(query, &BBMgr_None::QueryBBScheme);

    sim::LoadModuleStop();
    testsupport::TestAlgorithm::Reset();
}

} // namespace
