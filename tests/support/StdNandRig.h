// A NAND algorithm on the simulated programmer, driven by the simulated
// host: the records of a test part, one simulated part per socket, and the
// host operations at the host's operation boundary.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "nand/StdNand.h"
#include "sim/host/Host.h"
#include "sim/programmer/Programmer.h"
#include "tests/support/NandRecords.h"

class StdNandRig {
public:
    // A shared pointer keeps the deleter of the derived host.
    using HostFactory = std::function<std::shared_ptr<sim::Host>(sim::HostHardware&)>;

    // A programmer with the standard FPGA, whose start-up needs no self-tests.
    static sim::ProgrammerConfig StandardFpga();

    // The parts take the short busy times of the tests unless
    // `datasheetTiming` keeps the geometry's own.
    explicit StdNandRig(NandRecords records, sim::ProgrammerConfig config = StandardFpga(),
                        HostFactory makeHost = {}, bool datasheetTiming = false);
    ~StdNandRig();
    StdNandRig(const StdNandRig&) = delete;
    StdNandRig& operator=(const StdNandRig&) = delete;

    // Builds the algorithm from the records and hands the host to it.
    void Create();
    sim::OperationOutcome Initialize();
    sim::OperationOutcome PowerUp();
    sim::OperationOutcome PowerDown();
    sim::OperationOutcome IDCheck();
    // Destroys the algorithm as signal 4 does.
    void Destroy();

    // Marks a block factory-bad on the part of DUT d (1 to 4).
    void FactoryBad(unsigned dut, uint32_t block) { programmer.Part(dut).MarkFactoryBad(block); }
    // The primary bad-block table after power-up.
    std::vector<uint8_t> PrimaryTable() const;
    // Event-log lines that contain `text`.
    std::vector<std::string> EventLogWith(const std::string& text) const;

    NandRecords records;
    sim::Programmer programmer;

private:
    std::shared_ptr<sim::Host> m_host;

public:
    sim::Host& host;
    StdNand* nand = nullptr;

private:
    static sim::ProgrammerConfig WithGeometry(sim::ProgrammerConfig config, const sim::NandGeometry& geometry,
                                              bool datasheetTiming);
};
