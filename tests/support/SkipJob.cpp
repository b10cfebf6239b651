/*
 * Marks different factory bad blocks on four parts, runs a skip scheme over them and checks the
 * result, with kSkipJobBad as the one source for both the marks and the placement that Placed
 * expects.
 */
#include "tests/support/SkipJob.h"

#include <string>

const std::set<uint32_t> kSkipJobBad[4] = {{3}, {1, 5}, {}, {2, 3, 4, 60}};

std::vector<uint32_t> Sorted(const std::set<uint32_t>& s)
{
    return {s.begin(), s.end()};
}

SkipJob::SkipJob() : job(GetParam())
{
    for (unsigned dut = 1; dut <= 4; dut++)
        for (uint32_t b : kSkipJobBad[dut - 1])
            job.rig.FactoryBad(dut, b);
}

::testing::AssertionResult SkipJob::Clean()
{
    const std::vector<std::string> v = job.Violations();
    if (!v.empty())
        return ::testing::AssertionFailure() << v.front();
    // Any miscompare the host recorded counts as a failed socket.
    if (!job.rig.host.Miscompares().empty())
        return ::testing::AssertionFailure() << "a socket was failed";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SkipJob::Placed(unsigned dut, uint32_t first, uint32_t count)
{
    return job.SkipPlaced(dut, first, count, kSkipJobBad[dut - 1]);
}

void SkipJob::Run(uint32_t scheme, uint32_t blocks)
{
    job.Start(scheme);
    // These are EXPECTs, so the verify and the final check still run after a failed program.
    EXPECT_EQ(job.Program(0, blocks).result, 0);
    EXPECT_EQ(job.Verify(0, blocks).result, 0);
    EXPECT_TRUE(Clean());
}
