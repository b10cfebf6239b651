// The read operation: the scheme's translated blocks are read from the
// socket that the host selected into the host's window, where the scheme
// says each page goes; pages it gives no place are not read.
#include "bbm/BadBlockMgr.h"
#include "include/ose.h"
#include "nand/StdNand.h"
#include "nand/StdNandDefs.h"

using namespace stdnand;

uint32_t StdNand::Read(ImagePageInfo& info)
{
    if (NotInitialized())
        return 12;
    const uint32_t end = WindowEnd(info, m_bb_mgr_p->NumBlocksReadGet());
    dbgprintf("StdNand::Read()  blk %d to %d\n", static_cast<int>(info.firstBlock), static_cast<int>(end) - 1);
    m_bReadDone = true;
    SwitchToDie(0, nullptr);
    CeLow();
    uint32_t result = BlockLoop(info.firstBlock, end, kEveryBlock, [&](uint32_t block, uint32_t* dieBlocks, uint32_t*) {
        for (uint32_t page = 0; page < m_PagesPerBlock; page++) {
            uint8_t* dest = nullptr;
            const uint32_t words = m_bb_mgr_p->NumWordsReadPerPageGet(block, page);
            m_bb_mgr_p->PageDataGetRead(block, page, dest, info);
            if (!dest)
                continue;
            if (PageReadSetUp(block, dieBlocks, page, true))
                return 12u;
            SingleSocketRead(dest, words);
        }
        return 0u;
    });
    if (result == 0 && m_pOtpInfo)
        result = ReadOTP(info);
    if (ResetDevice())
        result = 12;
    if (result == 0)
        m_bb_mgr_p->NewImageDataNotify();
    return result;
}
