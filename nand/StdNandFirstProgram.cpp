// Work of the first program pass after power-up around the scheme's
// pre-program blocks.
#include "bbm/BadBlockMgr.h"
#include "nand/StdNand.h"
#include "nand/StdNandDefs.h"

using namespace stdnand;
using namespace NandFlagsA;
using namespace NandFlagsB;
using namespace NandFlagsC;

// Puts the pre-program blocks that the last power cycle took out of the
// host's program selection back into it.
void StdNand::PreProgVeriBlocksFlagRestore()
{
    const uint32_t count = m_bb_mgr_p->GetNumBlocksPreProg();
    for (uint32_t k = 0; k < count && k < m_PreProgBufBlocks; k++) {
        uint32_t phys[kDuts] = {};
        const uint32_t block = static_cast<uint32_t>(m_bb_mgr_p->GetPreProgBlock(k, phys));
        if (block < m_ImageBlocks && m_pPreProgBuf[k] == 1) {
            m_flashApi->BlockFlagSet(1, block, 1);
            m_pPreProgBuf[k] = 0;
        }
    }
}
