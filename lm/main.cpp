// The load module's entry: its static process and its static initialisers.
#include "bbm/SchemeList.h"
#include "lm/LoadModule.h"
#include "lm/lm_alg.h"
#include "platform/LM_Phapi.h"
#include "bbm/SchemeList.h"

PROCESS lm_alg_main_pid = 0;

const OSE_STATIC_PROCESS lm_alg_main_process = {
    OSE_STATIC_PROCESS::PRIORITIZED,
    "lm_alg_main",
    lm_alg_main,
    4000,     // stack bytes
    13,       // priority
    0,        // time slice
    0,        // the module's default block
    nullptr,  // no redirection table
    &lm_alg_main_pid,
};

void LmStaticInitialisers()
{
    LM_Phapi::Preset();
    RegisterBBSchemes();
}
