// The whole algorithm on four NAND02GW3B sockets with a few factory bad
// blocks and the Skip scheme: the host's Initialize, PowerUp, Erase,
// Program, Verify and PowerDown of a full image (256 MiB + spare), paged in
// windows as the host does, by the register path (standard FPGA) and by the
// sequencer path (accelerated FPGA). Prints host CPU time, peak memory and
// the simulated programmer time against the parts' own limit (pages x page
// program time + block erases).
//
//   ops_bench [register|sequencer]   (no argument: both, each in a process of its own)

#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "bbm/SchemeList.h"
#include "bench/BenchSupport.h"
#include "devices/STM_NAND02GW3B_TSOP.h"
#include "nand/StdNand.h"
#include "platform/Bus.h"
#include "sim/host/Host.h"
#include "sim/programmer/Programmer.h"

namespace {

namespace part = STM_NAND02GW3B_TSOP;

constexpr uint32_t kWindowBlocks = 64;
constexpr uint32_t kPageBytes = part::kMainBytes + part::kSpareBytes;


using bench::CpuSeconds;
using bench::PeakMiB;

// Image pages from a pool of random bytes, each at an offset of its own,
// with the bad-block mark byte erased.
class Image {
public:
    Image() : m_pool(4u << 20)
    {
        std::mt19937 random(20261231);
        for (uint8_t& b : m_pool)
            b = static_cast<uint8_t>(random());
    }
    void Fill(uint8_t* page, uint32_t row) const
    {
        const uint32_t slots = static_cast<uint32_t>(m_pool.size() - kPageBytes) / 4;
        std::copy_n(m_pool.data() + 4 * ((row * 2654435761u) % slots), kPageBytes, page);
        page[part::kMainBytes] = 0xFF;
    }

private:
    std::vector<uint8_t> m_pool;
};

int RunPath(bool sequencer)
{
    sim::ProgrammerConfig config;
    config.geometry = sim::NandGeometry::NAND02GW3B();
    const sim::NandTiming timing = config.geometry.timing;  // the datasheet's busy times
    if (!sequencer)
        config.fpgaVersion = 0x0100;
    sim::Programmer programmer(config);
    sim::Host host(programmer);
    Bus::Install(&programmer);
    RegisterBBSchemes();
    const uint32_t bad[4][3] = {{7, 300, 1999}, {8, 1024, 2047}, {9, 500, 501}, {0x40, 0x41, 0x42}};
    for (unsigned dut = 1; dut <= 4; dut++)
        for (uint32_t b : bad[dut - 1])
            programmer.Part(dut).MarkFactoryBad(b);
    host.FeatureSet("Bad block handling type", 1);

    StdNand* nand = StdNand::CreateObj(&_parms, _pins.data(), _sects.data(), &alg_params, 0, 0, 0, 0, 0, false);
    nand->ProgApiPtrSet(&host);
    const Image image;
    std::vector<uint8_t> window(uint64_t{kWindowBlocks} * part::kSectorBytes);
    uint32_t failures = 0;
    auto windows = [&](auto operation) {
        for (uint32_t first = 0; first < part::kBlocks; first += kWindowBlocks) {
            for (uint32_t row = 0; row < kWindowBlocks * part::kPagesPerBlock; row++)
                image.Fill(window.data() + uint64_t{row} * kPageBytes, first * part::kPagesPerBlock + row);
            ImagePageInfo info{window.data(), window.data() + window.size() - 1, first * part::kSectorBytes, first,
                               kWindowBlocks, {}};
            failures += operation(info) != 0;
        }
        return 0u;
    };

    const double cpuStart = CpuSeconds();
    const uint64_t simStart = programmer.Clock().Now();
    host.RunOperation("Initialize", [&] { nand->Initialize(); });
    host.RunOperation("PowerUp", [&] { nand->PowerUp(); });
    const uint64_t eraseStart = programmer.Clock().Now();
    failures += host.RunOperation("Erase", [&] { return nand->Erase(); }).result.value_or(1) != 0;
    host.RunOperation("Program", [&] { return windows([&](ImagePageInfo& i) { return nand->Program(i); }); });
    const uint64_t writeNs = programmer.Clock().Now() - eraseStart;
    host.RunOperation("Verify", [&] { return windows([&](ImagePageInfo& i) { return nand->Verify(i); }); });
    host.RunOperation("PowerDown", [&] { nand->PowerDown(); });
    const double cpu = CpuSeconds() - cpuStart;
    const uint64_t simNs = programmer.Clock().Now() - simStart;
    TWAlgorithm* algorithm = nand;
    host.RunOperation("Destroy", [&] { TWAlgorithm::AlgorithmDestruct(algorithm); });

    size_t violations = 0;
    for (unsigned dut = 1; dut <= 4; dut++)
        violations += programmer.Part(dut).Violations().size();
    const uint32_t programmed = (part::kBlocks - 3) * part::kPagesPerBlock;
    const double limit = (double(programmed) * timing.programNs + double(part::kBlocks) * timing.eraseNs) * 1e-9;
    std::printf("== %s path: 4 sockets x %u blocks x %u pages x %u bytes, Skip scheme; tPROG %.0f us, tBERS %.0f us\n",
                sequencer ? "sequencer" : "register", part::kBlocks, part::kPagesPerBlock, kPageBytes,
                timing.programNs * 1e-3, timing.eraseNs * 1e-3);
    std::printf("  host CPU %.2f s (target < 20 s); peak memory %.0f MiB (target < 1536 MiB)\n", cpu, PeakMiB());
    std::printf("  simulated erase + program %.2f s against the parts' own limit %.2f s: ratio %.2f "
                "(target < 1.3 on the sequencer path); whole sequence %.2f s\n",
                static_cast<double>(writeNs) * 1e-9, limit, static_cast<double>(writeNs) * 1e-9 / limit,
                static_cast<double>(simNs) * 1e-9);
    std::printf("  failed operations %u, miscompares %zu, errors %zu, violations %zu, diagnostics %zu\n", failures,
                host.Miscompares().size(), host.Errors().size(), violations, programmer.Diagnostics().size());
    return failures + host.Miscompares().size() + host.Errors().size() + violations == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        return RunPath(std::string(argv[1]) == "sequencer");
    return bench::RunBothPaths(RunPath);
}
