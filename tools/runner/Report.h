// The report of one job: per operation and per socket pass or fail with the
// reason, the error reports, the miscompares, the simulated programmer time,
// and per socket its bad blocks and where the image blocks landed. Written
// as text for the terminal and as JSON for the output folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace runner {

struct Failure {
    std::string operation;  // the host operation during which it came
    std::string reason;
};

struct SocketState {
    uint32_t socket;
    enum Kind { Pass, Fail, NotServed } kind;  // NotServed: failed earlier
    std::string reason;                        // for Fail
};

struct OperationReport {
    std::string name;
    bool run = true;                           // false: skipped after a failure
    std::optional<int> result;                 // none: no result (initialize) or ended by an error
    std::optional<std::string> error;          // the error report that ended it
    uint64_t simulatedNs = 0;
    std::vector<SocketState> sockets;
};

struct MiscompareReport {
    std::string operation;                     // host operation
    std::string deviceOperation;               // the module's DEV_OP_E name
    std::vector<uint32_t> sockets;
    uint32_t block;
    uint32_t page;
    uint16_t value;
    int answer;                                // the host's: nonzero goes on
};

struct ErrorReport {
    std::string operation;
    uint32_t code;
    std::string file;
    uint32_t line;
    std::string text;
};

// A run of consecutive image blocks placed on consecutive device blocks.
struct Placement {
    uint32_t imageBlock;
    uint32_t deviceBlock;  // kNotFound: the part does not hold the block
    uint32_t count;
    static constexpr uint32_t kNotFound = 0xFFFFFFFF;
    bool operator==(const Placement&) const = default;
};

struct SocketReport {
    uint32_t socket;
    bool present = true;
    bool passed = true;
    std::optional<Failure> failure;
    std::vector<uint32_t> factoryBadBlocks;
    std::vector<Placement> placement;          // empty when nothing was programmed
    std::string dumpFile;
    std::string badBlockFile;
};

struct Report {
    std::string job;
    std::string device;
    std::string fpga;
    uint32_t imageBytes = 0;
    uint32_t imageBlocks = 0;
    std::vector<std::pair<std::string, uint32_t>> features;
    std::vector<OperationReport> operations;
    std::vector<SocketReport> sockets;
    std::vector<MiscompareReport> miscompares;
    std::vector<ErrorReport> errors;
    std::vector<std::string> notes;            // what the host noticed beyond the results
    uint64_t simulatedNs = 0;
    std::string readbackFile;
    std::string outputFolder;

    bool AllPassed() const;
    // 0 when every socket passed, 1 when any failed.
    int ExitStatus() const { return AllPassed() ? 0 : 1; }
};

// Runs of consecutive image blocks from the device block of each image block.
std::vector<Placement> PlacementRuns(const std::vector<uint32_t>& deviceBlockOfImageBlock);

std::string ReportText(const Report& report);
nlohmann::json ReportJson(const Report& report);

} // namespace runner
