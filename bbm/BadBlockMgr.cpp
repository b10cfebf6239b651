/*
 * Keeps, for four sockets, the lists of bad blocks that a scheme works from, and builds the scheme
 * itself from a registry of query functions. Construct reads the scheme ID from a host setting,
 * finds the first registered function that answers with that ID, asks it for a constructor and
 * calls it. Initialize must then run before blocks are reported, because it allocates the lists.
 * ReportBadBlock fills them, the skip translation counts in them, BadBlocksReadNotify judges them
 * and PostBadBlockInfo writes them to the event log. Image pages take another path: PageDataGet
 * checks block and page, and PageInWindow turns them into a pointer into the host's window.
 */
#include "bbm/BadBlockMgr.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "include/ProgAPI.h"
#include "include/ose.h"
#include "platform/LM_Phapi.h"

namespace {

// The longest event-log line.
constexpr int kLogLine = 85;

// Accepts both kinds of separator, so "a\\b/c.cpp" gives "c.cpp". The result points into the given
// path and lives only as long as it does; a path without a separator comes back whole.
const char* BaseName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

const char* SpareAreaSettingName(uint32_t value)
{
    // The index is the setting's value, 0 to 5, so the order of the names matters. Any larger
    // value gets the fallback text instead of reading past the table.
    static constexpr const char* kNames[] = {"unused", "enabled", "ecc", "ecc linux", "update ecc field", "ecc imx31"};
    return value < std::size(kNames) ? kNames[value] : "unkonw option";
}

} // namespace

// ---------------------------------------------------------------------------
// Construction, allocation and destruction

BadBlockMgr::BadBlockMgr(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : m_dev_blocks(params.dev_blocks),
      m_image_blocks(params.image_blocks),
      m_die_avail_start(params.die_avail_start),
      m_die_image_start(params.die_image_start),
      m_whole_max_size(params.whole_max_size),
      m_die_avail_end(params.die_avail_end),
      m_die_image_end(params.die_image_end),
      m_pages_per_block(params.pages_per_block),
      m_page_size(params.page_size),
      m_mainarea_sz(params.page_size),
      m_spare_sz(params.spare_size),
      m_page_sz(params.page_size + params.spare_size),
      m_mainarea_sz_bytes(params.page_size * params.data_width / 8),
      m_spare_sz_bytes(params.spare_size * params.data_width / 8),
      m_page_bytes(params.data_width / 8 * (params.page_size + params.spare_size)),
      m_page_sz_bytes(m_page_bytes),
      m_dev_word_size(params.data_width / 8),
      m_data_width(params.data_width),
      m_blk_bad_max(params.blk_bad_max),
      m_prog_api_p(params.prog_api_p),
      m_bbmark_offset(bbmark_offset)
{
}

BadBlockMgr::~BadBlockMgr()
{
    dbgprintf("BadBlockMgr: dtor\n");
}

void* BadBlockMgr::operator new(std::size_t bytes, ALIGNED_BUF_E)
{
    void* p = LM_Phapi::AlignedBufGet(static_cast<unsigned>(bytes));
    // The pool has reported its error; no object can be made.
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

// Called when a scheme's constructor ends in an error report: the piece is
// the pool's last one, so it goes straight back.
void BadBlockMgr::operator delete(void* p, ALIGNED_BUF_E)
{
    LM_Phapi::AlignedBufFree(p);
}

// The form that a plain delete expression picks, so that storage taken from the pool also goes
// back to the pool and not to the global heap.
void BadBlockMgr::operator delete(void* p)
{
    LM_Phapi::AlignedBufFree(p);
}

void BadBlockMgr::DeleteObj()
{
    // The destructor is virtual, so this call runs the derived scheme's destructor first. The
    // storage may go back only afterwards, and the object must not be touched once this method has
    // been called.
    this->~BadBlockMgr();
    LM_Phapi::AlignedBufFree(this);
}

// ---------------------------------------------------------------------------
// Errors and host services

void BadBlockMgr::ReportTo(FlashProgAPI* api, uint32_t code, const char* text, const std::source_location& where)
{
    // The host takes a 16-bit line number, so the cast keeps only the low 16 bits of the line.
    api->ErrorReport(code, static_cast<uint16_t>(where.line()), BaseName(where.file_name()), text);
}

// A report raised in code that several schemes share names the scheme's own
// file, and with it the line there that builds the scheme: file and line
// always point at one place.
void BadBlockMgr::ReportError(uint32_t code, const char* text, std::source_location where) const
{
    static const char* const base_file = std::source_location::current().file_name();
    // The scheme's site replaces the caller's place only when the report comes from neither this
    // source file nor the scheme's own. ConstructScheme sets the site after the constructor has
    // returned, so a report made inside a constructor keeps its own file and line.
    const bool shared = m_scheme_site && std::strcmp(where.file_name(), base_file) != 0 &&
                        std::strcmp(where.file_name(), m_scheme_site->file_name()) != 0;
    ReportTo(m_prog_api_p, code, text, shared ? *m_scheme_site : where);
}

BadBlockMgr::Text::Text(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // A longer text is cut to 255 characters and still ends in a null.
    std::vsnprintf(m_text, sizeof m_text, format, args);
    va_end(args);
}

void BadBlockMgr::PostEvent(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_prog_api_p->EventLogPost(text);
}

bool BadBlockMgr::FailSocket(uint32_t dut, const char* message, uint32_t address, uint16_t value,
                             AlgorithmTypes::DEV_OP_E operation)
{
    if (message != nullptr)
        m_prog_api_p->EventLogPost(message);
    // One bit per DUT: dut 2 gives mask 0x04. A zero answer from the host is the request to stop,
    // which becomes true here.
    const uint8_t mask = static_cast<uint8_t>(1u << dut);
    return m_prog_api_p->MiscompareReport(operation, mask, address, value) == 0;
}

void BadBlockMgr::HostBufRelease(void* buffer)
{
    m_prog_api_p->BufFree(buffer);
}

void BadBlockMgr::BusWidthError(const char* text, std::source_location where)
{
    ReportError(553, text, where);
}

void BadBlockMgr::RequireLargePage(std::source_location where)
{
    // Counted in bus words: on a 16-bit bus a spare area of 32 words, or 64 bytes, is refused here
    // but passes RequireLargePageBytes.
    if (m_spare_sz != 64)
        ReportError(553, "Only Large page devices supportted by this BBM now", where);
}

void BadBlockMgr::RequireLargePageBytes(std::source_location where)
{
    if (m_spare_sz_bytes != 64)
        ReportError(553, "Only Large page devices supportted by this BBM now", where);
}

void BadBlockMgr::RequireTableRoom(uint32_t room, std::source_location where)
{
    if (m_blk_bad_max > room)
        ReportError(553,
                    Text("\"BB: max allowed\" %u exceeds the %u bad blocks that the table page holds",
                         static_cast<unsigned>(m_blk_bad_max), static_cast<unsigned>(room))
                        .c_str(),
                    where);
}

uint32_t BadBlockMgr::OptionalFeatureGet(const char* name, uint32_t fallback) const
{
    // The fallback is returned whenever the host answers zero, whatever the call may have left in
    // the variable.
    uint32_t value = fallback;
    return m_prog_api_p->SpecialFeatureGet(name, &value) != 0 ? value : fallback;
}

bool BadBlockMgr::SFValueGetPrivate(const char* name, uint32_t* value, uint16_t line, const char* file)
{
    if (m_prog_api_p->SpecialFeatureGet(name, value) != 0)
        return true;
    char text[160];
    std::snprintf(text, sizeof text, "Missing parameter: %s", name);
    // Goes straight to the host with the file and line given, so ReportError's switch to the
    // scheme's site does not apply to this form.
    m_prog_api_p->ErrorReport(553, line, file, text);
    return false;
}

bool BadBlockMgr::SFValueGetPrivate(const char* name, uint32_t* value, std::source_location where)
{
    if (m_prog_api_p->SpecialFeatureGet(name, value) != 0)
        return true;
    ReportError(553, Text("Missing parameter: %s", name).c_str(), where);
    return false;
}

uint16_t* BadBlockMgr::MarkProgramAlloc(uint32_t codes)
{
    // A code is 16 bits wide, hence two bytes each. The program comes back without an SPMARK_END,
    // which the caller has to set, and the caller gives the buffer back through HostBufFree.
    auto* program = static_cast<uint16_t*>(m_prog_api_p->BufAlloc(codes * 2));
    if (program != nullptr)
        std::fill_n(program, codes, uint16_t{SPMARK_SKIP});
    return program;
}

// ---------------------------------------------------------------------------
// Initialisation and the default answers

void BadBlockMgr::Initialize()
{
    m_needed_good_blk_start = OptionalFeatureGet(m_spec_func_needed_good_blk_start);
    m_needed_good_blk_size = OptionalFeatureGet(m_spec_func_needed_good_blk_size);
    // The sum is made in 64 bits: a start of 0xFFFFFFFF with a size of 2 would wrap to 1 in 32
    // bits and pass. An area that ends exactly at the device end is allowed.
    if (uint64_t{m_needed_good_blk_start} + m_needed_good_blk_size > m_dev_blocks)
        ReportError(553, "NeededGoodBlock area exceeds device size.");

    // Set whatever the "Spare area" setting says; the setting read below is only named in the
    // event log. Page word counts therefore include the spare words from here on, unless a scheme
    // clears the field.
    m_prog_spare_area = 1;

    uint32_t spare_area = 0;
    if (m_prog_api_p->SpecialFeatureGet(m_spec_func_spare_area_type, &spare_area) != 0) {
        const std::string line = std::string("Spare Area settings = ") + SpareAreaSettingName(spare_area);
        m_prog_api_p->EventLogPost(line.c_str());
        dbgprintf("Please note spare area will normally programmed even set as DISABLED unless BBM has other handling\n");
    }
    dbgprintf("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");

    // Room for one bad block more than allowed, so that the excess shows.
    m_list_capacity = m_blk_bad_max + 1;
    // Assigning a new array frees the one before it, so a second Initialize does not leak. The
    // capacity must be set first, because ClearLists fills that many entries.
    for (auto& list : m_bad_blk_list)
        list = std::make_unique<BB_LIST_ENTRY[]>(m_list_capacity);
    ClearLists();
    m_post_count = 0;
    // Set last, once the lists exist: ReportBadBlock and NewDevicesNotify refuse to work while it
    // is zero.
    m_initialized = 1;
}

uint32_t BadBlockMgr::NumWordsProgPerPageGet(uint32_t, uint32_t)
{
    return m_prog_spare_area != 0 ? m_page_size + m_spare_sz : m_page_size;
}

uint32_t BadBlockMgr::NumWordsReadPerPageGet(uint32_t block, uint32_t page)
{
    // A virtual call, so a scheme that overrides only the programming count changes the reading
    // count with it.
    return NumWordsProgPerPageGet(block, page);
}

void BadBlockMgr::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                              ImagePageInfo& info)
{
    mode = DATA_MODE_GANG;
    // Widened to 64 bits before the multiplication: 16384 blocks of 64 pages of 4224 bytes make
    // 4429185024 bytes, more than 32 bits hold.
    const uint64_t offset = (uint64_t{block} * m_pages_per_block + page) * m_page_sz_bytes;
    const uint64_t image_bytes = uint64_t{m_image_blocks} * m_pages_per_block * m_page_sz_bytes;
    // A block is refused only when it lies past both the programming and the reading count, since
    // the two may differ. The page needs its own check: with 64 pages per block, page 64 of block
    // 0 has the same offset as page 0 of block 1.
    if (offset >= image_bytes || (block >= NumBlocksProgGet() && block >= NumBlocksReadGet()) ||
        page >= m_pages_per_block) {
        ReportError(40, "");
        return;
    }
    // Gang mode: all four entries get the same pointer, and they are all null when WindowPage
    // returns null.
    std::fill_n(data, 4, WindowPage(block, page, info));
}

// A page before the window's start, which callers never ask for, is refused
// as one past its end is.
unsigned char* BadBlockMgr::WindowPage(uint32_t block, uint32_t page, const ImagePageInfo& info,
                                       std::source_location where) const
{
    unsigned char* in_window = PageInWindow(block, page, info);
    if (in_window == nullptr)
        ReportError(40, "", where);
    return in_window;
}

unsigned char* BadBlockMgr::PageInWindow(uint32_t block, uint32_t page, const ImagePageInfo& info) const
{
    const uint64_t offset = (uint64_t{block} * m_pages_per_block + page) * m_page_sz_bytes;
    // Wraps when the page lies before the window; the result is used only after the first test of
    // the condition below has ruled that out, so the order of the two tests matters.
    const uint64_t in_window = offset - info.imageOffset;
    // lastValid is the last byte itself, hence the added one. A lastValid below bufferStart means
    // an empty window, which holds no page.
    const uint64_t window_bytes =
        info.lastValid >= info.bufferStart ? static_cast<uint64_t>(info.lastValid - info.bufferStart) + 1 : 0;
    // The whole page has to fit: in a window of 4224 bytes from image offset 0 with pages of 2112
    // bytes, page 1 ends exactly at 4224 and is found, while page 2 is not.
    if (offset < info.imageOffset || in_window + m_page_sz_bytes > window_bytes)
        return nullptr;
    return info.bufferStart + in_window;
}

void BadBlockMgr::PageDataGetRead(uint32_t block, uint32_t page, unsigned char*& data, ImagePageInfo& info)
{
    DATA_MODE_E mode;
    unsigned char* pages[4] = {};
    // The qualified name bypasses any override, so reading gets the base's page supply even in a
    // scheme that builds its own pages for programming. The array starts as nulls, so a refused
    // page leaves data null.
    BadBlockMgr::PageDataGet(block, page, mode, pages, info);
    data = pages[0];
}

int BadBlockMgr::ReportBackBadBlock(unsigned char*) { return 0; }
void BadBlockMgr::NewImageDataNotify() {}
uint32_t BadBlockMgr::GetBadBlockMarkOffset() { return m_bbmark_offset; }
int BadBlockMgr::GetBlocksToMarkBad(int*, uint32_t**, unsigned char*, int*) { return 2; }
void BadBlockMgr::CleanUpGetBlocksToMarkBad(int*, uint32_t**) {}
int BadBlockMgr::FillBadBlocksWithZeros() { return 0; }
int BadBlockMgr::EraseBadBlockBeforeFillWithZeros() { return 0; }
bool BadBlockMgr::HasSpecialBBmark() { return false; }
uint16_t* BadBlockMgr::GetSpecialBBmark() { return nullptr; }
uint32_t BadBlockMgr::GetNumBlocksPreProg() { return 0; }
// No index is valid here, in step with the count of zero that GetNumBlocksPreProg gives; a scheme
// that overrides one needs to override the other.
int BadBlockMgr::GetPreProgBlock(uint32_t, uint32_t*) { return -1; }
int BadBlockMgr::BBMDisturbBlankCheck() { return 0; }
// This style leaves the scan to the algorithm, which is why the page-check and table methods below
// can answer with zero pages. A scheme that picks another style has to override the methods that
// belong to it.
BadBlockMgr::BB_MARK_STYLE_E BadBlockMgr::BB_QueryStyle() { return BBMARK_DEFAULT; }
int BadBlockMgr::BB_InitialHandleBBMark() { return 1; }
int BadBlockMgr::BB_MarkQueryPage(int, int, int&, uint16_t*, uint16_t*) { return 0; }
// No DUT bad on this page, and the verdict is complete for every DUT.
uint16_t BadBlockMgr::BB_MarkAnalyzePageResult(int, int, uint16_t*) { return 0xFF00; }
int BadBlockMgr::BB_MarkGetNumPages(int) { return 0; }
int BadBlockMgr::BB_TableQueryPage(int, int&, int&) { return 0; }
int BadBlockMgr::BB_TableAnalyzeResult(int, uint16_t**) { return 0; }
int BadBlockMgr::BB_TableGetNumPages() { return 0; }
bool BadBlockMgr::BB_GetBadBlockInfo(unsigned char*) { return false; }
int BadBlockMgr::GetPIValue(uint32_t*, uint32_t) { return 0; }
int BadBlockMgr::QueryExpOnChipECCState(int) { return 0; }

// ---------------------------------------------------------------------------
// The skip translation

uint32_t BadBlockMgr::CountListed(uint32_t dut, uint32_t first, uint32_t last) const
{
    // The order of the entries does not matter, but a block listed twice counts twice. A range
    // whose first block is above its last counts zero.
    const BB_LIST_ENTRY* list = m_bad_blk_list[dut].get();
    uint32_t count = 0;
    for (uint32_t i = 0; i < m_bad_blk_listed[dut]; ++i)
        if (list[i].block >= first && list[i].block <= last)
            ++count;
    return count;
}

uint32_t BadBlockMgr::SkipFrom(uint32_t dut, uint32_t logical, uint32_t start) const
{
    // Example with blocks 2, 3 and 5 bad, logical 3 and start 0: blocks 0 to 3 hold two bad ones,
    // so the place becomes 5; blocks 4 to 5 hold one more, so it becomes 6; block 6 is good and is
    // the answer. A logical block below start comes back unchanged.
    uint32_t place = logical;
    uint32_t from = start;
    uint32_t count;
    do {
        count = CountListed(dut, from, place);
        // Moved on before the place grows, so that the next round counts only blocks not yet
        // looked at. Counting a block again would push the place too far.
        from = place + 1;
        place += count;
    } while (count != 0);
    return place;
}

void BadBlockMgr::TranslateSkipping(uint32_t logical, uint32_t* phys, uint32_t start, bool all_duts,
                                    std::source_location where)
{
    // All four results are stored before any is checked, so phys is complete when an error is
    // reported.
    for (uint32_t dut = 0; dut < 4; ++dut)
        phys[dut] = SkipFrom(dut, logical, start);
    for (uint32_t dut = 0; dut < 4; ++dut)
        if (phys[dut] >= m_dev_blocks && (all_duts || (ActiveDUTMaskGet() >> dut & 1) != 0))
            ReportError(40, "", where);
}

void BadBlockMgr::BlockNumTranslate_Skip(uint32_t logical, uint32_t* phys, uint32_t start)
{
    // A DUT that is not active may translate past the device end without an error.
    TranslateSkipping(logical, phys, start, false);
}

// ---------------------------------------------------------------------------
// Byte-order services

void BadBlockMgr::BBMgr_SwapEndian(unsigned char* src, uint32_t bytes, unsigned char* dst, unsigned char width)
{
    // A null destination means in place. A width of zero stands for the bus width, and a byte
    // count of zero for one whole page with its spare area.
    if (dst == nullptr)
        dst = src;
    if (src == nullptr) {
        ReportError(553, "wrong parameters 1\n");
        return;
    }
    if (width == 0)
        width = static_cast<unsigned char>(m_dev_word_size * 8);
    if (bytes == 0)
        bytes = m_page_sz_bytes;

    if (width != 8 && width != 16 && width != 32) {
        ReportError(553, "wrong parameters 2\n");
        return;
    }
    const uint32_t unit = width / 8u;
    // A last unit cut short could not be reversed without touching bytes past the end, so such a
    // length is refused.
    if (bytes % unit != 0) {
        ReportError(553, "wrong parameters A\n");
        return;
    }
    if (unit == 1) {
        // With one-byte units there is nothing to exchange, only to copy; memmove allows the two
        // areas to overlap.
        if (dst != src)
            std::memmove(dst, src, bytes);
        return;
    }
    // Each unit is read whole before it is written, so the copy may be in place.
    for (uint32_t at = 0; at < bytes; at += unit) {
        unsigned char held[4];
        // Bytes 11 22 33 44 become 22 11 44 33 with a width of 16, and 44 33 22 11 with a width of
        // 32.
        std::copy_n(src + at, unit, held);
        std::reverse_copy(held, held + unit, dst + at);
    }
}

void BadBlockMgr::BBTable_Flexmemcpy(unsigned char* dst, unsigned char* src, uint32_t words, unsigned char width)
{
    if (width == 0)
        width = static_cast<unsigned char>(m_data_width);
    // Zero words means a full page, main and spare. The destination needs two bytes per word at
    // width 16 and one at width 8; the source needs two per word in both cases.
    if (words == 0)
        words = m_page_size + m_spare_sz;
    // The source holds one native 16-bit unit per bus word read, as the
    // table scan stores it: on an 8-bit bus the byte read is the unit's low
    // half; on a 16-bit bus the unit is the bus word, high byte first.
    auto unit = [src](uint32_t k) {
        uint16_t w;
        // Copied bytewise because the source is a plain byte pointer that need not be aligned for
        // 16-bit access.
        std::memcpy(&w, src + 2 * k, sizeof w);
        return w;
    };
    if (width == 16) {
        for (uint32_t k = 0; k < words; ++k) {
            const uint16_t w = unit(k);
            // The unit 0x1234 is stored as 0x12, 0x34 whatever the host's own byte order, because
            // the shifts work on the value.
            dst[2 * k] = static_cast<unsigned char>(w >> 8);
            dst[2 * k + 1] = static_cast<unsigned char>(w & 0xFF);
        }
    } else if (width == 8) {
        for (uint32_t k = 0; k < words; ++k)
            dst[k] = static_cast<unsigned char>(unit(k) & 0xFF);
    } else {
        ReportError(553, "BBTable_Flexmemcpy Error\n");
    }
}

// ---------------------------------------------------------------------------
// The per-socket bad-block lists

void BadBlockMgr::ClearLists()
{
    for (uint32_t dut = 0; dut < 4; ++dut) {
        // Clears the full capacity, not just the listed entries, so the value words that a scheme
        // may have set go back to zero too.
        std::fill_n(m_bad_blk_list[dut].get(), m_list_capacity, BB_LIST_ENTRY{});
        m_bad_blk_listed[dut] = 0;
        m_bad_blk_found[dut] = 0;
    }
}

void BadBlockMgr::NewDevicesNotify()
{
    if (m_initialized == 0) {
        ReportError(32, "not intialized");
        return;
    }
    // Translation and verdict start again from empty lists; a block left over from before would
    // shift every later block. The arrays and the post count are kept.
    ClearLists();
}

int BadBlockMgr::ReportBadBlock(uint16_t dut_mask, uint32_t block)
{
    if (m_initialized == 0) {
        ReportError(32, "not intialized");
        return 0;
    }
    for (uint32_t dut = 0; dut < 4; ++dut) {
        // Bit d of the mask stands for DUT d: 0x05 lists the block for DUTs 0 and 2. Bits above 3
        // are ignored.
        if ((dut_mask >> dut & 1) == 0)
            continue;
        // The lists keep the size they were made with, even if a scheme
        // changes the limit later.
        uint32_t& listed = m_bad_blk_listed[dut];
        // With a limit of 20 the list takes 21 entries. After 25 reports 21 are listed and 25
        // found, and the gap between the two counters shows in PostBadBlockInfo.
        if (listed <= m_blk_bad_max && listed < m_list_capacity)
            m_bad_blk_list[dut][listed++] = BB_LIST_ENTRY{block, 0};
        ++m_bad_blk_found[dut];
    }
    return 0;
}

// The first check that DUT dut fails, as its message, or null.
const char* BadBlockMgr::FirstFailure(uint32_t dut, char* message, std::size_t size)
{
    // The sockets are numbered the other way round from the DUTs: dut 0 is Skt4 and dut 3 is Skt1.
    const uint32_t socket = SocketNumChange(dut + 1);
    uint32_t& listed = m_bad_blk_listed[dut];
    if (listed > m_blk_bad_max) {
        std::snprintf(message, size, "To many bad blocks on Skt%u, need:%u blocks", socket, listed + 1);
        // Drops the surplus entry that only served to show the excess. The check therefore changes
        // the list: a second call no longer finds too many blocks and goes on to the checks below.
        listed = m_blk_bad_max;
        return message;
    }
    for (uint32_t i = 0; i < listed; ++i) {
        const uint32_t block = m_bad_blk_list[dut][i].block;
        if (block == 0) {
            std::snprintf(message, size, "Block 0 is bad on Skt%u", socket);
            return message;
        }
        // Written as a difference so that start plus size cannot wrap. With start 10 and size 4,
        // blocks 10 to 13 match and 14 does not; a size of zero matches nothing.
        if (block >= m_needed_good_blk_start && block - m_needed_good_blk_start < m_needed_good_blk_size) {
            std::snprintf(message, size, "Bad block in Required good block area on Skt%u", socket);
            return message;
        }
    }
    return nullptr;
}

bool BadBlockMgr::BadBlocksReadNotify()
{
    bool stop = false;
    for (uint32_t dut = 0; dut < 4; ++dut) {
        char message[80];
        // The loop goes on after the host has asked to stop, so every failing socket is still
        // reported. Each socket gets only the first of its failures.
        if (FirstFailure(dut, message, sizeof message) != nullptr && FailSocket(dut, message))
            stop = true;
    }
    return stop;
}

void BadBlockMgr::PostBadBlockInfo()
{
    ++m_post_count;
    const uint32_t most_listed = *std::max_element(std::begin(m_bad_blk_listed), std::end(m_bad_blk_listed));
    // Eight characters per entry and 60 for the heading, sized by the longest of the four lists
    // because all sockets share the buffer. Three entries give 84, which is posted as one line;
    // four give 92, which sends every socket's text through MgrLogMsg.
    const int buf_len = static_cast<int>(8 * most_listed + 60);
    std::vector<char> line(static_cast<std::size_t>(buf_len));
    const uint16_t active = ActiveDUTMaskGet();

    for (uint32_t dut = 0; dut < 4; ++dut) {
        int len = 0;
        auto append = [&](const char* format, auto... values) {
            len += std::snprintf(line.data() + len, line.size() - static_cast<std::size_t>(len), format, values...);
            // snprintf returns the length it wanted, which may exceed what fitted. Without the
            // cap, the next call would start past the buffer and its remaining size would wrap.
            len = std::min(len, buf_len - 1);
        };
        append("Skt%u bad blocks= ", SocketNumChange(dut + 1));
        if ((active >> dut & 1) == 0) {
            append("<disabled> ");
        } else {
            append("<%2u>", m_bad_blk_found[dut]);
            if (m_bad_blk_found[dut] > m_bad_blk_listed[dut])
                append(" found(only %2u listed)", m_bad_blk_listed[dut]);
            for (uint32_t i = 0; i < m_bad_blk_listed[dut]; ++i) {
                if (len + 6 >= buf_len) {
                    ReportError(32, "assert failed: strlen(msg)+6 < buf_len");
                    return;
                }
                append(" %u,", m_bad_blk_list[dut][i].block);
            }
        }
        if (buf_len <= kLogLine)
            m_prog_api_p->EventLogPost(line.data());
        else
            MgrLogMsg(line.data(), buf_len);
    }
}

void BadBlockMgr::MgrLogMsg(const char* text, int buf_len)
{
    // The length is bounded by the buffer size, so a text without a terminator is not read past
    // it; a negative size counts as zero.
    const std::size_t length = strnlen(text, static_cast<std::size_t>(std::max(buf_len, 0)));
    std::size_t at = 0;
    // Every pass moves forward by at least two characters, because the comma search stops before
    // the first one, so the loop ends. A comma at index 80 makes a first line of 81 characters,
    // and the next line begins right after it.
    while (length - at > kLogLine) {
        // The line ends at the last comma of the next 85 characters, not
        // counting the first; a text without one is cut at 85.
        std::size_t end = at + kLogLine;
        for (std::size_t i = at + kLogLine - 1; i > at; --i) {
            if (text[i] == ',') {
                end = i + 1;
                break;
            }
        }
        m_prog_api_p->EventLogPost(std::string(text + at, end - at).c_str());
        at = end;
    }
    if (at < length)
        m_prog_api_p->EventLogPost(std::string(text + at, length - at).c_str());
}

uint32_t BadBlockMgr::UserDataSizeCheck(uint32_t max_bytes)
{
    const char* size_text = m_prog_api_p->HostStringGet(18);
    // A missing string, or one that does not begin with a number, gives size 0, which passes the
    // size comparisons.
    const auto size = static_cast<uint32_t>(size_text != nullptr ? std::strtoul(size_text, nullptr, 10) : 0);

    // Each check that fails is error 41 with the two numbers compared.
    auto check = [this](bool exceeds, const char* what, uint32_t provided, uint32_t most,
                        std::source_location where = std::source_location::current()) {
        if (!exceeds)
            return;
        char text[200];
        std::snprintf(text, sizeof text, "%s (%u bytes provided, %u bytes max)", what, provided, most);
        // The default argument is evaluated at each call of check, so the line reported is that of
        // the failing comparison and not of this statement.
        ReportTo(m_prog_api_p, 41, text, where);
    };

    // A whole size of zero switches the multi-die checks off and leaves the single comparison.
    if (m_whole_max_size == 0) {
        check(size > max_bytes, "User data image size exceeds maximum available size", size, max_bytes);
        return size;
    }
    // Unsigned differences: each end must not lie below its start, or the result wraps to a huge
    // size.
    const uint32_t image_per_die = m_die_image_end - m_die_image_start;
    const uint32_t avail_per_die = m_die_avail_end - m_die_avail_start;
    check(size > m_whole_max_size, "Whole user data image size exceeds whole maximum available size on the devic",
          size, m_whole_max_size);
    check(image_per_die > avail_per_die, "User data image size for the Die exceeds maximum available size on the Die",
          image_per_die, avail_per_die);
    check(avail_per_die > max_bytes,
          "User data image size exceeds maximum available size on the Die for the requirement of the BadBlockScheme",
          avail_per_die, max_bytes);
    return size;
}

// ---------------------------------------------------------------------------
// The registry

BadBlockMgr::QueryFn BadBlockMgr::BBQ_Ptrs[kMaxSchemes] = {};
// Set by constant initialisation, before any constructor of a static object runs, so schemes can
// be registered from such constructors in any source file.
int BadBlockMgr::iNumBBQEntries = 0;

int BadBlockMgr::AddBBScheme(QueryFn query)
{
    if (iNumBBQEntries >= kMaxSchemes) {
        dbgprintf("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n", iNumBBQEntries);
        return -1;
    }
    // Returns the number of schemes now registered, so the first one gets 1. An ID that is already
    // present is not refused, but a lookup finds the earlier entry.
    BBQ_Ptrs[iNumBBQEntries++] = query;
    return iNumBBQEntries;
}

bool BadBlockMgr::AnswerQuery(const BB_SCHEME_IDENTITY& scheme, BB_SUPPORT_QUERY_E question, void** answer)
{
    switch (question) {
    case BB_QUERY_NAME:
        *answer = const_cast<char*>(scheme.name);
        return true;
    // The number itself travels in the pointer; it is not an address and must not be dereferenced.
    // ID 0 therefore arrives as a null pointer.
    case BB_QUERY_ID:
        *answer = reinterpret_cast<void*>(static_cast<uintptr_t>(scheme.id));
        return true;
    case BB_QUERY_FILENAME:
        *answer = const_cast<char*>(scheme.file_name);
        return true;
    // The function pointer passes through void*, so the receiver has to cast it back to exactly
    // CtorFn, as BBSchemeContruct does.
    case BB_QUERY_CTOR:
        *answer = reinterpret_cast<void*>(scheme.construct);
        return true;
    }
    return false;
}

int BadBlockMgr::GetAllBBSchemes()
{
    constexpr std::size_t kBufferBytes = 2048;
    constexpr std::size_t kFlushAt = 1024;
    char buffer[kBufferBytes];
    std::size_t len = static_cast<std::size_t>(
        std::snprintf(buffer, sizeof buffer, "Registered Bad Blocking schemes are:\n"));

    for (int i = 0; i < iNumBBQEntries; ++i) {
        const QueryFn query = BBQ_Ptrs[i];
        if (query == nullptr) {
            ExcErrorMsg(32, __LINE__, __FILE_NAME__, "assert failed: fpQuery!=NULL");
            continue;
        }
        void* name = nullptr;
        void* id = nullptr;
        void* file = nullptr;
        void* ctor = nullptr;
        // Success is judged by the answers returned and not by the pointers, since a null id is
        // the valid ID 0. The chain stops at the first refusal.
        const bool answered = query(BB_QUERY_NAME, &name) && query(BB_QUERY_ID, &id) &&
                              query(BB_QUERY_FILENAME, &file) && query(BB_QUERY_CTOR, &ctor);
        const int written =
            answered ? std::snprintf(buffer + len, sizeof buffer - len, "    %-30s\tID=0x%2X  FileName=%-20s\n",
                                     static_cast<const char*>(name),
                                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(id)),
                                     static_cast<const char*>(file))
                     : std::snprintf(buffer + len, sizeof buffer - len, "Error querying BadBlocking Scheme\n");
        // Caps the wanted length to what the buffer really holds, so that a cut line cannot push
        // len past the end.
        len = std::min(len + static_cast<std::size_t>(written), sizeof buffer - 1);
        // Writing out from 1024 bytes on leaves at least half of the 2048-byte buffer free for the
        // next scheme's line.
        if (len >= kFlushAt) {
            dbgwrite(buffer, len);
            len = 0;
        }
    }
    if (len > 0)
        dbgwrite(buffer, len);
    return iNumBBQEntries;
}

bool BadBlockMgr::GetBBSchemeCallBack(int id, QueryFn* out)
{
    *out = nullptr;
    for (int i = 0; i < iNumBBQEntries; ++i) {
        void* answer = nullptr;
        const QueryFn query = BBQ_Ptrs[i];
        // The first match wins. The query's return value has to be tested, because a refused
        // question leaves answer null, which would look like ID 0.
        if (query != nullptr && query(BB_QUERY_ID, &answer) &&
            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(answer)) == static_cast<uint32_t>(id)) {
            *out = query;
            return true;
        }
    }
    return false;
}

bool BadBlockMgr::BBSchemeGetName(QueryFn query, const char** name)
{
    void* answer = nullptr;
    const bool answered = query(BB_QUERY_NAME, &answer);
    *name = static_cast<const char*>(answer);
    return answered && *name != nullptr;
}

bool BadBlockMgr::BBSchemeContruct(QueryFn query, BB_SCHEME_PARAMS* params, BadBlockMgr** out)
{
    void* answer = nullptr;
    // False means that no constructor was called, and out is left untouched. True says only that
    // one was called; the object is whatever it returned.
    if (!query(BB_QUERY_CTOR, &answer) || answer == nullptr)
        return false;
    *out = reinterpret_cast<CtorFn>(answer)(params);
    return true;
}

BadBlockMgr* BadBlockMgr::Construct(BB_SCHEME_PARAMS* params, const char* feature_name)
{
    // No scheme object exists yet, so errors and log lines go straight to the host taken from the
    // record.
    FlashProgAPI* api = params->prog_api_p;
    char feature[100];
    std::snprintf(feature, sizeof feature, "%s", feature_name != nullptr ? feature_name : m_spec_func_BB_type);
    char text[160];

    uint32_t id = 0;
    if (api->SpecialFeatureGet(feature, &id) == 0) {
        std::snprintf(text, sizeof text, "Missing parameter: %s", feature);
        ReportTo(api, 553, text, std::source_location::current());
        return nullptr;
    }
    QueryFn query = nullptr;
    if (!GetBBSchemeCallBack(static_cast<int>(id), &query)) {
        std::snprintf(text, sizeof text, "Unsupported %s ID=0x%2X", feature, id);
        ReportTo(api, 553, text, std::source_location::current());
        return nullptr;
    }
    const char* name = nullptr;
    if (!BBSchemeGetName(query, &name)) {
        ReportTo(api, 553, "Error querying BadBlocking Scheme", std::source_location::current());
        return nullptr;
    }
    // Posted before the object is built, so the log already names the scheme if its constructor
    // reports an error.
    const std::string posted = std::string("Bad blocking scheme = ") + name;
    api->EventLogPost(posted.c_str());

    BadBlockMgr* scheme = nullptr;
    if (!BBSchemeContruct(query, params, &scheme)) {
        ReportTo(api, 553, "Error constructing BadBlocking Scheme", std::source_location::current());
        return nullptr;
    }
    // The object belongs to the caller, who ends it with DeleteObj.
    return scheme;
}
