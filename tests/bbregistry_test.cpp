// The module's scheme registry: the listing of the built schemes in the
// registry's order with their exact texts, and construction by scheme ID.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bbm/BBMgr_None.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeList.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/SchemeTestHost.h"

using testing::ElementsAre;

namespace {

// Every scheme the module knows, in registration order: ID, display name,
// and source file name where the scheme's own description gives one.
struct Row {
    uint32_t id;
    const char* name;
    const char* file;
};
constexpr Row kRegistryOrder[] = {
    {0, "None", "..\\BBMgr_None.cpp"},
    {1, "Skip Bad Blocks", "..\\BBMgr_Skip.cpp"},
    {53, "Brondel Mode4 style", "..\\BBMgr_MODE4.cpp"},
    {72, "Brondel Mode5 style", "..\\BBMgr_MODE5.cpp"},
    {11, "File System style", "..\\BBMgr_FS.cpp"},
    {33, "Samsung GBBM2", "..\\BBMgr_GBBM2.cpp"},
    {28, "Samsung GBBM2_UPCB", "..\\BBMgr_GBBM2_UPCB.cpp"},
    {39, "Skip Quillon", "..\\BBMgr_Skip_Quillon.cpp"},
    {51, "Tellurion2", "..\\BBMgr_Tellurion2.cpp"},
    {60, "Skip with Specail Bad Block Mark", "..\\BBMgr_Skip_BBMark.cpp"},
    {16, "Samsung Windows CE style", "..\\BBMgr_SamMS.cpp"},
    {21, "1000 Logical Block Skip", "..\\BBMgr_1000_Logical_Block_Skip.cpp"},
    {54, "1000 Logical Block Skip 2.0", "..\\BBMgr_1000_Logical_Block_Skip_2.cpp"},
    {65, "Tellurion2", "..\\BBMgr_Tellurion2_1_27.cpp"},
    {66, "Skip with Partition style", "..\\BBMgr_Skip_Partition.cpp"},
    {6, "Qualcomm MSM6100 style", "..\\BBMgr_Qualcomm.cpp"},
    {26, "Qualcomm Multiple Partition style", "..\\BBMgr_QualcommMPF.cpp"},
    {9, "Qualcomm MSM6100 EFS style", "..\\BBMgr_QualcommEFS.cpp"},
    {88, "Skip_Ketterby", "..\\BBMgr_Skip_Ketterby.cpp"},
    {84, "Skip with DPS", "..\\BBMgr_Skip_DPS.cpp"},
    {93, "Quillon MultiPartition", "..\\BBMgr_Quillon_MultiPartition.cpp"},
    {94, "Skip with Required Good Blocks", "..\\BBMgr_Skip_RGB.cpp"},
    {116, "Generic Multiple Partition", "..\\BBMgr_GenericMPF.cpp"},
    {114, "X-Loader Skip", "..\\BBMgr_X-Loader_Skip.cpp"},
    {115, "Qualcomm Multiple Partition v2.1", "..\\BBMgr_QualcommMPF_21.cpp"},
    {98, "Skip Bad Blocks for MLC", "..\\BBMgr_Skip_MLC.cpp"},
    {95, "GBBM v2.2 for SMD Image Format", "..\\BBMgr_GBBM22_SMDImageFormat.cpp"},
    {107, "Skip Bad Blocks within PrivateArea", "..\\BBMgr_Skip_PrivateArea.cpp"},
    {108, "Monahans BBM", "..\\BBMgr_Monahans.cpp"},
    {112, "Corvell GBBM v2.2", "..\\BBMgr_GBBM22_Corvell.cpp"},
    {120, "Skip with Partition style", "..\\BBMgr_Skip_Partition_OMAP_boot.cpp"},
    {111, "Samsung PocketMory Filesystem", "..\\BBMgr_SAM_PocketMory.cpp"},
    {76, "Datalight FlashFX Pro 3.0", "..\\BBMgr_Datalight_v3.cpp"},
    {105, "Marvell File System", "..\\BBMgr_Marvell.cpp"},
    {99, "MTK File Trans format", "..\\BBMgr_MTK.cpp"},
    {127, "ZEM No Map style", "..\\BBMgr_ZEM_No_Map.cpp"},
    {129, "NFC MPF", "..\\BBMgr_NFC_ECC_Multiple_Partition.cpp"},
    {134, "Skip_MX31", "..\\BBMgr_Skip_MX31.cpp"},
    {23, "Marrowin Navigation Skip", "..\\BBMgr_Marrowin_Nav_Skip.cpp"},
    {56, "Qualcomm MSM6280 EFS style", "..\\BBMgr_Qualcomm6280EFS.cpp"},
    {138, "Skip bad blocks MLC2", "..\\BBMgr_Skip_MLC2.cpp"},
    {176, "Skip bad blocks MLC4", "..\\BBMgr_Skip_MLC4.cpp"},
    {186, "Skip bad blocks MLC5", "..\\BBMgr_Skip_MLC5.cpp"},
    {140, "BBM_ReadBack", "..\\BBMgr_ReadBack.cpp"},
    {141, "TI X-Loader and FFX3.0", "..\\BBMgr_TI_XL_FFX3.cpp"},
    {142, "FlashFX Pro 3.0 with MarvelECC", "..\\BBMgr_Datalight_v3_MVECC.cpp"},
    {149, "Skip with Partition style", "..\\BBMgr_Skip_Partition_NO_OMAP_boot.cpp"},
    {150, "Delcastre Navigation large blocks", "..\\BBMgr_Delcastre_Nav_Skip.cpp"},
    {43, "Qualcomm MSM EFS Skip", "..\\BBMgr_QualcommSkipEFS.cpp"},
    {152, "BBM ICERA", "..\\BBMgr_ICERA.cpp"},
    {136, "Infinion Multiple Partitions style", "..\\BBMgr_InfinionMPF.cpp"},
    {153, "Multiple Parition Skip for MLC", "..\\BBMgr_SkipMPF_MLC.cpp"},
    {139, "Skip bad blocks MLC3", "..\\BBMgr_Skip_MLC3.cpp"},
    {156, "Mixed style Multiple Partition", "..\\BBMgr_MixedStyleMPF.cpp"},
    {157, "MTK NAND FDM 4.5", "..\\BBMgr_MTK_FDM45.cpp"},
    {160, "Multi-Partition w NFC an BBT", "..\\BBMgr_NFC_GMPF_LinBBT.cpp"},
    {77, "Samsung GBBM2.2 For PIA File", "..\\BBMgr_GBBM2_PIA_RFS121.cpp"},
    {166, "Skip HCC EFFS", "..\\BBMgr_Skip_HCC_EFFS.cpp"},
    {173, "Generic MPF NFC_IMX_ECC & BBT", "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT.cpp"},
    {174, "Pentacor NAND", "..\\BBMgr_Pentacor_NAND.cpp"},
    {146, "EMP File System for ROVI2V", "..\\BBMgr_EMP_ROVI2V.cpp"},
    {181, "Skip with Atmel BBM Largepage", "..\\BBMgr_Skip_Atmel_Largepage.cpp"},
    {86, "BroadCom XOR Remapping", "..\\BBMgr_KV310_Broadcom.cpp"},
    {177, "Skip_MX51", "..\\BBMgr_Skip_MX51.cpp"},
    {197, "Skip_iMX51_2Kpage", "..\\BBMgr_Skip_iMX51_2Kpage.cpp"},
    {184, "Multiple Partition Uboot", "..\\BBMgr_MPF_Uboot.cpp"},
    {183, "Skip in Partitions with Table", "..\\BBMgr_Skip_Partition_Table.cpp"},
    {190, "Olbrecht Multiple Partition style", "..\\BBMgr_OlbrechtMPF.cpp"},
    {192, "Skip With Monahans ECC", "..\\BBMgr_Skip_Monahans_ECC.cpp"},
    {201, "Monahans with AtmelECC", "..\\BBMgr_Monahans_AtmelECC.cpp"},
    {206, "Datalight FlashFX Pro 3.3", "..\\BBMgr_Datalight_v33.cpp"},
    {203, "Mixed style Multiple Partition", "..\\BBMgr_HalvardSkipType.cpp"},
    {208, "FlashFX Pro 3.3 with BCM5892", "..\\BBMgr_Datalight_v33_BCM5892.cpp"},
    {209, "Block 0 Only", "..\\BBMgr_Block0Only.cpp"},
    {172, "XSR with ADI solution", "..\\BBMgr_ADI_XSR.cpp"},
    {178, "MTK KRL/QV2/JX5 Style", "..\\BBMgr_MTK_KRL.cpp"},
    {148, "VNT NAND Training", "..\\BBMgr_MTK_VNT.cpp"},
    {210, "Datalight FlashFX Pro 4.1", "..\\BBMgr_Datalight_v41.cpp"},
    {212, "FlashFX Pro 4.1 with OMAP", "..\\BBMgr_Datalight_v41_OMAP.cpp"},
    {213, "MTK_MTD_MP", "..\\BBMgr_MTK_MTD_MP.cpp"},
    {214, "MTK_MTD_MP", "..\\BBMgr_RQ_HIFFS.cpp"},
    {215, "Skip with Partition V21 style", "..\\BBMgr_Skip_Partition_V21.cpp"},
    {217, "Qualcomm Multiple Partition style", "..\\BBMgr_Skip_MPF_OMAP.cpp"},
    {169, "ZEM No Map Config style", "..\\BBMgr_ZEM_No_Map_Config.cpp"},
    {220, "Generic MPF NFC_IMX35_ECC & BBT", "..\\BBMgr_GMPF_NFC_IMX35_BBT.cpp"},
    {219, "QMP with Special BB Mark", "..\\BBMgr_QMPwithSpecialBBM.cpp"},
    {182, "Ulmaris R210 0.4", "..\\BBMgr_UM_R210_04.cpp"},
    {222, "Straven RBA style", "..\\BBMgr_Straven_RBA.cpp"},
};

class ModuleRegistry : public testing::Test {
protected:
    ModuleRegistry() { RegisterBBSchemes(); }

    SchemeTestHost host;
    BadBlockMgr::BB_SCHEME_PARAMS params = host.Params();
};

std::string Answer(BadBlockMgr::QueryFn query, BadBlockMgr::BB_SUPPORT_QUERY_E question)
{
    void* answer = nullptr;
    EXPECT_TRUE(query(question, &answer));
    return static_cast<const char*>(answer);
}

TEST_F(ModuleRegistry, ListingShowsTheBuiltSchemesInRegistryOrder)
{
    std::string expected = "Registered Bad Blocking schemes are:\n";
    int built = 0;
    for (const Row& row : kRegistryOrder) {
        BadBlockMgr::QueryFn query = nullptr;
        if (!BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(row.id), &query))
            continue;
        ++built;
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Answer(query, BadBlockMgr::BB_QUERY_NAME), row.name);
        ASSERT_NE(row.file, nullptr) << "a built scheme names its file";
        EXPECT_EQ(Answer(query, BadBlockMgr::BB_QUERY_FILENAME), row.file);
        char line[200];
        std::snprintf(line, sizeof line, "    %-30s\tID=0x%2X  FileName=%-20s\n", row.name, row.id, row.file);
        expected += line;
    }
    sim::DebugOutput::Clear();
    EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), built) << "no scheme outside the registry's order";
    EXPECT_EQ(sim::DebugOutput::Text(), expected);
}

TEST_F(ModuleRegistry, ListingLineLayout)
{
    sim::DebugOutput::Clear();
    BadBlockMgr::GetAllBBSchemes();
    EXPECT_THAT(sim::DebugOutput::Text(),
                testing::StartsWith("Registered Bad Blocking schemes are:\n"
                                    "    None                          \tID=0x 0  FileName=..\\BBMgr_None.cpp   \n"));
}

TEST_F(ModuleRegistry, SchemeIdBuildsItsScheme)
{
    host.features["Bad block handling type"] = 0;
    BadBlockMgr* scheme = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(scheme, nullptr);
    EXPECT_NE(dynamic_cast<BBMgr_None*>(scheme), nullptr);
    EXPECT_THAT(host.event_log, ElementsAre("Bad blocking scheme = None"));
    scheme->DeleteObj();
}

TEST_F(ModuleRegistry, DeviceRecordMayNameTheSelectingFeature)
{
    host.features["Bad block handling type"] = 2;
    host.features["Scheme of this part"] = 0;
    BadBlockMgr* scheme = BadBlockMgr::Construct(&params, "Scheme of this part");
    EXPECT_NE(dynamic_cast<BBMgr_None*>(scheme), nullptr);
    scheme->DeleteObj();
}

TEST_F(ModuleRegistry, MissingOrUnknownSchemeIdIsAnError)
{
    ReportedError error = ErrorFrom([&] { BadBlockMgr::Construct(&params, nullptr); });
    EXPECT_EQ(error.code, 553u);
    EXPECT_EQ(error.text, "Missing parameter: Bad block handling type");
    EXPECT_EQ(error.file, "BadBlockMgr.cpp");

    const std::pair<uint32_t, const char*> unknown[] = {
        {2, "Unsupported Bad block handling type ID=0x 2"},
        {0x1F3, "Unsupported Bad block handling type ID=0x1F3"},
        {0x100, "Unsupported Bad block handling type ID=0x100"}, // not cut to a byte
    };
    for (auto [id, text] : unknown) {
        host.features["Bad block handling type"] = id;
        error = ErrorFrom([&] { BadBlockMgr::Construct(&params, nullptr); });
        EXPECT_EQ(error.code, 553u);
        EXPECT_EQ(error.text, text);
    }
    EXPECT_TRUE(host.event_log.empty());

    host.features["Scheme of this part"] = 7;
    EXPECT_EQ(ErrorFrom([&] { BadBlockMgr::Construct(&params, "Scheme of this part"); }).text,
              "Unsupported Scheme of this part ID=0x 7");
}

TEST_F(ModuleRegistry, QueryAnswersFourQuestionsOnly)
{
    BadBlockMgr::QueryFn query = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0, &query));
    EXPECT_EQ(query, &BBMgr_None::QueryBBScheme);
    void* slot = &slot;
    EXPECT_FALSE(query(static_cast<BadBlockMgr::BB_SUPPORT_QUERY_E>(4), &slot));
    EXPECT_EQ(slot, &slot) << "the slot stays unchanged";
    EXPECT_TRUE(query(BadBlockMgr::BB_QUERY_ID, &slot));
    EXPECT_EQ(slot, nullptr) << "ID 0";
    EXPECT_TRUE(query(BadBlockMgr::BB_QUERY_CTOR, &slot));
    EXPECT_EQ(reinterpret_cast<BadBlockMgr::CtorFn>(slot), &BBMgr_None::Construct);
}

TEST_F(ModuleRegistry, RegistrationHappensOnce)
{
    const int count = BadBlockMgr::GetAllBBSchemes();
    RegisterBBSchemes();
    EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), count);
}

} // namespace
