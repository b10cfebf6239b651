// The report of one job: per operation and per socket pass or fail with the
// reason, the error reports, the miscompares, the simulated programmer time,
// and per socket its bad blocks and where the image blocks landed. Written
// as text for the terminal and as JSON for the output folder.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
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
    // Where it lies, in image and device blocks as the failure reasons say
    // it; empty: the module named no place.
    std::string where = "";
};

struct ErrorReport {
    std::string operation;
    uint32_t code;
    std::string file;
    uint32_t line;
    std::string text;
};

// Where one image block is on one socket's part after the job: the device
// block that the scheme's translation gives, and whether that block holds
// the image block byte for byte or differs (a scheme's own table, tag or
// ECC bytes, or a failed program); or why it was not programmed.
struct BlockPlace {
    enum Match { Same, Differs, NotProgrammed };
    uint32_t deviceBlock;  // kNone when not programmed
    Match match;
    std::string reason;    // why not programmed
    static constexpr uint32_t kNone = 0xFFFFFFFF;
    bool operator==(const BlockPlace&) const = default;
};

// A run of consecutive image blocks alike placed: on consecutive device
// blocks with the same match, or not programmed for the same reason.
struct Placement {
    uint32_t imageBlock;
    uint32_t deviceBlock;  // BlockPlace::kNone when not programmed
    uint32_t count;
    BlockPlace::Match match = BlockPlace::Same;
    std::string reason;
    bool operator==(const Placement&) const = default;
};

struct SocketReport {
    uint32_t socket;
    bool present = true;
    bool passed = true;
    std::optional<Failure> failure;
    std::vector<uint32_t> factoryBadBlocks;
    // The blocks the module's power-up scan found bad on the part (factory
    // marks and marks a target left); none: the module made no scan.
    std::optional<std::vector<uint32_t>> moduleBadBlocks;
    std::vector<Placement> placement;          // empty when nothing was programmed
    std::vector<uint32_t> blocksBeyondImage;   // device blocks the scheme wrote that hold no image block
    std::vector<std::string> moduleTexts;      // event-log lines and error texts that name the socket
    std::string dumpFile;                      // empty: no dump written
    uint32_t dumpBlocks = 0;                   // blocks in the dump, from block 0
    std::string badBlockFile;
};

struct Report {
    std::string job;
    std::string device;
    std::string fpga;
    uint32_t imageBytes = 0;
    uint32_t imageBlocks = 0;
    std::vector<std::pair<std::string, uint32_t>> features;
    std::vector<std::pair<std::string, std::string>> textFeatures;
    std::map<std::string, std::string> unreadFeatures;  // given, never asked for by the module: why
    bool wordsPreSwapped = false;
    std::optional<std::string> refused;        // the module's error that ended the initialisation
    std::vector<OperationReport> operations;
    std::vector<SocketReport> sockets;
    std::vector<MiscompareReport> miscompares;
    std::vector<ErrorReport> errors;
    std::vector<std::string> notes;            // what the host noticed beyond the results
    std::vector<std::string> jobCauses;        // failures of the job as a whole, not of a part
    // The module's lines that name a DUT but that no socket's miscompare
    // ties to a socket.
    std::vector<std::string> unclaimedTexts;
    uint64_t simulatedNs = 0;
    std::string readbackFile;
    std::string outputFolder;
    std::string eventLogFile;                  // the whole event log, in the output folder
    std::string dumps;                         // what the dumps cover

    bool AllPassed() const;
    // 2 when the module refused the job, else 0 when every socket passed
    // and 1 when any failed.
    int ExitStatus() const { return refused ? 2 : AllPassed() ? 0 : 1; }
};

// Blocks `first` to `first + count - 1` as the report writes them: "7" or
// "7-9".
std::string Range(uint32_t first, uint32_t count);

// Runs of image blocks alike placed, from the place of each image block.
std::vector<Placement> PlacementRuns(const std::vector<BlockPlace>& places);

std::string ReportText(const Report& report);
// A socket's bad-block list (socket<N>.bad): every block bad on its part,
// factory-bad or found bad by the module, one per line in ascending order.
// The report keeps the two apart.
void BadBlockList(const SocketReport& socket, std::ostream& out);
nlohmann::json ReportJson(const Report& report);

} // namespace runner
