/*
 * Drives the flash driver API against a simulated programmer, issuing the NAND command sequences
 * that tests need. Start() readies the direct path, where commands, addresses and status polls go
 * through the gang port, while StartSequencer() also sets up the state machine behind
 * SequencerProgram() and SequencerCompare(). One of them has to run before any page operation.
 * Results are flag words in which zero means success, and the compare value and mask registers are
 * shared state that the status polls change and put back.
 */
#include "tests/support/DriverRig.h"

#include "include/DevRecords.h"
#include "platform/Bus.h"
#include "platform/LM_Phapi.h"

namespace rig {

sim::NandGeometry SmallGeometry()
{
    sim::NandGeometry g;
    g.blocks = 16;
    g.pagesPerBlock = 4;
    g.mainBytes = 64;
    g.spareBytes = 16;
    return g;
}

sim::ProgrammerConfig SmallConfig(uint16_t version, uint8_t revision)
{
    sim::ProgrammerConfig config;
    config.fpgaVersion = version;
    config.fpgaRevision = revision;
    config.geometry = SmallGeometry();
    return config;
}

DriverRig::DriverRig(const sim::ProgrammerConfig& config)
    : programmer(config),
      m_gangPort(programmer.GangSocketAddress()),
      m_compareValue(programmer.CompareValueAddress()),
      m_compareMask(programmer.CompareMaskAddress())
{
    Activate();
}

// Both registrations are process-wide, so the rig activated last receives the bus and host
// traffic. With several rigs alive, call this before going back to an earlier one.
void DriverRig::Activate()
{
    Bus::Install(&programmer);
    LM_Phapi::LMRegisterAPI(&host);
}

// The driver restores the hardware when it goes: on this rig's programmer
// and host, whichever rig was made last.
DriverRig::~DriverRig()
{
    Activate();
}

void DriverRig::PowerUp()
{
    host.Supply1Set(330, 0);
    host.PinDrive(PIN_WP, 1, 0, 0);
}

void DriverRig::Start()
{
    api.Initialize(&host, true);
    api.InitPins(PIN_DUT_CE, PIN_A6, PIN_A7, PIN_A5, PIN_A4);
    PowerUp();
    CompareSet(0xFFFF, kDataMask);
    api.PinSet(PIN_DUT_CE, PIN_LOW);
}

void DriverRig::StartSequencer()
{
    api.Initialize(&host, true);
    api.SetFPGADefaults();
    NAND_API_PARMS parms{};
    // Value-initialized, so every parameter not assigned below reaches the sequencer as zero.
    parms.PageSize = PageBytes();
    parms.NumAddrBytes = Geometry().columnCycles + Geometry().rowCycles;
    parms.DataWidth = Geometry().busWidth;
    parms.TwoByteReadCmd = 1;
    api.SM_InitNandParameters(&parms);
    api.InitPins(PIN_DUT_CE, PIN_A6, PIN_A7, PIN_A5, PIN_A4);
    PowerUp();
    CompareSet(0xFFFF, kDataMask);
    api.PinSet(PIN_DUT_CE, PIN_LOW);
}

void DriverRig::Command(uint8_t command)
{
    // CLE is high for this one write only; the same port also carries data and status, which must
    // not be latched as commands.
    api.SetCLE(true);
    Bus::Get().Write16(m_gangPort, command);
    api.SetCLE(false);
}

void DriverRig::AddressPerDut(const uint32_t rows[4])
{
    const uint16_t column[4] = {0, 0, 0, 0};
    for (uint32_t i = 0; i < Geometry().columnCycles; ++i)
        api.AddrWriteSet(column);
    for (uint32_t i = 0; i < Geometry().rowCycles; ++i) {
        uint16_t bytes[4];
        // Row bytes go out lowest first, one per part: row 0x0123 sends 0x23, then 0x01.
        for (int d = 0; d < 4; ++d)
            bytes[d] = static_cast<uint8_t>(rows[d] >> (8 * i));
        api.AddrWriteSet(bytes);
    }
}

void DriverRig::Address(uint32_t row)
{
    const uint32_t rows[4] = {row, row, row, row};
    AddressPerDut(rows);
}

void DriverRig::RowAddress(uint32_t row)
{
    for (uint32_t i = 0; i < Geometry().rowCycles; ++i) {
        const uint16_t byte = static_cast<uint8_t>(row >> (8 * i));
        const uint16_t bytes[4] = {byte, byte, byte, byte};
        api.AddrWriteSet(bytes);
    }
}

void DriverRig::CompareSet(uint16_t value, uint16_t mask)
{
    Bus::Get().Write16(m_compareValue, value);
    Bus::Get().Write16(m_compareMask, mask);
}

uint16_t DriverRig::GangRead()
{
    return Bus::Get().Read16(m_gangPort);
}

// Returns 0 once a poll matches under the mask, otherwise the flags of the last poll. With polls
// at 0 nothing is read and 0 comes back.
uint16_t DriverRig::StatusWait(uint16_t value, uint16_t mask, uint32_t polls)
{
    CompareSet(value, mask);
    Command(0x70);
    uint16_t flags = 0;
    for (uint32_t i = 0; i < polls; ++i) {
        flags = GangRead();
        if (flags == 0)
            break;
        Bus::Get().IdleLoop(10); // the algorithm's pause between status polls
    }
    // Restores the pair that Start() set, after a match and a timeout alike.
    CompareSet(0xFFFF, kDataMask);
    return flags;
}

uint16_t DriverRig::ProgramPage(uint32_t row, const uint8_t* data)
{
    Command(0x80);
    Address(row);
    api.DataWriteBuff8(data, PageBytes());
    Command(0x10);
    return ProgramStatus();
}

uint16_t DriverRig::EraseBlock(uint32_t block)
{
    Command(0x60);
    // Erase takes row cycles only, without a column: block 3 at 4 pages per block is row 12.
    RowAddress(block * Geometry().pagesPerBlock);
    Command(0xD0);
    return ProgramStatus(1000000);
}

uint16_t DriverRig::ReadSetup(uint32_t row)
{
    Command(0x00);
    Address(row);
    Command(0x30);
    const uint16_t busy = ReadyWait();
    // A status read leaves a NAND part putting out its status; 0x00 without an address returns it
    // to page data, so it has to follow the wait.
    Command(0x00);
    return busy;
}

uint16_t DriverRig::ComparePage(uint32_t row, const uint8_t* data)
{
    const uint16_t busy = ReadSetup(row);
    // The compare runs even after a failed wait, and either failure makes the result nonzero.
    return busy | api.DataCompareBuff8(data, PageBytes());
}

void DriverRig::AddressWords(uint32_t row, uint32_t words[5])
{
    words[0] = 0;
    words[1] = 0;
    // The multiplication copies one row byte into all four byte lanes: row 0x0123 gives
    // 0x23232323, 0x01010101 and 0. Row bits above 23 are dropped.
    for (int i = 0; i < 3; ++i)
        words[2 + i] = ((row >> (8 * i)) & 0xFF) * 0x01010101u;
}

void DriverRig::SequencerLoad(uint32_t row, const uint8_t* data, bool bank)
{
    uint32_t words[5];
    AddressWords(row, words);
    api.SM_SetNandAddr(words, bank);
    api.CopyData2BRAM(data, bank, PageBytes());
}

// Runs the rows through the sequencer pipelined as the algorithm does: the
// next page is loaded into the other bank before the last run's result is
// collected, then its run starts.
uint8_t DriverRig::SequencerRuns(const std::vector<uint32_t>& rows, const uint8_t* const* pages,
                                 const std::function<void(bool)>& start, const std::function<uint8_t()>& collect)
{
    api.SM_Clear();
    api.SM_SetSwitchMask();
    CompareSet(0xFFFF, kDataMask);
    uint8_t result = 0;
    bool bank = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        SequencerLoad(rows[i], pages[i], bank);
        // The first pass has no earlier run to collect. Three rows collect twice here and once
        // after the loop, so rows must not be empty.
        if (i > 0)
            result |= collect();
        start(bank);
        bank = !bank;
    }
    result |= collect();
    api.SM_ResetSwitchMask();
    return result;
}

uint8_t DriverRig::SequencerProgram(const std::vector<uint32_t>& rows, const uint8_t* const* pages)
{
    return SequencerRuns(
        rows, pages, [this](bool bank) { api.SM_DataWriteBuff8(PageBytes(), bank); },
        [this] { return api.SM_ProgData_GetResult(); });
}

uint8_t DriverRig::SequencerCompare(const std::vector<uint32_t>& rows, const uint8_t* const* pages)
{
    return SequencerRuns(
        rows, pages, [this](bool bank) { api.SM_DataCompareBuff8(PageBytes(), bank, true); },
        [this] { return api.SM_VerData_GetResult(); });
}

} // namespace rig
