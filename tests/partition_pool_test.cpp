// The partition schemes built on pool memory that an earlier object left
// behind: the pool is not cleared between uses, so every pointer member
// must start null by itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bbm/partition/BBMgr_GenericMPF.h"
#include "bbm/partition/BBMgr_HalvardSkipType.h"
#include "bbm/partition/BBMgr_InfinionMPF.h"
#include "bbm/partition/BBMgr_KV310_Broadcom.h"
#include "bbm/partition/BBMgr_Marvell.h"
#include "bbm/partition/BBMgr_QualcommEFS.h"
#include "bbm/partition/BBMgr_QualcommMPF.h"
#include "bbm/partition/BBMgr_QualcommMPF_21.h"
#include "bbm/partition/BBMgr_SkipMPF_MLC.h"
#include "platform/LM_Phapi.h"
#include "tests/support/PartitionJob.h"
#include "tests/support/SchemeHarness.h"

namespace {

struct PoolCase {
    const char* name;
    BadBlockMgr* (*construct)(BadBlockMgr::BB_SCHEME_PARAMS*);
    // The test expects this many after Make and none once the scheme is gone, so a scheme that
    // takes one more buffer needs a new count in the list below.
    size_t buffers;  // host buffers after Initialize
};

// GoogleTest prints a parameter through this overload; without it a failure would show raw bytes.
void PrintTo(const PoolCase& c, std::ostream* os) { *os << c.name; }

class ReusedPool : public ::testing::TestWithParam<PoolCase> {};

TEST_P(ReusedPool, TakesItsHostBuffersAtInitializeAndGivesBackOnlyThose)
{
    Geometry g;
    g.devBlocks = 2048;
    g.imageBlocks = 2048;
    SchemeHarness h(g);
    h.ImageRange();
    // One set of features serves the whole list of schemes: QMP and IMP partitions numbered from
    // 1, and QMP ones numbered from 0.
    h.Features(PartitionFeatures("QMP Partition", 1, {}, 16));
    h.Features(PartitionFeatures("IMP Partition", 1, {}, 16));
    h.Features(PartitionFeatures("QMP Partition", 0, {}, 1));
    h.Features({{"QMP Max Partitions", 1}, {"QMP Data Offset", 0}});
    // The piece that the scheme will get, left full of a former object's bytes.
    constexpr unsigned kBytes = 4096;
    // Taken after the harness is set up and freed right before Make, so that nothing else takes
    // the piece in between. The 0xA5 bytes turn a pointer member that the scheme fails to set into
    // a non-null address, which its destructor would then try to give back.
    void* former = LM_Phapi::AlignedBufGet(kBytes);
    ASSERT_NE(former, nullptr);
    std::memset(former, 0xA5, kBytes);
    LM_Phapi::AlignedBufFree(former);

    SchemePtr scheme = h.Make(GetParam().construct);
    // Without this check a pool that chose another piece would let the test pass without testing
    // anything.
    ASSERT_EQ(static_cast<void*>(scheme.get()), former) << "the pool hands out its last piece again";
    EXPECT_EQ(h.host.LiveBuffers(), GetParam().buffers);
    h.PowerUp(*scheme, {{9, 0x1}});
    // Destroys the scheme while the harness still counts, so a stale pointer given back shows in
    // BadFrees and a lost buffer in LiveBuffers.
    scheme.reset();
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
    EXPECT_EQ(h.host.BadFrees(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Schemes, ReusedPool,
                         ::testing::Values(PoolCase{"QualcommMPF", &BBMgr_QualcommMPF::Construct, 5},
                                           PoolCase{"GenericMPF", &BBMgr_GenericMPF::Construct, 5},
                                           PoolCase{"Infinion", &BBMgr_InfinionMPF::Construct, 5},
                                           PoolCase{"SkipMpfMlc", &BBMgr_SkipMPF_MLC::Construct, 5},
                                           PoolCase{"Marvell", &BBMgr_Marvell::Construct, 5},
                                           PoolCase{"Broadcom", &BBMgr_KV310_Broadcom::Construct, 8},
                                           PoolCase{"Mpf21", &BBMgr_QualcommMPF_21::Construct, 5},
                                           PoolCase{"EFS", &BBMgr_QualcommEFS::Construct, 4},
                                           PoolCase{"Halvard", &BBMgr_HalvardSkipType::Construct, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
