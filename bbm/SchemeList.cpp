#include "bbm/SchemeList.h"

#include "bbm/BBMgr_None.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/skip/BBMgr_1000_Logical_Block_Skip.h"
#include "bbm/skip/BBMgr_1000_Logical_Block_Skip_2.h"
#include "bbm/skip/BBMgr_Block0Only.h"
#include "bbm/skip/BBMgr_Delcastre_Nav_Skip.h"
#include "bbm/skip/BBMgr_EMP_ROVI2V.h"
#include "bbm/skip/BBMgr_FS.h"
#include "bbm/skip/BBMgr_MODE4.h"
#include "bbm/skip/BBMgr_MODE5.h"
#include "bbm/skip/BBMgr_ReadBack.h"
#include "bbm/skip/BBMgr_Marrowin_Nav_Skip.h"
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
#include "bbm/table/BBMgr_GBBM22_Corvell.h"
#include "bbm/table/BBMgr_GBBM22_SMDImageFormat.h"
#include "bbm/table/BBMgr_GBBM2.h"
#include "bbm/table/BBMgr_GBBM2_PIA_RFS121.h"
#include "bbm/table/BBMgr_GBBM2_UPCB.h"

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
        &BBMgr_Skip_BBMark::QueryBBScheme,
        &BBMgr_1000_Logical_Block_Skip::QueryBBScheme,
        &BBMgr_2_1000_LogBlock_Skip::QueryBBScheme,
        &BBMgr_Skip_Ketterby::QueryBBScheme,
        &BBMgr_Skip_DPS::QueryBBScheme,
        &BBMgr_Skip_RGB::QueryBBScheme,
        &BBMgr_Skip_MLC::QueryBBScheme,
        &BBMgr_GBBM22_SMDImageFormat::QueryBBScheme,
        &BBMgr_Skip_PRA::QueryBBScheme,
        &BBMgr_GBBM22_Corvell::QueryBBScheme,
        &BBMgr_Marrowin_Nav_Skip::QueryBBScheme,
        &BBMgr_Skip_MLC2::QueryBBScheme,
        &BBMgr_Skip_MLC4::QueryBBScheme,
        &BBMgr_Skip_MLC5::QueryBBScheme,
        &BBMgr_ReadBack::QueryBBScheme,
        &BBMgr_Delcastre_Nav_Skip::QueryBBScheme,
        &BBMgr_Skip_MLC3::QueryBBScheme,
        &BBMgr_GBBM2_PIA_RFS121::QueryBBScheme,
        &BBMgr_EMP_ROVI2V::QueryBBScheme,
        &BBMgr_Skip_Atmel_Largepage::QueryBBScheme,
        &BBMgr_Skip_Monahans_ECC::QueryBBScheme,
        &BBMgr_Block0OnlyType::QueryBBScheme,
        &BBMgr_ADI_XSR::QueryBBScheme,
    };
    // Registration happens once per module load, as static initialisers do.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    for (BadBlockMgr::QueryFn query : kSchemes)
        BadBlockMgr::AddBBScheme(query);
}
