// The program operation: every selected logical block of the host's window
// is translated per socket and programmed page by page on each die, by
// direct register cycles or by the FPGA sequencer. Status is collected one
// page late, but always from exactly the sockets that programmed the page:
// before the socket set changes, at the end of every block and die, and at
// once for a page that only some sockets take.
#include "bbm/BadBlockMgr.h"
#include "include/ose.h"
#include "nand/StdNand.h"
#include "nand/StdNandDefs.h"
#include "platform/Bus.h"
#include "include/ByteOrder.h"
#include "platform/LM_Phapi.h"
#include "platform/NANDAPI.h"

using namespace stdnand;
using namespace NandFlagsA;
using namespace NandFlagsC;

namespace {

constexpr const char* kSourceFile = "nand/StdNandProgram.cpp";
// No page whose status is outstanding.
constexpr uint32_t kNoPage = 0xFFFFFFFF;

} // namespace

// ---- Shared by the operations --------------------------------------------

// The block loop of the operations: each block of [first, end) that the
// host selects (`selection` 0 or 1, or kEveryBlock) after an abort poll,
// translated by the scheme, on every die that holds it. Answers 1 on abort,
// else the first nonzero answer of `work`.
uint32_t StdNand::BlockLoop(uint32_t first, uint32_t end, uint32_t selection, const BlockWork& work)
{
    for (uint32_t block = first; block < end; block++) {
        if (selection != kEveryBlock &&
            !m_flashApi->BlockSelectedGet(selection, static_cast<uint32_t>(block + m_BlockSelectOffset)))
            continue;
        if (m_flashApi->AbortPoll())
            return 1;
        uint32_t phys[kDuts], dieBlocks[kDuts], dieIndex[kDuts];
        BlockNumTranslate(block, phys, dieBlocks, dieIndex);
        for (uint32_t die = 0; die < DieCount(); die++) {
            if (!CheckDieExist(die, dieIndex) || !SwitchToDie(die, dieIndex))
                continue;
            if (const uint32_t r = work(block, dieBlocks, phys))
                return r;
        }
    }
    return 0;
}

bool StdNand::SequencerPath() const
{
    return !(FlagsC() & NAND_FORCE_STD_MODE) && m_nand_hw_p->SpeedUpInstalled();
}

uint32_t StdNand::WindowEnd(const ImagePageInfo& info, uint32_t limit)
{
    const uint64_t end = uint64_t{info.firstBlock} + info.blockCount;
    return end < limit ? static_cast<uint32_t>(end) : limit;
}

uint16_t StdNand::CompareValueGet()
{
    return Bus::Get().Read16(m_baseAddr2);
}

// Bus word w of a page: a byte on an 8-bit bus; on a 16-bit bus the image's
// first byte of the word is its high byte.
uint16_t StdNand::BusWord(const uint8_t* data, uint32_t w) const
{
    if (m_DataWidth == 16)
        return static_cast<uint16_t>((data[2 * w] << 8) | data[2 * w + 1]);
    return data[w];
}

StdNand::PageData StdNand::PageDataFetch(ImagePageInfo& info, uint32_t block, uint32_t page)
{
    PageData p;
    p.words = m_bb_mgr_p->NumWordsProgPerPageGet(block, page);
    m_bb_mgr_p->PageDataGet(block, page, p.mode, p.data, info);
    p.duts = CheckDutlife(p.mode, p.data) & 0xF;
    return p;
}

// Limits the sockets to `duts` among those that serve the block now; answers
// the mask that brings them back, 0 when no socket is left for the page.
uint32_t StdNand::RestrictDuts(uint8_t duts)
{
    const uint32_t serving = 0xF & ~m_DisabledDuts;
    if (SetDutsState(duts & serving))
        return serving;
    SetDutsState(serving);
    return 0;
}

// ---- Program ----------------------------------------------------------------

uint32_t StdNand::Program(ImagePageInfo& info)
{
    if (NotInitialized())
        return 6;
    SwitchToDie(0, nullptr);
    if ((m_FirstProgPending & 1) && m_MarkBadAnswer == 0)
        WriteNewBadBlocks();
    if (ResetDevice())
        return 6;
    CeLow();
    if (m_FirstProgPending & 1) {
        const uint32_t extras = FirstProgramExtras();
        if (extras)
            return extras;
    }
    uint32_t result = SequencerPath() ? Program_SM(info) : Program_Std(info);
    if (result == 0 && m_pOtpInfo)
        result = ProgramOTP(info);
    if (result == 0 && ResetDevice())
        result = 6;
    m_FirstProgPending &= static_cast<uint8_t>(~1u);
    return result;
}

uint32_t StdNand::Program_Std(ImagePageInfo& info)
{
    dbgprintf("StdNand::Program() blk %d to %d\n", static_cast<int>(info.firstBlock),
              static_cast<int>(info.firstBlock + info.blockCount - 1));
    const uint32_t end = WindowEnd(info, m_bb_mgr_p->NumBlocksProgGet());
    uint32_t result = 0;
    if (ResetDevice()) {
        result = 6;
    } else {
        CeLow();
        m_bImageMarkSeen = false;
        result = ProgramBlocks(info, end, false);
        if (result == 1)
            return result;
    }
    if (result == 0)
        result = ProgStatusCheck();
    if (ResetDevice())
        result = 6;
    if (result == 0)
        m_bImageMarkSeen = true;
    return result;
}

uint32_t StdNand::Program_SM(ImagePageInfo& info)
{
    const uint32_t end = WindowEnd(info, m_bb_mgr_p->NumBlocksProgGet());
    dbgprintf("StdNand::Program_SM() blk %d to %d\n", static_cast<int>(info.firstBlock), static_cast<int>(end) - 1);
    if (end <= info.firstBlock)
        return 0;
    uint32_t result = ResetDevice() ? 6 : 0;
    CeLow();
    if (m_flashApi->AbortPoll())
        result = 1;
    m_nand_hw_p->SM_Clear();
    m_nand_hw_p->SM_SetInterleavedVerify(m_bVerifyAfterProg);
    m_nand_hw_p->SM_SetSwitchMask();
    CompareMaskSet(m_DataCompMask);
    if (result == 0)
        result = ProgramBlocks(info, end, true);
    m_nand_hw_p->SM_ResetSwitchMask();
    if (result == 0)
        result = ProgStatusCheck();
    if (ResetDevice())
        result = 6;
    return result;
}

// Both paths ask the host about a block by the same number, so they
// program the same blocks.
uint32_t StdNand::ProgramBlocks(ImagePageInfo& info, uint32_t end, bool sequencer)
{
    return BlockLoop(info.firstBlock, end, 1, [&](uint32_t block, uint32_t* dieBlocks, uint32_t*) -> uint32_t {
        const uint32_t r =
            sequencer ? ProgramBlock_SM(info, block, dieBlocks) : ProgramBlock_Std(info, block, dieBlocks);
        return r ? 6 : 0;
    });
}

// The free-page tables cover the image's blocks only.
bool StdNand::PageSkipped(uint32_t block, uint32_t page) const
{
    if (block >= m_ImageBlocks)
        return false;
    if (m_bSkipFreePages) {
        const uint32_t index = block * m_PagesPerBlock + page;
        return (m_pPageFreeStatus[index / 8] >> (index % 8)) & 1;
    }
    return m_bSkipLastFreeSpace && page >= m_pBlockLastFreeSpaceBgnPage[block];
}

void StdNand::ImageMarkCheck(const PageData& p, uint32_t block, uint32_t page)
{
    if (!m_bCheckBBMarkInImage || m_bImageMarkSeen)
        return;
    bool markPage = false;
    for (int k = 0; k < GetBBMarkPages(static_cast<int>(block)) && !markPage; k++)
        markPage = static_cast<uint32_t>(GetRealBBMarkPage(static_cast<int>(block), k)) == page;
    if (!markPage)
        return;
    const uint16_t* program = nullptr;
    if (m_bb_mgr_p->HasSpecialBBmark())
        program = m_bb_mgr_p->GetSpecialBBmark();
    else if (m_DataWidth == 16 && p.words < 0x400)
        program = default_BBmark_16bitsmallpage;
    CheckImageBadBlkmark(p.words, const_cast<uint8_t**>(p.data), p.mode, block, page, program);
}

// The page's data when it is to be programmed: not a skipped free page, and
// some socket has data for it. The image's bad-block mark is checked first.
bool StdNand::PageToProgram(ImagePageInfo& info, uint32_t block, uint32_t page, PageData& p)
{
    if (PageSkipped(block, page))
        return false;
    p = PageDataFetch(info, block, page);
    if (p.duts == 0)
        return false;
    ImageMarkCheck(p, block, page);
    return true;
}

void StdNand::PageDataWrite(const PageData& p)
{
    if (p.mode == BadBlockMgr::DATA_MODE_GANG) {
        PageProgramGang(p.data[0], p.words);
        return;
    }
    if (p.mode != BadBlockMgr::DATA_MODE_SET)
        return;
    for (uint32_t w = 0; w < p.words; w++) {
        uint16_t values[kDuts] = {};
        for (int d = 0; d < kDuts; d++)
            values[d] = p.data[d] ? BusWord(p.data[d], w) : 0xFFFF;
        m_nand_hw_p->DataWriteSet(values);
    }
}

// Address, data and confirm of one page on the enabled sockets; 2 when the
// part stayed busy before the command.
uint32_t StdNand::PageProgramStd(const PageData& p, uint32_t block, const uint32_t* dieBlocks, uint32_t page)
{
    if (BlkAddSet(kCmdProgram, false, block, dieBlocks, page, m_devParms->ProgPollCount(), false))
        return 2;
    PageDataWrite(p);
    Command(kCmdProgramConfirm);
    Idle(10);
    return 0;
}

// Every page goes by register cycles, so its status is read from the
// sockets' status registers whichever path the operation takes.
uint32_t StdNand::ProgramBlock_Std(ImagePageInfo& info, uint32_t block, uint32_t* dieBlocks)
{
    SetChipECC(static_cast<uint8_t>(m_bb_mgr_p->QueryExpOnChipECCState(static_cast<int>(block))));
    CheckBlockFreePages(info, block);
    uint32_t pending = kNoPage;
    for (uint32_t page = 0; page < m_PagesPerBlock; page++) {
        PageData p;
        if (!PageToProgram(info, block, page, p))
            continue;
        if (pending != kNoPage) {
            const uint32_t r = RegisterStatusResult(block, pending);
            pending = kNoPage;
            if (r)
                return r;
        }
        uint32_t restore = 0;
        if (p.duts != 0xF && (restore = RestrictDuts(p.duts)) == 0)
            continue;
        uint32_t r = PageProgramStd(p, block, dieBlocks, page);
        if (r == 0) {
            pending = page;
            if (restore || (FlagsA() & NAND_PROG_STATUS_IMMEDIATE)) {
                r = RegisterStatusResult(block, page);
                pending = kNoPage;
            }
        }
        if (restore)
            SetDutsState(restore);
        if (r)
            return r;
    }
    return pending == kNoPage ? 0 : RegisterStatusResult(block, pending);
}

uint32_t StdNand::ProgramBlock_SM(ImagePageInfo& info, uint32_t block, uint32_t* dieBlocks)
{
    m_nand_hw_p->SM_ResetSwitchMask();
    SetChipECC(static_cast<uint8_t>(m_bb_mgr_p->QueryExpOnChipECCState(static_cast<int>(block))));
    m_nand_hw_p->SM_SetSwitchMask();
    CheckBlockFreePages(info, block);
    bool bank = false;
    uint32_t pending = kNoPage;  // a sequencer page whose result is outstanding
    uint32_t r = 0;
    for (uint32_t page = 0; page < m_PagesPerBlock && r == 0; page++) {
        PageData p;
        if (!PageToProgram(info, block, page, p))
            continue;
        uint32_t addr[5];
        GenerateDevAddr(dieBlocks, page, addr);
        m_nand_hw_p->SM_SetNandAddr(addr, bank);
        // The page in bytes, for the block RAM and the run: the sequencer's
        // start register counts bytes, not bus words.
        const uint32_t bytes = p.words * (m_DataWidth / 8);
        if (p.mode == BadBlockMgr::DATA_MODE_GANG)
            m_nand_hw_p->CopyData2BRAM(p.data[0], bank, bytes);
        if (pending != kNoPage) {
            r = GetProgResult(block, dieBlocks, pending);
            pending = kNoPage;
        }
        if (p.mode == BadBlockMgr::DATA_MODE_GANG) {
            m_nand_hw_p->SM_DataWriteBuff8(bytes, bank);
            pending = page;
        } else if (p.mode == BadBlockMgr::DATA_MODE_SET) {
            m_nand_hw_p->SM_ResetSwitchMask();
            const uint32_t s = ProgramPageByRegisters(p, block, dieBlocks, page);
            m_nand_hw_p->SM_SetSwitchMask();
            if (r == 0)
                r = s;
        }
        bank = !bank;
    }
    if (r)
        return r;
    return pending == kNoPage ? 0 : GetProgResult(block, dieBlocks, pending);
}

// A set-mode page on the sequencer path goes by register cycles; its status
// is read at once, and with "Verify After Programming" it is compared at
// once too, since the sequencer's interleaved verify cannot cover it.
uint32_t StdNand::ProgramPageByRegisters(const PageData& p, uint32_t block, const uint32_t* dieBlocks, uint32_t page)
{
    uint32_t restore = 0;
    if (p.duts != 0xF && (restore = RestrictDuts(p.duts)) == 0)
        return 0;
    uint32_t r = PageProgramStd(p, block, dieBlocks, page);
    if (r == 0)
        r = RegisterStatusResult(block, page);
    if (r == 0 && m_bVerifyAfterProg) {
        if (PageReadSetUp(block, dieBlocks, page, true))
            r = 2;
        else if (PageVerifySet(block, page, const_cast<uint8_t**>(p.data), VerifyWords(block, p.words)))
            r = 6;
    }
    if (restore)
        SetDutsState(restore);
    return r;
}

// ---- Status ------------------------------------------------------------------

void StdNand::ProgStatusCompareSet()
{
    CompareValueSet(static_cast<uint16_t>(m_ReadyBitMask | 0x80));
    CompareMaskSet(static_cast<uint16_t>(~(m_ReadyBitMask | 0x81)));
}

// The sockets whose status is not ready-and-passed once the polls are used
// up; a record without a poll count reads no status.
uint8_t StdNand::ProgStatusPoll()
{
    uint8_t mask = 0;
    for (uint32_t i = 0; i < m_devParms->ProgPollCount(); i++) {
        mask = CompareRead() & 0xF;
        if (mask == 0)
            break;
        if (FlagsC() & NAND_REISSUE_STATUS_CMD)
            Command(kCmdReadStatus);
        Idle(10);
    }
    return mask;
}

// Reports the sockets that failed the program of `page` of `block`, or at
// the end of an operation, where no page is named, under address 0; 6 when
// the host says stop.
uint32_t StdNand::ProgFailReport(uint8_t mask, uint32_t block, uint32_t page, bool pageNamed)
{
    if (mask == 0)
        return 0;
    uint32_t address = 0;
    if (pageNamed) {
        dbgprintf("Program fail, log_blk %d, page %d\n", static_cast<int>(block), static_cast<int>(page));
        address = static_cast<uint32_t>(DeviceAddrCompute(block, page));
    }
    return MisCompare(AlgorithmTypes::PROGRAM, mask, address, CompareValueGet()) ? 0 : 6;
}

uint32_t StdNand::RegisterStatusResult(uint32_t block, uint32_t page)
{
    ProgStatusCompareSet();
    if (m_uSdelayBusyPoll)
        Idle(m_uSdelayBusyPoll * 10);
    Command(kCmdReadStatus);
    const uint8_t mask = ProgStatusPoll();
    return ProgFailReport(mask, block, page, true);
}

// Collects the program of `page`, the page whose status is outstanding.
uint32_t StdNand::GetProgResult(uint32_t block, uint32_t*, uint32_t page)
{
    if (!SequencerPath())
        return RegisterStatusResult(block, page);
    ProgStatusCompareSet();
    const uint8_t mask = m_nand_hw_p->SM_ProgData_GetResult() & 0xF;
    return ProgFailReport(mask, block, page, true);
}

uint32_t StdNand::ProgStatusCheck()
{
    Command(kCmdReadStatus);
    ProgStatusCompareSet();
    return ProgFailReport(ProgStatusPoll(), 0, 0, false);
}

// ---- Page selection and the sequencer's addresses -----------------------

uint8_t StdNand::CheckDutlife(BadBlockMgr::DATA_MODE_E mode, uint8_t** data)
{
    if (mode == BadBlockMgr::DATA_MODE_GANG)
        return data[0] ? 0xFF : 0;
    int missing = 0;
    for (int d = 0; d < kDuts; d++)
        missing += data[d] == nullptr;
    if (missing == kDuts)
        return 0;
    if (missing == 0)
        return 0xFF;
    const uint8_t active = static_cast<uint8_t>(ActiveDUTMaskGet());
    uint8_t mask = active;
    for (int d = 0; d < kDuts; d++)
        if ((active & (1u << d)) && !data[d])
            mask &= static_cast<uint8_t>(~(1u << d));
    return mask == active ? 0xFF : mask;
}

uint32_t StdNand::CheckBlockFreePages(ImagePageInfo& info, uint32_t block)
{
    if (m_LastAnalysedBlock > block) {
        m_LastAnalysedBlock++;
        return 1;
    }
    m_LastAnalysedBlock = block;
    if ((!m_bSkipFreePages && !m_bSkipLastFreeSpace) || block >= m_ImageBlocks)
        return 1;
    for (uint32_t page = 0; page < m_PagesPerBlock; page++) {
        const uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(block, page);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        uint8_t* data[kDuts] = {};
        m_bb_mgr_p->PageDataGet(block, page, mode, data, info);
        if (mode != BadBlockMgr::DATA_MODE_GANG || !data[0])
            continue;
        bool erased = true;
        for (uint32_t i = 0; i < words * (m_DataWidth / 8) && erased; i++)
            erased = data[0][i] == 0xFF;
        const uint32_t index = block * m_PagesPerBlock + page;
        if (erased)
            m_pPageFreeStatus[index / 8] |= static_cast<uint8_t>(1u << (index % 8));
    }
    if (m_bSkipLastFreeSpace) {
        for (uint32_t page = m_PagesPerBlock; page-- > 0;) {
            const uint32_t index = block * m_PagesPerBlock + page;
            if (!((m_pPageFreeStatus[index / 8] >> (index % 8)) & 1))
                break;
            m_pBlockLastFreeSpaceBgnPage[block] = static_cast<uint16_t>(page);
        }
    }
    return 1;
}

void StdNand::GenerateDevAddr(const uint32_t* dieBlocks, uint32_t page, uint32_t* addr)
{
    if (m_AleStyle > kMaxAleStyle)
        return;
    const uint32_t first = FirstRowCycle();
    for (int w = 0; w < 5; w++)
        addr[w] = 0;
    for (int d = 0; d < kDuts; d++) {
        const uint32_t row = page + dieBlocks[d] * m_PagesPerBlock;
        for (uint32_t b = 0; b < 3; b++)
            addr[first + b] |= ((row >> (8 * b)) & 0xFF) << (8 * d);
    }
}

// ---- Read set-up shared by verify, read, blank check and OTP ------------

uint32_t StdNand::PageReadSetUp(uint32_t block, const uint32_t* dieBlocks, uint32_t page, bool confirmAgain)
{
    if (!LargePage())
        return BlkAddSet(kCmdRead, true, block, dieBlocks, page, m_read_timeout, false) ? 1 : 0;
    if (BlkAddSet(kCmdRead, false, block, dieBlocks, page, m_read_timeout, false))
        return 1;
    Command(kCmdReadConfirm);
    if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::READ,
                 static_cast<uint32_t>(DeviceAddrCompute(block, page)), true))
        return 1;
    Command(kCmdRead);
    if (confirmAgain && (FlagsA() & NAND_MASK_IRQ_DATA_WRITE))
        Command(kCmdReadConfirm);
    Idle(10);
    return 0;
}

void StdNand::SingleSocketRead(uint8_t* dest, uint32_t words)
{
    Bus& bus = Bus::Get();
    const uint32_t port = m_flashApi->SingleSktBaseAddrGet();
    for (uint32_t w = 0; w < words; w++) {
        const uint16_t value = bus.Read16(port);
        if (m_DataWidth == 16)
            ByteOrder::StoreBe16(dest + 2 * w, value);
        else
            dest[w] = static_cast<uint8_t>(value);
    }
}
