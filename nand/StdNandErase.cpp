// Blank check and erase. The blank check reads the pages of the blocks the
// image will use, through the scheme's translation, and compares them with
// the erased value; a scheme may direct it socket by socket. Erase covers
// every block of every die, or only the device blocks the scheme maps.
#include <cstring>
#include <optional>

#include "bbm/BadBlockMgr.h"
#include "include/ose.h"
#include "nand/StdNand.h"
#include "nand/StdNandDefs.h"
#include "platform/NANDAPI.h"

using namespace stdnand;
using namespace NandFlagsB;

namespace {

constexpr const char* kSourceFile = "nand/StdNandErase.cpp";
constexpr uint8_t kCmdErase = 0x60;
constexpr uint8_t kCmdEraseConfirm = 0xD0;
constexpr uint16_t kErased = 0xFFFF;

} // namespace

// The scheme's direction of a blank check: its page 0 of each block names
// the sockets that check the block. The window lies over a host buffer of
// two pages, which goes back however the check ends.
class StdNand::DirectedCheck {
public:
    explicit DirectedCheck(StdNand& nand) : m_nand(nand)
    {
        if (!nand.m_bb_mgr_p->BBMDisturbBlankCheck())
            return;
        const uint32_t bytes = 2 * nand.m_PageBytes;
        m_buffer.emplace(nand.m_flashApi, bytes);
        if (!*m_buffer)
            nand.Error(553, __LINE__, kSourceFile, "No Enough Memory!");
        m_info.bufferStart = m_buffer->Bytes();
        m_info.lastValid = m_buffer->Bytes() + bytes - 1;
        m_info.blockCount = 1;
        m_info.trailer[0] = m_info.trailer[1] = 0xFFFFFFFF;
    }

    // The sockets that check block b (0xF: all, 0: none).
    uint8_t Sockets(uint32_t b)
    {
        if (!m_buffer)
            return 0xF;
        m_info.imageOffset = b * m_nand.m_PagesPerBlock * m_nand.m_PageBytes;
        m_info.firstBlock = b;
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        uint8_t* data[kDuts] = {};
        m_nand.m_bb_mgr_p->PageDataGet(b, 0, mode, data, m_info);
        return m_nand.CheckDutlife(mode, data) & 0xF;
    }

private:
    StdNand& m_nand;
    std::optional<HostBuffer> m_buffer;
    ImagePageInfo m_info{};
};

uint32_t StdNand::BlankCheck()
{
    if (NotInitialized())
        return 3;
    SwitchToDie(0, nullptr);
    uint32_t result = SequencerPath() ? BlankCheck_SM() : BlankCheck_Std();
    if (result == 0 && m_pOtpInfo)
        result = BlankCheckOTP();
    if (result == 0 && ResetDevice())
        result = 3;
    return result;
}

uint32_t StdNand::BlankCheck_Std()
{
    dbgprintf("StdNand::BlankCheck_Std()\n");
    DirectedCheck directed(*this);
    SwitchToDie(0, nullptr);
    CeLow();
    return BlankCheckBlocks(directed, m_PagesPerBlock, false);
}

uint32_t StdNand::BlankCheck_SM()
{
    dbgprintf("StdNand::BlankCheck_SM()\n");
    DirectedCheck directed(*this);
    const uint32_t pages = m_PagesPerBlock / m_VerifyStride;
    if (pages != m_PagesPerBlock)
        dbgprintf("StdNand::BlankCheck_SM() - Checking %d device pages per device block\n", static_cast<int>(pages));
    if (ResetDevice())
        return 3;
    if (m_flashApi->AbortPoll())
        return 1;
    const uint32_t pageBytes = m_PageWords * (m_DataWidth / 8);
    {
        HostBuffer erased(m_flashApi, pageBytes + 10);
        if (!erased)
            Error(553, __LINE__, kSourceFile, "No Enough Memory!");
        std::memset(erased.Bytes(), 0xFF, pageBytes + 10);
        m_nand_hw_p->CopyData2BRAM(erased.Bytes(), false, pageBytes);
    }
    CeLow();
    m_nand_hw_p->SM_Clear();
    m_nand_hw_p->SM_SetSwitchMask();
    CompareMaskSet(m_DataCompMask);
    uint32_t result = BlankCheckBlocks(directed, pages, true);
    m_nand_hw_p->SM_ResetSwitchMask();
    if (ResetDevice())
        result = 3;
    return result;
}

// The block loop of both paths. A directed check limits the sockets once the
// die is chosen, so that the die's own socket choice does not undo it.
uint32_t StdNand::BlankCheckBlocks(DirectedCheck& directed, uint32_t pages, bool sequencer)
{
    return BlockLoop(0, m_bb_mgr_p->NumBlocksProgGet(), 1, [&](uint32_t b, uint32_t* dieBlocks, uint32_t*) {
        const uint8_t sockets = directed.Sockets(b);
        uint32_t restore = 0;
        if (sockets == 0 || (sockets != 0xF && (restore = RestrictDuts(sockets)) == 0))
            return 0u;
        uint32_t r = 0;
        for (uint32_t page = 0; page < pages && r == 0; page++)
            r = sequencer ? BlankPageSequencer(b, dieBlocks, page) : BlankPageRegisters(b, dieBlocks, page);
        if (restore)
            SetDutsState(restore);
        return r;
    });
}

uint32_t StdNand::BlankPageRegisters(uint32_t block, const uint32_t* dieBlocks, uint32_t page)
{
    if (PageReadSetUp(block, dieBlocks, page, false))
        return 3;
    CompareMaskSet(m_DataCompMask);
    CompareValueSet(kErased);
    const uint32_t address = static_cast<uint32_t>(DeviceAddrCompute(block, page));
    for (uint32_t w = 0; w < m_PageWords; w++) {
        const uint8_t mask = CompareRead() & 0xF;
        if (mask && !MisCompare(AlgorithmTypes::BLANK_CHECK, mask, address + w, kErased))
            return 3;
    }
    return 0;
}

uint32_t StdNand::BlankPageSequencer(uint32_t block, const uint32_t* dieBlocks, uint32_t page)
{
    uint32_t addr[5];
    GenerateDevAddr(dieBlocks, page, addr);
    m_nand_hw_p->SM_SetNandAddr(addr, false);
    // A whole page, in bytes: the sequencer's start register counts bytes,
    // not bus words.
    m_nand_hw_p->SM_DataCompareBuff8(m_PageWords * (m_DataWidth / 8), false, true);
    const uint8_t r = m_nand_hw_p->SM_VerData_GetResult() & 0xF;
    if (r == 0)
        return 0;
    dbgprintf("BlankCheck fail, blk %d, page %d\n", static_cast<int>(block), static_cast<int>(page));
    return MisCompare(AlgorithmTypes::BLANK_CHECK, r, static_cast<uint32_t>(DeviceAddrCompute(block, page)), kErased)
               ? 0
               : 3;
}

uint32_t StdNand::EraseFullDevice()
{
    dbgprintf("StdNand::EraseFullDevice()\n");
    const uint32_t limit = m_bb_mgr_p->NumBlocksProgGet();
    CeHigh();
    uint32_t result = 0;
    for (uint32_t d = 0; d < DieCount() && result == 0; d++) {
        SwitchToDie(d, nullptr);
        for (uint32_t b = DieFirstBlock(d); b <= DieLastBlock(d) && result == 0; b++) {
            if (b < limit && !m_flashApi->BlockSelectedGet(0, static_cast<uint32_t>(b + m_BlockSelectOffset)))
                continue;
            if (m_flashApi->AbortPoll())
                return 1;
            result = EraseDeviceBlock(b);
        }
    }
    if (result == 0 && (FlagsB() & NAND_NO_RESET_AFTER_ERASE) && ResetDevice())
        result = 10;
    SwitchToDie(0, nullptr);
    return result;
}

// Erases device block b. Unless the identity scheme is chosen, a socket
// sits out the erase of its own bad block; any failure then reported comes
// from a socket that did erase the block and counts like any other.
uint32_t StdNand::EraseDeviceBlock(uint32_t b)
{
    bool satOut[kDuts] = {};
    if (m_BBHandlingType != 0) {
        for (int d = 0; d < kDuts; d++) {
            if ((m_PrimaryBadBlockInfo_p[b] & (1u << d)) && m_flashApi->SocketActiveGet(SocketOf(d))) {
                m_flashApi->SocketStateSet(4, SocketOf(d));
                satOut[d] = true;
            }
        }
    }
    uint32_t dieBlocks[kDuts];
    BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
    uint32_t shown[kDuts] = {b, b, b, b};
    const uint32_t result = EraseBlock(b, dieBlocks, shown);
    for (int d = 0; d < kDuts; d++)
        if (satOut[d])
            m_flashApi->SocketStateSet(1, SocketOf(d));
    return result;
}

uint32_t StdNand::EraseUsingBBM()
{
    dbgprintf("StdNand::EraseUsingBBM()\n");
    CeLow();
    uint32_t result = BlockLoop(0, m_bb_mgr_p->NumBlocksProgGet(), 0, [&](uint32_t block, uint32_t* dieBlocks,
                                                                          uint32_t* phys) {
        return EraseBlock(block, dieBlocks, phys);
    });
    if (result == 0 && (FlagsB() & NAND_NO_RESET_AFTER_ERASE) && ResetDevice())
        result = 10;
    return result;
}

uint32_t StdNand::EraseBlock(uint32_t block, uint32_t* dieBlocks, uint32_t* shown)
{
    CePulse();
    if (BlkAddSet(kCmdErase, false, block, dieBlocks, 0, m_read_timeout, true))
        return 10;
    Command(kCmdEraseConfirm);
    Idle(10);
    Command(kCmdReadStatus);
    ProgStatusCompareSet();
    const uint32_t polls = m_devParms->ErasePollCount() ? m_devParms->ErasePollCount() : 1;
    uint8_t mask = 0;
    for (uint32_t i = 0; i < polls; i++) {
        mask = CompareRead() & 0xF;
        if (mask == 0)
            break;
        Idle(100);
    }
    if (mask) {
        dbgprintf("StdNand::EraseBlock(): Erase fail on logblock = #%d, die blocks num: DUT1=#%d, DUT2=#%d, "
                  "DUT3=#%d, DUT4=#%d\n",
                  static_cast<int>(block), static_cast<int>(shown[0]), static_cast<int>(shown[1]),
                  static_cast<int>(shown[2]), static_cast<int>(shown[3]));
        if (!MisCompare(AlgorithmTypes::ERASE, mask, static_cast<uint32_t>(DeviceAddrCompute(block, 0)),
                        CompareValueGet()))
            return 10;
    }
    if (!(FlagsB() & NAND_NO_RESET_AFTER_ERASE) && ResetDie())
        return 10;
    return 0;
}
