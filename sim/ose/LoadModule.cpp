#include "sim/ose/LoadModule.h"

#include "include/ByteOrder.h"
#include "lm/LoadModule.h"
#include "sim/ose/Kernel.h"

namespace sim {

PROCESS LoadModuleStart()
{
    // The loader's relocation of the record's self address; a 32-bit
    // address on the target, its low 32 bits elsewhere.
    ByteOrder::StoreBe32(&lm_configuration[kLmConfigurationSelfOffset],
                         static_cast<uint32_t>(reinterpret_cast<uintptr_t>(lm_configuration.data())));

    const OSE_STATIC_PROCESS& record = lm_alg_main_process;
    const PROCESS pid = Kernel::Create({record.name, record.priority, record.stackSize}, record.entry);
    *record.pid = pid;
    LmStaticInitialisers();
    Kernel::Start(pid);
    return pid;
}

void LoadModuleStop()
{
    Kernel::Reset();
    *lm_alg_main_process.pid = 0;
}

} // namespace sim
