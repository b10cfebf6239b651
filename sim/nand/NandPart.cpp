/*
 * Plays a NAND chip as a state machine over bus cycles. Command and Address move m_mode along, and
 * a completed sequence runs LoadRegister, Program or Erase, which work between the page register
 * and the array. The array changes at the confirm command itself; the busy time only holds back
 * further access and the result in the status. Breaches of the chip's rules go into a list and do
 * not stop the run. A null page pointer stands for an erased page, and m_storedPages must match
 * the number of array pages that hold a buffer.
 */
#include "sim/nand/NandPart.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <istream>
#include <ostream>
#include <stdexcept>

namespace sim {

namespace {

// 00h, 01h and 50h all open a read address; on a small-page part they also choose the area that
// the column counts from.
constexpr uint8_t kRead = 0x00;
constexpr uint8_t kReadB = 0x01;
constexpr uint8_t kReadConfirm = 0x30;
constexpr uint8_t kReadSpare = 0x50;
constexpr uint8_t kStatus = 0x70;
constexpr uint8_t kProgram = 0x80;
constexpr uint8_t kProgramConfirm = 0x10;
constexpr uint8_t kErase = 0x60;
constexpr uint8_t kEraseConfirm = 0xD0;
constexpr uint8_t kReadId = 0x90;
constexpr uint8_t kReset = 0xFF;


} // namespace

std::vector<uint8_t> NandGeometry::Nand02gw3bId()
{
    return {0x20, 0xDA};
}

NandGeometry NandGeometry::NAND02GW3B()
{
    return NandGeometry{};
}

std::string NandViolation::What() const
{
    // Indexed by Kind, so the order here must follow the enum.
    static const char* const kNames[] = {"page programmed twice without erase", "access while busy",
                                         "address beyond the array", "erase in the OTP area"};
    return std::string(kNames[kind]) + " at block " + std::to_string(block) + " page " + std::to_string(page);
}

// Copies the geometry but keeps a reference to the clock, which must outlive the part. Every page
// starts null, so a new part is fully erased.
NandPart::NandPart(const NandGeometry& geometry, const SimClock& clock)
    : m_geo(geometry),
      m_clock(clock),
      m_wide(geometry.busWidth == 16),
      m_pageWords(geometry.PageWords()),
      m_pageBytes(geometry.PageBytes()),
      m_pages(geometry.Pages()),
      m_programCount(geometry.Pages(), 0),
      m_eraseCount(geometry.blocks, 0),
      m_otp(geometry.otpPages),
      m_register(geometry.PageBytes(), 0xFF)
{
    if (geometry.busWidth != 8 && geometry.busWidth != 16)
        throw std::invalid_argument("NAND bus width must be 8 or 16");
}

NandPart::~NandPart() = default;

// Small page: 00h reads from the first half of the main area, 01h from the
// second, 50h from the spare area.
uint32_t NandPart::PointerBase(uint8_t command) const
{
    // Columns count bus words: 512 main bytes give bases 0, 256 and 512 on an 8-bit bus, but 0,
    // 128 and 256 on a 16-bit one.
    const uint32_t mainWords = m_geo.mainBytes / (m_wide ? 2 : 1);
    return command == kRead ? 0 : command == kReadB ? mainWords / 2 : mainWords;
}

// The sum must fit the eight entries of m_addressBytes.
uint32_t NandPart::AddressCycles() const
{
    return m_geo.columnCycles + m_geo.rowCycles;
}

// Takes the place from m_row, so a busy access is reported at the last row that was addressed.
void NandPart::Violation(NandViolation::Kind kind)
{
    m_violations.push_back({kind, m_row / m_geo.pagesPerBlock, m_row % m_geo.pagesPerBlock});
}

// Leaves m_registerLoaded alone, because 00h without an address may still go back to the page in
// the register.
void NandPart::BeginAddress(Mode mode)
{
    m_mode = mode;
    m_addressCount = 0;
}

void NandPart::Command(uint8_t command)
{
    // A busy part takes only status and reset. Anything else is recorded and dropped, and the mode
    // stays as it was.
    if (!Ready() && command != kStatus && command != kReset) {
        Violation(NandViolation::BusyAccess);
        return;
    }
    switch (command) {
    case kReset:
        // Must come before m_busyWriting is cleared below. Cutting off a program or erase is a
        // violation; cutting off a page read is not.
        if (!Ready() && m_busyWriting)
            Violation(NandViolation::BusyAccess);
        m_mode = Mode::Idle;
        m_registerLoaded = false;
        m_otpMode = false;
        m_fail = false;
        m_pointerBase = 0;
        m_busyWriting = false;
        Busy(m_geo.timing.resetNs);
        break;
    case kStatus:
        m_mode = Mode::Status;
        break;
    case kRead:
    case kReadB:
    case kReadSpare:
        // The base holds until the next pointer command or a reset, so 50h followed by 80h
        // programs the spare area.
        if (m_geo.smallPage)
            m_pointerBase = PointerBase(command);
        BeginAddress(Mode::ReadAddress);
        break;
    case kReadConfirm:
        // With its address, or alone to read the last page again.
        if (m_mode == Mode::ReadAddress && (m_addressCount == AddressCycles() || (m_addressCount == 0 && m_registerLoaded)))
            LoadRegister();
        break;
    case kProgram:
        // Bytes the host does not send stay FFh, and ANDing with FFh leaves the stored bits as
        // they are.
        std::fill(m_register.begin(), m_register.end(), 0xFF);
        BeginAddress(Mode::ProgramAddress);
        break;
    case kProgramConfirm:
        // ProgramData is reached only after the full address, so an early 10h programs nothing and
        // just ends the sequence.
        if (m_mode == Mode::ProgramData)
            Program();
        m_mode = Mode::Idle;
        break;
    case kErase:
        BeginAddress(Mode::EraseAddress);
        break;
    case kEraseConfirm:
        if (m_mode == Mode::EraseAddress && m_addressCount == m_geo.rowCycles)
            Erase();
        m_mode = Mode::Idle;
        break;
    case kReadId:
        BeginAddress(Mode::IdAddress);
        break;
    default:
        m_mode = Mode::Idle;
        break;
    }

    // Keeps a sliding window of the last commands. With a three-byte entry sequence the fourth
    // command pushes out the first, so the sequence is found wherever it starts. Its bytes have
    // also run as ordinary commands above, and commands dropped while busy never get here.
    const size_t entry = m_geo.otpEntry.size();
    if (entry == 0)
        return;
    m_recentCommands.push_back(command);
    if (m_recentCommands.size() > entry)
        m_recentCommands.erase(m_recentCommands.begin());
    if (m_recentCommands == m_geo.otpEntry)
        m_otpMode = true;
}

void NandPart::Address(uint8_t byte)
{
    if (!Ready()) {
        Violation(NandViolation::BusyAccess);
        return;
    }
    switch (m_mode) {
    case Mode::ReadAddress:
    case Mode::ProgramAddress:
        if (m_addressCount < AddressCycles())
            m_addressBytes[m_addressCount++] = byte;
        if (m_addressCount == AddressCycles())
            AddressComplete();
        break;
    // An erase address has row cycles only, stored from index 0; Erase decodes them itself at the
    // confirm.
    case Mode::EraseAddress:
        if (m_addressCount < m_geo.rowCycles)
            m_addressBytes[m_addressCount++] = byte;
        break;
    // The value of the address byte is ignored; any one starts the ID at its first byte.
    case Mode::IdAddress:
        m_mode = Mode::IdOut;
        m_idIndex = 0;
        break;
    default:
        break;
    }
}

// Both numbers arrive low byte first. With two column and three row cycles, 00h 08h 41h 00h 00h
// gives column 0800h (2048, the first spare byte) and row 65, which is block 1, page 1 at 64 pages
// per block.
void NandPart::AddressComplete()
{
    uint32_t column = 0;
    for (uint32_t i = 0; i < m_geo.columnCycles; ++i)
        column |= m_addressBytes[i] << (8 * i);
    m_row = 0;
    for (uint32_t i = 0; i < m_geo.rowCycles; ++i)
        m_row |= m_addressBytes[m_geo.columnCycles + i] << (8 * i);
    m_column = m_pointerBase + column;

    // A program goes on to take data and a small page loads at once. A large page stays in
    // ReadAddress until 30h.
    if (m_mode == Mode::ProgramAddress) {
        m_mode = Mode::ProgramData;
    } else if (m_geo.smallPage) {
        LoadRegister();
    }
}

// Records the violation itself, so callers only have to handle the failure.
bool NandPart::RowValid()
{
    if (m_row < m_geo.Pages())
        return true;
    Violation(NandViolation::AddressRange);
    return false;
}

void NandPart::LoadRegister()
{
    const uint32_t column = m_column;
    // An erased page, a row beyond the array and an OTP page that was never programmed all read as
    // this fill.
    std::fill(m_register.begin(), m_register.end(), 0xFF);
    if (RowValid()) {
        const uint32_t page = m_row % m_geo.pagesPerBlock;
        const Page* source = nullptr;
        // In OTP mode only the page bits of the row count; the block is ignored.
        if (m_otpMode)
            source = page < m_geo.otpPages ? &m_otp[page] : nullptr;
        else
            source = &m_pages[m_row];
        if (source != nullptr && *source)
            std::memcpy(m_register.data(), source->get(), m_pageBytes);
        const uint32_t block = m_row / m_geo.pagesPerBlock;
        // Flips change the register only, so the stored page stays intact and each load applies
        // them afresh. Two flips of the same bit cancel out.
        for (const NandFaults::BitFlip& flip : m_faults.readFlips)
            if (!m_otpMode && flip.block == block && flip.page == page && flip.byte < m_pageBytes)
                m_register[flip.byte] ^= flip.mask;
    }
    m_registerLoaded = true;
    m_column = column;
    m_mode = Mode::DataOut;
    m_busyWriting = false;
    // The data is in the register already, but DataOutAt withholds it until this time has passed.
    Busy(m_geo.timing.readNs);
}

void NandPart::StorePage(uint32_t row, const uint8_t* data, bool andSemantics)
{
    Page& page = PageAt(row);
    // Once the first byte is FFh, comparing the data with itself shifted by one byte shows whether
    // all the others are too. A fresh page can take a plain copy, since FFh AND data is the data.
    if (!page) {
        // Programming an erased page with erased bytes leaves it erased, so
        // that blank image pages cost no memory.
        if (data[0] == 0xFF && std::memcmp(data, data + 1, m_pageBytes - 1) == 0)
            return;
        page.reset(new uint8_t[m_pageBytes]);
        std::memcpy(page.get(), data, m_pageBytes);
        ++m_storedPages;
        return;
    }
    if (!andSemantics) {
        std::memcpy(page.get(), data, m_pageBytes);
        return;
    }
    // Programming can only clear bits: F0h programmed with 3Ch leaves 30h.
    for (uint32_t i = 0; i < m_pageBytes; ++i)
        page[i] &= data[i];
}

// Lowers m_storedPages only if there was a buffer, but always resets the program count, since a
// page programmed with all FFh has a count and no buffer.
void NandPart::FreePage(uint32_t row)
{
    if (m_pages[row]) {
        m_pages[row].reset();
        --m_storedPages;
    }
    m_programCount[row] = 0;
}

void NandPart::Program()
{
    m_fail = false;
    m_busyWriting = true;
    // Set before any refusal, so a program that fails keeps the part busy just as long.
    Busy(m_geo.timing.programNs);
    // Protection is tested first, so a protected part records no range violation.
    if (WriteProtected() || !RowValid()) {
        m_fail = true;
        return;
    }
    const uint32_t block = m_row / m_geo.pagesPerBlock;
    const uint32_t page = m_row % m_geo.pagesPerBlock;
    if (m_otpMode) {
        if (page >= m_geo.otpPages) {
            m_fail = true;
            return;
        }
        // OTP pages have no program count; an existing buffer is what marks the second program.
        // They are left out of m_storedPages too.
        Page& otp = m_otp[page];
        if (otp) {
            Violation(NandViolation::DoubleProgram);
            for (uint32_t i = 0; i < m_pageBytes; ++i)
                otp[i] &= m_register[i];
        } else {
            otp.reset(new uint8_t[m_pageBytes]);
            std::memcpy(otp.get(), m_register.data(), m_pageBytes);
        }
        return;
    }
    // An injected failure leaves both the page and its program count untouched.
    if (m_faults.programFailBlocks.count(block) || m_faults.programFailPages.count({block, page})) {
        m_fail = true;
        return;
    }
    // The second program is reported and still carried out. The count also rises for all-FFh data,
    // so programming after a blank program is reported as well.
    if (m_programCount[m_row] > 0)
        Violation(NandViolation::DoubleProgram);
    StorePage(m_row, m_register.data(), true);
    // Stops at 255, because wrapping round to 0 would make the page look unprogrammed.
    if (m_programCount[m_row] < 255)
        ++m_programCount[m_row];
}

void NandPart::Erase()
{
    m_row = 0;
    for (uint32_t i = 0; i < m_geo.rowCycles; ++i)
        m_row |= m_addressBytes[i] << (8 * i);
    m_fail = false;
    m_busyWriting = true;
    Busy(m_geo.timing.eraseNs);
    // Counted ahead of the checks, so refused and failing erases are included; a row beyond the
    // array has no block to count for.
    if (m_row < m_geo.Pages())
        ++m_eraseCount[m_row / m_geo.pagesPerBlock];
    if (WriteProtected() || !RowValid()) {
        m_fail = true;
        return;
    }
    if (m_otpMode) {
        Violation(NandViolation::OtpErase);
        m_fail = true;
        return;
    }
    const uint32_t block = m_row / m_geo.pagesPerBlock;
    if (m_faults.eraseFailBlocks.count(block)) {
        m_fail = true;
        return;
    }
    // The page bits of the row do not matter: with 64 pages per block, row 70 erases rows 64 to
    // 127.
    for (uint32_t p = 0; p < m_geo.pagesPerBlock; ++p)
        FreePage(block * m_geo.pagesPerBlock + p);
    // A factory bad block stays bad: its marks survive an erase.
    if (m_factoryBad.count(block))
        ApplyFactoryMarks(block);
}

// 00h alone after a status read returns to data output.
bool NandPart::ResumeDataOut()
{
    // m_column is not touched, so output goes on at the word where the status read broke in.
    if (m_mode != Mode::ReadAddress || m_addressCount != 0 || !m_registerLoaded)
        return false;
    m_mode = Mode::DataOut;
    return true;
}

void NandPart::DataInBurst(const uint8_t* bytes, uint32_t n)
{
    if (m_mode != Mode::ProgramData)
        return;
    // Data past the end of the page is dropped, yet the column still moves by n, as with single
    // DataIn cycles. At column 2100 of a 2112-byte page, 20 bytes store 12 and leave the column at
    // 2120.
    const uint32_t room = m_column < m_pageWords ? m_pageWords - m_column : 0;
    std::memcpy(m_register.data() + m_column, bytes, std::min(n, room));
    m_column += n;
}

uint32_t NandPart::CompareBurst(const uint8_t* expected, uint32_t n, uint8_t compared, uint16_t floating)
{
    uint32_t errors = 0;
    uint32_t i = 0;
    // Needed before the test below, or a burst that follows 70h and 00h would miss the fast path.
    ResumeDataOut();
    if (m_mode == Mode::DataOut && Ready() && m_column < m_pageWords) {
        const uint32_t run = std::min(n, m_pageWords - m_column);
        const uint8_t* reg = m_register.data() + m_column;
        // Equal runs, the usual case, cost one memcmp; only a difference is counted bit by bit.
        // F0h read against F3h adds 2 errors if both lines are compared.
        if (std::memcmp(reg, expected, run) != 0)
            for (uint32_t k = 0; k < run; ++k)
                if (const uint8_t diff = (reg[k] ^ expected[k]) & compared)
                    errors += std::popcount(diff);
        i = run;
        m_column += run;
    }
    // Whatever the fast path did not cover goes strobe by strobe: status, ID, a busy part, or
    // reads past the page end. Undriven lines count with the `floating` value.
    for (; i < n; ++i) {
        const uint32_t out = DataOut();
        const uint8_t value = static_cast<uint8_t>(out > 0xFFFF ? floating : out);
        errors += std::popcount(static_cast<uint8_t>((value ^ expected[i]) & compared));
    }
    return errors;
}

uint32_t NandPart::DataOutSlow()
{
    switch (m_mode) {
    case Mode::Status:
        return StatusByte();
    // An injected ID replaces the part's own. Reads after the last ID byte give FFh.
    case Mode::IdOut: {
        const std::vector<uint8_t>& id = m_faults.id ? *m_faults.id : m_geo.id;
        return m_idIndex < id.size() ? id[m_idIndex++] : 0xFF;
    }
    // DataOutAt has served the normal case, so the part is either busy or past the end of its
    // page.
    case Mode::DataOut:
        if (!Ready()) {
            // Data read before the page was ready: the bytes are garbage.
            Violation(NandViolation::BusyAccess);
            return 0x00;
        }
        return m_wide ? 0xFFFF : 0xFF;
    case Mode::ReadAddress:
        // The mode is DataOut after a successful resume, so the nested call cannot come back to
        // this case.
        if (ResumeDataOut())
            return DataOut();
        return kNotDriven;
    default:
        return kNotDriven;
    }
}

void NandPart::PowerCycle()
{
    m_mode = Mode::Idle;
    m_registerLoaded = false;
    m_otpMode = false;
    m_fail = false;
    m_busyWriting = false;
    // The part is ready at once, without the wait that a reset command brings.
    m_busyUntil = 0;
}

void NandPart::FactoryMarkApply(uint8_t* page) const
{
    // The offset counts bus words: offset 5 after 2048 main bytes is byte 2053 on an 8-bit bus,
    // and bytes 2058 and 2059 on a 16-bit one.
    const uint32_t byte = m_geo.mainBytes + m_geo.markOffset * (m_wide ? 2 : 1);
    page[byte] = 0x00;
    if (m_wide)
        page[byte + 1] = 0x00;
}

void NandPart::ApplyFactoryMarks(uint32_t block)
{
    for (uint32_t p = 0; p < m_geo.markPages && p < m_geo.pagesPerBlock; ++p) {
        const uint32_t row = block * m_geo.pagesPerBlock + p;
        Page& page = PageAt(row);
        // An erased page needs a buffer before it can carry a mark. The program count is left
        // alone, so the first program of a marked page is not reported as a second one.
        if (!page) {
            page.reset(new uint8_t[m_pageBytes]);
            std::memset(page.get(), 0xFF, m_pageBytes);
            ++m_storedPages;
        }
        FactoryMarkApply(page.get());
    }
}

void NandPart::MarkFactoryBad(uint32_t block)
{
    if (block >= m_geo.blocks)
        throw std::out_of_range("factory bad block beyond the part");
    // The block joins the set so that Erase can put the marks back. Other contents of the block
    // are kept.
    m_factoryBad.insert(block);
    ApplyFactoryMarks(block);
}

std::vector<uint32_t> NandPart::FactoryBadBlocks() const
{
    return {m_factoryBad.begin(), m_factoryBad.end()};
}

bool NandPart::FactoryBad(uint32_t block) const
{
    return m_factoryBad.count(block) != 0;
}

// A page programmed with nothing but FFh counts as erased too. Block and page are not checked and
// must lie within the part.
bool NandPart::PageErased(uint32_t block, uint32_t page) const
{
    return !m_pages[block * m_geo.pagesPerBlock + page];
}

bool NandPart::BlockBlank(uint32_t block) const
{
    // What a marked page looks like when it holds nothing else; on a good block this stays all
    // FFh.
    std::vector<uint8_t> marked(m_pageBytes, 0xFF);
    if (FactoryBad(block))
        FactoryMarkApply(marked.data());
    for (uint32_t p = 0; p < m_geo.pagesPerBlock; ++p) {
        const Page& stored = m_pages[block * m_geo.pagesPerBlock + p];
        if (stored && (p >= m_geo.markPages || !std::equal(marked.begin(), marked.end(), stored.get())))
            return false;
    }
    return true;
}

// Reads the array directly: no busy time, no injected flips and no change to the register.
std::vector<uint8_t> NandPart::PageRead(uint32_t block, uint32_t page) const
{
    const Page& stored = m_pages[block * m_geo.pagesPerBlock + page];
    if (!stored)
        return std::vector<uint8_t>(m_pageBytes, 0xFF);
    return {stored.get(), stored.get() + m_pageBytes};
}

std::vector<uint8_t> NandPart::OtpPageRead(uint32_t page) const
{
    if (page >= m_otp.size() || !m_otp[page])
        return std::vector<uint8_t>(m_pageBytes, 0xFF);
    return {m_otp[page].get(), m_otp[page].get() + m_pageBytes};
}

uint32_t NandPart::ProgramCount(uint32_t block, uint32_t page) const
{
    return m_programCount[block * m_geo.pagesPerBlock + page];
}

uint32_t NandPart::EraseCount(uint32_t block) const
{
    return m_eraseCount[block];
}

void NandPart::PageLoad(uint32_t block, uint32_t page, const uint8_t* raw)
{
    const uint32_t row = block * m_geo.pagesPerBlock + page;
    // Freeing first makes StorePage see an empty page, so nothing of the old contents is mixed in.
    FreePage(row);
    if (std::all_of(raw, raw + m_pageBytes, [](uint8_t b) { return b == 0xFF; }))
        return;
    StorePage(row, raw, false);
    // Counts as one program, so the host must erase the page before it programs it again.
    m_programCount[row] = 1;
}

void NandPart::Dump(std::ostream& out) const
{
    // Stands in for pages without a buffer, so the image always has its full size, 276,824,064
    // bytes for the default geometry.
    const std::vector<char> erased(m_pageBytes, static_cast<char>(0xFF));
    for (const Page& page : m_pages) {
        const char* bytes = page ? reinterpret_cast<const char*>(page.get()) : erased.data();
        out.write(bytes, m_pageBytes);
    }
}

void NandPart::Load(std::istream& in)
{
    std::vector<uint8_t> raw(m_pageBytes);
    for (uint32_t row = 0; row < m_geo.Pages(); ++row) {
        in.read(reinterpret_cast<char*>(raw.data()), m_pageBytes);
        // Pages read before the shortage have already been replaced when this throws.
        if (static_cast<uint32_t>(in.gcount()) != m_pageBytes)
            throw std::runtime_error("NAND image shorter than the part");
        PageLoad(row / m_geo.pagesPerBlock, row % m_geo.pagesPerBlock, raw.data());
    }
}

void NandPart::DumpBadBlocks(std::ostream& out) const
{
    for (uint32_t block : m_factoryBad)
        out << block << '\n';
}

void NandPart::LoadBadBlocks(std::istream& in)
{
    uint32_t block = 0;
    while (in >> block)
        MarkFactoryBad(block);
    // The loop ends on the end of input or on text that is no number; only the first sets eof.
    // Blocks read before the bad text stay marked.
    if (!in.eof())
        throw std::runtime_error("bad-block list holds something other than block numbers");
}

} // namespace sim
