// A programming job as the user of the simulated programmer gives it: the
// image, the device, the sockets with their parts' factory bad blocks and
// injected faults, the programmer's FPGA, the special features, the host's
// miscompare answer, the operations in order and the output folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sim/nand/NandPart.h"

namespace runner {

// A job that cannot run: a bad job file, a missing image, an unknown setting,
// an output folder that cannot be written. The message names the problem.
struct JobError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A device binding the runner can simulate a part for.
struct Device {
    std::string name;
    sim::NandGeometry geometry;
    uint32_t imageBlocks;  // the record's image range, in blocks
};
const std::vector<Device>& Devices();
const Device* DeviceFind(const std::string& name);

enum class ImageLayout {
    MainAndSpare,  // main and spare bytes of each page, page after page
    MainOnly,      // main bytes only; spare bytes are 0xFF
};

enum class FpgaKind { Accelerated, Standard };

enum class MiscompareAnswer { GoOn, Stop };

// How much of each part the outputs dump: up to its last block that is not
// erased, the whole part, or nothing.
enum class DumpExtent { Used, Full, None };

// The host operations a job can ask for, besides the initialisation, power-up
// and power-down that frame every job.
enum class Operation { IdCheck, BlankCheck, Erase, Program, Verify, Read, Protect };

// Names as the job file and the report write them.
const char* NameOf(ImageLayout layout);
const char* NameOf(FpgaKind kind);
const char* NameOf(MiscompareAnswer answer);
const char* NameOf(DumpExtent extent);
const char* NameOf(Operation operation);
template <class E> std::optional<E> FromName(const std::string& name);
template <> std::optional<ImageLayout> FromName(const std::string& name);
template <> std::optional<FpgaKind> FromName(const std::string& name);
template <> std::optional<MiscompareAnswer> FromName(const std::string& name);
template <> std::optional<DumpExtent> FromName(const std::string& name);
template <> std::optional<Operation> FromName(const std::string& name);

struct SocketSetup {
    // Factory bad blocks: a list, or `count` blocks drawn with `seed`.
    std::vector<uint32_t> badBlocks;
    std::optional<uint32_t> badBlockCount;
    uint32_t badBlockSeed = 1;
    sim::NandFaults faults;
    bool empty = false;  // no part in the socket although the job uses it
    // A dump in the socket's dump layout, loaded into the part before the
    // job; empty: the part starts erased.
    std::filesystem::path preload;

    bool operator==(const SocketSetup& other) const;
};

struct Job {
    std::filesystem::path image;     // empty: the job generates its image
    uint32_t generatedImageBlocks = 0;
    ImageLayout imageLayout = ImageLayout::MainAndSpare;
    std::string device = "NAND02GW3B";
    std::map<uint32_t, SocketSetup> sockets;  // by socket number 1 to 4
    FpgaKind fpga = FpgaKind::Accelerated;
    std::map<std::string, uint32_t> features;
    std::map<std::string, std::string> textFeatures;  // answered by SpecialFeatureIndexGet
    bool wordsPreSwapped = false;    // the host's flag 8: 16-bit words of the image are pre-swapped
    MiscompareAnswer miscompare = MiscompareAnswer::GoOn;
    std::vector<Operation> operations = {Operation::Erase, Operation::Program, Operation::Verify};
    uint32_t readSocket = 0;         // socket a read takes its data from; 0: the first
    std::filesystem::path output;
    bool overwrite = false;
    DumpExtent dumps = DumpExtent::Used;

    bool operator==(const Job& other) const = default;

    uint32_t ReadSocketGet() const { return readSocket ? readSocket : sockets.begin()->first; }
};

// The factory bad blocks of a socket's part: the listed blocks, or `count`
// distinct blocks other than block 0 drawn from `seed`, in ascending order.
std::vector<uint32_t> FactoryBadBlocks(const SocketSetup& socket, const sim::NandGeometry& geometry);

// The built-in demo: a generated image on four sockets of NAND02GW3B with a
// few factory bad blocks, under the Skip scheme.
Job DemoJob();
// Whether `folder` is the demo's own output folder, the one folder whose
// earlier run a run replaces without asking.
bool IsDemoOutput(const std::filesystem::path& folder);

} // namespace runner
