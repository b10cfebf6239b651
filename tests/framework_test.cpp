#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "include/FlashAlg64.h"
#include "platform/LM_Phapi.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/MockFlashProgAPI.h"

using ::testing::_;
using ::testing::InSequence;
using ::testing::IsNull;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::StrEq;
using ::testing::StrictMock;

namespace {

DEVPARMS g_parms = DEVPARMS::Make({.numSectors = 7, .supply1Level = 330, .supply2Level = 800, .supply3Level = 300});
DEVPINS g_pins[1] = {DEVPINS::Make(DEVPINS::kNotConnected, DEVPINS::kKindNone)};
DEVSECTORS g_sects[1] = {DEVSECTORS::Make(0, 99)};
DEVSECTORGROUPS g_groups[1] = {DEVSECTORGROUPS::Make(0, 0, 0)};

// TWAlgorithm with its cached host words in view.
class PlainAlgorithm : public TWAlgorithm {
public:
    using TWAlgorithm::TWAlgorithm;
    uint32_t Words() const
    {
        return m_baseAddr | m_gangSktBaseAddr | m_baseAddrCopy1 | m_gangSktBaseAddrCopy1 | m_baseAddrCopy2 |
               m_gangSktBaseAddrCopy2 | m_baseAddr2 | m_baseAddr3;
    }
    std::vector<uint32_t> WordList() const
    {
        return {m_baseAddr,      m_gangSktBaseAddr,      m_baseAddrCopy1, m_gangSktBaseAddrCopy1,
                m_baseAddrCopy2, m_gangSktBaseAddrCopy2, m_baseAddr2,     m_baseAddr3};
    }
};

class PlainFlashAlg : public FlashAlg {
public:
    PlainFlashAlg() : FlashAlg(&g_parms, g_pins, g_sects) {}
};

// A FlashAlg64 object of any kind that counts its destruction and deletion.
class Probe : public FlashAlg64 {
public:
    Probe(uint32_t kind, bool inPool)
        : FlashAlg64(&g_parms, g_pins, g_sects, g_groups, nullptr, static_cast<ALGO_TYPE_E>(kind))
    {
        if (inPool)
            m_algoType |= kInPoolBit;
    }
    ~Probe() override { ++destroyed; }
    uint32_t AlgoTypeGet() override { return m_algoType & 0xFFFF; }
    static void* operator new(size_t size) { return ::operator new(size); }
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* p)
    {
        ++deleted;
        ::operator delete(p);
    }
    static inline int destroyed = 0;
    static inline int deleted = 0;
};

class Framework : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::DebugOutput::Clear();
        LM_Phapi::LMRegisterAPI(nullptr);
        Probe::destroyed = Probe::deleted = 0;
    }
    void TearDown() override { LM_Phapi::LMRegisterAPI(nullptr); }
};

TEST_F(Framework, InitializeBeforeTheHandOverCachesNothing)
{
    PlainAlgorithm alg(&g_parms, g_pins);
    EXPECT_EQ(sim::DebugOutput::Text(), "TWAlgorithm Constructed\n");
    alg.Initialize();
    EXPECT_EQ(alg.Words(), 0u);
    EXPECT_EQ(sim::DebugOutput::Text(), "TWAlgorithm Constructed\n");
}

TEST_F(Framework, InitializeAsksEachAddressOnceAndKeepsThreeCopies)
{
    StrictMock<MockFlashProgAPI> host;
    PlainAlgorithm alg(&g_parms, g_pins, AlgorithmTypes::ALGO_TYPE_FLASH, AlgorithmTypes::PROG_API_FLASH);
    alg.ProgApiPtrSet(&host);
    EXPECT_CALL(host, BaseAddrGet()).WillOnce(Return(0x100));
    EXPECT_CALL(host, GangSktBaseAddrGet()).WillOnce(Return(0x200));
    EXPECT_CALL(host, BaseAddr2Get()).WillOnce(Return(0x300));
    EXPECT_CALL(host, BaseAddr3Get()).WillOnce(Return(0x400));
    alg.Initialize();
    EXPECT_EQ(alg.WordList(), (std::vector<uint32_t>{0x100, 0x200, 0x100, 0x200, 0x100, 0x200, 0x300, 0x400}));
    EXPECT_THAT(sim::DebugOutput::Text(), ::testing::EndsWith("TWAlgorithm Initialized\n"));
}

TEST_F(Framework, OnlyAFlashHostIsRegisteredWithThePlatform)
{
    NiceMock<MockFlashProgAPI> host;
    PlainAlgorithm basic(&g_parms, g_pins);
    EXPECT_EQ(basic.APITypeGet(), AlgorithmTypes::PROG_API_BASIC);
    EXPECT_EQ(basic.AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_GENERIC);
    basic.ProgApiPtrSet(&host);
    EXPECT_THAT(LM_Phapi::m_flashapi_p, IsNull());

    PlainFlashAlg flash;
    EXPECT_EQ(flash.AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_FLASH);
    flash.ProgApiPtrSet(&host);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, &host);
}

TEST_F(Framework, RootPowerSwitchesTheThreeSuppliesInOrder)
{
    StrictMock<MockFlashProgAPI> host;
    PlainAlgorithm alg(&g_parms, g_pins);
    alg.ProgApiPtrSet(&host);
    InSequence order;
    EXPECT_CALL(host, Supply1Set(330, 1));
    EXPECT_CALL(host, Supply2Set(800, 1));
    EXPECT_CALL(host, Supply3Set(300, 1));
    EXPECT_CALL(host, Supply1Set(0, 1));
    EXPECT_CALL(host, Supply2Set(0, 1));
    EXPECT_CALL(host, Supply3Set(0, 1));
    alg.PowerUp();
    alg.PowerDown();
}

TEST_F(Framework, GettersAnswerTheRecords)
{
    Probe alg(AlgorithmTypes::ALGO_TYPE_FLASH64, false);
    EXPECT_EQ(alg.GetDevParms(), &g_parms);
    EXPECT_EQ(alg.GetDevPins(), g_pins);
    EXPECT_EQ(alg.GetDevSectors(), g_sects);
    EXPECT_EQ(alg.GetNumSectors(), 7u);
    EXPECT_EQ(alg.GetDevSectorGroups(), g_groups);
    EXPECT_THAT(alg.GetDevParms64(), IsNull());
    EXPECT_EQ(alg.APITypeGet(), AlgorithmTypes::PROG_API_FLASH);
}

TEST_F(Framework, IsSupportedAnswersImagePagingOnlyAndClearsTheOut)
{
    Probe alg(AlgorithmTypes::ALGO_TYPE_FLASH64, false);
    int dummy = 0;
    void* out = &dummy;
    EXPECT_TRUE(alg.IsSupported(AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING, &out));
    EXPECT_THAT(out, IsNull());
    out = &dummy;
    EXPECT_FALSE(alg.IsSupported(static_cast<AlgorithmTypes::ALG_SUPPORT_QUERY_E>(1), &out));
    EXPECT_THAT(out, IsNull());
    EXPECT_TRUE(alg.IsSupported(AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING, nullptr));
}

// Every default operation: error 33 from its file, then the table's answer.
struct DefaultCase {
    const char* name;
    std::function<int(FlashAlg&)> call; // -1 for operations without a result
    const char* flashAlgFile;
    int flashAlgResult;
    const char* flashAlg64File;
    int flashAlg64Result;
};

constexpr const char* kAlg = "include/FlashAlg";
constexpr const char* kAlg64 = "include/FlashAlg64";

const DefaultCase kDefaultCases[] = {
    {"PowerUp", [](FlashAlg& a) { a.PowerUp(); return -1; }, kAlg, -1, kAlg64, -1},
    {"PowerDown", [](FlashAlg& a) { a.PowerDown(); return -1; }, kAlg, -1, kAlg64, -1},
    {"IDCheck", [](FlashAlg& a) { return int(a.IDCheck()); }, kAlg, 0, kAlg64, 0},
    {"BlankCheck", [](FlashAlg& a) { return int(a.BlankCheck()); }, kAlg, 2, kAlg64, 2},
    {"Erase", [](FlashAlg& a) { return int(a.Erase()); }, kAlg, 2, kAlg64, 2},
    {"Program()", [](FlashAlg& a) { return int(a.Program()); }, kAlg, 2, kAlg, 2},
    {"Protect", [](FlashAlg& a) { return int(a.Protect()); }, kAlg, 2, kAlg64, 2},
    {"Verify()", [](FlashAlg& a) { return int(a.Verify()); }, kAlg, 2, kAlg, 2},
    {"Read()", [](FlashAlg& a) { return int(a.Read()); }, kAlg, 2, kAlg, 2},
    {"Function1", [](FlashAlg& a) { return int(a.Function1(nullptr, 1)); }, kAlg, 0, kAlg64, 0},
    {"Function2", [](FlashAlg& a) { return int(a.Function2(nullptr, 1)); }, kAlg, 0, kAlg64, 0},
    {"Function3", [](FlashAlg& a) { return int(a.Function3(nullptr, 1)); }, kAlg, 0, kAlg64, 0},
    {"Op1", [](FlashAlg& a) { return int(a.Op1(nullptr, 1)); }, kAlg, 0, kAlg64, 0},
    {"Op2", [](FlashAlg& a) { return int(a.Op2(nullptr, 1)); }, kAlg, 0, kAlg64, 0},
    {"Op3", [](FlashAlg& a) { return int(a.Op3(nullptr, 1)); }, kAlg, 0, kAlg64, 0},
    {"EraseBlock", [](FlashAlg& a) { return int(a.EraseBlock(1)); }, kAlg, 0, kAlg64, 0},
    {"ProgramBlock", [](FlashAlg& a) { return int(a.ProgramBlock(1)); }, kAlg, 0, kAlg64, 0},
    {"ProtectBlock", [](FlashAlg& a) { return int(a.ProtectBlock(1)); }, kAlg, 0, kAlg64, 0},
};

// Runs `call` against a host whose ErrorReport returns, and checks the one report.
void ExpectUnsupported(FlashAlg& alg, const std::function<int(FlashAlg&)>& call, const char* file, int result)
{
    StrictMock<MockFlashProgAPI> host;
    alg.ProgApiPtrSet(&host);
    EXPECT_CALL(host, ErrorReport(33, _, StrEq(file), IsNull()));
    EXPECT_EQ(call(alg), result);
    LM_Phapi::LMRegisterAPI(nullptr);
}

TEST_F(Framework, FlashAlgDefaultsReportUnsupported)
{
    for (const DefaultCase& c : kDefaultCases) {
        SCOPED_TRACE(c.name);
        PlainFlashAlg alg;
        ExpectUnsupported(alg, c.call, c.flashAlgFile, c.flashAlgResult);
    }
}

TEST_F(Framework, FlashAlg64DefaultsReportUnsupported)
{
    for (const DefaultCase& c : kDefaultCases) {
        SCOPED_TRACE(c.name);
        Probe alg(AlgorithmTypes::ALGO_TYPE_FLASH64, false);
        ExpectUnsupported(alg, c.call, c.flashAlg64File, c.flashAlg64Result);
    }
    struct PagingCase {
        const char* name;
        std::function<uint32_t(FlashAlg64&, ImagePageInfo&)> call;
    };
    const PagingCase pagingCases[] = {
        {"Program(info)", [](FlashAlg64& a, ImagePageInfo& i) { return a.Program(i); }},
        {"Verify(info)", [](FlashAlg64& a, ImagePageInfo& i) { return a.Verify(i); }},
        {"Read(info)", [](FlashAlg64& a, ImagePageInfo& i) { return a.Read(i); }},
        {"VerifySecProt", [](FlashAlg64& a, ImagePageInfo&) { return a.VerifySecProt(); }},
        {"ReadSecProt", [](FlashAlg64& a, ImagePageInfo&) { return a.ReadSecProt(); }},
    };
    for (const PagingCase& c : pagingCases) {
        SCOPED_TRACE(c.name);
        Probe alg(AlgorithmTypes::ALGO_TYPE_FLASH64, false);
        ImagePageInfo info{};
        ExpectUnsupported(alg, [&](FlashAlg&) { return int(c.call(alg, info)); }, kAlg64, 2);
    }
}

TEST_F(Framework, ADefaultDoesNotReturnWhenTheHostEndsTheOperation)
{
    NiceMock<MockFlashProgAPI> host;
    host.ThrowOnErrorReport();
    Probe alg(AlgorithmTypes::ALGO_TYPE_FLASH64, false);
    alg.ProgApiPtrSet(&host);
    try {
        alg.IDCheck();
        FAIL() << "IDCheck returned";
    } catch (const ReportedError& e) {
        EXPECT_EQ(e.code, 33u);
        EXPECT_EQ(e.file, kAlg64);
        EXPECT_GT(e.line, 0);
        EXPECT_EQ(e.text, "");
    }
}

// AlgorithmDestruct by kind, for heap objects.
struct DestructCase {
    uint32_t kind;
    bool destroys;
};

TEST_F(Framework, AlgorithmDestructTearsDownOnlyTheKindsItKnows)
{
    const DestructCase cases[] = {{1, false}, {2, false}, {3, true},  {4, true},  {5, true},
                                  {6, true},  {7, false}, {8, true},  {9, true},  {10, false}};
    for (const DestructCase& c : cases) {
        SCOPED_TRACE(c.kind);
        Probe::destroyed = Probe::deleted = 0;
        Probe* alg = new Probe(c.kind, false);
        TWAlgorithm::AlgorithmDestruct(alg);
        EXPECT_EQ(Probe::destroyed, c.destroys ? 1 : 0);
        EXPECT_EQ(Probe::deleted, c.destroys ? 1 : 0);
        if (!c.destroys)
            delete static_cast<AlgImagePaging*>(alg);
    }
    TWAlgorithm::AlgorithmDestruct(nullptr);
    EXPECT_THAT(sim::DebugOutput::Text(), ::testing::Not(::testing::HasSubstr("manual delete")));
}

TEST_F(Framework, AlgorithmDestructGivesAPoolObjectBackAsExactlyOneBlock)
{
    void* before = LM_Phapi::AlignedBufGet(8);
    void* storage = LM_Phapi::AlignedBufGet(sizeof(Probe));
    ASSERT_NE(storage, nullptr);
    Probe* alg = new (storage) Probe(AlgorithmTypes::ALGO_TYPE_FLASH64, true);
    EXPECT_EQ(alg->AlgoTypeGet(), 5u);

    TWAlgorithm::AlgorithmDestruct(alg);
    EXPECT_EQ(Probe::destroyed, 1);
    EXPECT_EQ(Probe::deleted, 0);
    EXPECT_THAT(sim::DebugOutput::Text(), ::testing::HasSubstr("TWAlg Destruct: manual delete from LM_Phapi buffer\n"));

    void* next = LM_Phapi::AlignedBufGet(1);
    EXPECT_EQ(next, storage); // the block before it is still live
    LM_Phapi::AlignedBufFree(next);
    LM_Phapi::AlignedBufFree(before);
}

} // namespace
