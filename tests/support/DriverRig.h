// The NAND hardware driver on the simulated programmer, behind the
// simulated host: the rig that driver tests and the benchmark drive. It
// knows the NAND cycle sequences the algorithm sends through the driver
// (command, address, data, status polls, sequencer runs), so that a test
// states only what it programs, reads and expects.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/NANDAPI.h"
#include "sim/host/Host.h"
#include "sim/programmer/Programmer.h"

namespace rig {

// A small part: 16 blocks of 4 pages of 64 + 16 bytes, five address cycles.
sim::NandGeometry SmallGeometry();
sim::ProgrammerConfig SmallConfig(uint16_t version = 0xF110, uint8_t revision = 6);

class DriverRig {
public:
    static constexpr uint16_t kReady = 0x40;
    static constexpr uint16_t kDataMask = 0xFF00;

    explicit DriverRig(const sim::ProgrammerConfig& config = SmallConfig());
    ~DriverRig();

    sim::Programmer programmer;
    sim::Host host{programmer};
    NANDHardwareAPI api;

    // Makes this rig's programmer the bus and its host the module's host.
    void Activate();
    // Initialize and InitPins in legacy mode with the TSOP48 lines; powers
    // the sockets and drives WP high.
    void Start();
    void PowerUp();
    // Initialize, InitPins and the sequencer parameters of the geometry.
    void StartSequencer();

    const sim::NandGeometry& Geometry() const { return programmer.Config().geometry; }
    uint32_t PageBytes() const { return Geometry().PageBytes(); }

    // Cycles.
    void Command(uint8_t command);
    // Column 0 and the row, one address cycle per byte, the same row on
    // every DUT unless `rows` gives one per DUT.
    void Address(uint32_t row);
    void AddressPerDut(const uint32_t rows[4]);
    void RowAddress(uint32_t row);
    void CompareSet(uint16_t value, uint16_t mask);
    uint16_t GangRead();
    // Reads status until every DUT's compared bits match; answers the DUTs
    // that never did within `polls`.
    uint16_t StatusWait(uint16_t value, uint16_t mask, uint32_t polls);
    uint16_t ReadyWait(uint32_t polls = 10000) { return StatusWait(kReady, static_cast<uint16_t>(~kReady), polls); }
    // Ready, not write-protected and no FAIL.
    uint16_t ProgramStatus(uint32_t polls = 10000) { return StatusWait(0xC0, static_cast<uint16_t>(~0xC1), polls); }

    // Register path: page program and read set-up, the same on every DUT.
    uint16_t ProgramPage(uint32_t row, const uint8_t* data);
    uint16_t EraseBlock(uint32_t block);
    uint16_t ReadSetup(uint32_t row);
    uint16_t ComparePage(uint32_t row, const uint8_t* data);

    // Sequencer path: the page and its address into a bank; the caller
    // collects the run before and starts the next.
    void SequencerLoad(uint32_t row, const uint8_t* data, bool bank);
    // Programs the rows pipelined as the algorithm does, the banks
    // alternating; answers the OR of the results.
    uint8_t SequencerProgram(const std::vector<uint32_t>& rows, const uint8_t* const* pages);
    uint8_t SequencerCompare(const std::vector<uint32_t>& rows, const uint8_t* const* pages);

    // The sequencer's address words for one row on every DUT.
    static void AddressWords(uint32_t row, uint32_t words[5]);

private:
    uint8_t SequencerRuns(const std::vector<uint32_t>& rows, const uint8_t* const* pages,
                          const std::function<void(bool)>& start, const std::function<uint8_t()>& collect);

    uint32_t m_gangPort;
    uint32_t m_compareValue;
    uint32_t m_compareMask;
};

} // namespace rig
