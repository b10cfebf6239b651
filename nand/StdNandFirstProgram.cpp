// Work of the first program pass after power-up around the scheme's
// pre-program blocks.
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "include/ose.h"
#include "platform/LM_Phapi.h"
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

namespace {

constexpr const char* kSourceFile = "nand/StdNandFirstProgram.cpp";
constexpr uint8_t kCmdErase = 0x60;
constexpr uint8_t kCmdEraseConfirm = 0xD0;
// "Bad block handling type" of the scheme whose bad blocks get its marks.
constexpr uint32_t kKetterbyScheme = 0x58;

} // namespace

// The work after WriteNewBadBlocks: zero fill, marking, pre-program blocks.
uint32_t StdNand::FirstProgramExtras()
{
    uint32_t fill = 0;
    m_flashApi->SpecialFeatureGet("Fill bad block with zero", &fill);
    if (m_bb_mgr_p->FillBadBlocksWithZeros() == 1)
        fill = 1;
    if (fill == 1)
        FillBadBlock();
    uint32_t type = 0;
    if (m_flashApi->SpecialFeatureGet(BadBlockMgr::m_spec_func_BB_type, &type) && type == kKetterbyScheme)
        MarkBadBlock();
    return PreProgVeriBlocks();
}

void StdNand::WriteNewBadBlocks()
{
    dbgprintf("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:");
    if (ResetDevice())
        Error(553, __LINE__, kSourceFile, "Unknown error calling ResetDie");
    const uint16_t active = ActiveDUTMaskGet();
    for (int i = 0; i < kDuts; i++) {
        if (!(active & (1u << i)) || !m_NewBadList[i])
            continue;
        for (int n = 0; n < m_NewBadCount[i]; n++) {
            const uint32_t b = m_NewBadList[i][n];
            if (b >= m_DevBlocks || (m_pBadInfoBeforeMarks && (m_pBadInfoBeforeMarks[b] & (1u << i))))
                continue;
            dbgprintf("DUT%d-%d, ", i, static_cast<int>(b));
            uint32_t dieBlocks[kDuts], dieIndex[kDuts];
            BlockNumTranslate(b, nullptr, dieBlocks, dieIndex);
            for (uint32_t die = 0; die < DieCount(); die++) {
                if (!CheckDieExist(die, dieIndex) || !SwitchToDie(die, dieIndex))
                    continue;
                for (int p = 0; p < m_MarkPageCount; p++)
                    MarkPageWrite(i, b, dieBlocks, static_cast<uint32_t>(p));
            }
        }
    }
    dbgprintf("\n");
    if (ResetDevice())
        Error(553, __LINE__, kSourceFile, "Unknown error calling ResetDie");
}

// One page of the scheme's mark data into block b of DUT `dut` only.
void StdNand::MarkPageWrite(int dut, uint32_t b, const uint32_t* dieBlocks, uint32_t page)
{
    bool disabled[kDuts];
    CeHigh();
    DisableAllDutsExcept(dut, disabled);
    CeLow();
    if (BlkAddSet(kCmdProgram, false, b, dieBlocks, page, m_devParms->ProgPollCount(), false) == 0) {
        PageProgramGang(m_pPageBuf, m_PageWords);
        Command(kCmdProgramConfirm);
        Idle(10);
        BusyWait(static_cast<int>(m_devParms->ProgPollCount()), AlgorithmTypes::PROGRAM,
                 static_cast<uint32_t>(DeviceAddrCompute(b, page)), true);
    }
    CeHigh();
    for (int d = 0; d < kDuts; d++)
        if (disabled[d])
            m_flashApi->SocketStateSet(1, SocketOf(d));
    CeLow();
}

// Programs `buffer` into the first `pages` pages of every initial bad block
// on the DUTs on which it is bad; with `eraseFirst` the block is erased on
// every enabled socket before.
void StdNand::InitialBadBlocksWrite(uint8_t* buffer, uint32_t pages, bool eraseFirst)
{
    for (uint32_t die = 0; die < DieCount(); die++) {
        SwitchToDie(die, nullptr);
        for (uint32_t b = DieFirstBlock(die); b <= DieLastBlock(die); b++) {
            if (!m_PrimaryBadBlockInfo_p[b])
                continue;
            uint32_t dieBlocks[kDuts];
            BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
            if (eraseFirst && BlkAddSet(kCmdErase, false, b, dieBlocks, 0, m_read_timeout, true) == 0) {
                Command(kCmdEraseConfirm);
                Idle(100);
            }
            for (int d = 0; d < kDuts; d++) {
                if (!IsBlockBad(static_cast<uint32_t>(d), b))
                    continue;
                for (uint32_t page = 0; page < pages; page++) {
                    PageProgramDut(d, b, dieBlocks, page, buffer, m_PageWords);
                    CePulse();
                }
            }
        }
    }
}

void StdNand::FillBadBlock()
{
    HostBuffer zeros(m_flashApi, m_PageBytes);
    if (!zeros)
        Error(553, __LINE__, kSourceFile, "No Enough Memory!");
    std::memset(zeros.Bytes(), 0x00, m_PageBytes);
    InitialBadBlocksWrite(zeros.Bytes(), 2, m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros() == 1);
}

// Every page of every initial bad block gets 0x00 at byte 5 of each of the
// four 16-byte spare groups, the marks that one product scheme reads.
void StdNand::MarkBadBlock()
{
    if (m_MainWords != 0x800)
        Error(552, __LINE__, kSourceFile, "MarkBadBlock() can only run with large page device!");
    HostBuffer marks(m_flashApi, m_PageBytes);
    if (!marks)
        Error(553, __LINE__, kSourceFile, "No Enough Memory!");
    std::memset(marks.Bytes(), 0xFF, m_PageBytes);
    for (uint32_t offset : {0x805u, 0x815u, 0x825u, 0x835u})
        if (offset < m_PageBytes)
            marks.Bytes()[offset] = 0x00;
    InitialBadBlocksWrite(marks.Bytes(), m_PagesPerBlock, false);
    ResetDevice();
    CeLow();
}

// Records that pre-program block k left the host's program selection, so
// that the next power-up puts it back; the flag buffer grows when the
// scheme names more blocks than it had at initialisation.
void StdNand::PreProgFlagSet(uint32_t k)
{
    if (k >= m_PreProgBufBlocks) {
        const uint32_t blocks = k + 1;
        auto* grown = static_cast<uint8_t*>(m_flashApi->BufAlloc(blocks + 5));
        if (!grown)
            Error(553, __LINE__, kSourceFile, "No Enough Memory!");
        std::memset(grown, 0, blocks + 5);
        if (m_pPreProgBuf) {
            std::memcpy(grown, m_pPreProgBuf, m_PreProgBufBlocks);
            m_flashApi->BufFree(m_pPreProgBuf);
        }
        m_pPreProgBuf = grown;
        m_PreProgBufBlocks = blocks;
    }
    m_pPreProgBuf[k] = 1;
}

uint32_t StdNand::PreProgVeriBlocks()
{
    if (m_bb_mgr_p->GetNumBlocksPreProg() < 1)
        return 0;
    dbgprintf("STDNAND::PreProgVeriBlocks()\n");
    SwitchToDie(0, nullptr);
    const uint32_t blockBytes = m_PageBytes * m_PagesPerBlock;
    HostBuffer buffer(m_flashApi, blockBytes);
    if (!buffer)
        Error(553, __LINE__, kSourceFile, "No Enough Memory!");
    ImagePageInfo window{buffer.Bytes(), buffer.Bytes() + blockBytes - 1, 0, 0, 1, {0xFFFFFFFF, 0xFFFFFFFF}};
    uint32_t result = 0;
    for (uint32_t k = 0; k < m_bb_mgr_p->GetNumBlocksPreProg() && result == 0; k++) {
        uint32_t phys[kDuts] = {};
        uint32_t b = static_cast<uint32_t>(m_bb_mgr_p->GetPreProgBlock(k, phys));
        const bool inImage = b < m_ImageBlocks;
        if (inImage) {
            if (!m_flashApi->BlockSelectedGet(1, b))
                continue;
            uint8_t* dest = buffer.Bytes();
            const uint32_t offset = static_cast<uint32_t>(SectorOf(b).start);
            if (m_flashApi->ImageBufGet(offset, &dest, blockBytes) < blockBytes)
                Error(552, __LINE__, kSourceFile, "ImageBufGet Failed");
        } else {
            b = m_DevBlocks - 1;
            std::memset(buffer.Bytes(), 0xFF, blockBytes);
        }
        if (m_flashApi->AbortPoll()) {
            result = 1;
            break;
        }
        window.imageOffset = b * blockBytes;
        window.firstBlock = b;
        uint32_t dieBlocks[kDuts], dieIndex[kDuts];
        BlockNumTranslate(0xFFFFFFFF, phys, dieBlocks, dieIndex);
        for (uint32_t die = 0; die < DieCount() && result == 0; die++) {
            if (!CheckDieExist(die, dieIndex) || !SwitchToDie(die, dieIndex))
                continue;
            if (ProgramBlock_Std(window, b, dieBlocks))
                result = 6;
            else if (VerifyBlock_Std(window, b, dieBlocks))
                result = 11;
        }
        // The block leaves the host's program selection only once it is on
        // the part, so that a retry after a failure or an abort writes it.
        if (result == 0 && inImage) {
            m_flashApi->BlockFlagSet(1, b, 0);
            PreProgFlagSet(k);
        }
    }
    if (result == 0)
        result = ProgStatusCheck();
    if (result == 0) {
        SwitchToDie(0, nullptr);
        if (ResetDevice())
            result = 6;
        CeLow();
    }
    return result;
}
