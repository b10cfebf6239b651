// Device addressing: logical blocks onto each DUT's die and die block, die
// and socket selection, command and address cycles, reset, busy wait and the
// report of failing DUTs to the host.
#include "bbm/BadBlockMgr.h"
#include "include/ProgAPI.h"
#include "nand/StdNand.h"
#include "nand/StdNandDefs.h"
#include "platform/Bus.h"
#include "platform/LM_Phapi.h"
#include "platform/NANDAPI.h"

using namespace stdnand;
using namespace NandFlagsA;
using namespace NandFlagsB;
using namespace NandFlagsC;

// ---- Record fields -------------------------------------------------------

uint32_t StdNand::FlagsA() const
{
    return m_devParms->NandFlagsA();
}

uint32_t StdNand::FlagsB() const
{
    return m_devParms->NandFlagsB();
}

uint32_t StdNand::FlagsC() const
{
    return m_devParms->NandFlagsC();
}

uint16_t StdNand::MakerId() const
{
    return m_devParms->MakerId();
}

uint16_t StdNand::DeviceId() const
{
    return m_devParms->DeviceId();
}

uint32_t StdNand::DieCount() const
{
    return ((FlagsC() & NAND_DIE_COUNT_MASK) >> NAND_DIE_COUNT_SHIFT) + 1;
}

uint32_t StdNand::DieFirstBlock(uint32_t die) const
{
    return m_pDieInfo[die].FirstBlock;
}

uint32_t StdNand::DieLastBlock(uint32_t die) const
{
    return m_pDieInfo[die].LastBlock;
}

bool StdNand::LargePage() const
{
    return (FlagsA() & (NAND_LARGE_PAGE_READ | NAND_MASK_IRQ_DATA_WRITE)) != 0;
}

uint32_t StdNand::AddressCycles() const
{
    switch (m_AleStyle) {
    case 0:
        return 3;
    case 1:
    case 2:
    case 4:
        return 4;
    default:
        return 5;
    }
}

uint32_t StdNand::FirstRowCycle() const
{
    return m_AleStyle <= 1 ? 1 : 2;
}

// ---- Bus cycles ----------------------------------------------------------

// A pause of a number of idle loop turns.
void StdNand::Idle(uint32_t turns)
{
    Bus::Get().IdleLoop(turns);
}

void StdNand::Command(uint8_t cmd)
{
    m_nand_hw_p->SetCLE(true);
    Bus::Get().Write16(m_gangSktBaseAddr, cmd);
    m_nand_hw_p->SetCLE(false);
}

void StdNand::CompareValueSet(uint16_t value)
{
    Bus::Get().Write16(m_baseAddr2, value);
}

void StdNand::CompareMaskSet(uint16_t mask)
{
    m_CompareMask = mask;
    Bus::Get().Write16(m_baseAddr3, mask);
}

uint8_t StdNand::CompareRead()
{
    return static_cast<uint8_t>(Bus::Get().Read16(m_gangSktBaseAddr));
}

void StdNand::CeHigh()
{
    m_nand_hw_p->PinSet(m_pinCE, PIN_HIGH);
    m_ceAsserted = false;
}

void StdNand::CeLow()
{
    m_nand_hw_p->PinSet(m_pinCE, PIN_LOW);
    m_ceAsserted = true;
}

void StdNand::CePulse()
{
    CeHigh();
    CeLow();
}

void StdNand::AddressZero()
{
    uint16_t zero[kDuts] = {};
    m_nand_hw_p->AddrWriteSet(zero);
}

// Address cycles of every DUT at once: the column, then the row of the DUT's
// die block and the page, low byte first; styles 0 and 1 have one column
// cycle, the others two.
void StdNand::SendAddress(const uint32_t* dieBlock, uint32_t page, uint32_t column, bool rowsOnly)
{
    if (m_AleStyle > kMaxAleStyle)
        return;
    const uint32_t firstRow = FirstRowCycle();
    uint8_t bytes[kDuts][6];
    for (int d = 0; d < kDuts; d++) {
        const uint32_t row = dieBlock[d] * m_PagesPerBlock + (page & 0xFFFF);
        bytes[d][0] = static_cast<uint8_t>(column);
        bytes[d][1] = static_cast<uint8_t>(column >> 8);
        for (uint32_t k = 0; k < 4; k++)
            bytes[d][firstRow + k] = static_cast<uint8_t>(row >> (8 * k));
    }
    const bool maskIrq = (FlagsA() & NAND_MASK_IRQ_ADDRESS) != 0;
    for (uint32_t cycle = rowsOnly ? firstRow : 0; cycle < AddressCycles(); cycle++) {
        uint16_t values[kDuts];
        for (int d = 0; d < kDuts; d++)
            values[d] = bytes[d][cycle];
        ExtIrqGuard guard(maskIrq);
        m_nand_hw_p->AddrWriteSet(values);
    }
}

// ---- Translation and dies ------------------------------------------------

uint64_t StdNand::DeviceAddrCompute(uint32_t block, uint32_t page)
{
    return (static_cast<uint64_t>(block) << 12) | page;
}

uint16_t StdNand::GetSocketEnumFromWord(uint16_t n)
{
    return n <= 4 ? n : 0;
}

// A device block that lies in no die (the scheme's "no block", or one past
// the device end) gets the die index kNoDie: SwitchToDie then leaves that
// socket out, so the block never reaches its part.
uint32_t StdNand::BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t* dieBlock, uint32_t* dieIndex)
{
    const bool inRange = logical < m_bb_mgr_p->NumBlocksProgGet() || logical < m_bb_mgr_p->NumBlocksReadGet();
    uint32_t working[kDuts];
    for (int d = 0; d < kDuts; d++) {
        working[d] = (phys && !inRange) ? phys[d] : logical;
        dieBlock[d] = working[d];
        if (phys)
            phys[d] = working[d];
        if (dieIndex)
            dieIndex[d] = 0;
    }
    if (phys && inRange)
        m_bb_mgr_p->BlockNumTranslate(logical, working);
    const bool subtract = (FlagsC() & SUBTRACT_STARTBLK) != 0;
    for (int d = 0; d < kDuts; d++) {
        if (phys)
            phys[d] = working[d];
        uint32_t die = 0;
        while (die < DieCount() && !(DieFirstBlock(die) <= working[d] && working[d] <= DieLastBlock(die)))
            die++;
        if (die == DieCount()) {
            if (dieIndex)
                dieIndex[d] = kNoDie;
            continue;
        }
        if (dieIndex)
            dieIndex[d] = die;
        dieBlock[d] = subtract ? working[d] - DieFirstBlock(die) : working[d];
    }
    return 1;
}

uint32_t StdNand::DutsOnDie(uint32_t die, const uint32_t* dieIndex) const
{
    if (!dieIndex)
        return 0xFF;
    uint32_t mask = 0;
    for (int d = 0; d < kDuts; d++)
        if (dieIndex[d] == die)
            mask |= 1u << d;
    return mask;
}

bool StdNand::CheckDieExist(uint32_t die, const uint32_t* dieIndex)
{
    return DieCount() == 1 || !dieIndex || DutsOnDie(die, dieIndex) != 0;
}

bool StdNand::SwitchToDie(uint32_t die, const uint32_t* dieIndex)
{
    const uint32_t wanted = DutsOnDie(die, dieIndex);
    if (DieCount() < 2) {
        // One die: sockets are switched only for a block that some socket
        // sits out, and switched back afterwards.
        if ((wanted & 0xF) == 0xF && m_DisabledDuts == 0)
            return true;
        return SetDutsState(wanted);
    }
    CeHigh();
    if (!SetDutsState(wanted))
        return false;
    m_pinCE = m_pDieInfo[die].PinCE;
    CeLow();
    m_devParms->DeviceIdSet(static_cast<uint16_t>(m_pDieInfo[die].ChipValue));
    return true;
}

bool StdNand::SetDutsState(uint32_t dutMask)
{
    if (FlagsB() & NAND_FPGA_FF_BEFORE_DUT_SWITCH)
        Bus::Get().Write16(m_gangSktBaseAddr, 0xFF);
    const uint16_t active = ActiveDUTMaskGet();
    int count = 0;
    bool switchedOn = false;
    for (int d = 0; d < kDuts; d++)
        count += (active >> d) & 1;
    for (int d = 0; d < kDuts; d++) {
        const uint32_t bit = 1u << d;
        if (!(dutMask & bit) && (active & bit)) {
            m_flashApi->SocketStateSet(4, SocketOf(d));
            m_DisabledDuts |= bit;
            count--;
        } else if ((dutMask & bit) && !(active & bit) && (m_DisabledDuts & bit)) {
            m_flashApi->SocketStateSet(1, SocketOf(d));
            m_DisabledDuts &= ~bit;
            count++;
            switchedOn = true;
        }
    }
    // On the legacy FPGA every socket has a chip enable of its own, and
    // lowering it reaches only the sockets active at that moment: a socket
    // switched back on while it is low takes it again here, or the next
    // sequencer page would pass it by.
    if (switchedOn && m_ceAsserted)
        CeLow();
    return count > 0;
}

void StdNand::DisableAllDutsExcept(int dut, bool* disabled)
{
    for (int d = 0; d < kDuts; d++) {
        disabled[d] = false;
        const bool active = m_flashApi->SocketActiveGet(SocketOf(d)) != 0;
        if (d != dut && active) {
            m_flashApi->SocketStateSet(4, SocketOf(d));
            disabled[d] = true;
        }
    }
}

// ---- Commands, reset, busy wait -----------------------------------------

uint32_t StdNand::BlkAddSet(uint8_t cmd, bool confirm, uint32_t block, const uint32_t* dieBlock, uint32_t page,
                            uint32_t timeout, bool rowsOnly)
{
    const uint32_t address = static_cast<uint32_t>(DeviceAddrCompute(block, page));
    const int polls = static_cast<int>(timeout);
    if (BusyWait(polls, AlgorithmTypes::READ, address, true))
        return 1;
    if ((m_bResetBeforeProgram && cmd == kCmdProgram) ||
        (m_bResetBeforeRead && (cmd == kCmdRead || cmd == kCmdReadConfirm))) {
        CePulse();
        Command(kCmdReset);
        if (BusyWait(static_cast<int>(m_ResetTimeout), AlgorithmTypes::READ, 0, true))
            return 1;
    }
    if (m_AleStyle <= kMaxAleStyle) {
        Command(cmd);
        if (FlagsA() & NAND_CE_PULSE_AFTER_CMD)
            CePulse();
        SendAddress(dieBlock, page, 0, rowsOnly);
    }
    if (confirm) {
        if (BusyWait(polls, AlgorithmTypes::READ, address, true))
            return 1;
        Command(cmd);
    }
    return 0;
}

uint32_t StdNand::ResetDevice()
{
    uint32_t result = 0;
    for (uint32_t die = 0; die < DieCount() && result == 0; die++) {
        SwitchToDie(die, nullptr);
        result |= ResetDie();
    }
    SwitchToDie(0, nullptr);
    CeHigh();
    return result;
}

uint32_t StdNand::ResetDie()
{
    CePulse();
    Command(kCmdReset);
    if (BusyWait(static_cast<int>(m_ResetTimeout), AlgorithmTypes::READ, 0, true))
        return 1;
    const uint32_t zero[kDuts] = {};
    const uint32_t result = BlkAddSet(kCmdRead, true, 0, zero, 0, m_read_timeout, false) ? 1 : 0;
    CeHigh();
    return result;
}

uint32_t StdNand::BusyWait(int count, AlgorithmTypes::DEV_OP_E op, uint32_t address, bool report)
{
    CompareValueSet(m_ReadyBitMask);
    CompareMaskSet(static_cast<uint16_t>(~m_ReadyBitMask));
    Command(kCmdReadStatus);
    uint8_t busy = 0;
    for (int poll = 0; poll < count; poll++) {
        busy = CompareRead();
        if (busy == 0)
            return 0;
        if (FlagsC() & NAND_REISSUE_STATUS_CMD)
            Command(kCmdReadStatus);
        Idle(10);
    }
    if (count <= 0 || !report)
        return 0;
    return MisCompare(op, busy, address, 0) ? 0 : 1;
}

// The host's answer decides: nonzero goes on, 0 stops, also while the
// algorithm holds sockets disabled itself.
bool StdNand::MisCompare(AlgorithmTypes::DEV_OP_E op, uint8_t dutMask, uint32_t address, uint16_t value)
{
    if (dutMask == 0)
        return m_DisabledDuts != 0;
    return (m_flashApi->MiscompareReport(op, dutMask, address, value) & 0xFF) != 0;
}
