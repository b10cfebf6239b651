/*
 * Joins a simulated programmer, a host and one NAND algorithm, and passes each algorithm step
 * through the host's RunOperation, whose outcome the test receives. The constructor puts the
 * programmer on the Bus. Create must come before the operations and PrimaryTable, which use `nand`
 * without a check.
 */
#include "tests/support/StdNandRig.h"

#include "platform/Bus.h"
#include "platform/LM_Phapi.h"

sim::ProgrammerConfig StdNandRig::StandardFpga()
{
    sim::ProgrammerConfig config;
    config.fpgaVersion = 0x0100;
    return config;
}

sim::ProgrammerConfig StdNandRig::WithGeometry(sim::ProgrammerConfig config, const sim::NandGeometry& geometry,
                                               bool datasheetTiming)
{
    // The geometry is assigned whole, its timing included, so the short times must be set after it
    // or they would be overwritten.
    config.geometry = geometry;
    // Short busy times keep the tests quick.
    if (!datasheetTiming)
        config.geometry.timing = sim::NandTiming{1'000, 5'000, 20'000, 1'000};
    return config;
}

// Members are initialised in the order of their declaration: the records first, since the
// programmer reads their geometry and `r` has been moved from, and m_host before the reference
// bound to it.
StdNandRig::StdNandRig(NandRecords r, sim::ProgrammerConfig config, HostFactory makeHost, bool datasheetTiming)
    : records(std::move(r)),
      programmer(WithGeometry(config, records.geometry, datasheetTiming)),
      m_host(makeHost ? makeHost(programmer) : std::make_shared<sim::Host>(programmer)),
      host(*m_host)
{
    Bus::Install(&programmer);
}

StdNandRig::~StdNandRig()
{
    // The algorithm is destroyed through the host, so this has to happen while the host and the
    // programmer still exist.
    Destroy();
    // The host goes with the rig: the platform services must not keep it.
    LM_Phapi::LMRegisterAPI(nullptr);
}

void StdNandRig::Create()
{
    nand = StdNand::CreateObj(&records.parms, records.pins.data(), records.sectors.data(), &records.params,
                              records.Otp(), records.Dies(), 0, 0, 0, 0, 0, false);
    nand->ProgApiPtrSet(&host);
}

sim::OperationOutcome StdNandRig::Initialize()
{
    return host.RunOperation("Initialize", [&] { nand->Initialize(); });
}

sim::OperationOutcome StdNandRig::PowerUp()
{
    return host.RunOperation("PowerUp", [&] { nand->PowerUp(); });
}

sim::OperationOutcome StdNandRig::PowerDown()
{
    return host.RunOperation("PowerDown", [&] { nand->PowerDown(); });
}

sim::OperationOutcome StdNandRig::IDCheck()
{
    return host.RunOperation("IDCheck", [&] { return nand->IDCheck(); });
}

void StdNandRig::Destroy()
{
    if (!nand)
        return;
    TWAlgorithm* algorithm = nand;
    // Cleared first, so that a second Destroy, such as the destructor's, returns early.
    nand = nullptr;
    host.RunOperation("Destroy", [&] { TWAlgorithm::AlgorithmDestruct(algorithm); });
}

std::vector<uint8_t> StdNandRig::PrimaryTable() const
{
    // A copy of m_DevBlocks entries, which later changes by the algorithm do not touch.
    return std::vector<uint8_t>(nand->m_PrimaryBadBlockInfo_p, nand->m_PrimaryBadBlockInfo_p + nand->m_DevBlocks);
}

std::vector<std::string> StdNandRig::EventLogWith(const std::string& text) const
{
    std::vector<std::string> lines;
    for (const std::string& line : host.EventLog())
        if (line.find(text) != std::string::npos)
            lines.push_back(line);
    return lines;
}
