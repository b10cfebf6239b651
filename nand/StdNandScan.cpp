// The bad-block scan of every socket in parallel, in the mark style that the
// job chose (the manufacturer's marks, the scheme's page checks or its
// on-flash table), the special-mark program and its two interpreters, and the
// hand-off of the table to the scheme.
#include <bit>
#include <cstdio>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "include/ose.h"
#include "nand/StdNand.h"
#include "nand/StdNandDefs.h"
#include "platform/Bus.h"
#include "platform/LM_Phapi.h"
#include "platform/NANDAPI.h"

using namespace stdnand;
using namespace NandFlagsA;
using namespace NandFlagsB;
using namespace NandFlagsC;

namespace {

// Builds the bad-block table, one byte per block with bit d set when the block is bad on DUT d,
// and passes it to the scheme object behind m_bb_mgr_p. BadBlockMemUpdate drives the scan: the two
// scheme-directed styles read pages and feed them to the scheme, which then supplies the table,
// while DefaultScan walks the dies and blocks and judges the mark words itself. HandOffBadBlocks
// works later on the stored table, adds the blocks that the scheme wants marked and reports the
// result. CheckImageBadBlkmark applies the same mark rules to the host's page data. The compare
// mask is shared state, so code that changes it for marks has to put the data mask back.
constexpr const char* kSourceFile = "nand/StdNandScan.cpp";
// DefaultScan's answer for a scan that ended at once.
constexpr uint32_t kScanAbandoned = 2;

} // namespace

// The array is writable because its codes can be rebuilt, and MarkProgramStart recognises it by
// its address. A copy of it would be treated as a scheme's program and start at spare word 0.
uint16_t default_BBmark_16bitsmallpage[kDefaultMarkCodes] = {
    BadBlockMgr::SPMARK_OR_WORD, 0, 0, 0, 0, 0, BadBlockMgr::SPMARK_END,
};

// ---- Mark pages ----------------------------------------------------------

int StdNand::GetBBMarkPages(int)
{
    // Zero means not yet counted. The count is worked out once and kept, so a later change of the
    // option flags has no effect until m_MarkPages is zero again.
    if (m_MarkPages == 0) {
        const uint32_t options = FlagsC() & kMarkPageOptions;
        // One mark page for each option bit that is set; with none set, two pages are used, and
        // GetRealBBMarkPage then maps them to pages 0 and 1.
        m_MarkPages = options ? std::popcount(options) : 2;
    }
    return m_MarkPages;
}

// Turns a running index below GetBBMarkPages into a page of the block. With the first, second-last
// and last page selected, a count of 3 and 64 pages per block, indexes 0, 1 and 2 give pages 0, 62
// and 63.
int StdNand::GetRealBBMarkPage(int block, int index)
{
    const uint32_t flags = FlagsC();
    if (!(flags & kMarkPageOptions))
        return index;
    if ((flags & NAND_BBMARK_FIRST_PAGE) && index == 0)
        return 0;
    // The last page takes the highest index, so it has to be tested before the second-last page,
    // which takes whatever index the first and last page leave over.
    if ((flags & NAND_BBMARK_LAST_PAGE) && index == GetBBMarkPages(block) - 1)
        return static_cast<int>(m_PagesPerBlock) - 1;
    if (flags & NAND_BBMARK_SECOND_LAST_PAGE)
        return static_cast<int>(m_PagesPerBlock) - 2;
    return index;
}

// ---- Tables --------------------------------------------------------------

void StdNand::AddNewBadBlocksToTable(uint8_t* table)
{
    // Only DUTs still in the operation gain new entries; a DUT without a list is passed over, so
    // its count is not used.
    const uint16_t active = ActiveDUTMaskGet();
    for (int d = 0; d < kDuts; d++) {
        if (!(active & (1u << d)) || !m_NewBadList[d])
            continue;
        for (int k = 0; k < m_NewBadCount[d]; k++) {
            const uint32_t block = m_NewBadList[d][k];
            // Numbers beyond the device are dropped, which keeps the write inside the table. The
            // OR keeps the bits of the other DUTs: an entry of 0x1 that gains DUT 2 becomes 0x5.
            if (block < m_DevBlocks)
                table[block] |= static_cast<uint8_t>(1u << d);
        }
    }
}

// Looks up one DUT's bit in the stored table: an entry of 0x4 is bad for DUT 2 and good for the
// others. A block number past the device is reported and answered as not bad, without reading the
// table.
bool StdNand::IsBlockBad(uint32_t dut, uint32_t block)
{
    if (block >= m_DevBlocks) {
        ExcErrorMsg(32, __LINE__, kSourceFile, "assert failed: nBlockNum<m_DevBlocks");
        return false;
    }
    return (m_PrimaryBadBlockInfo_p[block] >> dut) & 1;
}

// ---- The scan ------------------------------------------------------------

uint32_t StdNand::BadBlockMemUpdate(uint8_t* table)
{
    // The host's bad-block memory stays in mode 0 while the scan runs. Each return below has to
    // set mode 1 again, either through ScanAbandoned or at the end.
    m_flashApi->BBMemModeSet(0);
    Idle(5000);
    if (ResetDevice())
        return ScanAbandoned();
    m_bb_mgr_p->BB_InitialHandleBBMark();
    bool schemeTable = false;
    if (m_BBDetection) {
        CeLow();
        if (m_BBMarkStyle == BadBlockMgr::BBMARK_TABLE)
            ReadTableStyle();
        else if (m_BBMarkStyle == BadBlockMgr::BBMARK_PAGECHECK)
            ReadPageCheckStyle();
        // The reading functions above return nothing. What they found lies with the scheme, and
        // its answer here tells whether it could make a table from it.
        if (m_BBMarkStyle != BadBlockMgr::BBMARK_DEFAULT) {
            const uint16_t active = ActiveDUTMaskGet();
            if (active == 0) {
                dbgprintf("No active sockets left!\n");
                return ScanAbandoned();
            }
            // When the scheme answers true it has supplied the table, and the default scan is left
            // out so that it does not overwrite the entries.
            schemeTable = m_bb_mgr_p->BB_GetBadBlockInfo(table);
            if (schemeTable) {
                dbgprintf("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n");
            } else if (m_BBDetection == 1) {
                // With m_BBDetection at 1 the chosen style is binding, so a scheme without a table
                // ends the scan for all active sockets. Other nonzero values fall back to the
                // default scan after a reset.
                m_flashApi->EventLogPost("BB mark style As error met\n");
                MisCompare(AlgorithmTypes::BB_MARK, static_cast<uint8_t>(active), 0, 0);
                return ScanAbandoned();
            } else {
                m_flashApi->EventLogPost("Use BBMARK_DEFAULT BB mark style As error met\n");
                if (ResetDevice())
                    return ScanAbandoned();
            }
        }
    }
    uint32_t result = 0;
    // This is reached without a table when detection is off, when the default style is chosen, or
    // when the scheme's style gave none and a fallback is allowed.
    if (!schemeTable) {
        result = DefaultScan(table);
        if (result == kScanAbandoned)
            return ScanAbandoned();
    }
    // The closing reset also runs after a default scan that answered 1. Its failure turns a good
    // result into 1, but the table entries already written stay.
    if (ResetDevice())
        result = 1;
    CompareMaskSet(m_DataCompMask);
    m_flashApi->BBMemModeSet(1);
    return result;
}

// Every way out of the scan puts the compare mask and the host's bad-block
// memory mode back.
uint32_t StdNand::ScanAbandoned()
{
    CompareMaskSet(m_DataCompMask);
    m_flashApi->BBMemModeSet(1);
    return 1;
}

// Answers 0 or 1 for a scan that went to its end (1: a mark page stayed busy
// or the host stopped a zero fill), kScanAbandoned when it ended at once.
uint32_t StdNand::DefaultScan(uint8_t* table)
{
    // The host's byte order is read once for the whole scan; it decides which half of a 16-bit
    // word carries an 8-bit mark.
    const bool swapped = m_flashApi->HostFlagGet(FlashProgAPI::kHostFlagSwapped) != 0;
    const uint16_t* program = ScanMarkProgram();
    uint32_t result = 0;
    // Carries over from one block to the next, and across a change of die, because it describes
    // the block that was read last.
    bool skipIdCheck = false;
    CeLow();
    for (uint32_t die = 0; die < DieCount(); die++) {
        SwitchToDie(die, nullptr);
        for (uint32_t b = DieFirstBlock(die); b <= DieLastBlock(die); b++) {
            // The ID is compared before each block so that a lost contact is noticed before its
            // data is taken for marks. ScanIdCheck answers false only if the operation is not to
            // go on.
            if (!m_bSafetyIdCheckOff && !skipIdCheck && !ScanIdCheck(b))
                return kScanAbandoned;
            uint32_t dieBlocks[kDuts];
            BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
            uint32_t pageResult = 0;
            const uint8_t bad = ReadBlockMarks(b, dieBlocks, program, swapped, pageResult);
            if (pageResult == kScanAbandoned)
                return kScanAbandoned;
            // Only 0 or 1 gets here, because kScanAbandoned has already returned. A single block
            // with a busy mark page thus makes the whole scan answer 1 while the remaining blocks
            // are still scanned.
            result |= pageResult;
            // On parts with this flag, a block found bad on any DUT suppresses the ID check of the
            // next block only; a good block turns the check on again.
            skipIdCheck = bad != 0 && (FlagsC() & NAND_REISSUE_STATUS_CMD);
            // The fill comes after the marks were judged, so the table holds what was found on the
            // part and not what the fill wrote.
            if (m_bFill00InitialBB && ZeroFillBlock(b, dieBlocks, bad)) {
                // The host stopped the zero fill: the table is incomplete.
                table[b] = bad;
                SetDutsState(0xFF);
                return 1;
            }
            table[b] = bad;
        }
        SetDutsState(0xFF);
    }
    return result;
}

// The program that judges the mark words: the scheme's, or on a 16-bit bus
// with small pages the module's default; null for the plain one-word judge.
const uint16_t* StdNand::ScanMarkProgram()
{
    // A scheme's own program goes before the default one, whatever the bus width and page size
    // are.
    if (m_bb_mgr_p->HasSpecialBBmark())
        return m_bb_mgr_p->GetSpecialBBmark();
    if (m_DataWidth == 16 && m_MainWords < 1024)
        return default_BBmark_16bitsmallpage;
    return nullptr;
}

// The spare word that a mark program's first code judges. A scheme's program
// lists every word from the start of the spare area, and so does the default
// program once "BB: mark position" has rebuilt it (it then ends at its last
// code); as built, the default program starts at the mark offset. The scan
// and the image check both start here, so they judge the same words.
uint32_t StdNand::MarkProgramStart(const uint16_t* program) const
{
    // The address tells the default program from a scheme's, and the last array element tells its
    // two forms apart. With a mark offset of 5, code 0 judges spare word 5 in the built form and
    // spare word 0 in the rebuilt form.
    const bool asBuiltDefault =
        program == default_BBmark_16bitsmallpage && program[kDefaultMarkCodes - 1] != BadBlockMgr::SPMARK_END;
    return asBuiltDefault ? m_BadBlkmarkOffset : 0;
}

// Set bits are left out of the judgement, as in the image check. An 8-bit mark on a 16-bit bus is
// therefore judged in the high byte with 0x00FF, or in the low byte with 0xFF00 when the host is
// swapped.
uint16_t StdNand::MarkCompareMask(bool swapped) const
{
    if (m_DataWidth == 16 && m_bUse8BitBadBlockMarking)
        return swapped ? 0xFF00 : 0x00FF;
    return m_BBMarkCompMask;
}

// Reads the marks of one block on every DUT: answers the DUTs on which it is
// bad. result becomes 1 when a mark page stayed busy and the host stopped,
// kScanAbandoned when a reset between the mark reads failed.
uint8_t StdNand::ReadBlockMarks(uint32_t block, const uint32_t* dieBlocks, const uint16_t* program, bool swapped,
                                uint32_t& result)
{
    const uint32_t start = program ? MarkProgramStart(program) : m_BadBlkmarkOffset;
    // On large pages the spare area follows the main area in the same column range, so the main
    // words are added. Small pages have a spare read command of their own, whose columns count
    // from the start of the spare area. With 1024 main words and start 5 the columns are 1029 and
    // 5.
    const uint32_t column = start + (LargePage() ? m_MainWords : 0);
    uint8_t bad = 0;
    for (int i = 0; i < GetBBMarkPages(static_cast<int>(block)); i++) {
        const uint32_t page = static_cast<uint32_t>(GetRealBBMarkPage(static_cast<int>(block), i));
        if (FlagsB() & NAND_RESET_BETWEEN_BBMARK_READS) {
            CePulse();
            Command(kCmdReset);
            if (BusyWait(static_cast<int>(m_ResetTimeout), AlgorithmTypes::READ, 0, true)) {
                // The DUTs found bad so far are still answered, but the caller gives up the whole
                // scan on this result and does not store them.
                result = kScanAbandoned;
                return bad;
            }
        }
        Command(LargePage() ? kCmdRead : kCmdReadSpare);
        if (FlagsA() & NAND_CE_PULSE_AFTER_CMD)
            CePulse();
        SendAddress(dieBlocks, page, column, false);
        if (LargePage())
            Command(kCmdReadConfirm);
        const uint32_t address = static_cast<uint32_t>(DeviceAddrCompute(dieBlocks[0], page));
        if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::READ, address, true)) {
            // The block's remaining mark pages are skipped, yet the marks of the earlier pages
            // still count and go into the table.
            result = 1;
            break;
        }
        Idle(10);
        // The read command is sent again before the data cycles: a NAND part that was last asked
        // for its status keeps putting out status until it gets a read command.
        if (LargePage()) {
            Command(kCmdRead);
            if (FlagsA() & NAND_MASK_IRQ_DATA_WRITE)
                Command(kCmdReadConfirm);
        } else {
            Command(kCmdReadSpare);
        }
        // An erased mark reads as all ones, so comparing with 0xFFFF under the mark mask flags
        // exactly the DUTs whose judged bits hold a zero.
        CompareMaskSet(MarkCompareMask(swapped));
        CompareValueSet(0xFFFF);
        m_nand_hw_p->SetDataPins(0xFFFF, true);
        // A program walks over several spare words and combines them, while the plain judge takes
        // the single word at the mark offset. Either way a set bit means a bad block, and one bad
        // mark page is enough.
        const uint8_t found = program ? SpecialBBmarkCompare(program) : CompareRead();
        bad |= found;
        // Other reads compare page data, so the mark mask must not stay in force after the
        // judgement.
        CompareMaskSet(m_DataCompMask);
        // This loop serves the log alone and leaves the answer unchanged. A mark word of zero is
        // not logged, only other values on DUTs that were found bad.
        for (int d = 0; d < kDuts; d++) {
            if (!(found & (1u << d)))
                continue;
            uint16_t word = Bus::Get().Read16(m_DutDataReg[d]);
            if (m_DataWidth == 8)
                word &= 0xFF;
            if (word)
                dbgprintf("StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %d on DUT%d\n", word,
                          static_cast<int>(block), static_cast<int>(page), d + 1);
        }
    }
    return bad;
}

// Programs zeros into the mark pages of a block on each DUT where it is bad.
// Answers nonzero when the host stopped the fill.
uint32_t StdNand::ZeroFillBlock(uint32_t block, const uint32_t* dieBlocks, uint8_t bad)
{
    HostBuffer zeros(m_flashApi, m_PageBytes);
    if (!zeros) {
        // A failed allocation gives the same answer as a stop by the host, so DefaultScan stores
        // this block's entry and ends the scan.
        Error(553, __LINE__, kSourceFile, "No enough memory for zero fill\n");
        return 1;
    }
    std::memset(zeros.Bytes(), 0, m_PageBytes);
    // The fill goes DUT by DUT, since a block may be good on one part and bad on another. With bad
    // at 0x5, DUT 0 and DUT 2 are programmed and the other two are left alone.
    for (int d = 0; d < kDuts && bad; d++) {
        if (!(bad & (1u << d)))
            continue;
        for (int i = 0; i < GetBBMarkPages(static_cast<int>(block)); i++) {
            const uint32_t page = static_cast<uint32_t>(GetRealBBMarkPage(static_cast<int>(block), i));
            if (PageProgramDut(d, block, dieBlocks, page, zeros.Bytes(), m_PageWords))
                return 1;
        }
    }
    return 0;
}

// Reads the ID on all sockets and compares it. True means that the scan may go on, which includes
// the case where an ID failed and MisCompare still let the operation continue.
bool StdNand::ScanIdCheck(uint32_t block)
{
    CeLow();
    SendReadId();
    uint16_t expected = 0;
    const uint8_t fails = CompareIdBytes(expected);
    if (!fails)
        return true;
    char head[96];
    std::snprintf(head, sizeof head, "StdNand::BadBlockMemUpdate(): ID read failed at blk=%d on socket(s): ",
                  static_cast<int>(block));
    // The failing sockets are posted before MisCompare is called, so the log names the block and
    // the sockets ahead of the mismatch handling.
    PostSocketList(head, fails);
    return MisCompare(AlgorithmTypes::ID_CHECK, fails, 0, expected);
}

// ---- Scheme-directed styles ----------------------------------------------

bool StdNand::ScanPageRead(uint32_t block, const uint32_t* dieBlocks, uint32_t page, const char* smallPageFailure,
                           const char* largePageFailure)
{
    // On small pages BlkAddSet does the whole read set-up in one call. On large pages it sends
    // command and address only, and the confirm command, the wait and the return to data output
    // follow below.
    if (!LargePage()) {
        if (BlkAddSet(kCmdRead, true, block, dieBlocks, page, m_read_timeout, false)) {
            dbgprintf("%s", smallPageFailure);
            return false;
        }
        return true;
    }
    if (BlkAddSet(kCmdRead, false, block, dieBlocks, page, m_read_timeout, false)) {
        dbgprintf("%s", largePageFailure);
        return false;
    }
    Command(kCmdReadConfirm);
    const uint32_t address = static_cast<uint32_t>(DeviceAddrCompute(block, page));
    if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::READ, address, true)) {
        dbgprintf("BusyWait(m_read_timeout, READ, addr) != 0\n");
        return false;
    }
    // This puts the part back to data output after the wait, so the caller's first read cycle gets
    // the first word of the page.
    Command(kCmdRead);
    Idle(10);
    return true;
}

// Reads the pages that the scheme names, on all sockets together, and hands it one buffer per DUT.
// An early end is not reported here; BadBlockMemUpdate learns of it when the scheme has no table
// to give.
void StdNand::ReadTableStyle()
{
    HostBuffer first(m_flashApi, m_PageWords * 2);
    HostBuffer second(m_flashApi, m_PageWords * 2);
    HostBuffer third(m_flashApi, m_PageWords * 2);
    HostBuffer fourth(m_flashApi, m_PageWords * 2);
    if (!first || !second || !third || !fourth) {
        Error(553, __LINE__, kSourceFile, "No enough memory allocated\n");
        return;
    }
    // Each buffer holds a full page with its spare area, at two bytes per word also on an 8-bit
    // bus.
    uint16_t* pages[kDuts] = {first.Words(), second.Words(), third.Words(), fourth.Words()};
    uint32_t dataRegs[kDuts];
    for (int d = 0; d < kDuts; d++)
        dataRegs[d] = m_flashApi->HwRegAddrGet(kDutDataRegId + d);
    // An upper bound against a scheme whose page count never ends: no more pages are read than the
    // device has. The product is formed in 64 bits so that large devices do not overflow it.
    const uint64_t maxPages = static_cast<uint64_t>(m_PagesPerBlock) * m_DevBlocks;
    // The page count is asked for again on each turn, so the scheme may change it after it has
    // analyzed a page.
    for (int index = 0; index < m_bb_mgr_p->BB_TableGetNumPages() && static_cast<uint64_t>(index) < maxPages;
         index++) {
        int block = 0;
        int page = 0;
        m_bb_mgr_p->BB_TableQueryPage(index, block, page);
        uint32_t dieBlocks[kDuts];
        uint32_t dieIndex[kDuts];
        BlockNumTranslate(static_cast<uint32_t>(block), nullptr, dieBlocks, dieIndex);
        // A page in no die holds no table: it is not found.
        if (dieIndex[0] == kNoDie) {
            dbgprintf("BBMARK_TABLE block %d lies in no die\n", block);
            continue;
        }
        SwitchToDie(dieIndex[0], dieIndex);
        if (!m_bSafetyIdCheckOff && !ScanIdCheck(static_cast<uint32_t>(block)))
            break;
        SwitchToDie(dieIndex[0], dieIndex);
        if (!ScanPageRead(static_cast<uint32_t>(block), dieBlocks, static_cast<uint32_t>(page),
                          "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpage, m_read_timeout) != 0\n",
                          "BBMARK_TABLE BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, "
                          "m_read_timeout) != 0\n"))
            break;
        for (uint32_t w = 0; w < m_PageWords; w++) {
            m_nand_hw_p->SetDataPins(0xFFFF, true);
            // One read cycle clocks the next word out of all parts at once, and the compare result
            // is not used. The words are then fetched from the data registers, which has to happen
            // before the next cycle replaces them.
            CompareRead();
            for (int d = 0; d < kDuts; d++)
                pages[d][w] = Bus::Get().Read16(dataRegs[d]);
        }
        // An answer of 0 ends the reading; any other answer asks for the next index.
        if (m_bb_mgr_p->BB_TableAnalyzeResult(index, pages) == 0)
            break;
    }
}

// The scheme names the pages of each block and the expected data and mask of
// every word; its answer's high byte ends the reading of the block for the
// DUTs it names.
void StdNand::ReadPageCheckStyle()
{
    HostBuffer expected(m_flashApi, m_PageWords * 2);
    if (!expected)
        Error(553, __LINE__, kSourceFile, "NO enough memory for pcompdata\n");
    HostBuffer masks(m_flashApi, m_PageWords * 2);
    if (!masks)
        Error(553, __LINE__, kSourceFile, "NO enough memory for pcompmask\n");
    HostBuffer results(m_flashApi, m_PageWords * 2);
    if (!results)
        Error(553, __LINE__, kSourceFile, "NO enough memory for pcompresult\n");
    // The test comes after all three allocations, so each one that failed has been reported by its
    // own message.
    if (!expected || !masks || !results)
        return;
    // Cleared by a failed ID check or page read, and tested by both outer loops, so that one
    // failure ends the reading on all dies.
    bool reading = true;
    bool skipIdCheck = false;
    for (uint32_t die = 0; die < DieCount() && reading; die++) {
        SwitchToDie(die, nullptr);
        for (uint32_t b = DieFirstBlock(die); b <= DieLastBlock(die) && reading; b++) {
            if (!m_bSafetyIdCheckOff && !skipIdCheck && !ScanIdCheck(b)) {
                reading = false;
                break;
            }
            // The skip holds for one block only. The analysis of this block's pages may set it
            // again for the next one.
            skipIdCheck = false;
            uint32_t dieBlocks[kDuts];
            BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
            const int block = static_cast<int>(b);
            const int pages = m_bb_mgr_p->BB_MarkGetNumPages(block);
            // The scheme's page count is capped at the pages of a block, so a larger count cannot
            // make the loop run past it.
            for (int j = 0; j < pages && j < static_cast<int>(m_PagesPerBlock); j++) {
                int page = 0;
                m_bb_mgr_p->BB_MarkQueryPage(j, block, page, expected.Words(), masks.Words());
                if (!ScanPageRead(b, dieBlocks, static_cast<uint32_t>(page),
                                  "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpageindex, "
                                  "m_read_timeout) != 0\n",
                                  "BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, "
                                  "m_read_timeout) != 0\n")) {
                    reading = false;
                    break;
                }
                // Mask and expected value change with each word, so both are set before the read
                // cycle that compares it. Each result word holds the DUTs that differ at that
                // position.
                for (uint32_t w = 0; w < m_PageWords; w++) {
                    CompareMaskSet(masks.Words()[w]);
                    CompareValueSet(expected.Words()[w]);
                    m_nand_hw_p->SetDataPins(0xFFFF, true);
                    results.Words()[w] = CompareRead();
                }
                const uint16_t answer = m_bb_mgr_p->BB_MarkAnalyzePageResult(j, block, results.Words());
                if (answer & 0xFF)
                    skipIdCheck = (FlagsC() & NAND_REISSUE_STATUS_CMD) != 0;
                // With an answer of 0x0201 the low byte skips the next ID check if the flag is
                // set, and the high byte names DUT 1. If DUT 1 is active the block's remaining
                // pages are skipped for all sockets; if it has left, reading goes on.
                if ((answer >> 8) & ActiveDUTMaskGet())
                    break;
            }
        }
    }
}

// ---- Special-mark programs -----------------------------------------------

uint8_t StdNand::ActiveSocketDuts()
{
    // The inverted compare below needs this mask: a socket that shows no difference would
    // otherwise count as carrying the bad mark, also when it takes no part.
    uint8_t mask = 0;
    for (int d = 0; d < kDuts; d++)
        if (m_flashApi->SocketActiveGet(SocketOf(d)))
            mask |= static_cast<uint8_t>(1u << d);
    return mask;
}

// Runs a mark program over consecutive spare words and answers the DUTs whose block is bad. The
// page must already be in data output at the program's first word, with the compare value at
// 0xFFFF, as ReadBlockMarks leaves it.
uint8_t StdNand::SpecialBBmarkCompare(const uint16_t* program)
{
    const uint16_t savedMask = m_CompareMask;
    bool inverted = false;
    uint32_t flagType = 0;
    // With this job feature a block is bad when its mark equals a given flag, not when it differs
    // from all ones. The compare value becomes the flag and the meaning of each result is turned
    // round.
    if (m_flashApi->SpecialFeatureGet("Bad Block Flag Type", &flagType) && flagType) {
        uint32_t flag = 0;
        if (!m_flashApi->SpecialFeatureGet("Special BB flag", &flag)) {
            Error(552, __LINE__, kSourceFile, "Cannot find Special BB mark");
            return 0;
        }
        CompareValueSet(static_cast<uint16_t>(flag));
        inverted = true;
    }
    auto compareWord = [&](uint16_t code) {
        CompareMaskSet(CodeMask(code));
        const uint8_t differs = CompareRead();
        // With the flag as compare value, differs at 0xE means that only DUT 0 carries the flag,
        // and the inverted answer is 0x1.
        return inverted ? static_cast<uint8_t>(~differs & 0xF) : differs;
    };
    // One code per word of the spare area; a program without its end code
    // stops there.
    const uint32_t limit = m_SpareWords;
    uint8_t result = 0;
    uint32_t i = 0;
    // Words ahead of the first judged one still need their read cycle, or the codes and the spare
    // words would run out of step. The limit is tested first, so no code beyond it is looked at.
    while (i < limit && program[i] != BadBlockMgr::SPMARK_END && !IsComparing(program[i])) {
        CompareRead();
        i++;
    }
    if (i < limit && IsComparing(program[i])) {
        uint16_t code = program[i++];
        // The first judged word sets the start value whether its code is And or Or, because there
        // is nothing yet to combine it with.
        result = compareWord(code);
        if (inverted)
            result &= ActiveSocketDuts();
        // Once an And has brought the result to 0 no DUT is left that could be bad, so the rest of
        // the program is not run.
        while (!(IsAnd(code) && result == 0) && i < limit && program[i] != BadBlockMgr::SPMARK_END) {
            code = program[i++];
            if (IsComparing(code)) {
                const uint8_t differs = compareWord(code);
                // Codes are applied strictly from left to right. A result of 0x5 and a word that
                // differs on 0x6 give 0x4 with an And code and 0x7 with an Or code.
                result = IsAnd(code) ? (result & differs) : (result | differs);
            } else {
                CompareRead();
                code = BadBlockMgr::SPMARK_SKIP;
            }
            if (inverted)
                result &= ActiveSocketDuts();
        }
    }
    // The value goes back to 0xFFFF because the flag may have replaced it, and the mask goes back
    // to the one found on entry.
    CompareMaskSet(savedMask);
    CompareValueSet(0xFFFF);
    return result;
}

// Stops an image whose own data would make a block look bad to the scan. The first page that fails
// is reported and ends the check, so there is at most one report for each call.
void StdNand::CheckImageBadBlkmark(uint32_t words, uint8_t** data, BadBlockMgr::DATA_MODE_E mode, uint32_t block,
                                   uint32_t page, const uint16_t* program)
{
    // Data that does not reach past the main area carries no mark, so there is nothing to judge.
    if (m_bImageMarkSeen || words <= m_MainWords)
        return;
    const uint32_t wordBytes = m_DataWidth / 8;
    const uint32_t spareStart = m_MainWords * wordBytes;
    const bool swapped = m_flashApi->HostFlagGet(FlashProgAPI::kHostFlagSwapped) != 0;
    // In gang mode one page is written to all sockets, so it is judged once, through the last
    // pointer of the array.
    const int first = mode == BadBlockMgr::DATA_MODE_GANG ? 3 : 0;
    const int last = mode == BadBlockMgr::DATA_MODE_GANG ? 3 : kDuts - 1;
    // In set mode each socket has a page of its own: a socket that has left
    // the operation gets nothing, so its page stops no other socket.
    const uint16_t judged = mode == BadBlockMgr::DATA_MODE_GANG ? 0xF : ActiveDUTMaskGet();
    for (int d = first; d <= last; d++) {
        if (!data[d] || !(judged & (1u << d)))
            continue;
        const uint8_t* spare = data[d] + spareStart;
        if (program) {
            const uint32_t start = MarkProgramStart(program);
            // The image has to come out good by the scan's logic: one erased And word makes the
            // block good, and one Or word that is not erased makes it bad. The loop ends at the
            // first word that decides.
            enum { kUndecided, kGood, kBad } verdict = kUndecided;
            bool orMet = false;
            uint32_t next = 0;
            for (uint32_t i = 0;
                 start + i < m_SpareWords && program[i] != BadBlockMgr::SPMARK_END && verdict == kUndecided; i++) {
                next = i + 1;
                const uint16_t code = program[i];
                if (!IsComparing(code))
                    continue;
                const uint32_t w = start + i;
                // On an 8-bit bus the byte is doubled so that either half of a 16-bit code mask
                // works: 0xFE becomes 0xFEFE. On a 16-bit bus the image holds the high byte first.
                uint16_t value = wordBytes == 1 ? static_cast<uint16_t>(spare[w] * 0x101)
                                                : static_cast<uint16_t>((spare[2 * w] << 8) | spare[2 * w + 1]);
                const bool erased = (value | CodeMask(code)) == 0xFFFF;
                if (IsAnd(code) && erased)
                    verdict = kGood;
                if (!IsAnd(code)) {
                    orMet = true;
                    if (!erased)
                        verdict = kBad;
                }
            }
            // Reaching the end undecided with Or words means that they were all erased, which is
            // good. With And words alone it means that none was erased, which the scan would take
            // for a bad block, so it is reported.
            if (verdict == kUndecided && orMet)
                verdict = kGood;
            if (verdict == kGood)
                continue;
            char text[128];
            if (mode == BadBlockMgr::DATA_MODE_GANG)
                std::snprintf(text, sizeof text,
                              "Datafile has invalid bad block mark: blk=%d, page=%d BBmark != NULL i =  %d\n",
                              static_cast<int>(block), static_cast<int>(page), static_cast<int>(next));
            else
                std::snprintf(text, sizeof text,
                              "Datafile has invalid bad block mark: blk=%d, page=%d skt=%d BBmark != NULL i =  %d\n",
                              static_cast<int>(block), static_cast<int>(page), static_cast<int>(SocketOf(d)),
                              static_cast<int>(next));
            m_flashApi->EventLogPost(text);
            Error(553, __LINE__, kSourceFile, text);
            return;
        }
        bool good = false;
        uint32_t adjusted = 0;
        // Without a program the single word at the mark offset is judged, in the same three forms
        // as in the scan: the byte on an 8-bit bus, the masked word, or one byte of a 16-bit word.
        if (m_DataWidth == 8) {
            good = spare[m_BadBlkmarkOffset] == 0xFF;
        } else if (!m_bUse8BitBadBlockMarking) {
            const uint16_t value =
                static_cast<uint16_t>((spare[2 * m_BadBlkmarkOffset] << 8) | spare[2 * m_BadBlkmarkOffset + 1]);
            good = (value | m_BBMarkCompMask) == 0xFFFF;
        } else {
            // This picks the byte that MarkCompareMask leaves unmasked. With a mark offset of 5 it
            // is byte 10, the high half, or byte 11 when the host is swapped.
            adjusted = 2u * m_BadBlkmarkOffset + (swapped ? 1 : 0);
            good = spare[adjusted] == 0xFF;
        }
        if (good)
            continue;
        char text[160];
        std::snprintf(text, sizeof text, "Datafile has invalid bad block mark: blk=%d, page=%d\n",
                      static_cast<int>(block), static_cast<int>(page));
        m_flashApi->EventLogPost(text);
        std::snprintf(text, sizeof text,
                      "m_DataWidth = %d, m_bUse8BitBadBlockMarking = %d, adjustedBBMarkOffset = %d, "
                      "m_BadBlkmarkOffset = %d\n",
                      m_DataWidth, m_bUse8BitBadBlockMarking ? 1 : 0, static_cast<int>(adjusted), m_BadBlkmarkOffset);
        m_flashApi->EventLogPost(text);
        Error(553, __LINE__, kSourceFile, text);
        return;
    }
}

// ---- Hand-off ------------------------------------------------------------

void StdNand::HandOffBadBlocks()
{
    // The scheme fills the per-DUT lists and counts of blocks to be marked bad, the page data for
    // the marks and the number of mark pages. An answer of 2 leaves the table as the scan made it.
    m_MarkBadAnswer = m_bb_mgr_p->GetBlocksToMarkBad(m_NewBadCount, m_NewBadList, m_pPageBuf, &m_MarkPageCount);
    if (m_MarkBadAnswer != 2) {
        // A copy that is still there belongs to an earlier hand-off. It is not overwritten, and
        // the scheme is not given the table in that case.
        if (m_pBadInfoBeforeMarks) {
            Error(553, __LINE__, kSourceFile, "Memory Leak Detected");
            return;
        }
        // The copy is taken before the new blocks are merged in, since afterwards the table no
        // longer shows which blocks the scan itself found. The member owns the array, which has to
        // be released with delete[] and set to null before the next such hand-off.
        m_pBadInfoBeforeMarks = new uint8_t[m_DevBlocks];
        std::memcpy(m_pBadInfoBeforeMarks, m_PrimaryBadBlockInfo_p, m_DevBlocks);
        AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p);
    }
    m_bb_mgr_p->NewDevicesNotify();
    // Blocks are reported in rising order, and only those bad on at least one DUT. The first
    // refusal ends the hand-off, so the calls after the loop see only tables that were accepted in
    // full.
    for (uint32_t b = 0; b < m_DevBlocks; b++) {
        if (m_PrimaryBadBlockInfo_p[b] && m_bb_mgr_p->ReportBadBlock(m_PrimaryBadBlockInfo_p[b], b)) {
            Error(553, __LINE__, kSourceFile, "Unknown error calling ReportBadBlock");
            return;
        }
    }
    m_bb_mgr_p->ReportBackBadBlock(m_PrimaryBadBlockInfo_p);
    m_bb_mgr_p->PostBadBlockInfo();
    // The scheme judges the number and position of the bad blocks last, when it has received all
    // of them.
    if (m_bb_mgr_p->BadBlocksReadNotify())
        Error(553, __LINE__, kSourceFile, "unexpected number or position of bad blocks see eventlog");
}
