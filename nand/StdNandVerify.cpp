// The verify operation: every selected logical block is compared, on the
// device block where each socket holds it, with the scheme's page data, by
// register compares or by the FPGA sequencer one page behind, with the bit
// errors per page that the job allows.
#include <bit>
#include <cstdio>

#include "bbm/BadBlockMgr.h"
#include "include/ose.h"
#include "nand/StdNand.h"
#include "nand/StdNandDefs.h"
#include "platform/Bus.h"
#include "platform/NANDAPI.h"

using namespace stdnand;
using namespace NandFlagsB;

namespace {

// Compares device blocks with the scheme's page data and answers 0 or an error code. Verify
// chooses between register compares, page after page, and the sequencer, which compares one page
// while the next is loaded into the other buffer bank; both go through VerifyBlocks and end with a
// reset. PageDataFetch says for each page which DUTs take part and whether they share one image
// (gang) or have one each (set). The sequencer needs the switch mask set and register compares
// need it reset, so code that changes from one to the other has to switch it back. A mismatch ends
// the work only when MisCompare answers that the operation is not to go on.
constexpr uint32_t kHostOpProgramVerify = 10;
constexpr uint32_t kHostOpReadVerify = 13;
// Marks that no compare is outstanding; it cannot be a real page, since page numbers stay below
// the pages per block.
constexpr uint32_t kNoPage = 0xFFFFFFFF;
// The sequencer's 4-bit bit-error count stops here.
constexpr int kSaturatedCount = 15;

} // namespace

uint32_t StdNand::Verify(ImagePageInfo& info)
{
    if (NotInitialized())
        return 11;
    SwitchToDie(0, nullptr);
    SetChipECC(0);
    uint32_t result = SequencerPath() ? Verify_SM(info) : Verify_Std(info);
    // The OTP area is verified only after the main array has passed.
    if (result == 0 && m_pOtpInfo)
        result = VerifyOTP(info);
    if (result == 0 && ResetDevice())
        result = 11;
    // Clears bit 1 and keeps the others, so 0x3 becomes 0x1. It happens after a failed verify too,
    // but not when the module was not initialized.
    m_FirstProgPending &= static_cast<uint8_t>(~2u);
    return result;
}

uint32_t StdNand::HostOperation()
{
    // With no operation known to the host the answer is 0, which matches neither of the two codes
    // tested in this file.
    const uint32_t* op = m_flashApi->OperationGet();
    return op ? *op : 0;
}

uint32_t StdNand::VerifyBlockLimit()
{
    // A verify after a read covers the blocks that were read; any other verify covers the
    // programmed ones. WindowEnd uses this limit for the end of the host's window.
    return HostOperation() == kHostOpReadVerify ? m_bb_mgr_p->NumBlocksReadGet() : m_bb_mgr_p->NumBlocksProgGet();
}

uint32_t StdNand::Verify_Std(ImagePageInfo& info)
{
    dbgprintf("StdNand::Verify() blk %d to %d\n", static_cast<int>(info.firstBlock),
              static_cast<int>(info.firstBlock + info.blockCount - 1));
    const uint32_t end = WindowEnd(info, VerifyBlockLimit());
    CeLow();
    uint32_t result = VerifyBlocks(info, end, false);
    // The reset is made after a failed compare as well, and its own failure replaces the earlier
    // result.
    if (ResetDevice())
        result = 11;
    return result;
}

uint32_t StdNand::Verify_SM(ImagePageInfo& info)
{
    // A stride above 1 means fewer sequencer passes: 128 pages with a stride of 2 give 64.
    const uint32_t pages = m_PagesPerBlock / m_VerifyStride;
    const uint32_t end = WindowEnd(info, VerifyBlockLimit());
    dbgprintf("StdNand::Verify_SM() blk %d to %d\n", static_cast<int>(info.firstBlock), static_cast<int>(end) - 1);
    if (pages != m_PagesPerBlock)
        dbgprintf("StdNand::Verify_SM() - Verifying %d device pages per device block\n", static_cast<int>(pages));
    // An empty window leaves before the sequencer or its switch mask is touched.
    if (end <= info.firstBlock)
        return 0;
    // The separate pass is left out only when the host runs program and verify as one operation
    // and the pages were already compared during programming.
    if (m_bVerifyAfterProg && HostOperation() == kHostOpProgramVerify) {
        dbgprintf("%s - Skip separate Verify\n", strSFVerfiyAfterProg);
        return 0;
    }
    uint32_t result = ResetDevice() ? 11 : 0;
    // An abort gives 1 but does not return here, so that the set-up and the release of the switch
    // mask below stay paired.
    if (m_flashApi->AbortPoll())
        result = 1;
    CompareRead();
    CeLow();
    m_nand_hw_p->SM_Clear();
    m_nand_hw_p->SM_SetSwitchMask();
    CompareMaskSet(m_DataCompMask);
    if (result == 0)
        result = VerifyBlocks(info, end, true);
    m_nand_hw_p->SM_ResetSwitchMask();
    if (ResetDevice())
        result = 11;
    return result;
}

uint32_t StdNand::VerifyBlocks(ImagePageInfo& info, uint32_t end, bool sequencer)
{
    return BlockLoop(info.firstBlock, end, 1, [&](uint32_t block, uint32_t* dieBlocks, uint32_t*) -> uint32_t {
        const uint32_t r = sequencer ? VerifyBlock_SM(info, block, dieBlocks) : VerifyBlock_Std(info, block, dieBlocks);
        // Whatever went wrong in the block, a failed read set-up (2) or a stop (11), callers see
        // only 11.
        return r ? 11 : 0;
    });
}

// The words of a page that are compared: when the part's own ECC owns the
// spare area it is left out, and never more than the spare area is.
uint32_t StdNand::VerifyWords(uint32_t block, uint32_t words)
{
    // With 1024 main words and a page of 1056, the compare stops at 1024 when on-chip ECC is in
    // use; a page of 512 words stays at 512.
    if (m_bb_mgr_p->QueryExpOnChipECCState(static_cast<int>(block)) == 0)
        return words;
    return words < m_MainWords ? words : m_MainWords;
}

uint32_t StdNand::PageVerify(const PageData& p, uint32_t block, uint32_t page)
{
    // The length is cut here for both modes, so the two compare functions take it as final. A mode
    // other than gang or set compares nothing and passes.
    const uint32_t words = VerifyWords(block, p.words);
    if (p.mode == BadBlockMgr::DATA_MODE_GANG)
        return PageVerifyGang(block, page, p.data[0], words);
    if (p.mode == BadBlockMgr::DATA_MODE_SET)
        return PageVerifySet(block, page, const_cast<uint8_t**>(p.data), words);
    return 0;
}

uint32_t StdNand::VerifyBlock_Std(ImagePageInfo& info, uint32_t block, uint32_t* dieBlocks)
{
    for (uint32_t page = 0; page < m_PagesPerBlock; page++) {
        const PageData p = PageDataFetch(info, block, page);
        if (p.duts == 0)
            continue;
        uint32_t restore = 0;
        // RestrictDuts is called only for a page that leaves out some DUT. Its answer is the state
        // to put back later, and 0 means that no DUT remains, so the page is skipped.
        if (p.duts != 0xF && (restore = RestrictDuts(p.duts)) == 0)
            continue;
        uint32_t r = PageReadSetUp(block, dieBlocks, page, true) ? 2 : 0;
        if (r == 0)
            r = PageVerify(p, block, page);
        // The former state is restored before the result is looked at, so a failing page does not
        // leave sockets shut out for later work.
        if (restore)
            SetDutsState(restore);
        if (r)
            return r;
    }
    if ((FlagsB() & NAND_RESET_AFTER_VERIFY_BLOCK) && ResetDie())
        return 11;
    return 0;
}

// One register compare of the page that the part outputs with `data`: the
// DUTs that differ, or with bit errors allowed those over the allowance,
// each with where it went over and its count in found[].
uint8_t StdNand::GangCompare(const uint8_t* data, uint32_t words, uint32_t* found)
{
    uint16_t mask = 0;
    if (m_DataWidth == 16) {
        // The compare takes bus words; the image holds them high byte first.
        constexpr uint32_t kChunk = 64;
        uint16_t chunk[kChunk];
        for (uint32_t done = 0; done < words; done += kChunk) {
            // The last chunk takes the rest: 1056 words make 16 chunks of 64 and one of 32.
            const uint32_t n = words - done < kChunk ? words - done : kChunk;
            for (uint32_t k = 0; k < n; k++)
                chunk[k] = BusWord(data, done + k);
            if (m_ErrBitsAllowed == 0) {
                mask |= m_nand_hw_p->DataCompareBuff16(chunk, n);
            } else {
                uint32_t part[kDuts] = {};
                mask |= m_nand_hw_p->DataCompareBuff16(chunk, n, static_cast<int>(m_ErrBitsAllowed), part);
                // The first entry for a DUT is kept. The count sits in the top 8 bits and the
                // position below, so adding the words already done moves only the position:
                // 0x0300000A in the chunk that starts at 128 becomes 0x0300008A, 3 errors at 138.
                for (int d = 0; d < kDuts; d++)
                    if (!found[d] && part[d])
                        found[d] = part[d] + done;
            }
        }
    } else if (m_ErrBitsAllowed == 0) {
        mask = m_nand_hw_p->DataCompareBuff8(data, words);
    } else {
        mask = m_nand_hw_p->DataCompareBuff8(data, words, static_cast<int>(m_ErrBitsAllowed), found);
    }
    return static_cast<uint8_t>(mask & 0xF);
}

uint32_t StdNand::PageVerifyGang(uint32_t block, uint32_t page, uint8_t* data, uint32_t words)
{
    CompareMaskSet(m_DataCompMask);
    uint32_t found[kDuts] = {};
    const uint8_t mask = GangCompare(data, words, found);
    if (mask == 0)
        return 0;
    // When the operation goes on, this page answers 0 in spite of the mismatch, so that the block
    // loop continues with the next page.
    const bool goOn =
        MisCompare(AlgorithmTypes::VERIFY, mask, static_cast<uint32_t>(DeviceAddrCompute(block, page)), CompareValueGet());
    if (m_ErrBitsAllowed) {
        // The details are logged only when bit errors are allowed, because found[] is not filled
        // otherwise. An entry of 0x05000200 is logged as 5 errors at position 512.
        for (int i = 0; i < kDuts; i++) {
            if (!(mask & (1u << i)))
                continue;
            char line[128];
            std::snprintf(line, sizeof line,
                          "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page=#%d\n", i,
                          static_cast<int>(found[i] >> 24), static_cast<int>(found[i] & 0xFFFFFF),
                          static_cast<int>(block), static_cast<int>(page));
            m_flashApi->EventLogPost(line);
        }
    }
    return goOn ? 0 : 11;
}

uint32_t StdNand::PageVerifySet(uint32_t block, uint32_t page, uint8_t** data, uint32_t words)
{
    CompareMaskSet(m_DataCompMask);
    // On an 8-bit bus only the low byte is counted, so whatever the register holds in its upper
    // half adds no bit errors.
    const uint16_t compared = m_DataWidth == 16 ? 0xFFFF : 0x00FF;
    uint32_t counts[kDuts] = {};
    uint8_t fail = 0;
    for (uint32_t w = 0; w < words; w++) {
        uint16_t expected[kDuts] = {};
        // A socket without data of its own is expected to read as erased.
        for (int d = 0; d < kDuts; d++)
            expected[d] = data[d] ? BusWord(data[d], w) : 0xFFFF;
        const uint16_t mask = m_nand_hw_p->DataCompareSet(expected) & 0xF;
        if (mask == 0)
            continue;
        for (int i = 0; i < kDuts; i++) {
            // Errors add up over the page, and counting stops once a DUT is over its allowance.
            // With 4 allowed, words that differ in 3 and then 2 bits give 5, and the DUT fails at
            // the second one.
            if ((mask & (1u << i)) && counts[i] <= m_ErrBitsAllowed) {
                const uint16_t got = Bus::Get().Read16(m_DutDataReg[i]);
                counts[i] += static_cast<uint32_t>(std::popcount(static_cast<unsigned>((got ^ expected[i]) & compared)));
            }
            if (counts[i] > m_ErrBitsAllowed)
                fail |= static_cast<uint8_t>(1u << i);
        }
        if (fail == 0)
            continue;
        if (m_ErrBitsAllowed) {
            for (int i = 0; i < kDuts; i++) {
                if (!(fail & (1u << i)))
                    continue;
                char line[128];
                std::snprintf(line, sizeof line,
                              "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page =#%d\n", i,
                              static_cast<int>(counts[i]), static_cast<int>(w), static_cast<int>(block),
                              static_cast<int>(page));
                m_flashApi->EventLogPost(line);
            }
        }
        if (!MisCompare(AlgorithmTypes::VERIFY, fail, static_cast<uint32_t>(DeviceAddrCompute(block, page)) + w, 0))
            return 11;
    }
    return 0;
}

// Collects the sequencer's compare of page p, reporting the sockets it does
// not forgive under that page's address; sockets whose count saturated are
// judged by a register compare of the page. False when the host said stop.
bool StdNand::SequencerVerifyCollect(uint32_t block, const uint32_t* dieBlocks, uint32_t page, const PageData& p)
{
    const uint16_t r = m_nand_hw_p->SM_VerData_GetResult();
    if (r == 0)
        return true;
    uint8_t saturated = 0;
    // The upper bits of the result steer the judgement inside the call; only the low four, one per
    // DUT, are failures to report.
    const uint8_t m = ProcessVerifyBitFail(block, page, r, &saturated) & 0xF;
    bool goOn = true;
    if (m) {
        dbgprintf("Verify fail, blk %d, page %d\n", static_cast<int>(block), static_cast<int>(page));
        goOn = MisCompare(AlgorithmTypes::VERIFY, m, static_cast<uint32_t>(DeviceAddrCompute(block, page)),
                          CompareValueGet());
    }
    // The recount is left out when the host has already stopped on another socket's failure.
    if (saturated && goOn)
        goOn = SaturatedRecount(block, dieBlocks, page, p, saturated);
    return goOn;
}

// The sequencer counts at most 15 bit errors per socket. With 15 or more
// allowed, a socket at that count is counted again by register compares on
// its own, as the standard FPGA counts it, so both FPGA kinds judge a part
// alike. False when the host said stop.
bool StdNand::SaturatedRecount(uint32_t block, const uint32_t* dieBlocks, uint32_t page, const PageData& p,
                               uint8_t duts)
{
    // Register reads need the switch mask reset, and the sequencer needs it set again for the page
    // that follows.
    m_nand_hw_p->SM_ResetSwitchMask();
    bool goOn = true;
    // Only the saturated DUTs take part, so the others are not judged twice. If none of them can
    // be selected, nothing is recounted and the verify goes on.
    if (const uint32_t restore = RestrictDuts(duts)) {
        // The page is read from the array again, because the sequencer's compare has already
        // clocked its data out.
        goOn = PageReadSetUp(block, dieBlocks, page, true) == 0 &&
               PageVerifyGang(block, page, p.data[0], VerifyWords(block, p.words)) == 0;
        SetDutsState(restore);
    }
    CompareMaskSet(m_DataCompMask);
    m_nand_hw_p->SM_SetSwitchMask();
    return goOn;
}

uint32_t StdNand::VerifyBlock_SM(ImagePageInfo& info, uint32_t block, uint32_t* dieBlocks)
{
    const uint32_t pages = m_PagesPerBlock / m_VerifyStride;
    // The bank changes after each page that is used, not after each page number, so skipped pages
    // do not break the alternation. With pages 0, 1 and 2 in gang mode the banks are false, true
    // and false.
    bool bank = false;
    uint32_t pending = kNoPage;  // the page whose compare is outstanding
    // Keeps the pointers from the earlier fetch. A recount uses them after the next page has been
    // fetched, so that memory has to outlast the next PageDataFetch.
    PageData pendingData;
    uint32_t result = 0;
    for (uint32_t page = 0; page < pages && result == 0; page++) {
        const PageData p = PageDataFetch(info, block, page);
        if (p.duts == 0)
            continue;
        uint32_t addr[5];
        GenerateDevAddr(dieBlocks, page, addr);
        // Address and data of this page go into the free bank while the pending page is still
        // being compared in the other one. Its result is collected only after that, and before the
        // next compare is started.
        m_nand_hw_p->SM_SetNandAddr(addr, bank);
        if (p.mode == BadBlockMgr::DATA_MODE_GANG)
            m_nand_hw_p->CopyData2BRAM(p.data[0], bank, p.words * (m_DataWidth / 8));
        if (pending != kNoPage && !SequencerVerifyCollect(block, dieBlocks, pending, pendingData))
            result = 11;
        pending = kNoPage;
        // The compare is started even if the pending page has just ended the work. The loop then
        // stops, and the collect after it takes this last result, so none stays outstanding.
        if (p.mode == BadBlockMgr::DATA_MODE_GANG) {
            // In bytes: the sequencer's start register counts bytes, not bus words.
            m_nand_hw_p->SM_DataCompareBuff8(VerifyWords(block, p.words) * (m_DataWidth / 8), bank, true);
            pending = page;
            pendingData = p;
        } else if (p.mode == BadBlockMgr::DATA_MODE_SET) {
            // Each socket has its own data here, so the page is compared through the registers
            // without the sequencer. No compare is outstanding at this point, as the pending one
            // was collected above.
            m_nand_hw_p->SM_ResetSwitchMask();
            uint32_t restore = 0;
            uint32_t r = 0;
            if (p.duts == 0xF || (restore = RestrictDuts(p.duts)) != 0) {
                r = PageReadSetUp(block, dieBlocks, page, true) ? 2 : 0;
                if (r == 0)
                    r = PageVerify(p, block, page);
                if (restore)
                    SetDutsState(restore);
            }
            m_nand_hw_p->SM_SetSwitchMask();
            // A stop from the pending page is kept and not overwritten by this page's result.
            if (result == 0)
                result = r;
        }
        bank = !bank;
    }
    // The last gang page has no successor to collect it. The collect is called even after a
    // failure, and the result is tested afterwards so that the first error stays.
    if (pending != kNoPage && !SequencerVerifyCollect(block, dieBlocks, pending, pendingData) && result == 0)
        result = 11;
    return result;
}

uint16_t StdNand::ProcessVerifyBitFail(uint32_t block, uint32_t page, uint16_t result, uint8_t* saturated)
{
    // Without an allowance every difference is a failure and the counts are not asked for.
    if (m_ErrBitsAllowed == 0)
        return result;
    const uint32_t counts = m_nand_hw_p->SM_BitErrorsGet();
    for (int i = 0; i < kDuts; i++) {
        if (!(result & (1u << i)))
            continue;
        // Each DUT has four bits of the count word. With counts 0x0F20, result 0x0007 and 4
        // allowed, DUT 0 (0) and DUT 1 (2) are cleared and DUT 2 (15) stays, which leaves 0x0004.
        const int count = static_cast<int>((counts >> (4 * i)) & 0xF);
        // A count of 15 may stand for more, so it decides nothing when 15 or more are allowed. The
        // DUT then leaves the result and goes to the recount; with a smaller allowance 15 is a
        // plain failure.
        if (saturated && count == kSaturatedCount && m_ErrBitsAllowed >= kSaturatedCount) {
            *saturated |= static_cast<uint8_t>(1u << i);
            result &= static_cast<uint16_t>(~(1u << i));
            dbgprintf("Verify blk %d page %d - recount DUT%d (%d bit-errors or more)\n", static_cast<int>(block),
                      static_cast<int>(page), i + 1, count);
            continue;
        }
        // A bit set four places above the DUT's own keeps the failure whatever the count says.
        if (result & (1u << (i + 4)))
            continue;
        if (static_cast<uint32_t>(count) > m_ErrBitsAllowed) {
            dbgprintf("Verify blk %d page %d - fail DUT%d (%d bit-errors)\n", static_cast<int>(block),
                      static_cast<int>(page), i + 1, count);
        } else {
            result &= static_cast<uint16_t>(~(1u << i));
            dbgprintf("Verify blk %d page %d - pass DUT%d (%d bit-errors)\n", static_cast<int>(block),
                      static_cast<int>(page), i + 1, count);
        }
    }
    return result;
}

void StdNand::GetDutsValue(uint16_t* values)
{
    // Takes what the data registers hold from the last read cycle without starting a new one. The
    // caller's array needs room for kDuts values.
    for (int d = 0; d < kDuts; d++)
        values[d] = Bus::Get().Read16(m_DutDataReg[d]);
}
