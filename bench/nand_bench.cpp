// Programs and verifies a full NAND02GW3B (2048 blocks of 64 pages of
// 2048 + 64 bytes) on four sockets through the NAND hardware driver and the
// simulated programmer, by the register path and by the sequencer path, and
// prints host CPU time, peak memory, bus accesses per page and simulated
// programmer time.
//
//   nand_bench [register|sequencer]   (no argument: both, each in a process of its own)

#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "sim/nand/NandPart.h"
#include "tests/support/DriverRig.h"

namespace {

using bench::CpuSeconds;
using bench::PeakMiB;

double ResidentMiB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Image data: page p is taken from a pool of random bytes at an offset of
// its own, so every page differs without generating data per page.
class Image {
public:
    explicit Image(uint32_t pageBytes) : m_pageBytes(pageBytes), m_pool(4u << 20)
    {
        std::mt19937 random(20261231);
        for (uint8_t& b : m_pool)
            b = static_cast<uint8_t>(random());
    }
    const uint8_t* Page(uint32_t row) const
    {
        const uint32_t slots = static_cast<uint32_t>(m_pool.size() - m_pageBytes) / 4;
        return m_pool.data() + 4 * ((row * 2654435761u) % slots);
    }

private:
    uint32_t m_pageBytes;
    std::vector<uint8_t> m_pool;
};

struct Phase {
    double cpu = 0;
    uint64_t accesses = 0;
    uint64_t simulatedNs = 0;
    uint32_t failures = 0;
};

template <class Work>
Phase Measure(rig::DriverRig& r, Work&& work)
{
    Phase phase;
    r.programmer.StatisticsReset();
    const uint64_t simStart = r.programmer.Clock().Now();
    const double cpuStart = CpuSeconds();
    phase.failures = work();
    phase.cpu = CpuSeconds() - cpuStart;
    phase.accesses = r.programmer.BusAccesses();
    phase.simulatedNs = r.programmer.Clock().Now() - simStart;
    return phase;
}

int RunPath(bool sequencer)
{
    const double startMiB = ResidentMiB();
    sim::ProgrammerConfig config;
    config.geometry = sim::NandGeometry::NAND02GW3B();
    rig::DriverRig r(config);
    const double erasedMiB = (ResidentMiB() - startMiB) / 4;
    r.StartSequencer();

    const sim::NandGeometry& g = r.Geometry();
    const Image image(g.PageBytes());
    const uint32_t pages = g.Pages();
    const uint32_t ppb = g.pagesPerBlock;

    // One pass over the part: page by page on the register path, block by
    // block with the banks alternating on the sequencer path.
    auto pass = [&](auto registerPage, auto sequencerBlock) -> uint32_t {
        uint32_t failures = 0;
        if (!sequencer) {
            for (uint32_t row = 0; row < pages; ++row)
                failures += registerPage(row, image.Page(row)) != 0;
            return failures;
        }
        std::vector<uint32_t> rows(ppb);
        std::vector<const uint8_t*> data(ppb);
        for (uint32_t block = 0; block < g.blocks; ++block) {
            for (uint32_t p = 0; p < ppb; ++p) {
                rows[p] = block * ppb + p;
                data[p] = image.Page(rows[p]);
            }
            failures += sequencerBlock(rows, data.data()) != 0;
        }
        return failures;
    };
    auto program = [&] {
        return pass([&](uint32_t row, const uint8_t* page) { return r.ProgramPage(row, page); },
                    [&](const std::vector<uint32_t>& rows, const uint8_t* const* data) { return r.SequencerProgram(rows, data); });
    };
    auto verify = [&] {
        return pass([&](uint32_t row, const uint8_t* page) { return r.ComparePage(row, page); },
                    [&](const std::vector<uint32_t>& rows, const uint8_t* const* data) { return r.SequencerCompare(rows, data); });
    };

    const Phase programmed = Measure(r, program);
    const Phase verified = Measure(r, verify);

    uint64_t stored = 0;
    size_t violations = 0;
    bool identical = true;
    for (unsigned d = 1; d <= 4; ++d) {
        stored += r.programmer.Part(d).StoredBytes();
        violations += r.programmer.Part(d).Violations().size();
    }
    for (uint32_t row = 0; row < pages; row += 997) {
        const std::vector<uint8_t> page = r.programmer.Part(1 + row % 4).PageRead(row / ppb, row % ppb);
        identical = identical && std::memcmp(page.data(), image.Page(row), g.PageBytes()) == 0;
    }

    const double programmedMiB = static_cast<double>(stored) / (1024.0 * 1024.0);
    std::printf("== %s path: 4 sockets x %u pages x %u bytes\n", sequencer ? "sequencer" : "register", pages,
                g.PageBytes());
    for (const auto& [name, phase] : {std::pair<const char*, const Phase&>{"program", programmed}, {"verify", verified}})
        std::printf("  %-8s host CPU %6.2f s   bus accesses/page %8.1f   simulated time %7.2f s   failed %u\n", name,
                    phase.cpu, static_cast<double>(phase.accesses) / pages,
                    static_cast<double>(phase.simulatedNs) * 1e-9, phase.failures);
    std::printf("  host CPU total %.2f s (target < 10 s)\n", programmed.cpu + verified.cpu);
    std::printf("  peak memory %.0f MiB; bytes programmed %.0f MiB; target < %.0f MiB\n", PeakMiB(), programmedMiB,
                programmedMiB + 64);
    std::printf("  erased part %.2f MiB (target < 16 MiB)\n", erasedMiB);
    std::printf("  violations %zu, diagnostics %zu, sampled pages identical to the image: %s\n", violations,
                r.programmer.Diagnostics().size(), identical ? "yes" : "NO");
    for (size_t i = 0; i < r.programmer.Diagnostics().size() && i < 3; ++i)
        std::printf("  diagnostic: %s\n", r.programmer.Diagnostics()[i].c_str());
    return programmed.failures + verified.failures + violations == 0 && identical ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        return RunPath(std::string(argv[1]) == "sequencer");
    return bench::RunBothPaths(RunPath);
}
