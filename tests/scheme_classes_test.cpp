// Every built scheme in the registry: each ID builds its own class and
// posts its name.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "bbm/SchemeList.h"
#include "bbm/format/BBMgr_Datalight_v3.h"
#include "bbm/format/BBMgr_Datalight_v33.h"
#include "bbm/format/BBMgr_Datalight_v33_BCM5892.h"
#include "bbm/format/BBMgr_Datalight_v3_MVECC.h"
#include "bbm/format/BBMgr_Datalight_v41.h"
#include "bbm/format/BBMgr_Datalight_v41_OMAP.h"
#include "bbm/format/BBMgr_GMPF_NFC_IMX35_BBT.h"
#include "bbm/format/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"
#include "bbm/format/BBMgr_MPF_Uboot.h"
#include "bbm/format/BBMgr_MTK.h"
#include "bbm/format/BBMgr_MTK_FDM45.h"
#include "bbm/format/BBMgr_MTK_KRL.h"
#include "bbm/format/BBMgr_MixedStyleMPF.h"
#include "bbm/format/BBMgr_NFC_GMPF_LinBBT.h"
#include "bbm/format/BBMgr_SAM_PocketMory.h"
#include "bbm/format/BBMgr_Skip_HCC_EFFS.h"
#include "bbm/format/BBMgr_Skip_MX31.h"
#include "bbm/format/BBMgr_Skip_MX51.h"
#include "bbm/format/BBMgr_Skip_iMX51_2Kpage.h"
#include "bbm/format/BBMgr_TI_XL_FFX3.h"
#include "bbm/partition/BBMgr_GenericMPF.h"
#include "bbm/partition/BBMgr_HalvardSkipType.h"
#include "bbm/partition/BBMgr_InfinionMPF.h"
#include "bbm/partition/BBMgr_KV310_Broadcom.h"
#include "bbm/partition/BBMgr_MTK_MTD_MP.h"
#include "bbm/partition/BBMgr_Marvell.h"
#include "bbm/partition/BBMgr_NFC_ECC_Multiple_Partition.h"
#include "bbm/partition/BBMgr_OlbrechtMPF.h"
#include "bbm/partition/BBMgr_QMPwithSpecialBBM.h"
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/BBMgr_Qualcomm6280EFS.h"
#include "bbm/partition/BBMgr_QualcommEFS.h"
#include "bbm/partition/BBMgr_QualcommMPF.h"
#include "bbm/partition/BBMgr_QualcommMPF_21.h"
#include "bbm/partition/BBMgr_QualcommSkipEFS.h"
#include "bbm/partition/BBMgr_Quillon_MultiPartition.h"
#include "bbm/partition/BBMgr_SkipMPF_MLC.h"
#include "bbm/partition/BBMgr_Skip_MPF_OMAP.h"
#include "bbm/partition/BBMgr_Skip_Partition.h"
#include "bbm/partition/BBMgr_Skip_Partition_NO_OMAP_boot.h"
#include "bbm/partition/BBMgr_Skip_Partition_OMAP_boot.h"
#include "bbm/partition/BBMgr_Skip_Partition_Table.h"
#include "bbm/partition/BBMgr_Skip_Partition_V21.h"
#include "bbm/partition/BBMgr_Tellurion2.h"
#include "bbm/partition/BBMgr_Tellurion2_1_27.h"
#include "bbm/partition/BBMgr_UM_R210_04.h"
#include "bbm/partition/BBMgr_X-Loader_Skip.h"
#include "bbm/skip/BBMgr_1000_Logical_Block_Skip.h"
#include "bbm/skip/BBMgr_1000_Logical_Block_Skip_2.h"
#include "bbm/skip/BBMgr_Block0Only.h"
#include "bbm/skip/BBMgr_Delcastre_Nav_Skip.h"
#include "bbm/skip/BBMgr_EMP_ROVI2V.h"
#include "bbm/skip/BBMgr_FS.h"
#include "bbm/skip/BBMgr_MODE4.h"
#include "bbm/skip/BBMgr_MODE5.h"
#include "bbm/skip/BBMgr_Marrowin_Nav_Skip.h"
#include "bbm/skip/BBMgr_Skip.h"
#include "bbm/skip/BBMgr_Skip_BBMark.h"
#include "bbm/skip/BBMgr_Skip_DPS.h"
#include "bbm/skip/BBMgr_Skip_Ketterby.h"
#include "bbm/skip/BBMgr_Skip_MLC.h"
#include "bbm/skip/BBMgr_Skip_MLC2.h"
#include "bbm/skip/BBMgr_Skip_MLC3.h"
#include "bbm/skip/BBMgr_Skip_MLC4.h"
#include "bbm/skip/BBMgr_Skip_MLC5.h"
#include "bbm/skip/BBMgr_Skip_Monahans_ECC.h"
#include "bbm/skip/BBMgr_Skip_PrivateArea.h"
#include "bbm/skip/BBMgr_Skip_Quillon.h"
#include "bbm/skip/BBMgr_Skip_RGB.h"
#include "bbm/table/BBMgr_ADI_XSR.h"
#include "bbm/table/BBMgr_GBBM2.h"
#include "bbm/table/BBMgr_GBBM22_Corvell.h"
#include "bbm/table/BBMgr_GBBM22_SMDImageFormat.h"
#include "bbm/table/BBMgr_GBBM2_PIA_RFS121.h"
#include "bbm/table/BBMgr_GBBM2_UPCB.h"
#include "bbm/table/BBMgr_ICERA.h"
#include "bbm/table/BBMgr_MTK_VNT.h"
#include "bbm/table/BBMgr_Monahans.h"
#include "bbm/table/BBMgr_Monahans_AtmelECC.h"
#include "bbm/table/BBMgr_Pentacor_NAND.h"
#include "bbm/table/BBMgr_RQ_HIFFS.h"
#include "bbm/table/BBMgr_SamMS.h"
#include "bbm/table/BBMgr_Straven_RBA.h"
#include "bbm/table/BBMgr_ZEM_No_Map.h"
#include "bbm/table/BBMgr_ZEM_No_Map_Config.h"
#include "tests/support/SchemeHarness.h"

namespace {

struct Entry {
    uint32_t id;
    const char* name;
    const std::type_info& type;
};

void PrintTo(const Entry& e, std::ostream* os) { *os << e.name; }

class SchemeClasses : public ::testing::TestWithParam<Entry> {};

TEST_P(SchemeClasses, SchemeIdBuildsItsClassAndPostsItsName)
{
    RegisterBBSchemes();
    Geometry g;
    g.devBlocks = 2048;
    SchemeHarness h(g);
    SchemePtr scheme = h.ConstructById(GetParam().id);
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(typeid(*scheme), GetParam().type);
    EXPECT_EQ(h.host.EventLog(), (std::vector<std::string>{std::string("Bad blocking scheme = ") + GetParam().name}));
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, SchemeClasses,
    ::testing::Values(Entry{1, "Skip Bad Blocks", typeid(BBMgr_Skip)},
                      Entry{181, "Skip with Atmel BBM Largepage", typeid(BBMgr_Skip)},
                      Entry{53, "Brondel Mode4 style", typeid(BBMgr_MODE4)},
                      Entry{72, "Brondel Mode5 style", typeid(BBMgr_MODE5)},
                      Entry{11, "File System style", typeid(BBMgrFS)},
                      Entry{39, "Skip Quillon", typeid(BBMgr_Skip_Quillon)},
                      Entry{60, "Skip with Specail Bad Block Mark", typeid(BBMgr_Skip_BBMark)},
                      Entry{21, "1000 Logical Block Skip", typeid(BBMgr_1000_Logical_Block_Skip)},
                      Entry{54, "1000 Logical Block Skip 2.0", typeid(BBMgr_2_1000_LogBlock_Skip)},
                      Entry{88, "Skip_Ketterby", typeid(BBMgr_Skip_Ketterby)},
                      Entry{84, "Skip with DPS", typeid(BBMgr_Skip_DPS)},
                      Entry{94, "Skip with Required Good Blocks", typeid(BBMgr_Skip_RGB)},
                      Entry{98, "Skip Bad Blocks for MLC", typeid(BBMgr_Skip_MLC)},
                      Entry{107, "Skip Bad Blocks within PrivateArea", typeid(BBMgr_Skip_PRA)},
                      Entry{23, "Marrowin Navigation Skip", typeid(BBMgr_Marrowin_Nav_Skip)},
                      Entry{138, "Skip bad blocks MLC2", typeid(BBMgr_Skip_MLC2)},
                      Entry{176, "Skip bad blocks MLC4", typeid(BBMgr_Skip_MLC4)},
                      Entry{186, "Skip bad blocks MLC5", typeid(BBMgr_Skip_MLC5)},
                      Entry{150, "Delcastre Navigation large blocks", typeid(BBMgr_Delcastre_Nav_Skip)},
                      Entry{139, "Skip bad blocks MLC3", typeid(BBMgr_Skip_MLC3)},
                      Entry{146, "EMP File System for ROVI2V", typeid(BBMgr_EMP_ROVI2V)},
                      Entry{192, "Skip With Monahans ECC", typeid(BBMgr_Skip_Monahans_ECC)},
                      Entry{209, "Block 0 Only", typeid(BBMgr_Block0OnlyType)},
                      Entry{6, "Qualcomm MSM6100 style", typeid(BBMgr_Qualcomm)},
                      Entry{26, "Qualcomm Multiple Partition style", typeid(BBMgr_QualcommMPF)},
                      Entry{217, "Qualcomm Multiple Partition style", typeid(BBMgr_Skip_MPF_OMAP)},
                      Entry{190, "Olbrecht Multiple Partition style", typeid(BBMgr_OlbrechtMPF)},
                      Entry{219, "QMP with Special BB Mark", typeid(BBMgr_QMP_spBBM)},
                      Entry{115, "Qualcomm Multiple Partition v2.1", typeid(BBMgr_QualcommMPF_21)},
                      Entry{182, "Ulmaris R210 0.4", typeid(BBMgr_UM_R210_04)},
                      Entry{9, "Qualcomm MSM6100 EFS style", typeid(BBMgr_QualcommEFS)},
                      Entry{56, "Qualcomm MSM6280 EFS style", typeid(BBMgr_Qualcomm6280EFS)},
                      Entry{43, "Qualcomm MSM EFS Skip", typeid(BBMgr_QualcommSkipEFS)},
                      Entry{203, "Mixed style Multiple Partition", typeid(BBMgr_HalvardSkipType)},
                      Entry{116, "Generic Multiple Partition", typeid(BBMgr_GenericMPF)},
                      Entry{114, "X-Loader Skip", typeid(BBMgr_XLoader_Skip)},
                      Entry{129, "NFC MPF", typeid(BBMgr_NFC_ECC_Multiple_Parition)},
                      Entry{136, "Infinion Multiple Partitions style", typeid(BBMgr_InfinionMPF)},
                      Entry{153, "Multiple Parition Skip for MLC", typeid(BBMgr_SkipMPF_MLC)},
                      Entry{86, "BroadCom XOR Remapping", typeid(BBMgr_KV310_Broadcom)},
                      Entry{105, "Marvell File System", typeid(BBMgr_Marvell)},
                      Entry{99, "MTK File Trans format", typeid(BBMgr_MTK)},
                      Entry{157, "MTK NAND FDM 4.5", typeid(BBMgr_MTK_FDM45)},
                      Entry{178, "MTK KRL/QV2/JX5 Style", typeid(BBMgr_MTK_KRL)},
                      Entry{213, "MTK_MTD_MP", typeid(BBMgr_MTK_MTD_MP)},
                      Entry{93, "Quillon MultiPartition", typeid(BBMgr_QuillonMP)},
                      Entry{183, "Skip in Partitions with Table", typeid(BBMgr_Skip_Partition_Table)},
                      Entry{66, "Skip with Partition style", typeid(BBMgr_SkipMPF)},
                      Entry{120, "Skip with Partition style", typeid(BBMgr_SkipMPF_OMAP)},
                      Entry{149, "Skip with Partition style", typeid(BBMgr_SkipMPF_No_OMAP)},
                      Entry{215, "Skip with Partition V21 style", typeid(BBMgr_SkipMPF_V21)},
                      Entry{51, "Tellurion2", typeid(BBMgr_Tellurion2)},
                      Entry{65, "Tellurion2", typeid(BBMgr_Tellurion2_1)},
                      Entry{134, "Skip_MX31", typeid(BBMgr_Skip_MX31)},
                      Entry{156, "Mixed style Multiple Partition", typeid(BBMgr_MixedStyleMPF)},
                      Entry{160, "Multi-Partition w NFC an BBT", typeid(BBMgr_NFC_GMPF_LinBBT)},
                      Entry{173, "Generic MPF NFC_IMX_ECC & BBT", typeid(BBMgr_GMPF_NFC_IMX_ECC_BBT)},
                      Entry{177, "Skip_MX51", typeid(BBMgr_Skip_MX51)},
                      Entry{197, "Skip_iMX51_2Kpage", typeid(BBMgr_Skip_iMX51_2Kpage)},
                      Entry{184, "Multiple Partition Uboot", typeid(BBMgr_MPF_Uboot)},
                      Entry{220, "Generic MPF NFC_IMX35_ECC & BBT", typeid(BBMgr_GMPF_NFC_IMX35_BBT)},
                      Entry{16, "Samsung Windows CE style", typeid(BBMgr_SamMS)},
                      Entry{108, "Monahans BBM", typeid(BBMgr_Monahans)},
                      Entry{127, "ZEM No Map style", typeid(BBMgrZEM_No_Map)},
                      Entry{152, "BBM ICERA", typeid(BBMgr_ICERA)},
                      Entry{174, "Pentacor NAND", typeid(BBMgr_Pentacor_NAND)},
                      Entry{201, "Monahans with AtmelECC", typeid(BBMgr_Monahans_AtmelECC)},
                      Entry{148, "VNT NAND Training", typeid(BBMgr_MTK_VNT)},
                      Entry{214, "MTK_MTD_MP", typeid(BBMgr_RQ_HIFFS)},
                      Entry{169, "ZEM No Map Config style", typeid(BBMgrZEM_No_Map_Config)},
                      Entry{222, "Straven RBA style", typeid(BBMgrStravenRBA)},
                      Entry{33, "Samsung GBBM2", typeid(BBMgr_GBBM2)},
                      Entry{28, "Samsung GBBM2_UPCB", typeid(BBMgr_GBBM2_UPCB)},
                      Entry{95, "GBBM v2.2 for SMD Image Format", typeid(BBMgr_GBBM22_SMDImageFormat)},
                      Entry{112, "Corvell GBBM v2.2", typeid(BBMgr_GBBM22_Corvell)},
                      Entry{77, "Samsung GBBM2.2 For PIA File", typeid(BBMgr_GBBM2_PIA_RFS121)},
                      Entry{172, "XSR with ADI solution", typeid(BBMgr_ADI_XSR)},
                      Entry{111, "Samsung PocketMory Filesystem", typeid(BBMgr_SAMSUNG_Pocketmory)},
                      Entry{76, "Datalight FlashFX Pro 3.0", typeid(BBMgrDatalight_v3)},
                      Entry{141, "TI X-Loader and FFX3.0", typeid(BBMgr_TI_XL_FFX3)},
                      Entry{142, "FlashFX Pro 3.0 with MarvelECC", typeid(BBMgrDatalight_v3MVECC)},
                      Entry{166, "Skip HCC EFFS", typeid(BBMgr_Skip_HCC_EFFS)},
                      Entry{206, "Datalight FlashFX Pro 3.3", typeid(BBMgrDatalight_v33)},
                      Entry{208, "FlashFX Pro 3.3 with BCM5892", typeid(BBMgrDatalight_v33_BCM5892)},
                      Entry{210, "Datalight FlashFX Pro 4.1", typeid(BBMgrDatalight_v41)},
                      Entry{212, "FlashFX Pro 4.1 with OMAP", typeid(BBMgrDatalight_v41_OMAP)}),
    [](const auto& info) { return "Id" + std::to_string(info.param.id); });

} // namespace
