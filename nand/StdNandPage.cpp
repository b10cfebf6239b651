// Single-page programming outside the program pass, the data burst to the
// NAND port, the on-chip ECC record and the host operations that need little
// work: erase dispatch, protect and the sector-protection answers.
#include "include/ose.h"
#include "nand/StdNand.h"
#include "nand/StdNandDefs.h"
#include "platform/Bus.h"
#include "platform/NANDAPI.h"

using namespace stdnand;
using namespace NandFlagsA;
using namespace NandFlagsB;
using namespace NandFlagsC;

uint32_t StdNand::PageProgramDut(int dut, uint32_t block, const uint32_t* dieBlocks, uint32_t page, uint8_t* data,
                                 uint32_t words)
{
    bool disabled[kDuts];
    CeHigh();
    DisableAllDutsExcept(dut, disabled);
    CePulse();
    uint32_t answer = 0;
    if (BlkAddSet(kCmdProgram, false, block, dieBlocks, page, m_devParms->ProgPollCount(), false)) {
        answer = 2;
    } else if (m_flashApi->AbortPoll()) {
        answer = 1;
    } else {
        PageProgramGang(data, words);
        Command(kCmdProgramConfirm);
        Idle(10);
        BusyWait(static_cast<int>(m_devParms->ProgPollCount()), AlgorithmTypes::PROGRAM,
                 static_cast<uint32_t>(DeviceAddrCompute(block, page)), false);
    }
    for (int d = 0; d < kDuts; d++) {
        if (d == dut)
            continue;
        m_flashApi->SocketActiveGet(SocketOf(d));
        if (disabled[d])
            m_flashApi->SocketStateSet(1, SocketOf(d));
    }
    CePulse();
    return answer;
}

// On a 16-bit bus the bytes become bus words once, here (BusWord): the
// driver writes each word as its value.
void StdNand::PageProgramGang(uint8_t* data, uint32_t words)
{
    if (m_DataWidth == 16) {
        constexpr uint32_t kChunk = 64;
        uint16_t chunk[kChunk];
        for (uint32_t done = 0; done < words; done += kChunk) {
            const uint32_t n = words - done < kChunk ? words - done : kChunk;
            for (uint32_t k = 0; k < n; k++)
                chunk[k] = BusWord(data, done + k);
            m_nand_hw_p->DataWriteBuff16(chunk, n);
        }
        return;
    }
    ExtIrqGuard guard((FlagsA() & NAND_MASK_IRQ_DATA_WRITE) != 0);
    m_nand_hw_p->DataWriteBuff8(data, words);
}

void StdNand::SetChipECC(uint8_t state)
{
    m_ChipEccState = state;
}

uint32_t StdNand::Erase()
{
    if (NotInitialized())
        return 10;
    SwitchToDie(0, nullptr);
    return (FlagsC() & NAND_ERASE_USING_BBM) ? EraseUsingBBM() : EraseFullDevice();
}

uint32_t StdNand::Protect()
{
    if (NotInitialized())
        return 2;
    dbgprintf("StdNand::Protect()\n");
    SwitchToDie(0, nullptr);
    return 0;
}

uint32_t StdNand::VerifySecProt()
{
    if (NotInitialized())
        return 11;
    SwitchToDie(0, nullptr);
    return 0;
}

uint32_t StdNand::ReadSecProt()
{
    if (NotInitialized())
        return 12;
    SwitchToDie(0, nullptr);
    return 0;
}
