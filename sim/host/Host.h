// The simulated host: the programmer's system software as the module sees
// it. It owns the job (special features, image, operation code, socket
// states, block selections), answers every operation of the programming
// interface, and records what the module did so that tests and the job
// runner can read it. It performs the hand-over with the module's process
// and calls the module's operations at its own operation boundary.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "include/ProgAPI.h"
#include "include/ose.h"
#include "sim/host/HostHardware.h"

class TWAlgorithm;

namespace sim {

// An error report of the module, as the host recorded it.
struct ErrorRecord {
    uint32_t code;
    uint16_t line;
    std::string file;
    std::string text;  // empty when the module gave none
};

// Thrown by ErrorReport, called in the host's process, to end the module's
// operation; the host's operation boundary catches it.
struct HostError : std::runtime_error {
    explicit HostError(ErrorRecord record);
    ErrorRecord record;
};

// The module used the interface in a way no host allows (a register id the
// programmer has not, a socket number out of range). Not caught by the
// operation boundary: it fails the test or the run.
struct HostFault : std::logic_error {
    using std::logic_error::logic_error;
};

struct MiscompareRecord {
    AlgorithmTypes::DEV_OP_E op;
    uint8_t dutMask;
    uint32_t address;
    uint16_t value;
    int answer;
};

// What the host saw at a miscompare besides its record.
struct MiscompareContext {
    size_t eventLogEntries;  // event-log entries posted before it
    // Index d - 1: the word that failed DUT d returned in its last read.
    std::array<std::optional<uint16_t>, 4> lastWords;
};

// A call whose effect is only to be recorded: supplies, pins, modes.
struct HostCall {
    std::string op;
    std::vector<uint32_t> args;
    bool operator==(const HostCall&) const = default;
};

// The outcome of one host operation on the module.
struct OperationOutcome {
    std::string name;
    std::optional<int> result;         // the module's answer, if it gave one
    std::optional<ErrorRecord> error;  // the error that ended it
};

class Host : public FlashProgAPI {
public:
    enum class MiscomparePolicy {
        GoOnWhileSocketLeft,  // go on while at least one socket is active
        AlwaysStop,
        AlwaysGoOn,
    };

    static constexpr uint32_t kWorkspaceBytes = 32u << 20;
    static constexpr uint32_t kFeatureTextBytes = 257;

    explicit Host(HostHardware& hardware);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // --- The job.
    void FeatureSet(const std::string& name, uint32_t value);
    void FeatureTextSet(const std::string& name, const std::string& text);
    // The user's image file, and the image range the host holds for the
    // device: the file followed by erased bytes (0xFF) up to `rangeBytes`
    // (never shorter than the file). Host text 18 is the file's size.
    void ImageSet(std::vector<uint8_t> image, uint64_t rangeBytes = 0);
    const std::vector<uint8_t>& Image() const { return m_image; }
    uint64_t ImageRangeBytes() const { return m_imageRange; }
    void OperationSet(uint32_t code) { m_operation = code; }
    void HostFlagSet(uint32_t flag, int value) { m_hostFlags[flag] = value; }
    void PinAvailableSet(uint32_t pin, int available) { m_pinsAvailable[pin] = available; }
    // Sockets 1 to 4 that hold a part; only these are enabled at the start.
    void SocketsPopulatedSet(const std::set<uint32_t>& sockets);
    void MiscomparePolicySet(MiscomparePolicy policy) { m_policy = policy; }
    // AbortPoll answers "stop" from its n-th call on (0: never).
    void AbortAtPoll(unsigned n) { m_abortAtPoll = n; }
    // The n-th BufAlloc (counted from 1) answers null (0: none).
    void BufAllocFailAt(unsigned n) { m_bufAllocFailAt = n; }

    // --- The hand-over with the module's process.
    // Sends signal 3 with this host's interface and waits for the answer;
    // answers the module's algorithm, or null when none came in time.
    TWAlgorithm* HandOver(PROCESS module, std::chrono::milliseconds timeout);
    // Sends signal 4 to the module of the hand-over and waits for its
    // answer; no operation may follow. Error reports made while the
    // module's process tears the algorithm down are recorded and return.
    // Answers whether the answer came in time.
    bool Destroy(std::chrono::milliseconds timeout);
    TWAlgorithm* Algorithm() const { return m_algorithm; }

    // Runs one module operation at the host's operation boundary: an error
    // report ends it and is kept with its outcome.
    template <class Operation>
    OperationOutcome RunOperation(const std::string& name, Operation&& operation)
    {
        return RunAtBoundary(name, [&]() -> std::optional<int> {
            if constexpr (std::is_void_v<std::invoke_result_t<Operation>>) {
                operation();
                return std::nullopt;
            } else {
                return static_cast<int>(operation());
            }
        });
    }

    // --- What the module did.
    const std::vector<std::string>& EventLog() const { return m_eventLog; }
    const std::vector<ErrorRecord>& Errors() const { return m_errors; }
    const std::vector<MiscompareRecord>& Miscompares() const { return m_miscompares; }
    // One per miscompare, in the same order.
    const std::vector<MiscompareContext>& MiscompareContexts() const { return m_miscompareContexts; }
    const std::vector<HostCall>& Calls() const { return m_calls; }
    const std::vector<OperationOutcome>& Outcomes() const { return m_outcomes; }
    size_t LiveBuffers() const { return m_buffers.size(); }
    // Frees of memory that BufAlloc did not hand out or that was freed already.
    unsigned BadFrees() const { return m_badFrees; }
    bool SocketFailed(uint32_t socket) const;
    unsigned BlockFlagBatches() const { return m_blockFlagBatches; }
    // The names of the features the module asked for, as numbers
    // (SpecialFeatureGet) and as texts (SpecialFeatureIndexGet).
    const std::set<std::string>& FeaturesAsked() const { return m_featuresAsked; }
    const std::set<std::string>& TextFeaturesAsked() const { return m_textFeaturesAsked; }

    // --- The programming interface, in slot order.
    void Supply1Set(uint16_t level, uint32_t mode) override;
    void Supply2Set(uint16_t level, uint32_t mode) override;
    void Supply3Set(uint16_t level, uint32_t mode) override;
    void PinDrive(uint32_t pin, uint32_t level, uint32_t arg3, uint32_t arg4) override;
    int AbortPoll() override;
    void PinConfigure(uint32_t pin, uint32_t kind, uint32_t arg3) override;
    void OtpTimeSet(uint32_t time) override;
    void OtpModeSet(uint32_t mode) override;
    uint32_t BaseAddrGet() override;
    uint32_t GangSktBaseAddrGet() override;
    uint32_t BaseAddr2Get() override;
    uint32_t BaseAddr3Get() override;
    const char* HostStringGet(uint32_t index) override;
    int HostFlagGet(uint32_t flag) override;
    uint32_t SingleSktBaseAddrGet() override;
    void NandPinsAssign(uint32_t width, uint32_t we, uint32_t oe, uint32_t ale, uint32_t cle) override;
    int MiscompareReport(AlgorithmTypes::DEV_OP_E op, uint8_t dutMask, uint32_t address, uint16_t value) override;
    int BlockSelectedGet(uint32_t selection, uint32_t block) override;
    void BlockFlagSet(uint32_t selection, uint32_t block, uint32_t in) override;
    void HwModeSet(uint32_t mode) override;
    void* BufAlloc(uint32_t bytes) override;
    void BufFree(void* memory) override;
    int SpecialFeatureGet(const char* name, uint32_t* value) override;
    int SpecialFeatureIndexGet(const char* name, char** text) override;
    void EventLogPost(const char* text) override;
    int PinAvailableGet(uint32_t pin) override;
    void ErrorReport(uint32_t code, uint16_t line, const char* file, const char* text) override;
    void SocketStateSet(uint32_t state, uint32_t socket) override;
    uint32_t* OperationGet() override;
    int SocketActiveGet(uint32_t socket) override;
    int ImageWorkspaceGet(void** workspace) override;
    uint32_t ImageBufGet(uint32_t offset, unsigned char** dest, uint32_t length) override;
    uint32_t HwRegAddrGet(uint32_t id) override;
    void BBMemModeSet(uint32_t mode) override;
    void DevicePoweredSet(uint32_t powered) override;
    void BlockFlagsApply() override;

private:
    struct Socket {
        bool populated = true;
        bool enabled = true;
        bool failed = false;
    };

    OperationOutcome RunAtBoundary(const std::string& name, const std::function<std::optional<int>()>& operation);
    Socket& SocketAt(uint32_t socket);
    bool AnySocketInJob() const;
    void Record(const char* op, std::vector<uint32_t> args);

    HostHardware& m_hardware;
    std::map<std::string, uint32_t> m_features;
    std::map<std::string, std::vector<char>> m_featureTexts;
    std::vector<char> m_noFeatureText;
    std::set<std::string> m_featuresAsked;
    std::set<std::string> m_textFeaturesAsked;
    std::vector<uint8_t> m_image;
    uint64_t m_imageRange = 0;
    std::string m_imageSize;
    uint32_t m_operation = 0;
    std::map<uint32_t, int> m_hostFlags;
    std::map<uint32_t, int> m_pinsAvailable;
    Socket m_sockets[4];
    MiscomparePolicy m_policy = MiscomparePolicy::GoOnWhileSocketLeft;
    std::set<uint32_t> m_deselected[2];
    unsigned m_blockFlagBatches = 0;
    unsigned m_abortAtPoll = 0;
    unsigned m_polls = 0;
    unsigned m_bufAllocFailAt = 0;
    unsigned m_bufAllocs = 0;
    unsigned m_badFrees = 0;
    std::map<void*, std::unique_ptr<uint8_t[]>> m_buffers;
    std::vector<uint8_t> m_workspace;
    PROCESS m_module = 0;
    TWAlgorithm* m_algorithm = nullptr;

    std::vector<std::string> m_eventLog;
    std::vector<ErrorRecord> m_errors;
    std::vector<MiscompareRecord> m_miscompares;
    std::vector<MiscompareContext> m_miscompareContexts;
    std::vector<HostCall> m_calls;
    std::vector<OperationOutcome> m_outcomes;
};

} // namespace sim
