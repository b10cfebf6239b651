// Power-up, ID check and power-down: supplies and pins in the device's
// order, die resets, the safety ID check, the bad-block scan with its hand-off
// to the scheme, and at power-down the second scan and its comparison.
#include <cstdio>
#include <cstring>
#include <string>

#include "bbm/BadBlockMgr.h"
#include "devices/Adapters.h"
#include "include/ose.h"
#include "nand/StdNand.h"
#include "nand/StdNandDefs.h"
#include "platform/LM_Phapi.h"
#include "platform/NANDAPI.h"

using namespace stdnand;
using namespace NandFlagsA;
using namespace NandFlagsB;
using namespace NandFlagsC;

namespace {
constexpr const char* kSourceFile = "nand/StdNandPower.cpp";
// The socket adapter on which line A19 is left alone.
bool DrivesA19(uint32_t adapter)
{
    return adapter != Adapters::kNoA19Adapter;
}
} // namespace

void StdNand::PowerUp()
{
    if (NotInitialized())
        return;
    dbgprintf("StdNand::PowerUp\n");
    SetUpPrePowerUp();
    if (FlagsC() & NAND_SUPPLY_ORDER_REVERSED) {
        m_flashApi->Supply3Set(m_devParms->Supply3Level(), 0);
        m_flashApi->Supply1Set(m_devParms->Supply1Level(), 0);
    } else {
        m_flashApi->Supply1Set(m_devParms->Supply1Level(), 0);
        m_flashApi->Supply3Set(m_devParms->Supply3Level(), 0);
    }
    m_flashApi->Supply2Set(m_devParms->Supply2Level(), 1);
    SetUpPostPowerUp();
}

void StdNand::SetUpPrePowerUp()
{
    dbgprintf("StdNand::SetUpPrePowerUp\n");
    m_FirstProgPending = 0xFF;
    m_DisabledDuts = 0;
    m_ChipEccState = 0xF0;
    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    if (m_nand_hw_p->SpeedUpInstalled()) {
        NAND_API_PARMS parms;
        InitAPIParams(&parms);
        m_nand_hw_p->SetFPGADefaults();
        m_nand_hw_p->SM_InitNandParameters(&parms);
    }
    m_nand_hw_p->InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);
    if (m_flashApi->PinAvailableGet(m_pinSE))
        m_flashApi->PinDrive(m_pinSE, 0, 0, 0);
    m_flashApi->PinDrive(PIN_WP, 0, 0, 0);
    if (DrivesA19(m_devParms->AdapterNumber()))
        m_flashApi->PinDrive(PIN_A19, 0, 0, 0);
    CeHigh();
}

void StdNand::SetUpPostPowerUp()
{
    dbgprintf("StdNand::SetUpPostPowerUp\n");
    Idle(10000);
    SwitchToDie(0, nullptr);
    m_flashApi->PinDrive(PIN_WP, 1, 0, 0);
    if (DrivesA19(m_devParms->AdapterNumber()))
        m_flashApi->PinDrive(PIN_A19, 0, 0, 0);
    CeHigh();
    m_flashApi->DevicePoweredSet(1);
    delay(10);
    if (ResetDevice())
        Error(553, __LINE__, kSourceFile, "Unknown error calling ResetDie");
    if (!m_bSafetyIdCheckOff)
        IDCheckLoop(256);
    if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p))
        Error(553, __LINE__, kSourceFile, "Unknown error calling BadBlockMemUpdate");
    HandOffBadBlocks();
    if (ResetDevice())
        Error(553, __LINE__, kSourceFile, "Unknown error calling ResetDie");
    PreProgVeriBlocksFlagRestore();
}

// ---- ID checks -----------------------------------------------------------

void StdNand::SendReadId()
{
    if (FlagsC() & NAND_REISSUE_STATUS_CMD) {
        Command(kCmdReadId);
        AddressZero();
    }
    Command(kCmdReadId);
    AddressZero();
}

// Compares the maker byte and, when every DUT matched it, the device byte;
// the compare mask is loaded here, as a busy wait since the last compare may
// have narrowed it to the ready bit.
uint8_t StdNand::CompareIdBytes(uint16_t& expected)
{
    CompareMaskSet(m_DataCompMask);
    expected = MakerId();
    CompareValueSet(expected);
    const uint8_t makerFails = CompareRead();
    if (makerFails)
        return makerFails;
    expected = DeviceId();
    CompareValueSet(expected);
    return CompareRead();
}

// Event-log line naming the sockets of the DUTs in the mask, socket 1 first.
void StdNand::PostSocketList(const char* head, uint8_t dutMask)
{
    std::string line = head;
    for (int d = kDuts - 1; d >= 0; d--)
        if (dutMask & (1u << d))
            line += std::to_string(SocketOf(d)) + ", ";
    m_flashApi->EventLogPost(line.c_str());
}

uint32_t StdNand::IDCheck()
{
    if (NotInitialized())
        return false;
    dbgprintf("StdNand::IDCheck()\n");
    SwitchToDie(0, nullptr);
    bool ok = true;
    for (uint32_t die = 0; die < DieCount() && ok; die++) {
        SwitchToDie(die, nullptr);
        CeLow();
        SendReadId();
        CompareValueSet(MakerId());
        CompareMaskSet(m_DataCompMask);
        const uint8_t makerFails = CompareRead();
        if (makerFails)
            ok = MisCompare(AlgorithmTypes::ID_CHECK, makerFails, 0, MakerId());
        if (ok) {
            CompareValueSet(DeviceId());
            const uint8_t deviceFails = CompareRead();
            if (deviceFails && !MisCompare(AlgorithmTypes::ID_CHECK, deviceFails, 0, DeviceId()))
                return false;
        }
    }
    if (ResetDevice())
        ok = false;
    return ok;
}

bool StdNand::IDCheckLoop(int count)
{
    char text[64];
    std::snprintf(text, sizeof text, "StdNand::IDCheckLoop: count = %d", count);
    m_flashApi->EventLogPost(text);
    SwitchToDie(0, nullptr);
    CompareMaskSet(m_DataCompMask);
    bool ok = true;
    for (uint32_t die = 0; die < DieCount() && ok; die++) {
        SwitchToDie(die, nullptr);
        for (int rep = 0; rep < count && ok; rep++) {
            CeLow();
            SendReadId();
            m_nand_hw_p->SetDataPins(rep % 2 == 0 ? 0xFFFF : 0x0000, true);
            uint16_t expected = 0;
            const uint8_t fails = CompareIdBytes(expected);
            if (fails) {
                ok = MisCompare(AlgorithmTypes::ID_CHECK, fails, 0, expected);
                PostSocketList("StdNand::IDCheckLoop(): failed on socket(s): ", fails);
            }
            if ((FlagsB() & NAND_RESET_AFTER_ID_READ) && ResetDie())
                ok = false;
            CeHigh();
        }
    }
    CeHigh();
    if (ResetDevice())
        ok = false;
    return ok;
}

// ---- Power-down ----------------------------------------------------------

void StdNand::PowerDown()
{
    if (NotInitialized())
        return;
    dbgprintf("StdNand::PowerDown()\n");
    SwitchToDie(0, nullptr);
    ResetDevice();
    uint8_t changed = 0;
    if (m_bCheckBBMarkInImage && m_flashApi->AbortPoll() == 0 &&
        BadBlockMemUpdate(m_SecondaryBadBlockInfo_p) == 0) {
        if (m_MarkBadAnswer != 2 && (m_MarkBadAnswer == 1 || m_bReadDone))
            AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p);
        m_bReadDone = false;
        const uint16_t active = ActiveDUTMaskGet();
        for (uint32_t b = 0; b < m_DevBlocks; b++) {
            const uint8_t was = m_PrimaryBadBlockInfo_p[b];
            const uint8_t now = m_SecondaryBadBlockInfo_p[b];
            const uint8_t differ = static_cast<uint8_t>((was ^ now) & active);
            if (!differ)
                continue;
            char text[96];
            std::snprintf(text, sizeof text, "Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n",
                          static_cast<int>(b), was, now);
            m_flashApi->EventLogPost(text);
            changed |= differ;
        }
    }
    if (changed)
        MisCompare(AlgorithmTypes::READ, changed, 0, 0);
    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    delete[] m_pBadInfoBeforeMarks;
    m_pBadInfoBeforeMarks = nullptr;
    std::memset(m_pPageBuf, 0xFF, m_PageBytes);
    m_bb_mgr_p->CleanUpGetBlocksToMarkBad(m_NewBadCount, m_NewBadList);
    CeHigh();
    m_flashApi->PinDrive(PIN_WP, 0, 0, 0);
    Idle(1000);
    m_flashApi->DevicePoweredSet(0);
    m_flashApi->Supply1Set(0, 0);
    m_flashApi->Supply2Set(0, 0);
    m_flashApi->Supply3Set(0, 1);
}
