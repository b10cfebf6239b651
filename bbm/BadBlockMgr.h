// The bad-block scheme interface. StdNand holds one scheme object and drives
// it only through the virtual operations below; every scheme derives from
// BadBlockMgr, directly or through another scheme, overrides what differs and
// inherits the rest. The base keeps the geometry, the four per-socket
// bad-block lists, the default page supply, the shared skip translation, the
// byte-order services, the host services every scheme uses (error reports,
// event-log lines, socket failures, host buffers, setting checks), and the
// registry that builds a scheme from its ID.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>

#include "include/AlgorithmTypes.h"
#include "include/FlashAlg64.h"

class FlashProgAPI;
class MarkProgram;

class BadBlockMgr {
public:
    // The construction record that StdNand fills and every scheme's Construct reads.
    struct BB_SCHEME_PARAMS {
        uint32_t dev_blocks;      // device blocks per socket
        uint32_t image_blocks;    // blocks of the image
        uint32_t pages_per_block;
        uint32_t blk_bad_max;     // most bad blocks allowed per socket
        uint32_t page_size;       // main area, in bus words
        uint32_t spare_size;      // spare area, in bus words
        FlashProgAPI* prog_api_p;
        uint8_t data_width;       // bus width in bits, 8 or 16
        uint32_t die_avail_start; // the multi-die size check (0: off)
        uint32_t die_image_start;
        uint32_t die_avail_end;
        uint32_t die_image_end;
        uint32_t whole_max_size;
    };

    // One entry of a socket's bad-block list: the device block, and a second
    // word that the base sets to zero and a scheme may use (a replacement block).
    struct BB_LIST_ENTRY {
        uint32_t block;
        uint32_t value;
    };
    using BadBlkTable = BB_LIST_ENTRY;

    enum DATA_MODE_E : uint32_t {
        DATA_MODE_GANG = 0, // one image page for every socket
        DATA_MODE_SET = 1,  // one pointer per DUT; null leaves that DUT out
    };

    enum BB_SUPPORT_QUERY_E : uint32_t {
        BB_QUERY_NAME = 0,
        BB_QUERY_ID = 1,
        BB_QUERY_FILENAME = 2,
        BB_QUERY_CTOR = 3,
    };

    enum ALIGNED_BUF_E : uint32_t { ALIGNED_BUF = 1 };

    // How the power-up scan finds bad blocks.
    enum BB_MARK_STYLE_E : uint32_t {
        BBMARK_DEFAULT = 0,   // the algorithm's own mark scan
        BBMARK_PAGECHECK = 1, // scheme-directed page checks
        BBMARK_TABLE = 2,     // scheme-directed table read
    };

    // Codes of a special-mark program, one per bus word of the mark area,
    // ended by SPMARK_END. Odd codes AND, even codes OR the word's per-DUT
    // mismatch into the block's verdict; any other code skips the word.
    enum SPMARK_E : uint16_t {
        SPMARK_SKIP = 0,
        SPMARK_AND_WORD = 1,
        SPMARK_OR_WORD = 2,
        SPMARK_AND_LOW = 3,
        SPMARK_OR_LOW = 4,
        SPMARK_AND_HIGH = 5,
        SPMARK_OR_HIGH = 6,
        SPMARK_END = 15,
    };

    using QueryFn = bool (*)(BB_SUPPORT_QUERY_E question, void** answer);
    using CtorFn = BadBlockMgr* (*)(BB_SCHEME_PARAMS* params);

    // What a scheme's query function answers.
    struct BB_SCHEME_IDENTITY {
        const char* name;
        uint32_t id;
        const char* file_name;
        CtorFn construct;
    };

    static constexpr int kMaxSchemes = 256;

    // A block number that no part has: no block found, or no place for a
    // block (the socket sits it out).
    static constexpr uint32_t kNoBlock = 0xFFFFFFFF;

    // The layout of a scheme with a reserved area: the user area from block U,
    // the replacement area of M blocks from block R, and the start S of the
    // second partition.
    struct ReservedArea {
        uint32_t uba_start;    // U
        uint32_t rba_start;    // R
        uint32_t rba_blocks;   // M
        uint32_t second_start; // S
    };
    // The checks of the layout, each error 553, made in this order.
    enum RESERVED_AREA_CHECK_E : uint32_t {
        CHECK_IMAGE = 1 << 0,            // image above D: "Image blks exceed device blks"
        CHECK_UBA = 1 << 1,              // U >= D: "UBA area exceeds device size."
        CHECK_RBA = 1 << 2,              // R + M > D: "RBA area exceeds device size."
        CHECK_RBA_AT_END = 1 << 3,       // R + M != D: "RBA area is not at the end of the device"
        CHECK_UBA_IN_RBA = 1 << 4,       // R <= U <= R + M: "UBA start block is in RBA area."
        CHECK_SECOND_BELOW_UBA = 1 << 5, // S < U: "Start of second partition is below UBA start"
        CHECK_SECOND_IN_RBA = 1 << 6,    // S >= R: "Start of second partition overlaps with RBA area"
    };
    // The four checks of the schemes without partitions, and all seven.
    static constexpr uint32_t kAreaChecks = CHECK_IMAGE | CHECK_UBA | CHECK_RBA | CHECK_UBA_IN_RBA;
    static constexpr uint32_t kAllAreaChecks = kAreaChecks | CHECK_RBA_AT_END | CHECK_SECOND_BELOW_UBA |
                                               CHECK_SECOND_IN_RBA;

    // Feature names shared by several schemes.
    static constexpr const char* m_spec_func_RBA_start = "RBA area: Start block";
    static constexpr const char* m_spec_func_RBA_size = "RBA area: Number of blocks";
    static constexpr const char* m_spec_func_UBA_start = "UBA area: Start block";
    static constexpr const char* m_spec_func_BB_type = "Bad block handling type";
    static constexpr const char* m_spec_func_spare_area_type = "Spare area";
    static constexpr const char* m_spec_func_needed_good_blk_start = "Required good block area: Start block";
    static constexpr const char* m_spec_func_needed_good_blk_size = "Required good block area: Number of blocks";

    // Scheme objects live in the module's aligned-buffer pool.
    static void* operator new(std::size_t bytes, ALIGNED_BUF_E);
    static void operator delete(void* p, ALIGNED_BUF_E);
    static void operator delete(void* p);
    // Runs the destructor and gives the storage back to the pool.
    void DeleteObj();

    // The virtual interface, in its fixed order.
    virtual void Initialize();
    virtual void BlockNumTranslate(uint32_t logical, uint32_t* phys) = 0;
    virtual uint32_t NumBlocksProgGet() = 0;
    virtual uint32_t NumBlocksReadGet() = 0;
    virtual uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page);
    virtual uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page);
    virtual void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                             ImagePageInfo& info);
    virtual void PageDataGetRead(uint32_t block, uint32_t page, unsigned char*& data, ImagePageInfo& info);
    virtual int ReportBadBlock(uint16_t dut_mask, uint32_t block);
    virtual int ReportBackBadBlock(unsigned char* bad_block_info);
    virtual void NewDevicesNotify();
    virtual bool BadBlocksReadNotify();
    virtual void NewImageDataNotify();
    virtual uint32_t GetBadBlockMarkOffset();
    virtual void PostBadBlockInfo();
    virtual int GetBlocksToMarkBad(int* counts, uint32_t** lists, unsigned char* page_buf, int* mark_pages);
    virtual void CleanUpGetBlocksToMarkBad(int* counts, uint32_t** lists);
    virtual int FillBadBlocksWithZeros();
    virtual int EraseBadBlockBeforeFillWithZeros();
    virtual bool HasSpecialBBmark();
    virtual uint16_t* GetSpecialBBmark();
    virtual uint32_t GetNumBlocksPreProg();
    virtual int GetPreProgBlock(uint32_t index, uint32_t* block);
    virtual void BlockNumTranslate_Skip(uint32_t logical, uint32_t* phys, uint32_t start);
    virtual void BBMgr_SwapEndian(unsigned char* src, uint32_t bytes, unsigned char* dst, unsigned char width);
    virtual int BBMDisturbBlankCheck();
    virtual void BBTable_Flexmemcpy(unsigned char* dst, unsigned char* src, uint32_t words, unsigned char width);
    virtual BB_MARK_STYLE_E BB_QueryStyle();
    virtual int BB_InitialHandleBBMark();
    virtual int BB_MarkQueryPage(int index, int block, int& page, uint16_t* data, uint16_t* mask);
    virtual uint16_t BB_MarkAnalyzePageResult(int index, int block, uint16_t* results);
    virtual int BB_MarkGetNumPages(int block);
    virtual int BB_TableQueryPage(int index, int& block, int& page);
    virtual int BB_TableAnalyzeResult(int index, uint16_t** buffers);
    virtual int BB_TableGetNumPages();
    virtual bool BB_GetBadBlockInfo(unsigned char* bad_block_info);
    virtual int GetPIValue(uint32_t* value, uint32_t index);
    virtual int QueryExpOnChipECCState(int block);
    virtual ~BadBlockMgr();

    // Shared services.
    void MgrLogMsg(const char* text, int buf_len);
    uint32_t UserDataSizeCheck(uint32_t max_bytes);
    // Reads a mandatory feature; a missing one is error 553 at the caller's line and file.
    bool SFValueGetPrivate(const char* name, uint32_t* value, uint16_t line, const char* file);
    // The same, with the error reported at `where`: code shared by several
    // schemes calls it so that the error names the reporting scheme's file.
    bool SFValueGetPrivate(const char* name, uint32_t* value,
                           std::source_location where = std::source_location::current());
    // DUT number 1 to 4 to the socket number shown to the user, and back.
    static uint32_t SocketNumChange(uint32_t n) { return 5 - n; }

    // The registry of schemes, filled at start-up in registration order.
    static int AddBBScheme(QueryFn query);
    static int GetAllBBSchemes();
    // Builds the first registered scheme whose ID the feature (null: "Bad
    // block handling type") names.
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, const char* feature_name);
    static bool GetBBSchemeCallBack(int id, QueryFn* out);
    static bool BBSchemeGetName(QueryFn query, const char** name);
    static bool BBSchemeContruct(QueryFn query, BB_SCHEME_PARAMS* params, BadBlockMgr** out);

    // A scheme's query function: the four answers of the scheme, false for
    // any other question.
    static bool AnswerQuery(const BB_SCHEME_IDENTITY& scheme, BB_SUPPORT_QUERY_E question, void** answer);

    // What every scheme's Construct does: the object in the pool, built from
    // the record with the scheme's own mark offset. The call site, in the
    // scheme's own source file, is where its error reports raised in shared
    // code point.
    template <class Scheme>
    static BadBlockMgr* ConstructScheme(const BB_SCHEME_PARAMS* params, uint32_t bbmark_offset,
                                        std::source_location where = std::source_location::current())
    {
        BadBlockMgr* scheme = new (ALIGNED_BUF) Scheme(*params, bbmark_offset);
        scheme->m_scheme_site = where;
        return scheme;
    }

protected:
    BadBlockMgr(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    BadBlockMgr(const BadBlockMgr&) = delete;
    BadBlockMgr& operator=(const BadBlockMgr&) = delete;

    // An optional special feature: its value, or fallback when it is absent.
    uint32_t OptionalFeatureGet(const char* name, uint32_t fallback = 0) const;

    // A formatted text for an error report or an event-log line.
    class Text {
    public:
        explicit Text(const char* format, ...) __attribute__((format(printf, 2, 3)));
        const char* c_str() const { return m_text; }

    private:
        char m_text[256];
    };

    // Error report through the host with the reporting file and line; a
    // report raised in shared code names the scheme's own file at the line
    // that builds the scheme (the base's own reports name the base's file).
    void ReportError(uint32_t code, const char* text,
                     std::source_location where = std::source_location::current()) const;

    // The skip translation from start: phys[d] moves past every listed bad
    // block of DUT d from start on that it meets. A result at or past the
    // device end is error 40 on the active DUTs, or on all with `all_duts`.
    void TranslateSkipping(uint32_t logical, uint32_t* phys, uint32_t start, bool all_duts,
                           std::source_location where = std::source_location::current());
    // DUT d's listed bad blocks from first to last, both included.
    uint32_t CountListed(uint32_t dut, uint32_t first, uint32_t last) const;
    // `logical` moved past DUT d's listed bad blocks from `start` on, without
    // the device-end check.
    uint32_t SkipFrom(uint32_t dut, uint32_t logical, uint32_t start) const;

    // Searches among the device's blocks for DUT d's good blocks, those its
    // list does not hold (bbm/GoodBlocks.cpp); kNoBlock when none fits.
    // The first good block at or after `from`.
    uint32_t FirstGoodFrom(uint32_t dut, uint32_t from) const;
    // The first block of the lowest run of `count` (1 or more) good blocks
    // at or after `from`.
    uint32_t FirstGoodRun(uint32_t dut, uint32_t from, uint32_t count) const;
    // The k-th good block (k = 1 for the highest) counted down from
    // top - 1; listed blocks at or above `top` do not count.
    uint32_t NthGoodBelow(uint32_t dut, uint32_t top, uint32_t k) const;
    // The highest block below `top` that no DUT lists, active or not.
    uint32_t HighestGoodOnAll(uint32_t top) const;
    // The replacement that a scheme keeps in the `value` word of the first
    // entry of DUT d's list for `block`; `block` itself when it is not listed.
    uint32_t ReplacementOf(uint32_t dut, uint32_t block) const;

    // Fails, once each, the active sockets on which an image block that the
    // host selected for programming and that holds image data (a byte other
    // than 0xFF) has no device block (its translation is kNoBlock or past
    // the device end), with the line that `describe` gives for that block
    // and DUT; DUTs in `skip` (bit d for DUT d) are left alone. An erased
    // image block without a place loses nothing. Answers true when the host
    // said stop (bbm/UnplacedBlocks.cpp).
    bool FailUnplacedBlocks(const std::function<std::string(uint32_t logical, uint32_t dut)>& describe,
                            uint8_t skip = 0);

    // Posts one formatted line to the event log.
    void PostEvent(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Fails one socket: posts the message (none when null) to the event log
    // and reports DUT dut (0 to 3) to the host as a miscompare of the given
    // operation with the given address and value. Answers true when the host
    // asks to stop.
    bool FailSocket(uint32_t dut, const char* message, uint32_t address = 0, uint16_t value = 1,
                    AlgorithmTypes::DEV_OP_E operation = AlgorithmTypes::READ);

    // Gives a host buffer back and clears the pointer.
    template <class T>
    void HostBufFree(T*& buffer)
    {
        if (buffer)
            HostBufRelease(buffer);
        buffer = nullptr;
    }

    // Error 553 for a bus width that the scheme does not serve, in the
    // scheme's own wording.
    void BusWidthError(const char* text = "device data width specified niether 16 nor 8!?",
                       std::source_location where = std::source_location::current());
    // Error 553 unless the spare area is 64 words.
    void RequireLargePage(std::source_location where = std::source_location::current());
    // Error 553 unless the spare area is 64 bytes, for schemes that count
    // the spare in bytes (a 16-bit part of 2048-byte pages passes).
    void RequireLargePageBytes(std::source_location where = std::source_location::current());
    // Error 553 when a socket with the most allowed bad blocks would not fit
    // a table page with room for `room` entries.
    void RequireTableRoom(uint32_t room, std::source_location where = std::source_location::current());

    // Makes the checks of a reserved area's layout that `checks` names, in
    // the order of RESERVED_AREA_CHECK_E (bbm/ReservedArea.cpp).
    void CheckReservedArea(const ReservedArea& area, uint32_t checks,
                           std::source_location where = std::source_location::current()) const;

    // Where image page `page` of block `block` lies in the host window;
    // error 40 when the window does not hold the whole page.
    unsigned char* WindowPage(uint32_t block, uint32_t page, const ImagePageInfo& info,
                              std::source_location where = std::source_location::current()) const;
    // The same without the error: null when the window does not hold the page.
    unsigned char* PageInWindow(uint32_t block, uint32_t page, const ImagePageInfo& info) const;
    // Image bytes outside the window, copied by the host into the scheme's
    // own buffer (bbm/ImageBytes.cpp): `length` bytes from image offset
    // `offset`; error 552 "ImageBufGet Failed" when the host gives fewer.
    void ImageBytesGet(uint64_t offset, unsigned char* buffer, uint32_t length,
                       std::source_location where = std::source_location::current()) const;
    // Image page `page` of block `block`, main and spare bytes, the same way.
    void ImagePageGet(uint32_t block, uint32_t page, unsigned char* buffer,
                      std::source_location where = std::source_location::current()) const;
    // Every byte of image block `block` is 0xFF, read the same way.
    bool ImageBlockErased(uint32_t block) const;
    // Puts `bytes` bytes of a page built in plain byte order into bus order:
    // on a 16-bit bus the two bytes of every 16-bit word are exchanged,
    // unless the host reports that the image data are already swapped.
    void ExchangeForBus(unsigned char* page, uint32_t bytes) const;

    // A special-mark program of `codes` codes from the host, all SPMARK_SKIP;
    // null when the host has no memory.
    uint16_t* MarkProgramAlloc(uint32_t codes);
    // Unless built: the program of `length` codes that the mark settings
    // give (MarkProgram::SettingCodes), ended in its last code. An Offset
    // that the scan could not reach is error 553 naming the setting; a bus
    // of neither 8 nor 16 bits the width refusal (bbm/MarkProgram.cpp).
    void SettingMarkProgramBuild(MarkProgram& program, uint32_t length,
                                 std::source_location where = std::source_location::current());

    uint32_t m_dev_blocks;
    uint32_t m_image_blocks;
    uint32_t m_die_avail_start;
    uint32_t m_die_image_start;
    uint32_t m_whole_max_size;
    uint32_t m_die_avail_end;
    uint32_t m_die_image_end;
    uint32_t m_pages_per_block;
    uint32_t m_page_size;
    uint32_t m_mainarea_sz;
    uint32_t m_spare_sz;
    uint32_t m_page_sz;
    uint32_t m_mainarea_sz_bytes;
    uint32_t m_spare_sz_bytes;
    uint32_t m_page_bytes;
    uint32_t m_page_sz_bytes;
    uint32_t m_dev_word_size;
    uint32_t m_data_width;
    uint32_t m_prog_spare_area = 0;
    uint32_t m_blk_bad_max;
    uint32_t m_needed_good_blk_start = 0;
    uint32_t m_needed_good_blk_size = 0;
    uint8_t m_initialized = 0;
    FlashProgAPI* m_prog_api_p;
    std::unique_ptr<BB_LIST_ENTRY[]> m_bad_blk_list[4];
    uint32_t m_bad_blk_listed[4] = {};
    uint32_t m_bad_blk_found[4] = {};
    uint32_t m_bbmark_offset;
    uint32_t m_post_count = 0;

private:
    // The per-socket page set takes its pages and reports through its scheme.
    friend class SocketPages;
    // The reserve pool reads and fills its scheme's lists.
    friend class ReservePool;

    void HostBufRelease(void* buffer);
    static void ReportTo(FlashProgAPI* api, uint32_t code, const char* text, const std::source_location& where);
    void ClearLists();
    const char* FirstFailure(uint32_t dut, char* message, std::size_t size);

    // Where the scheme's Construct builds it (none: each report names its
    // caller's own file and line).
    std::optional<std::source_location> m_scheme_site;
    // Entries allocated per list, fixed when Initialize makes the lists.
    uint32_t m_list_capacity = 0;

    static QueryFn BBQ_Ptrs[kMaxSchemes];
    static int iNumBBQEntries;
};
