// A simulated NAND flash part as the programmer's FPGA drives it: command,
// address and data cycles, ready/busy on the simulated clock, status, ID,
// an optional OTP area, factory bad blocks, and program semantics that only
// clear bits. Pages that are erased hold no memory.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/SimClock.h"

namespace sim {

struct NandTiming {
    uint64_t readNs = 25'000;      // page read (tR)
    uint64_t programNs = 200'000;  // page program (tPROG)
    uint64_t eraseNs = 2'000'000;  // block erase (tBERS)
    uint64_t resetNs = 5'000;      // reset (tRST)
};

struct NandGeometry {

    uint32_t blocks = 2048;
    uint32_t pagesPerBlock = 64;
    uint32_t mainBytes = 2048;
    uint32_t spareBytes = 64;
    uint32_t busWidth = 8;       // 8 or 16; columns count bus words
    uint32_t columnCycles = 2;
    uint32_t rowCycles = 3;
    bool smallPage = false;      // 00h/01h/50h pointer reads without 30h
    std::vector<uint8_t> id = Nand02gw3bId();
    // Factory bad-block mark: a non-FFh byte at this spare offset in the
    // first `markPages` pages of a bad block.
    uint32_t markOffset = 0;
    uint32_t markPages = 2;
    // OTP area: the command bytes that enter it (a reset leaves it) and its
    // number of pages, addressed by the page bits of the row.
    std::vector<uint8_t> otpEntry;
    uint32_t otpPages = 0;
    NandTiming timing;

    uint32_t PageBytes() const { return mainBytes + spareBytes; }
    uint32_t PageWords() const { return PageBytes() / (busWidth / 8); }
    uint32_t Pages() const { return blocks * pagesPerBlock; }

    // The STMicroelectronics NAND02GW3B: 2048 blocks of 64 pages of
    // 2048 + 64 bytes, 8-bit bus, five address cycles.
    static NandGeometry NAND02GW3B();
    static std::vector<uint8_t> Nand02gw3bId();  // maker 20h, device DAh
};

// Faults a test can inject into one part.
struct NandFaults {
    struct BitFlip {
        uint32_t block;
        uint32_t page;
        uint32_t byte;
        uint8_t mask;
    };
    std::set<uint32_t> programFailBlocks;
    std::set<std::pair<uint32_t, uint32_t>> programFailPages;  // (block, page)
    std::set<uint32_t> eraseFailBlocks;
    std::vector<BitFlip> readFlips;  // applied to every read of the page
    bool stuckBusy = false;
    bool writeProtected = false;     // protected whatever the WP pin says
    std::optional<std::vector<uint8_t>> id;
};

// Something the part's datasheet forbids, seen while it was driven.
struct NandViolation {
    enum Kind { DoubleProgram, BusyAccess, AddressRange, OtpErase };
    Kind kind;
    uint32_t block;
    uint32_t page;
    std::string What() const;
};

class NandPart {
public:
    NandPart(const NandGeometry& geometry, const SimClock& clock);
    ~NandPart();
    NandPart(const NandPart&) = delete;
    NandPart& operator=(const NandPart&) = delete;

    const NandGeometry& Geometry() const { return m_geo; }
    NandFaults& Faults() { return m_faults; }

    // Bus cycles.
    void Command(uint8_t command);
    void Address(uint8_t byte);
    void DataIn(uint16_t value)
    {
        if (m_mode != Mode::ProgramData)
            return;
        const uint32_t c = m_column;
        m_column = c + 1;
        if (c >= m_pageWords)
            return;
        uint8_t* reg = m_register.data();
        if (m_wide) {
            reg[2 * c] = static_cast<uint8_t>(value >> 8);
            reg[2 * c + 1] = static_cast<uint8_t>(value);
        } else {
            reg[c] = static_cast<uint8_t>(value);
        }
    }
    // One read strobe: the next status, ID or data word, or kNotDriven when
    // the part leaves the data lines floating.
    static constexpr uint32_t kNotDriven = 0x10000;
    uint32_t DataOut() { return DataOutAt(m_clock.Now()); }
    // The same, with the clock's time as the caller read it: a gang read
    // reads it once for every part.
    uint32_t DataOutAt(uint64_t now)
    {
        const uint32_t c = m_column;
        if (m_mode == Mode::DataOut && c < m_pageWords && !m_faults.stuckBusy && now >= m_busyUntil) {
            m_column = c + 1;
            const uint8_t* reg = m_register.data();
            return m_wide ? static_cast<uint16_t>((reg[2 * c] << 8) | reg[2 * c + 1]) : reg[c];
        }
        if (m_mode == Mode::Status)
            return StatusByte();
        return DataOutSlow();
    }
    // Sequencer bursts on an 8-bit bus: n data cycles in a row. The compare
    // answers the bit errors of the bytes read against `expected` in the
    // `compared` lines.
    void DataInBurst(const uint8_t* bytes, uint32_t n);
    uint32_t CompareBurst(const uint8_t* expected, uint32_t n, uint8_t compared, uint16_t floating);

    // Status output until the next command.
    bool StatusMode() const { return m_mode == Mode::Status; }
    bool Ready() const { return !m_faults.stuckBusy && m_clock.Now() >= m_busyUntil; }
    uint64_t BusyUntil() const { return m_faults.stuckBusy ? UINT64_MAX : m_busyUntil; }

    // Write-protect line level: low protects.
    void WriteProtectPin(bool high) { m_wpHigh = high; }
    // A power cycle forgets the command state, never the contents.
    void PowerCycle();

    // Contents.
    void MarkFactoryBad(uint32_t block);
    std::vector<uint32_t> FactoryBadBlocks() const;
    bool FactoryBad(uint32_t block) const;
    bool PageErased(uint32_t block, uint32_t page) const;
    // Whether the block holds nothing but erased bytes and, on a factory-bad
    // block, its factory marks.
    bool BlockBlank(uint32_t block) const;
    // Raw page, main then spare bytes (16-bit words high byte first).
    std::vector<uint8_t> PageRead(uint32_t block, uint32_t page) const;
    // Sets a page's contents directly, as if programmed; all-FFh erases it.
    void PageLoad(uint32_t block, uint32_t page, const uint8_t* raw);
    uint32_t ProgramCount(uint32_t block, uint32_t page) const;
    // Erase commands the part received for the block, whether they took or not.
    uint32_t EraseCount(uint32_t block) const;
    std::vector<uint8_t> OtpPageRead(uint32_t page) const;

    // The raw image: every page, main and spare bytes interleaved, in page
    // order (the layout nanddump writes with its OOB option).
    void Dump(std::ostream& out) const;
    void Load(std::istream& in);
    // The factory bad blocks, one decimal block number per line.
    void DumpBadBlocks(std::ostream& out) const;
    void LoadBadBlocks(std::istream& in);

    const std::vector<NandViolation>& Violations() const { return m_violations; }
    void ClearViolations() { m_violations.clear(); }
    // Memory held by page contents.
    uint64_t StoredBytes() const { return m_storedPages * uint64_t{m_geo.PageBytes()}; }

private:
    enum class Mode { Idle, ReadAddress, DataOut, ProgramAddress, ProgramData, EraseAddress, IdAddress, IdOut, Status };
    using Page = std::unique_ptr<uint8_t[]>;

    uint32_t DataOutSlow();
    bool ResumeDataOut();
    uint8_t StatusByte() const
    {
        const uint8_t status = WriteProtected() ? 0 : 0x80;   // bit 7: not protected
        return Ready() ? static_cast<uint8_t>(status | 0x60 | (m_fail ? 0x01 : 0)) : status;
    }
    bool WriteProtected() const { return !m_wpHigh || m_faults.writeProtected; }
    void Busy(uint64_t ns) { m_busyUntil = m_clock.Now() + ns; }
    void Violation(NandViolation::Kind kind);
    bool RowValid();
    void BeginAddress(Mode mode);
    void AddressComplete();
    void LoadRegister();
    void Program();
    void Erase();
    void ApplyFactoryMarks(uint32_t block);
    // Clears the factory mark's bytes in a page's buffer.
    void FactoryMarkApply(uint8_t* page) const;
    Page& PageAt(uint32_t row) { return m_pages[row]; }
    void StorePage(uint32_t row, const uint8_t* data, bool andSemantics);
    void FreePage(uint32_t row);
    uint32_t AddressCycles() const;
    uint32_t PointerBase(uint8_t command) const;

    NandGeometry m_geo;
    const SimClock& m_clock;
    NandFaults m_faults;
    bool m_wide;
    uint32_t m_pageWords;
    uint32_t m_pageBytes;

    std::vector<Page> m_pages;              // one per row; null = erased
    std::vector<uint8_t> m_programCount;    // programs since the last erase
    std::vector<uint32_t> m_eraseCount;     // erases received, per block
    std::vector<Page> m_otp;
    std::set<uint32_t> m_factoryBad;
    uint64_t m_storedPages = 0;

    Mode m_mode = Mode::Idle;
    std::vector<uint8_t> m_register;        // the page (cache) register
    bool m_registerLoaded = false;
    uint32_t m_column = 0;
    uint32_t m_pointerBase = 0;             // small page: 00h, 01h or 50h area
    uint32_t m_row = 0;
    uint32_t m_addressBytes[8] = {};
    uint32_t m_addressCount = 0;
    uint32_t m_idIndex = 0;
    bool m_fail = false;
    bool m_busyWriting = false;           // busy with a program or erase
    bool m_wpHigh = false;
    bool m_otpMode = false;
    std::vector<uint8_t> m_recentCommands;
    uint64_t m_busyUntil = 0;
    std::vector<NandViolation> m_violations;
};

} // namespace sim
