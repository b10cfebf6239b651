// Construction of the algorithm from device records: the values it derives,
// the records it keeps, and the records it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/SchemeList.h"
#include "devices/Adapters.h"
#include "nand/StdNand.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/StdNandRig.h"

namespace {

struct Derived {
    const char* name;
    uint8_t width;
    uint32_t markPosition;
    bool use8BitMarking;
    uint8_t offset;
    uint16_t compareMask;
};

TEST(StdNandConstruct, MarkOffsetAndCompareMaskFollowTheRecord)
{
    const Derived cases[] = {
        {"8-bit, no position", 8, 0, false, 5, 0xFF00},
        {"8-bit, position 3", 8, 0x8003, false, 3, 0xFF00},
        {"16-bit, no position", 16, 0, false, 0, 0x0000},
        {"16-bit, 8-bit marks", 16, 0, true, 2, 0x0000},
        {"16-bit, position 7", 16, 0x8007, true, 7, 0x0000},
    };
    for (const Derived& c : cases) {
        SCOPED_TRACE(c.name);
        DevParmsFields f = NandRecords::Base8();
        f.dataWidthBits = c.width;
        f.bbmarkPosition = c.markPosition;
        NandRecords r = NandRecords::LargePage8(f);
        StdNand* nand = StdNand::CreateObj(&r.parms, nullptr, r.sectors.data(), &r.params, 0, 0, 0, 0, 0,
                                           c.use8BitMarking);
        ASSERT_NE(nand, nullptr);
        EXPECT_EQ(nand->m_BadBlkmarkOffset, c.offset);
        EXPECT_EQ(nand->m_DataCompMask, c.compareMask);
        EXPECT_EQ(nand->m_PageBytes, (2048u + 64u) * c.width / 8);
        EXPECT_EQ(nand->AlgoTypeGet(), 5u);
        TWAlgorithm::AlgorithmDestruct(nand);
    }
}

TEST(StdNandConstruct, NewestConstructorKeepsEveryRecord)
{
    NandRecords r = NandRecords::WithOtp();
    DEVSECTORGROUPS groups[] = {DEVSECTORGROUPS::Make(0, 1024, 4), DEVSECTORGROUPS::Make(4096, 2048, 2),
                                DEVSECTORGROUPS::Make(0, 0, 0)};
    auto* parms64 = reinterpret_cast<DEVPARMS_64*>(groups);
    NandDieInfo die{0xDA, PIN_DUT_CE, 0, 63, {}};
    StdNand* nand = StdNand::CreateObj(&r.parms, nullptr, groups, &r.params, r.Otp(), &die, parms64,
                                       AlgorithmTypes::ALGO_TYPE_FLASH64, 1, 2, 3, 4, 0x100000000ull, false);
    ASSERT_NE(nand, nullptr);
    EXPECT_EQ(nand->GetDevSectors(), nullptr);
    EXPECT_EQ(nand->GetDevSectorGroups(), groups);
    EXPECT_EQ(nand->GetDevParms64(), parms64);
    EXPECT_EQ(nand->m_pOtpInfo, r.Otp());
    EXPECT_EQ(nand->m_pDieInfo, &die);
    EXPECT_EQ(nand->m_DieAvailStart, 1u);
    EXPECT_EQ(nand->m_DieImageStart, 2u);
    EXPECT_EQ(nand->m_DieAvailEnd, 3u);
    EXPECT_EQ(nand->m_DieImageEnd, 4u);
    EXPECT_EQ(nand->m_WholeMaxSize, 0x100000000ull);
    const std::vector<uint8_t> groupBytes = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0, 0, 4,     // start 0, 1024 bytes, 4 sectors
        0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0x08, 0, 0, 0, 0, 2,  // start 4096, 2048 bytes, 2 sectors
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,        // end of the list
    };
    const auto* held = reinterpret_cast<const uint8_t*>(nand->GetDevSectorGroups());
    EXPECT_EQ(std::vector<uint8_t>(held, held + sizeof groups), groupBytes);
    const SectorSpan fifth = DEVSECTORGROUPS::Locate(nand->GetDevSectorGroups(), 5);
    EXPECT_EQ(fifth, (SectorSpan{6144, 2048}));
    EXPECT_EQ(DEVSECTORGROUPS::Locate(nand->GetDevSectorGroups(), 6), (SectorSpan{0, 0}));
    TWAlgorithm::AlgorithmDestruct(nand);
}

TEST(StdNandConstruct, ObsoleteRecordOnlyForLegacyAdapters)
{
    for (const bool legacy : {true, false}) {
        SCOPED_TRACE(legacy ? "legacy adapter" : "other adapter");
        DevParmsFields f = NandRecords::Base8();
        f.adapterNumber = legacy ? Adapters::kLegacyAdapters[0] : 4711;
        NandRecords r = NandRecords::LargePage8(f);
        StdNandParams old{64, 64, 4, 4, 2048, 64, 3, 30, 500};
        sim::DebugOutput::Clear();
        StdNand* nand = StdNand::CreateObj(&r.parms, nullptr, r.sectors.data(), &old, false);
        ASSERT_NE(nand, nullptr);
        const bool refused =
            sim::DebugOutput::Text().find("Obsolete ctor used; please use Parameterset with Pins") !=
            std::string::npos;
        EXPECT_EQ(refused, !legacy);
        if (legacy) {
            EXPECT_EQ(nand->m_pinWE, PIN_A6);
            EXPECT_EQ(nand->m_pinOE, PIN_A7);
            EXPECT_EQ(nand->m_pinALE, PIN_A5);
            EXPECT_EQ(nand->m_pinCLE, PIN_A4);
            EXPECT_EQ(nand->m_pinSE, PIN_A9);
        }
        EXPECT_EQ(nand->m_pinCE, PIN_DUT_CE);
        EXPECT_EQ(nand->m_BlockSelectOffset, 0u);
        EXPECT_EQ(nand->m_WholeMaxSize, 0u);
        TWAlgorithm::AlgorithmDestruct(nand);
    }
}

TEST(StdNandConstruct, AdapterWithSeOnA9RefusesAnotherSeLine)
{
    for (const PIN_NAME_E se : {PIN_A9, PIN_A10}) {
        DevParmsFields f = NandRecords::Base8();
        f.adapterNumber = Adapters::kSeOnA9Adapter;
        NandRecords r = NandRecords::LargePage8(f);
        r.params.PinSE = se;
        sim::DebugOutput::Clear();
        StdNand* nand = StdNand::CreateObj(&r.parms, nullptr, r.sectors.data(), &r.params, 0, 0, 0, 0, 0, false);
        const bool refused = sim::DebugOutput::Text().find("SE pin must be A9") != std::string::npos;
        EXPECT_EQ(refused, se != PIN_A9);
        TWAlgorithm::AlgorithmDestruct(nand);
    }
}

// An address style above 7 would send reads and programs with no address:
// it is refused when the object is built and at every initialisation, on
// the standard FPGA as on the accelerated one.
TEST(StdNandConstruct, AddressStyleAboveSevenIsRefused)
{
    RegisterBBSchemes();
    for (const uint16_t fpga : {uint16_t{0x0100}, uint16_t{0xF110}}) {
        SCOPED_TRACE(fpga);
        NandRecords r = NandRecords::LargePage8();
        r.params.AleStyle = 8;
        sim::ProgrammerConfig config;
        config.fpgaVersion = fpga;
        StdNandRig rig(r, config);
        rig.host.FeatureSet("Bad block handling type", 0);
        sim::DebugOutput::Clear();
        rig.Create();
        EXPECT_NE(sim::DebugOutput::Text().find("m_AleStyle invalid"), std::string::npos);
        const sim::OperationOutcome init = rig.Initialize();
        ASSERT_TRUE(init.error);
        EXPECT_EQ(init.error->code, 552u);
        EXPECT_EQ(init.error->text, "m_AleStyle invalid");
    }
}

struct MarkPages {
    uint32_t options;
    std::vector<int> pages;
};

// The mark pages of a block of 4 pages: first, second-last, last, of those
// the record names; pages 0 and 1 when it names none.
TEST(StdNandConstruct, MarkPagesFollowTheRecordsOptions)
{
    using namespace NandFlagsC;
    const MarkPages cases[] = {
        {0, {0, 1}},
        {NAND_BBMARK_FIRST_PAGE | NAND_BBMARK_LAST_PAGE, {0, 3}},
        {NAND_BBMARK_SECOND_LAST_PAGE, {2}},
        {NAND_BBMARK_LAST_PAGE, {3}},
        {NAND_BBMARK_FIRST_PAGE | NAND_BBMARK_SECOND_LAST_PAGE | NAND_BBMARK_LAST_PAGE, {0, 2, 3}},
    };
    for (const MarkPages& c : cases) {
        SCOPED_TRACE(c.options);
        DevParmsFields f = NandRecords::Base8();
        f.nandFlagsC = c.options;
        NandRecords r = NandRecords::LargePage8(f);
        StdNand* nand = StdNand::CreateObj(&r.parms, nullptr, r.sectors.data(), &r.params, 0, 0, 0, 0, 0, false);
        std::vector<int> pages;
        for (int i = 0; i < nand->GetBBMarkPages(9); i++)
            pages.push_back(nand->GetRealBBMarkPage(9, i));
        EXPECT_EQ(pages, c.pages);
        TWAlgorithm::AlgorithmDestruct(nand);
    }
}

} // namespace
