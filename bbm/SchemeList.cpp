#include "bbm/SchemeList.h"

#include "bbm/BBMgr_None.h"
#include "bbm/BadBlockMgr.h"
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
#include "bbm/skip/BBMgr_ReadBack.h"
#include "bbm/skip/BBMgr_Skip.h"
#include "bbm/skip/BBMgr_Skip_Atmel_Largepage.h"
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

void RegisterBBSchemes()
{
    // The registry's order: a job's scheme ID selects the first registered
    // scheme with that ID, so every scheme takes its fixed place in this list.
    static constexpr BadBlockMgr::QueryFn kSchemes[] = {
        &BBMgr_None::QueryBBScheme,
        &BBMgr_Skip::QueryBBScheme,
        &BBMgr_MODE4::QueryBBScheme,
        &BBMgr_MODE5::QueryBBScheme,
        &BBMgrFS::QueryBBScheme,
        &BBMgr_GBBM2::QueryBBScheme,
        &BBMgr_GBBM2_UPCB::QueryBBScheme,
        &BBMgr_Skip_Quillon::QueryBBScheme,
        &BBMgr_Tellurion2::QueryBBScheme,
        &BBMgr_Skip_BBMark::QueryBBScheme,
        &BBMgr_SamMS::QueryBBScheme,
        &BBMgr_1000_Logical_Block_Skip::QueryBBScheme,
        &BBMgr_2_1000_LogBlock_Skip::QueryBBScheme,
        &BBMgr_Tellurion2_1::QueryBBScheme,
        &BBMgr_SkipMPF::QueryBBScheme,
        &BBMgr_Qualcomm::QueryBBScheme,
        &BBMgr_QualcommMPF::QueryBBScheme,
        &BBMgr_QualcommEFS::QueryBBScheme,
        &BBMgr_Skip_Ketterby::QueryBBScheme,
        &BBMgr_Skip_DPS::QueryBBScheme,
        &BBMgr_QuillonMP::QueryBBScheme,
        &BBMgr_Skip_RGB::QueryBBScheme,
        &BBMgr_GenericMPF::QueryBBScheme,
        &BBMgr_XLoader_Skip::QueryBBScheme,
        &BBMgr_QualcommMPF_21::QueryBBScheme,
        &BBMgr_Skip_MLC::QueryBBScheme,
        &BBMgr_GBBM22_SMDImageFormat::QueryBBScheme,
        &BBMgr_Skip_PRA::QueryBBScheme,
        &BBMgr_Monahans::QueryBBScheme,
        &BBMgr_GBBM22_Corvell::QueryBBScheme,
        &BBMgr_SkipMPF_OMAP::QueryBBScheme,
        &BBMgr_SAMSUNG_Pocketmory::QueryBBScheme,
        &BBMgrDatalight_v3::QueryBBScheme,
        &BBMgr_Marvell::QueryBBScheme,
        &BBMgr_MTK::QueryBBScheme,
        &BBMgrZEM_No_Map::QueryBBScheme,
        &BBMgr_NFC_ECC_Multiple_Parition::QueryBBScheme,
        &BBMgr_Skip_MX31::QueryBBScheme,
        &BBMgr_Marrowin_Nav_Skip::QueryBBScheme,
        &BBMgr_Qualcomm6280EFS::QueryBBScheme,
        &BBMgr_Skip_MLC2::QueryBBScheme,
        &BBMgr_Skip_MLC4::QueryBBScheme,
        &BBMgr_Skip_MLC5::QueryBBScheme,
        &BBMgr_ReadBack::QueryBBScheme,
        &BBMgr_TI_XL_FFX3::QueryBBScheme,
        &BBMgrDatalight_v3MVECC::QueryBBScheme,
        &BBMgr_SkipMPF_No_OMAP::QueryBBScheme,
        &BBMgr_Delcastre_Nav_Skip::QueryBBScheme,
        &BBMgr_QualcommSkipEFS::QueryBBScheme,
        &BBMgr_ICERA::QueryBBScheme,
        &BBMgr_InfinionMPF::QueryBBScheme,
        &BBMgr_SkipMPF_MLC::QueryBBScheme,
        &BBMgr_Skip_MLC3::QueryBBScheme,
        &BBMgr_MixedStyleMPF::QueryBBScheme,
        &BBMgr_MTK_FDM45::QueryBBScheme,
        &BBMgr_NFC_GMPF_LinBBT::QueryBBScheme,
        &BBMgr_GBBM2_PIA_RFS121::QueryBBScheme,
        &BBMgr_Skip_HCC_EFFS::QueryBBScheme,
        &BBMgr_GMPF_NFC_IMX_ECC_BBT::QueryBBScheme,
        &BBMgr_Pentacor_NAND::QueryBBScheme,
        &BBMgr_EMP_ROVI2V::QueryBBScheme,
        &BBMgr_Skip_Atmel_Largepage::QueryBBScheme,
        &BBMgr_KV310_Broadcom::QueryBBScheme,
        &BBMgr_Skip_MX51::QueryBBScheme,
        &BBMgr_Skip_iMX51_2Kpage::QueryBBScheme,
        &BBMgr_MPF_Uboot::QueryBBScheme,
        &BBMgr_Skip_Partition_Table::QueryBBScheme,
        &BBMgr_OlbrechtMPF::QueryBBScheme,
        &BBMgr_Skip_Monahans_ECC::QueryBBScheme,
        &BBMgr_Monahans_AtmelECC::QueryBBScheme,
        &BBMgrDatalight_v33::QueryBBScheme,
        &BBMgr_HalvardSkipType::QueryBBScheme,
        &BBMgrDatalight_v33_BCM5892::QueryBBScheme,
        &BBMgr_Block0OnlyType::QueryBBScheme,
        &BBMgr_ADI_XSR::QueryBBScheme,
        &BBMgr_MTK_KRL::QueryBBScheme,
        &BBMgr_MTK_VNT::QueryBBScheme,
        &BBMgrDatalight_v41::QueryBBScheme,
        &BBMgrDatalight_v41_OMAP::QueryBBScheme,
        &BBMgr_MTK_MTD_MP::QueryBBScheme,
        &BBMgr_RQ_HIFFS::QueryBBScheme,
        &BBMgr_SkipMPF_V21::QueryBBScheme,
        &BBMgr_Skip_MPF_OMAP::QueryBBScheme,
        &BBMgrZEM_No_Map_Config::QueryBBScheme,
        &BBMgr_GMPF_NFC_IMX35_BBT::QueryBBScheme,
        &BBMgr_QMP_spBBM::QueryBBScheme,
        &BBMgr_UM_R210_04::QueryBBScheme,
        &BBMgrStravenRBA::QueryBBScheme,
    };
    // Registration happens once per module load, as static initialisers do.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    for (BadBlockMgr::QueryFn query : kSchemes)
        BadBlockMgr::AddBBScheme(query);
}
