// The one-time-programmable pages: each OTP entry maps one image sector to
// a page outside the main array, reached by the part's OTP entry commands
// before the ordinary page command. Read, verify, program and blank check
// share the command and address sequence and differ in the data phase.
#include "bbm/BadBlockMgr.h"
#include "include/ose.h"
#include "nand/StdNand.h"
#include "nand/StdNandDefs.h"
#include "platform/NANDAPI.h"

using namespace stdnand;
using namespace NandFlagsA;

namespace {

constexpr const char* kSourceFile = "nand/StdNandOtp.cpp";
constexpr uint32_t kOtpTime = 50000;
constexpr uint32_t kOtpMode = 5;

} // namespace

SectorSpan StdNand::SectorOf(uint32_t sector) const
{
    if (m_devSectorGroups)
        return DEVSECTORGROUPS::Locate(m_devSectorGroups, sector);
    if (!m_devSectors || sector >= m_devParms->NumSectors())
        return {0, 0};
    return {m_devSectors[sector].First(), m_devSectors[sector].Size()};
}

// The entry's sector in the window and its length in bus words. The sector
// table holds image byte addresses.
uint8_t* StdNand::OtpPlace(const ImagePageInfo& info, const NAND_OTP_ENTRY& entry, uint32_t& words)
{
    const SectorSpan sector = SectorOf(entry.SectorIndex);
    const SectorSpan first = SectorOf(info.firstBlock);
    const uint64_t offset = sector.start - first.start;
    if (sector.size == 0 || sector.start < first.start ||
        offset + sector.size - 1 > static_cast<uint64_t>(info.lastValid - info.bufferStart))
        Error(40, __LINE__, kSourceFile, nullptr);
    words = sector.size / (m_DataWidth / 8);
    return info.bufferStart + offset;
}

// Window operations take the entries whose sector lies in the window and is
// selected; the blank check takes every selected entry, or every entry when
// it is forced.
bool StdNand::OtpEntryTaken(const ImagePageInfo* info, const NAND_OTP_ENTRY& entry)
{
    if (!info)
        return m_bForceOtpBlankCheck || m_flashApi->BlockSelectedGet(1, entry.SectorIndex);
    return entry.SectorIndex >= info->firstBlock && entry.SectorIndex - info->firstBlock < info->blockCount &&
           m_flashApi->BlockSelectedGet(1, entry.SectorIndex);
}

void StdNand::OtpAddress(const NAND_OTP_ENTRY& entry, const uint32_t* dieBlocks, uint8_t command)
{
    CeLow();
    for (uint32_t i = 0; i < m_pOtpInfo->OtpCmdLength && i < NAND_OTP_Info::kMaxCmdLength; i++)
        Command(m_pOtpInfo->OtpCmdBytes[i]);
    if (m_AleStyle > kMaxAleStyle)
        return;
    Command(command);
    if (FlagsA() & NAND_CE_PULSE_AFTER_CMD)
        CePulse();
    SendAddress(dieBlocks, entry.Page, entry.Column, false);
}

uint32_t StdNand::OtpEntries(ImagePageInfo* info, OtpKind kind, uint32_t failure)
{
    static constexpr const char* kTrace[] = {"StdNand::ReadOTP() sector #%d\n",
                                             "StdNand_MT29FOTP::VerifyOTP() sector #%d\n",
                                             "StdNand::ProgramOTP() sector #%d\n", nullptr};
    for (uint32_t index = 0; index < m_pOtpInfo->OtpEntryCount; index++) {
        const NAND_OTP_ENTRY& entry = m_pOtpInfo->OtpEntries[index];
        if (!OtpEntryTaken(info, entry))
            continue;
        if (const char* trace = kTrace[static_cast<int>(kind)])
            dbgprintf(trace, static_cast<int>(index));
        uint32_t dieBlocks[kDuts], dieIndex[kDuts];
        BlockNumTranslate(entry.Block, nullptr, dieBlocks, dieIndex);
        for (uint32_t die = 0; die < DieCount(); die++) {
            if (!CheckDieExist(die, dieIndex) || !SwitchToDie(die, dieIndex))
                continue;
            CeLow();
            if (ResetDie())
                return failure;
            if (kind == OtpKind::Read && index == 0)
                m_flashApi->OtpTimeSet(kOtpTime);
            OtpAddress(entry, dieBlocks, kind == OtpKind::Program ? kCmdProgram : kCmdRead);
            if (OtpDataPhase(info, entry, dieBlocks, kind))
                return failure;
        }
    }
    return 0;
}

// Nonzero when the operation is to stop.
uint32_t StdNand::OtpDataPhase(ImagePageInfo* info, const NAND_OTP_ENTRY& entry, const uint32_t* dieBlocks,
                               OtpKind kind)
{
    const uint32_t address = static_cast<uint32_t>(DeviceAddrCompute(dieBlocks[0], entry.Page)) + entry.Column;
    uint32_t words = SectorOf(entry.SectorIndex).size / (m_DataWidth / 8);
    uint8_t* data = info ? OtpPlace(*info, entry, words) : nullptr;
    if (kind == OtpKind::Program) {
        CeLow();
        PageProgramGang(data, words);
        if (m_pOtpInfo->OtpConfirmFlags & NAND_OTP_Info::kConfirmProgram)
            Command(m_pOtpInfo->OtpProgConfirmCmd);
        CeLow();
        m_flashApi->OtpModeSet(kOtpMode);
        // The page must be written before anything may reset the part.
        return RegisterStatusResult(dieBlocks[0], entry.Page);
    }
    if (m_pOtpInfo->OtpConfirmFlags & NAND_OTP_Info::kConfirmRead)
        Command(m_pOtpInfo->OtpReadConfirmCmd);
    // The page is read only once the part has loaded it.
    if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::READ, address, true))
        return 1;
    Command(kCmdRead);
    CeLow();
    m_flashApi->OtpModeSet(kOtpMode);
    if (kind == OtpKind::Read) {
        SingleSocketRead(data, words);
        return 0;
    }
    CompareMaskSet(m_DataCompMask);
    const AlgorithmTypes::DEV_OP_E op = kind == OtpKind::Verify ? AlgorithmTypes::VERIFY : AlgorithmTypes::BLANK_CHECK;
    for (uint32_t k = 0; k < words; k++) {
        const uint16_t expected = kind == OtpKind::Verify ? BusWord(data, k) : 0xFFFF;
        CompareValueSet(expected);
        const uint8_t mask = CompareRead() & 0xF;
        if (mask && !MisCompare(op, mask, address + k, expected))
            return 1;
    }
    return 0;
}

uint32_t StdNand::ReadOTP(ImagePageInfo& info)
{
    return OtpEntries(&info, OtpKind::Read, 12);
}

uint32_t StdNand::VerifyOTP(ImagePageInfo& info)
{
    return OtpEntries(&info, OtpKind::Verify, 11);
}

uint32_t StdNand::ProgramOTP(ImagePageInfo& info)
{
    return OtpEntries(&info, OtpKind::Program, 6);
}

uint32_t StdNand::BlankCheckOTP()
{
    dbgprintf("StdNand::BlankCheckOTP()\n");
    const uint32_t result = OtpEntries(nullptr, OtpKind::BlankCheck, 3);
    dbgprintf("StdNand::BlankCheck()  BlankCheck OTP pages finished\n");
    return result;
}
