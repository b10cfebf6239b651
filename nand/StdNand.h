// The NAND algorithm: the one object that the host drives for every device
// operation on up to four sockets at once. It identifies the parts, scans
// them for bad blocks, hands the result to the selected bad-block scheme and
// programs, verifies, reads, blank-checks and erases through the scheme's
// translation of logical blocks onto each socket's device blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "bbm/BadBlockMgr.h"
#include "include/AlgorithmTypes.h"
#include "include/DevRecords.h"
#include "include/FlashAlg64.h"
#include "platform/NANDAPI.h"

// The mark program of 16-bit parts with small pages when the scheme has none.
// Module-wide: "BB: mark position" and "BB: mark mask" rewrite it.
constexpr size_t kDefaultMarkCodes = 33;
// It has static storage and so outlives the algorithm object: words rewritten under one object are
// still there for the next one unless something sets them back.
extern uint16_t default_BBmark_16bitsmallpage[kDefaultMarkCodes];

// The object keeps geometry, pins, scheme and buffers in members that the host-facing overrides
// and the private steps share. Work on a block passes from logical number to per-socket die blocks
// before it reaches the bus, so a step has to use the translated numbers for addressing.
class StdNand : public FlashAlg64 {
public:
    // The factories: each takes room for the object from the aligned-buffer
    // pool and builds it there. The five values are die_avail_start,
    // die_image_start, die_avail_end, die_image_end and whole_max_size; the
    // trailing flag is the 8-bit bad-block mark of 16-bit parts.
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* params,
                              bool use8BitMarking);
    // This form has no OTP or die table to give; the next takes an OTP table and the one after it
    // both. Their 32-bit values widen to the 64-bit parameters of the constructor that takes pins.
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                              uint32_t dieAvailStart, uint32_t dieImageStart, uint32_t dieAvailEnd,
                              uint32_t dieImageEnd, uint32_t wholeMaxSize, bool use8BitMarking);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                              NAND_OTP_Info* otp, uint32_t dieAvailStart, uint32_t dieImageStart,
                              uint32_t dieAvailEnd, uint32_t dieImageEnd, uint32_t wholeMaxSize,
                              bool use8BitMarking);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                              NAND_OTP_Info* otp, NandDieInfo* dies, uint32_t dieAvailStart,
                              uint32_t dieImageStart, uint32_t dieAvailEnd, uint32_t dieImageEnd,
                              uint32_t wholeMaxSize, bool use8BitMarking);
    // The sector-group form is the one factory whose die and size values can exceed 0xFFFFFFFF. It
    // also takes the algorithm type from the caller.
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
                              NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                              AlgorithmTypes::ALGO_TYPE_E type, uint64_t dieAvailStart, uint64_t dieImageStart,
                              uint64_t dieAvailEnd, uint64_t dieImageEnd, uint64_t wholeMaxSize,
                              bool use8BitMarking);

    // Declaring this form hides the global operator new for the class, so a plain `new
    // StdNand(...)` without a place does not compile. Storage has to be obtained before
    // construction.
    static void* operator new(size_t size, void* place);
    // The counterpart of the placement form. The language calls it only when a constructor throws
    // during placement new; a delete expression does not use it.
    static void operator delete(void* place, void*);
    // A delete expression ends here once the destructor has run. As the destructor is virtual,
    // deleting through a base pointer reaches this function too, which matters because the storage
    // comes from the aligned-buffer pool and not from the global heap.
    static void operator delete(void* object);

    ~StdNand() override;

    // AlgImagePaging side.
    uint32_t Program(ImagePageInfo& info) override;
    uint32_t Verify(ImagePageInfo& info) override;
    uint32_t VerifySecProt() override;
    uint32_t Read(ImagePageInfo& info) override;
    uint32_t ReadSecProt() override;
    virtual void SetUpPrePowerUp();
    virtual void SetUpPostPowerUp();
    virtual uint32_t Program_Std(ImagePageInfo& info);
    virtual uint32_t Verify_Std(ImagePageInfo& info);
    virtual uint32_t BlankCheck_Std();
    virtual uint32_t Program_SM(ImagePageInfo& info);
    virtual uint32_t Verify_SM(ImagePageInfo& info);
    virtual uint32_t BlankCheck_SM();
    virtual uint32_t ProgStatusCheck();
    virtual uint32_t GetProgResult(uint32_t block, uint32_t* dieBlocks, uint32_t page);
    virtual uint32_t EraseBlock(uint32_t block, uint32_t* dieBlocks, uint32_t* shown);
    // `dieBlocks` holds a block for each socket, because parts have their bad blocks in different
    // places: logical block 10 may be block 10 in one socket and block 12 in another. Addressing
    // the parts with `block` itself would bypass the scheme.
    virtual uint32_t ProgramBlock_Std(ImagePageInfo& info, uint32_t block, uint32_t* dieBlocks);
    virtual uint32_t ProgramBlock_SM(ImagePageInfo& info, uint32_t block, uint32_t* dieBlocks);
    virtual uint32_t VerifyBlock_Std(ImagePageInfo& info, uint32_t block, uint32_t* dieBlocks);
    virtual uint32_t VerifyBlock_SM(ImagePageInfo& info, uint32_t block, uint32_t* dieBlocks);
    virtual uint32_t PreProgVeriBlocks();
    virtual void PreProgVeriBlocksFlagRestore();
    virtual uint32_t BlankCheckOTP();
    virtual uint32_t ProgramOTP(ImagePageInfo& info);
    virtual uint32_t VerifyOTP(ImagePageInfo& info);
    virtual uint32_t ReadOTP(ImagePageInfo& info);
    virtual uint32_t BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t* dieBlock, uint32_t* dieIndex);
    // A socket mask uses the low four bits, one for each socket: 0xF names all four and 0x5 names
    // two of them. It is a set and not a socket index, unlike the `dut` parameters of other
    // methods.
    virtual bool MisCompare(AlgorithmTypes::DEV_OP_E op, uint8_t dutMask, uint32_t address, uint16_t value);
    virtual bool CheckDieExist(uint32_t die, const uint32_t* dieIndex);
    // The die indexes are given per socket because translation can put the same logical block on
    // different dies in different sockets. A block may therefore need one pass for each die
    // concerned, with only that die's sockets taking part.
    virtual bool SwitchToDie(uint32_t die, const uint32_t* dieIndex);
    virtual int GetBBMarkPages(int block);
    virtual int GetRealBBMarkPage(int block, int index);

    // TWAlgorithm side.
    void Initialize() override;
    uint32_t AlgoTypeGet() override;
    void PowerUp() override;
    void PowerDown() override;
    uint32_t IDCheck() override;
    uint32_t BlankCheck() override;
    uint32_t Erase() override;
    uint32_t Protect() override;

    // Initialisation.
    void InitAPIParams(NAND_API_PARMS* parms);

    // Addressing, dies, reset and busy wait.
    bool SetDutsState(uint32_t dutMask);
    void DisableAllDutsExcept(int dut, bool* disabled);
    // `rowsOnly` leaves out the column cycles, as a NAND block erase expects; page reads and
    // programs send column and row. With the wrong choice the part would take column bytes for row
    // bytes and address another block.
    uint32_t BlkAddSet(uint8_t cmd, bool confirm, uint32_t block, const uint32_t* dieBlock, uint32_t page,
                       uint32_t timeout, bool rowsOnly);
    uint32_t ResetDevice();
    uint32_t ResetDie();
    uint32_t BusyWait(int count, AlgorithmTypes::DEV_OP_E op, uint32_t address, bool report);
    // A static method has no object, so the result cannot depend on m_PagesPerBlock or
    // m_PageBytes. It is 64 bits wide, and storing it in a 32-bit variable would drop the upper
    // half.
    static uint64_t DeviceAddrCompute(uint32_t block, uint32_t page);
    static uint16_t GetSocketEnumFromWord(uint16_t n);

    // Power-up: the safety ID check.
    bool IDCheckLoop(int count);

    // Bad-block scan.
    uint32_t BadBlockMemUpdate(uint8_t* table);
    uint8_t SpecialBBmarkCompare(const uint16_t* program);
    void CheckImageBadBlkmark(uint32_t words, uint8_t** data, BadBlockMgr::DATA_MODE_E mode, uint32_t block,
                              uint32_t page, const uint16_t* program);
    void AddNewBadBlocksToTable(uint8_t* table);
    bool IsBlockBad(uint32_t dut, uint32_t block);

    // Page primitives.
    uint32_t PageProgramDut(int dut, uint32_t block, const uint32_t* dieBlocks, uint32_t page, uint8_t* data,
                            uint32_t words);
    // One buffer goes to all sockets together, whereas PageProgramDut addresses a single socket
    // with data of its own. Data that differs between sockets cannot go this way.
    void PageProgramGang(uint8_t* data, uint32_t words);
    void SetChipECC(uint8_t state);

    // Program, verify, read, blank check, erase and the first-program extras.
    uint8_t CheckDutlife(BadBlockMgr::DATA_MODE_E mode, uint8_t** data);
    uint32_t CheckBlockFreePages(ImagePageInfo& info, uint32_t block);
    void GenerateDevAddr(const uint32_t* dieBlocks, uint32_t page, uint32_t* addr);
    uint32_t PageVerifyGang(uint32_t block, uint32_t page, uint8_t* data, uint32_t words);
    // Takes a pointer for each socket, where PageVerifyGang compares all sockets with one buffer.
    uint32_t PageVerifySet(uint32_t block, uint32_t page, uint8_t** data, uint32_t words);
    // With `saturated` given, sockets whose count saturated while 15 or more
    // errors are allowed leave the answer and are named there instead.
    uint16_t ProcessVerifyBitFail(uint32_t block, uint32_t page, uint16_t result, uint8_t* saturated = nullptr);
    void GetDutsValue(uint16_t* values);
    // Erasing a factory-marked bad block can destroy its mark for good, and a later scan would
    // then take the block for a good one. Keep this in mind before changing which blocks an erase
    // path touches.
    uint32_t EraseFullDevice();
    uint32_t EraseUsingBBM();
    void WriteNewBadBlocks();
    void FillBadBlock();
    void MarkBadBlock();

    static const char* const strSFVerfiyAfterProg;
    static const char* const strSFVerfiyLevel;

protected:
    // The constructors are protected so that outside code goes through CreateObj. An object on the
    // stack or in other storage would not match what operator delete is written to release.
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* params, bool use8BitMarking);
    // Without a die table from the device record, m_DefaultDieInfo stands in as a table of one
    // die, so later steps can walk dies the same way for either kind of part.
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params, NAND_OTP_Info* otp,
            NandDieInfo* dies, uint64_t dieAvailStart, uint64_t dieImageStart, uint64_t dieAvailEnd,
            uint64_t dieImageEnd, uint64_t wholeMaxSize, bool use8BitMarking);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params, NAND_OTP_Info* otp,
            NandDieInfo* dies, DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type, uint64_t dieAvailStart,
            uint64_t dieImageStart, uint64_t dieAvailEnd, uint64_t dieImageEnd, uint64_t wholeMaxSize,
            bool use8BitMarking);

private:
    void Setup(const StdNandParamsPins& params, NAND_OTP_Info* otp, NandDieInfo* dies, uint64_t dieAvailStart,
               uint64_t dieImageStart, uint64_t dieAvailEnd, uint64_t dieImageEnd, uint64_t wholeMaxSize,
               bool use8BitMarking);
    void CtorInit();
    void CheckSePin();
    void CheckAleStyle();

    // Initialisation steps.
    void AllocateTables();
    void ReadMarkSettings();
    void ConstructScheme();
    void ReadJobFeatures();
    void ReadVerifyFeatures();
    void AllocateFreePageTables();
    void ReadMarkStyle();
    void BuildDefaultDieTable();
    void AnnounceSettings();
    void AllocatePreProgBuffer();
    void ReadSafetyIdCheck();
    // True, after reporting error 553, when no Initialize has completed
    // since the last one began: the operation must touch nothing.
    bool NotInitialized();

    // Record fields and derived values.
    uint32_t FlagsA() const;
    uint32_t FlagsB() const;
    uint32_t FlagsC() const;
    uint16_t MakerId() const;
    uint16_t DeviceId() const;
    uint32_t DieCount() const;
    uint32_t DieFirstBlock(uint32_t die) const;
    uint32_t DieLastBlock(uint32_t die) const;
    bool LargePage() const;
    uint32_t AddressCycles() const;
    // Small-page NAND parts send one column cycle and large-page parts two, and the rows follow.
    // With five address cycles on a large-page part, cycles 0 and 1 are column and cycles 2 to 4
    // are row.
    uint32_t FirstRowCycle() const;

    // Bus cycles.
    void Command(uint8_t cmd);
    void CompareValueSet(uint16_t value);
    // The register cannot be read back, so m_CompareMask has to change together with it. A write
    // that leaves the copy behind would make code that relies on the copy restore or apply the
    // wrong mask.
    void CompareMaskSet(uint16_t mask);
    uint8_t CompareRead();
    void CeHigh();
    void CeLow();
    void CePulse();
    void AddressZero();
    void SendAddress(const uint32_t* dieBlock, uint32_t page, uint32_t column, bool rowsOnly);
    uint32_t DutsOnDie(uint32_t die, const uint32_t* dieIndex) const;

    // ID checks.
    void SendReadId();
    uint8_t CompareIdBytes(uint16_t& expected);
    bool ScanIdCheck(uint32_t block);
    void PostSocketList(const char* head, uint8_t dutMask);

    // Scan steps.
    uint32_t DefaultScan(uint8_t* table);
    uint32_t ScanAbandoned();
    // There are two answers: the eight-bit return and, through `result`, the error code. Look at
    // both, or a failed read could pass for a statement about the marks.
    uint8_t ReadBlockMarks(uint32_t block, const uint32_t* dieBlocks, const uint16_t* program, bool swapped,
                           uint32_t& result);
    // Programming NAND can only turn ones into zeros, so zeros can be written over whatever a
    // block holds without erasing it first.
    uint32_t ZeroFillBlock(uint32_t block, const uint32_t* dieBlocks, uint8_t bad);
    void ReadTableStyle();
    void ReadPageCheckStyle();
    bool ScanPageRead(uint32_t block, const uint32_t* dieBlocks, uint32_t page, const char* smallPageFailure,
                      const char* largePageFailure);
    const uint16_t* ScanMarkProgram();
    uint32_t MarkProgramStart(const uint16_t* program) const;
    uint16_t MarkCompareMask(bool swapped) const;
    uint8_t ActiveSocketDuts();
    void HandOffBadBlocks();
    void Error(uint32_t code, unsigned line, const char* file, const char* text);

    static void Idle(uint32_t turns);

    // The operations' shared steps.
    struct PageData {
        // A default PageData describes no data: zero words, four null pointers and no sockets. Its
        // fields belong together, so whoever sets a pointer also has to set the word count, mode
        // and socket mask that go with it.
        uint32_t words = 0;
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        uint8_t* data[4] = {};
        uint8_t duts = 0;  // the sockets with data (0xF: all)
    };
    enum class OtpKind { Read, Verify, Program, BlankCheck };
    // Only declared here. BlankCheckBlocks takes it by reference, which an incomplete type allows,
    // so its members can change without touching this header.
    class DirectedCheck;

    // One block on one die: the logical block, its per-DUT die blocks and
    // device blocks; nonzero ends the block loop with that answer.
    using BlockWork = std::function<uint32_t(uint32_t block, uint32_t* dieBlocks, uint32_t* phys)>;
    static constexpr uint32_t kEveryBlock = 0xFFFFFFFF;  // a block loop that asks no selection

    // `work` returns 0 to go on. If it returns 5 at block 7, the loop ends with 5 and later blocks
    // are not visited. Since a call covers one block on one die, work must not count its calls as
    // blocks.
    uint32_t BlockLoop(uint32_t first, uint32_t end, uint32_t selection, const BlockWork& work);
    bool SequencerPath() const;
    static uint32_t WindowEnd(const ImagePageInfo& info, uint32_t limit);
    uint32_t HostOperation();
    SectorSpan SectorOf(uint32_t sector) const;
    uint16_t CompareValueGet();
    // `word` counts bus words and not bytes: word 3 is byte 3 on an 8-bit bus, but bytes 6 and 7
    // on a 16-bit bus.
    uint16_t BusWord(const uint8_t* data, uint32_t word) const;
    // The result is returned by value but holds plain pointers. Copying it does not copy the page,
    // and its end frees nothing, so the buffers behind it must stay valid while it is in use.
    PageData PageDataFetch(ImagePageInfo& info, uint32_t block, uint32_t page);
    uint32_t PageReadSetUp(uint32_t block, const uint32_t* dieBlocks, uint32_t page, bool confirmAgain);
    uint32_t RestrictDuts(uint8_t duts);
    void SingleSocketRead(uint8_t* dest, uint32_t words);

    uint32_t ProgramBlocks(ImagePageInfo& info, uint32_t end, bool sequencer);
    bool PageSkipped(uint32_t block, uint32_t page) const;
    void ImageMarkCheck(const PageData& p, uint32_t block, uint32_t page);
    bool PageToProgram(ImagePageInfo& info, uint32_t block, uint32_t page, PageData& p);
    void PageDataWrite(const PageData& p);
    uint32_t PageProgramStd(const PageData& p, uint32_t block, const uint32_t* dieBlocks, uint32_t page);
    uint32_t ProgramPageByRegisters(const PageData& p, uint32_t block, const uint32_t* dieBlocks, uint32_t page);
    void ProgStatusCompareSet();
    uint8_t ProgStatusPoll();
    uint32_t ProgFailReport(uint8_t mask, uint32_t block, uint32_t page, bool pageNamed);
    uint32_t RegisterStatusResult(uint32_t block, uint32_t page);

    uint32_t VerifyBlockLimit();
    uint32_t VerifyBlocks(ImagePageInfo& info, uint32_t end, bool sequencer);
    uint32_t VerifyWords(uint32_t block, uint32_t words);
    uint32_t PageVerify(const PageData& p, uint32_t block, uint32_t page);
    uint8_t GangCompare(const uint8_t* data, uint32_t words, uint32_t* found);
    bool SequencerVerifyCollect(uint32_t block, const uint32_t* dieBlocks, uint32_t page, const PageData& p);
    // A saturated count is only a lower bound: a counter that stops at 15 reads the same for 15
    // errors as for 40. With 24 errors allowed, one page passes and the other fails, so such
    // sockets need a true count before they are judged.
    bool SaturatedRecount(uint32_t block, const uint32_t* dieBlocks, uint32_t page, const PageData& p, uint8_t duts);

    uint32_t BlankCheckBlocks(DirectedCheck& directed, uint32_t pages, bool sequencer);
    void InitialBadBlocksWrite(uint8_t* buffer, uint32_t pages, bool eraseFirst);
    uint32_t BlankPageRegisters(uint32_t block, const uint32_t* dieBlocks, uint32_t page);
    uint32_t BlankPageSequencer(uint32_t block, const uint32_t* dieBlocks, uint32_t page);
    uint32_t EraseDeviceBlock(uint32_t block);

    // `info` is a pointer here because one walk over the entries serves all four kinds, and
    // BlankCheckOTP has no image to pass. Check the kind before using it.
    uint32_t OtpEntries(ImagePageInfo* info, OtpKind kind, uint32_t failure);
    bool OtpEntryTaken(const ImagePageInfo* info, const NAND_OTP_ENTRY& entry);
    uint8_t* OtpPlace(const ImagePageInfo& info, const NAND_OTP_ENTRY& entry, uint32_t& words);
    void OtpAddress(const NAND_OTP_ENTRY& entry, const uint32_t* dieBlocks, uint8_t command);
    uint32_t OtpDataPhase(ImagePageInfo* info, const NAND_OTP_ENTRY& entry, const uint32_t* dieBlocks, OtpKind kind);

    uint32_t FirstProgramExtras();
    // Works on one socket at a time, since a block that is bad in one part may be good in the
    // others. A gang write at the same address would mark good blocks as bad.
    void MarkPageWrite(int dut, uint32_t block, const uint32_t* dieBlocks, uint32_t page);
    void PreProgFlagSet(uint32_t k);

public:
    // Members, in declaration order.
    BadBlockMgr* m_bb_mgr_p;
    NANDHardwareAPI* m_nand_hw_p;
    uint32_t m_AleStyle;
    uint32_t m_DevBlocks;
    uint32_t m_ImageBlocks;
    uint32_t m_BlkBadMax;
    uint64_t m_DieAvailStart;
    uint64_t m_DieImageStart;
    uint64_t m_WholeMaxSize;
    uint64_t m_DieAvailEnd;
    uint64_t m_DieImageEnd;
    uint64_t m_BlockSelectOffset;
    NAND_OTP_Info* m_pOtpInfo;
    uint32_t m_PagesPerBlock;
    uint32_t m_MainWords;
    uint32_t m_SpareWords;
    // Counted in bus words, while m_PageBytes counts bytes. A page of 2112 bytes is 2112 words on
    // an 8-bit bus and 1056 on a 16-bit bus, so using one for the other goes wrong only on 16-bit
    // parts.
    uint32_t m_PageWords;
    uint32_t m_PageBytes;
    uint32_t m_read_timeout;
    uint32_t m_ResetTimeout;
    uint32_t m_WaitStates;
    uint32_t m_ErrBitsAllowed;
    PIN_NAME_E m_pinCE;
    // The initialiser here applies to every constructor that does not set the member itself, so
    // the flag is defined before the first bus cycle.
    bool m_ceAsserted = false;  // the selected chip enable is driven low
    PIN_NAME_E m_pinWE;
    PIN_NAME_E m_pinOE;
    PIN_NAME_E m_pinALE;
    PIN_NAME_E m_pinCLE;
    PIN_NAME_E m_pinSE;
    const char* m_BBSchemeFeature;
    uint16_t m_DataCompMask;
    uint16_t m_ReadyBitMask;
    uint8_t m_DataWidth;
    uint8_t m_BadBlkmarkOffset;
    uint16_t m_BBMarkCompMask;
    uint8_t m_VerifyStride;
    bool m_bUse8BitBadBlockMarking;
    bool m_bLegacyAdapter;
    bool m_bCheckBBMarkInImage;
    // Not the same as m_bInitializeDone, which says that the last Initialize ran to its end.
    bool m_bInitialized;
    bool m_bVerifyAfterProg;
    bool m_bResetBeforeProgram;
    bool m_bResetBeforeRead;
    bool m_bForceOtpBlankCheck;
    bool m_bReadDone;
    bool m_bImageMarkSeen;
    uint8_t* m_PrimaryBadBlockInfo_p;
    uint8_t* m_SecondaryBadBlockInfo_p;
    // Fixed at four, as PageData::data is. Supporting more sockets would also mean widening the
    // masks that use 0xF for all of them.
    uint32_t m_DutDataReg[4];
    int m_MarkBadAnswer;
    int* m_NewBadCount;
    uint32_t** m_NewBadList;
    uint8_t* m_pPageBuf;
    int m_MarkPageCount;
    uint8_t* m_pBadInfoBeforeMarks;
    uint32_t m_DisabledDuts;
    // May point at m_DefaultDieInfo inside this object, so it must not be freed as if it were
    // allocated. A member-wise copy of the object would still point into the original.
    NandDieInfo* m_pDieInfo;
    uint8_t m_FirstProgPending;
    uint32_t m_BBHandlingType;
    bool m_bFill00InitialBB;
    // Programming a page with nothing but 0xFF changes no bit of an erased page, which is why free
    // pages can be left out. That holds only if the block was erased beforehand.
    uint8_t* m_pPageFreeStatus;
    uint16_t* m_pBlockLastFreeSpaceBgnPage;
    bool m_bSkipFreePages;
    bool m_bSkipLastFreeSpace;
    uint32_t m_uSdelayBusyPoll;
    uint32_t m_BBMarkStyle;
    uint32_t m_BBDetection;
    // m_PreProgBufBlocks gives the capacity in blocks. Compare an index with it before writing, as
    // the pointer itself carries no size.
    uint8_t* m_pPreProgBuf;
    uint8_t m_ChipEccState;
    // The sense is inverted: false leaves the safety ID check on.
    bool m_bSafetyIdCheckOff;

private:
    // The one-die table built when the device record gives none.
    NandDieInfo m_DefaultDieInfo;
    // Pre-program blocks that m_pPreProgBuf has room for.
    uint32_t m_PreProgBufBlocks;
    // What the compare mask register holds: the hardware does not read it back.
    uint16_t m_CompareMask;
    // Mark pages per block, worked out on first use.
    int m_MarkPages;
    // The highest block whose free pages were analysed (CheckBlockFreePages).
    uint32_t m_LastAnalysedBlock;
    // The last Initialize ran to its end.
    bool m_bInitializeDone;
};
