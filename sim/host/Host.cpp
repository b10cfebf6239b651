/*
 * Control reaches the module by signals in HandOver and Destroy, and by direct calls through
 * RunAtBoundary. The module calls back into the interface methods, which read or change the job
 * state, forward to the hardware, or append to the record vectors. ErrorReport normally throws
 * HostError, which unwinds the module's operation up to RunAtBoundary; HostFault passes through
 * that boundary. HandOver has to come before Destroy, which sends to the process it stored.
 */
#include "sim/host/Host.h"

#include <algorithm>
#include <cstring>

#include "lm/HandOverSignal.h"
#include "sim/ose/Kernel.h"

// The host's own signal calls name this file and line.
#define HOST_SIGNAL_CALL __FILE__, __LINE__

namespace sim {
namespace {

constexpr uint32_t kSocketOn = 1;
constexpr uint32_t kSocketOff = 4;

// Sockets and DUTs count in opposite directions: socket 1 is DUT 4 and socket 4 is DUT 1. The
// argument has to be 1 to 4, as there is no check here.
unsigned DutOf(uint32_t socket)
{
    return 5 - socket;
}

} // namespace

// The message is built before the record is moved, because a base class is initialised ahead of
// the members.
HostError::HostError(ErrorRecord r)
    : std::runtime_error("error " + std::to_string(r.code) + " at " + r.file + " line " + std::to_string(r.line) +
                         (r.text.empty() ? "" : ": " + r.text)),
      record(std::move(r))
{
}

Host::Host(HostHardware& hardware)
    : m_hardware(hardware), m_noFeatureText(kFeatureTextBytes, '\0'), m_imageSize("0")
{
    // This already calls DutEnable for all four sockets, so the hardware has to be fully
    // constructed before the host.
    SocketsPopulatedSet({1, 2, 3, 4});
}

Host::~Host() = default;

void Host::FeatureSet(const std::string& name, uint32_t value)
{
    m_features[name] = value;
}

void Host::FeatureTextSet(const std::string& name, const std::string& text)
{
    // There is always room for a terminating zero: a text of 300 characters gets 301 bytes, a
    // short one the full 257. Setting the same name again replaces the buffer, and pointers handed
    // out for it before go stale.
    std::vector<char> stored(std::max<size_t>(kFeatureTextBytes, text.size() + 1), '\0');
    std::copy(text.begin(), text.end(), stored.begin());
    m_featureTexts[name] = std::move(stored);
}

void Host::ImageSet(std::vector<uint8_t> image, uint64_t rangeBytes)
{
    m_image = std::move(image);
    // Uses the size of the new image, so it has to follow the move. 1000 bytes with the default
    // range of 0 give a range of 1000.
    m_imageRange = std::max<uint64_t>(rangeBytes, m_image.size());
    m_imageSize = std::to_string(m_image.size());
}

void Host::SocketsPopulatedSet(const std::set<uint32_t>& sockets)
{
    for (uint32_t socket = 1; socket <= 4; ++socket) {
        Socket& s = SocketAt(socket);
        s = Socket{};
        s.populated = sockets.count(socket) != 0;
        s.enabled = s.populated;
        m_hardware.DutEnable(DutOf(socket), s.enabled);
    }
}

bool Host::SocketFailed(uint32_t socket) const
{
    // A number out of range answers false here, where SocketAt would throw.
    return socket >= 1 && socket <= 4 && m_sockets[socket - 1].failed;
}

Host::Socket& Host::SocketAt(uint32_t socket)
{
    if (socket < 1 || socket > 4)
        throw HostFault("socket " + std::to_string(socket) + " out of range 1 to 4");
    return m_sockets[socket - 1];
}

// A socket that the module switched off for a while (to sit out a block of
// its own) is still in the job; only failed sockets have left it.
bool Host::AnySocketInJob() const
{
    return std::any_of(std::begin(m_sockets), std::end(m_sockets),
                       [](const Socket& s) { return s.populated && !s.failed; });
}

void Host::Record(const char* op, std::vector<uint32_t> args)
{
    m_calls.push_back({op, std::move(args)});
}

// --- Hand-over ---------------------------------------------------------------

TWAlgorithm* Host::HandOver(PROCESS module, std::chrono::milliseconds timeout)
{
    // Stored before the wait, so Destroy can address the process even if no answer came.
    m_module = module;
    union SIGNAL* sig = alloc_dbg(HandOverSignal::kPointerSize, HandOverSignal::kPointer, HOST_SIGNAL_CALL);
    // The cast makes the stored address that of the ProgAPI base, whatever its place within Host.
    HandOverSignal::PointerStore(reinterpret_cast<uint8_t*>(sig), static_cast<ProgAPI*>(this));
    send_dbg(&sig, module, HOST_SIGNAL_CALL);

    // A signal selection starts with the count, followed by the signal numbers to accept.
    static const SIGSELECT kAnswer[] = {1, HandOverSignal::kPointer};
    union SIGNAL* answer = Kernel::ReceiveWithin(kAnswer, timeout);
    if (!answer)
        return nullptr;
    // The pointer has to be read out before the signal buffer is freed.
    m_algorithm = static_cast<TWAlgorithm*>(HandOverSignal::PointerLoad(reinterpret_cast<uint8_t*>(answer)));
    free_buf_dbg(&answer, HOST_SIGNAL_CALL);
    return m_algorithm;
}

bool Host::Destroy(std::chrono::milliseconds timeout)
{
    union SIGNAL* sig = alloc_dbg(HandOverSignal::kDestroySize, HandOverSignal::kDestroy, HOST_SIGNAL_CALL);
    send_dbg(&sig, m_module, HOST_SIGNAL_CALL);

    static const SIGSELECT kAnswer[] = {1, HandOverSignal::kDestroy};
    union SIGNAL* answer = Kernel::ReceiveWithin(kAnswer, timeout);
    if (!answer)
        return false;
    // Cleared only once the answer is in; after a time-out Algorithm() still answers the old
    // pointer.
    m_algorithm = nullptr;
    free_buf_dbg(&answer, HOST_SIGNAL_CALL);
    return true;
}

// Only HostError is caught. Any other exception leaves before the push_back, so that operation
// gets no entry in the outcomes. A void operation that ends normally has neither a result nor an
// error.
OperationOutcome Host::RunAtBoundary(const std::string& name, const std::function<std::optional<int>()>& operation)
{
    OperationOutcome outcome{name, std::nullopt, std::nullopt};
    try {
        outcome.result = operation();
    } catch (const HostError& error) {
        outcome.error = error.record;
    }
    m_outcomes.push_back(outcome);
    return outcome;
}

// --- The programming interface -----------------------------------------------

void Host::Supply1Set(uint16_t level, uint32_t mode)
{
    Record("Supply1Set", {level, mode});
    m_hardware.SupplySet(1, level);
}

void Host::Supply2Set(uint16_t level, uint32_t mode)
{
    Record("Supply2Set", {level, mode});
    m_hardware.SupplySet(2, level);
}

void Host::Supply3Set(uint16_t level, uint32_t mode)
{
    Record("Supply3Set", {level, mode});
    m_hardware.SupplySet(3, level);
}

void Host::PinDrive(uint32_t pin, uint32_t level, uint32_t arg3, uint32_t arg4)
{
    Record("PinDrive", {pin, level, arg3, arg4});
    m_hardware.PinDrive(pin, level);
}

int Host::AbortPoll()
{
    ++m_polls;
    // The comparison is >= so that the stop persists: with m_abortAtPoll at 3, polls 1 and 2
    // answer 0, the third and the following ones 1.
    return m_abortAtPoll != 0 && m_polls >= m_abortAtPoll;
}

void Host::PinConfigure(uint32_t pin, uint32_t kind, uint32_t arg3)
{
    Record("PinConfigure", {pin, kind, arg3});
}

void Host::OtpTimeSet(uint32_t time)
{
    Record("OtpTimeSet", {time});
}

void Host::OtpModeSet(uint32_t mode)
{
    Record("OtpModeSet", {mode});
}

uint32_t Host::BaseAddrGet()
{
    return m_hardware.BaseAddress();
}

uint32_t Host::GangSktBaseAddrGet()
{
    return m_hardware.GangSocketAddress();
}

uint32_t Host::BaseAddr2Get()
{
    return m_hardware.CompareValueAddress();
}

uint32_t Host::BaseAddr3Get()
{
    return m_hardware.CompareMaskAddress();
}

const char* Host::HostStringGet(uint32_t index)
{
    static const char kNone[] = "";
    // The size is given as decimal text. Other indexes answer an empty string rather than null.
    return index == 18 ? m_imageSize.c_str() : kNone;
}

int Host::HostFlagGet(uint32_t flag)
{
    auto it = m_hostFlags.find(flag);
    return it == m_hostFlags.end() ? 0 : it->second;
}

uint32_t Host::SingleSktBaseAddrGet()
{
    return m_hardware.SingleSocketAddress();
}

void Host::NandPinsAssign(uint32_t width, uint32_t we, uint32_t oe, uint32_t ale, uint32_t cle)
{
    Record("NandPinsAssign", {width, we, oe, ale, cle});
    m_hardware.NandPinsAssign(width, we, oe, ale, cle);
}

int Host::MiscompareReport(AlgorithmTypes::DEV_OP_E op, uint8_t dutMask, uint32_t address, uint16_t value)
{
    MiscompareContext context{m_eventLog.size(), {}};
    // Bits 4-7 of the mask carry sequencer time-outs; only DUTs 1-4 fail.
    for (unsigned dut = 1; dut <= 4; ++dut) {
        if (!(dutMask & (1u << (dut - 1))))
            continue;
        context.lastWords[dut - 1] = m_hardware.DutLastWord(dut);
        // DUT d sits in socket 5 - d, which is index 4 - d. A mask of 0x05 fails DUTs 1 and 3, in
        // sockets 4 and 2.
        m_sockets[4 - dut].failed = true;
        m_hardware.DutFail(dut);
    }
    int answer = 0;
    switch (m_policy) {
    // Asked after the loop, so the sockets failed by this report no longer count: when the last
    // one in the job fails, the answer is 0.
    case MiscomparePolicy::GoOnWhileSocketLeft: answer = AnySocketInJob(); break;
    case MiscomparePolicy::AlwaysStop: answer = 0; break;
    case MiscomparePolicy::AlwaysGoOn: answer = 1; break;
    }
    m_miscompares.push_back({op, dutMask, address, value, answer});
    m_miscompareContexts.push_back(context);
    return answer;
}

int Host::BlockSelectedGet(uint32_t selection, uint32_t block)
{
    if (selection > 1)
        throw HostFault("block selection " + std::to_string(selection) + " does not exist");
    // Only deselected blocks are stored, so a block counts as selected until BlockFlagSet takes it
    // out.
    return !m_deselected[selection].count(block);
}

void Host::BlockFlagSet(uint32_t selection, uint32_t block, uint32_t in)
{
    if (selection > 1)
        throw HostFault("block selection " + std::to_string(selection) + " does not exist");
    if (in)
        m_deselected[selection].erase(block);
    else
        m_deselected[selection].insert(block);
}

void Host::HwModeSet(uint32_t mode)
{
    Record("HwModeSet", {mode});
}

void* Host::BufAlloc(uint32_t bytes)
{
    // Only the chosen call fails; the allocations after it succeed again.
    if (++m_bufAllocs == m_bufAllocFailAt)
        return nullptr;
    // A request for 0 bytes still gets one, and make_unique zeroes the memory.
    auto memory = std::make_unique<uint8_t[]>(std::max<uint32_t>(bytes, 1));
    // Taken before the move, which leaves `memory` null.
    void* p = memory.get();
    m_buffers.emplace(p, std::move(memory));
    return p;
}

void Host::BufFree(void* memory)
{
    // Erasing the entry releases the memory through its unique_ptr. A pointer not in the map is
    // counted and otherwise ignored; null counts too, since no buffer has it as its key.
    if (!m_buffers.erase(memory))
        ++m_badFrees;
}

int Host::SpecialFeatureGet(const char* name, uint32_t* value)
{
    m_featuresAsked.insert(name);
    auto it = m_features.find(name);
    // An absent feature leaves *value untouched, so the caller has to look at the answer or set a
    // default first.
    if (it == m_features.end())
        return 0;
    *value = it->second;
    return 1;
}

int Host::SpecialFeatureIndexGet(const char* name, char** text)
{
    // The caller reads the text through its pointer whether or not the
    // feature is set; an absent feature reads as an empty text.
    m_textFeaturesAsked.insert(name);
    auto it = m_featureTexts.find(name);
    // Either way the caller gets a pointer into the host's own storage, not a copy. The empty text
    // is one buffer shared by all absent features.
    const bool found = it != m_featureTexts.end();
    *text = found ? it->second.data() : m_noFeatureText.data();
    return found;
}

void Host::EventLogPost(const char* text)
{
    m_eventLog.emplace_back(text ? text : "");
}

int Host::PinAvailableGet(uint32_t pin)
{
    auto it = m_pinsAvailable.find(pin);
    // A pin without a setting counts as available, whereas an unset host flag reads 0.
    return it == m_pinsAvailable.end() ? 1 : it->second;
}

void Host::ErrorReport(uint32_t code, uint16_t line, const char* file, const char* text)
{
    ErrorRecord record{code, line, file ? file : "", text ? text : ""};
    // Recorded ahead of the throw so that Errors() has the report on both paths, and copied
    // because the throw below still needs it.
    m_errors.push_back(record);
    // A report from the module's own process (the hand-over, the teardown
    // on signal 4, where destructors run) has no host operation to end and
    // nothing above it to catch: it is only recorded.
    if (!Kernel::CallerIsModuleProcess())
        throw HostError(std::move(record));
}

void Host::SocketStateSet(uint32_t state, uint32_t socket)
{
    Socket& s = SocketAt(socket);
    if (state != kSocketOn && state != kSocketOff)
        throw HostFault("socket state " + std::to_string(state) + " unknown");
    // A socket failed in this job stays off.
    s.enabled = s.populated && !s.failed && state == kSocketOn;
    // Passes on the resulting state, not the requested one: switching on an empty or failed socket
    // disables its DUT.
    m_hardware.DutEnable(DutOf(socket), s.enabled);
}

uint32_t* Host::OperationGet()
{
    // The pointer is live: a code set later by OperationSet shows through it, and a write through
    // it changes the host's own code.
    return &m_operation;
}

int Host::SocketActiveGet(uint32_t socket)
{
    const Socket& s = SocketAt(socket);
    return s.populated && s.enabled && !s.failed;
}

int Host::ImageWorkspaceGet(void** workspace)
{
    // Allocated at the first request and not resized after that, so later calls answer the same
    // address with its contents kept.
    if (m_workspace.empty())
        m_workspace.resize(kWorkspaceBytes);
    *workspace = m_workspace.data();
    return 1;
}

// Answers every byte of the image range: the file's bytes, and erased bytes
// past the file's end.
uint32_t Host::ImageBufGet(uint32_t offset, unsigned char** dest, uint32_t length)
{
    if (offset >= m_imageRange)
        return 0;
    // Cut at the end of the range: with a range of 1000, offset 900 and length 200 give 100.
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(length, m_imageRange - offset));
    if (count == 0)
        return 0;
    // Checked after the empty cases, so a request that yields no bytes may come without a buffer.
    if (!dest || !*dest)
        throw HostFault("ImageBufGet without a destination buffer");
    // Comparing the offset first keeps the unsigned subtraction from wrapping past the file's end.
    // For a 600-byte file in a range of 1000, offset 500 and length 300 give 100 bytes from the
    // file and 200 of 0xFF.
    const uint32_t fromFile =
        offset < m_image.size() ? static_cast<uint32_t>(std::min<uint64_t>(count, m_image.size() - offset)) : 0;
    if (fromFile)
        std::memcpy(*dest, m_image.data() + offset, fromFile);
    std::memset(*dest + fromFile, 0xFF, count - fromFile);
    return count;
}

uint32_t Host::HwRegAddrGet(uint32_t id)
{
    const std::optional<uint32_t> address = m_hardware.RegisterAddress(id);
    if (!address)
        throw HostFault("host register " + std::to_string(id) + " does not exist");
    return *address;
}

void Host::BBMemModeSet(uint32_t mode)
{
    Record("BBMemModeSet", {mode});
}

void Host::DevicePoweredSet(uint32_t powered)
{
    Record("DevicePoweredSet", {powered});
}

void Host::BlockFlagsApply()
{
    // The selections themselves already changed in BlockFlagSet; this only counts and records the
    // batch.
    ++m_blockFlagBatches;
    Record("BlockFlagsApply", {});
}

} // namespace sim
