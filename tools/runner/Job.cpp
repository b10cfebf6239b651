/*
 * Supplies the fixed knowledge behind a job: the known devices, the written names of its settings,
 * the demo job and the choice of factory bad blocks. One table per enum serves both directions, so
 * a name that is written reads back as the same value. Bad blocks come from a seeded generator, so
 * equal settings give equal parts on every run. The comparisons let two jobs be checked for
 * equality down to the injected faults.
 */
#include "tools/runner/Job.h"

#include <algorithm>
#include <array>
#include <set>
#include <tuple>

#include "devices/STM_NAND02GW3B_TSOP.h"

namespace runner {
namespace {

// Pairs enum values with their names and searches them in order. N must equal the number of
// entries listed: a spare slot would hold a null name, and Find would compare a string with it.
template <class E, size_t N>
struct NameTable {
    std::array<std::pair<E, const char*>, N> entries;

    const char* Name(E value) const
    {
        for (const auto& [e, name] : entries)
            if (e == value)
                return name;
        // Reached only by a value without an entry, so a new enumerator needs a line in its table.
        return "?";
    }
    // The match is exact, including case and blanks: "go on" is found, "Go on" is not.
    std::optional<E> Find(const std::string& name) const
    {
        for (const auto& [e, n] : entries)
            if (name == n)
                return e;
        return std::nullopt;
    }
};

constexpr NameTable<ImageLayout, 2> kLayouts{{{
    {ImageLayout::MainAndSpare, "main+spare"},
    {ImageLayout::MainOnly, "main"},
}}};
constexpr NameTable<FpgaKind, 2> kFpgaKinds{{{
    {FpgaKind::Accelerated, "accelerated"},
    {FpgaKind::Standard, "standard"},
}}};
constexpr NameTable<MiscompareAnswer, 2> kAnswers{{{
    {MiscompareAnswer::GoOn, "go on"},
    {MiscompareAnswer::Stop, "stop"},
}}};
constexpr NameTable<DumpExtent, 3> kDumpExtents{{{
    {DumpExtent::Used, "used"},
    {DumpExtent::Full, "full"},
    {DumpExtent::None, "none"},
}}};
constexpr NameTable<Operation, 7> kOperations{{{
    {Operation::IdCheck, "id check"},
    {Operation::BlankCheck, "blank check"},
    {Operation::Erase, "erase"},
    {Operation::Program, "program"},
    {Operation::Verify, "verify"},
    {Operation::Read, "read"},
    {Operation::Protect, "protect"},
}}};

// Gathers the faults into one tuple that can be compared as a whole. A fault left out here would
// let two different sockets pass as equal. The order of the read flips counts too.
auto FaultKey(const sim::NandFaults& f)
{
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint8_t>> flips;
    for (const auto& flip : f.readFlips)
        flips.emplace_back(flip.block, flip.page, flip.byte, flip.mask);
    return std::tuple(f.programFailBlocks, f.programFailPages, f.eraseFailBlocks, flips, f.stuckBusy,
                      f.writeProtected, f.id);
}

// The demo's output folder, relative to where the runner runs.
const char* const kDemoOutput = "out/demo";

// A small generator with the same sequence on every platform.
class SplitMix {
public:
    explicit SplitMix(uint64_t seed) : m_state(seed) {}
    uint64_t Next()
    {
        // Each call advances the state by a fixed step and mixes a copy of it; the unsigned
        // arithmetic wraps by design. Changing a constant would change the bad blocks that every
        // seed stands for.
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    uint64_t m_state;
};

} // namespace

const std::vector<Device>& Devices()
{
    // Built on the first call and constant from then on, so the pointers DeviceFind returns stay
    // valid while the program runs.
    static const std::vector<Device> devices = {
        {"NAND02GW3B", sim::NandGeometry::NAND02GW3B(), alg_params.ImageBlocks}};
    return devices;
}

const Device* DeviceFind(const std::string& name)
{
    for (const Device& device : Devices())
        if (device.name == name)
            return &device;
    return nullptr;
}

const char* NameOf(ImageLayout layout) { return kLayouts.Name(layout); }
const char* NameOf(FpgaKind kind) { return kFpgaKinds.Name(kind); }
const char* NameOf(MiscompareAnswer answer) { return kAnswers.Name(answer); }
const char* NameOf(DumpExtent extent) { return kDumpExtents.Name(extent); }
const char* NameOf(Operation operation) { return kOperations.Name(operation); }

template <> std::optional<ImageLayout> FromName(const std::string& name) { return kLayouts.Find(name); }
template <> std::optional<FpgaKind> FromName(const std::string& name) { return kFpgaKinds.Find(name); }
template <> std::optional<MiscompareAnswer> FromName(const std::string& name) { return kAnswers.Find(name); }
template <> std::optional<DumpExtent> FromName(const std::string& name) { return kDumpExtents.Find(name); }
template <> std::optional<Operation> FromName(const std::string& name) { return kOperations.Find(name); }

// Job's defaulted comparison reaches this operator through its socket map, so a new field of
// SocketSetup has to be added here by hand.
bool SocketSetup::operator==(const SocketSetup& other) const
{
    return badBlocks == other.badBlocks && badBlockCount == other.badBlockCount &&
           badBlockSeed == other.badBlockSeed && empty == other.empty && preload == other.preload &&
           FaultKey(faults) == FaultKey(other.faults);
}

std::vector<uint32_t> FactoryBadBlocks(const SocketSetup& socket, const sim::NandGeometry& geometry)
{
    // The set drops duplicates and yields the blocks in ascending order.
    std::set<uint32_t> blocks(socket.badBlocks.begin(), socket.badBlocks.end());
    if (socket.badBlockCount) {
        // Listed blocks count toward the number: a list of {5} with a count of 3 draws two more.
        // The cap is needed because block 0 is never drawn: with 2048 blocks only 2047 can be, and
        // a higher target might never be reached.
        const uint32_t count = std::min(*socket.badBlockCount, geometry.blocks - 1);
        SplitMix random(socket.badBlockSeed);
        // A block drawn twice does not grow the set, so the loop draws again. With 2048 blocks the
        // remainder runs from 0 to 2046 and the block from 1 to 2047.
        while (blocks.size() < count)
            blocks.insert(1 + static_cast<uint32_t>(random.Next() % (geometry.blocks - 1)));
    }
    return {blocks.begin(), blocks.end()};
}

bool IsDemoOutput(const std::filesystem::path& folder)
{
    // The folder itself, links resolved as far as it exists, without a
    // trailing separator.
    auto resolved = [](const std::filesystem::path& path, std::error_code& error) {
        std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
        p = p.lexically_normal();
        // A path such as "out/demo/" has an empty last part; its parent is the folder without the
        // separator.
        return p.has_filename() ? p : p.parent_path();
    };
    std::error_code error;
    const std::filesystem::path given = resolved(folder, error);
    // The demo folder is resolved against the current directory, so the same relative name means
    // another folder when the runner starts elsewhere.
    const std::filesystem::path demo = resolved(kDemoOutput, error);
    return !error && given == demo;
}

Job DemoJob()
{
    Job job;
    // The image path stays empty, which makes ImageLoad generate this many blocks.
    job.generatedImageBlocks = 16;
    job.features["Bad block handling type"] = 1;
    job.sockets[1].badBlocks = {3, 9};
    job.sockets[2].badBlocks = {1};
    // Drawn rather than listed; the fixed seed gives the same four blocks on every run.
    job.sockets[3].badBlockCount = 4;
    job.sockets[3].badBlockSeed = 2026;
    // The assignment creates the entry: socket 4 takes part with default settings and no bad
    // blocks.
    job.sockets[4] = {};
    job.output = kDemoOutput;
    job.overwrite = true;  // the demo replaces its own earlier run
    return job;
}

} // namespace runner
