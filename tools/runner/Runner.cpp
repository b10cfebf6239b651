#include "tools/runner/Runner.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "bbm/SchemeList.h"
#include "include/DevRecords.h"
#include "include/FlashAlg64.h"
#include "nand/StdNand.h"
#include "sim/host/Host.h"
#include "sim/ose/DebugOutput.h"
#include "sim/ose/Kernel.h"
#include "sim/ose/LoadModule.h"
#include "sim/programmer/Programmer.h"
#include "tools/runner/FailureCause.h"
#include "tools/runner/Image.h"
#include "tools/runner/InputFile.h"
#include "tools/runner/ModuleText.h"
#include "tools/runner/OutputFolder.h"
#include "tools/runner/PartDump.h"

namespace runner {
namespace {

using namespace std::chrono_literals;

constexpr auto kSignalTimeout = 5s;
// Blocks of the image the host pages in for one call of an image operation.
constexpr uint32_t kWindowBlocks = 8;
// The host flag that says 16-bit words of the image are pre-swapped.
constexpr uint32_t kHostFlagWordsPreSwapped = 8;

// The host's operation codes (FlashProgAPI::OperationGet).
enum OperationCode : uint32_t {
    kCodeIdentify = 0,  // initialise, power up and down, ID check
    kCodeBlankCheck = 1,
    kCodeErase = 2,
    kCodeProgram = 3,
    kCodeVerify = 5,
    kCodeRead = 6,
    kCodeProtect = 7,
    kCodeVerifyAfterProgram = 10,
    kCodeVerifyAfterRead = 13,
};

unsigned DutOf(uint32_t socket)
{
    return 5 - socket;
}

const char* DeviceOperationName(AlgorithmTypes::DEV_OP_E op)
{
    switch (op) {
    case AlgorithmTypes::ID_CHECK: return "id check";
    case AlgorithmTypes::BLANK_CHECK: return "blank check";
    case AlgorithmTypes::ERASE: return "erase";
    case AlgorithmTypes::PROGRAM: return "program";
    case AlgorithmTypes::VERIFY: return "verify";
    case AlgorithmTypes::READ: return "read";
    case AlgorithmTypes::BB_MARK: return "bad-block scan";
    }
    return "unknown operation";
}

std::string ResultMeaning(int result)
{
    switch (result) {
    case 1: return "aborted";
    case 2: return "part not ready or command failure";
    case 3: return "blank-check failure";
    case 6: return "program failure";
    case 10: return "erase failure";
    case 11: return "verify failure";
    case 12: return "read failure";
    default: return "failure";
    }
}

std::string ErrorText(const sim::ErrorRecord& e)
{
    const std::string text = Trimmed(e.text);
    return "error " + std::to_string(e.code) + " at " + e.file + " line " + std::to_string(e.line) +
           (text.empty() ? "" : ": " + text);
}

std::string BlockRange(uint32_t first, uint32_t count)
{
    return (count == 1 ? "image block " : "image blocks ") + Range(first, count);
}

std::string PreloadName(uint32_t socket, const std::filesystem::path& file)
{
    return "socket " + std::to_string(socket) + " preload " + file.string();
}

sim::ProgrammerConfig ProgrammerConfigOf(const Job& job, const sim::NandGeometry& geometry)
{
    sim::ProgrammerConfig config;
    if (job.fpga == FpgaKind::Standard) {
        config.fpgaVersion = 0x0008;
        config.fpgaRevision = 0;
    }
    config.socketsPresent = 0;
    for (const auto& [socket, setup] : job.sockets)
        if (!setup.empty)
            config.socketsPresent |= static_cast<uint8_t>(1u << (DutOf(socket) - 1));
    config.geometry = geometry;
    return config;
}

// The programmer stays installed as the module's bus, and its clock behind
// the kernel's delays, for the lifetime of one run.
class PlatformInstall {
public:
    explicit PlatformInstall(sim::Programmer& programmer)
    {
        Bus::Install(&programmer);
        sim::Kernel::DelayHookSet(
            [&programmer](OSTIME ms) { programmer.Clock().Advance(uint64_t{ms} * 1'000'000); });
        sim::DebugOutput::Clear();
    }
    ~PlatformInstall()
    {
        sim::Kernel::DelayHookSet(nullptr);
        Bus::Install(nullptr);
    }
    PlatformInstall(const PlatformInstall&) = delete;
    PlatformInstall& operator=(const PlatformInstall&) = delete;
};

class JobExecution {
public:
    JobExecution(const Job& job, const std::string& jobName, Progress& progress, std::vector<uint8_t> image)
        : m_job(job),
          m_device(*DeviceFind(job.device)),
          m_geometry(m_device.geometry),
          m_progress(progress),
          m_programmer(ProgrammerConfigOf(job, m_geometry)),
          m_platform(m_programmer),
          m_host(m_programmer)
    {
        m_report.job = jobName;
        m_report.device = job.device;
        m_report.fpga = NameOf(job.fpga);
        m_report.imageBytes = static_cast<uint32_t>(image.size());
        m_report.features.assign(job.features.begin(), job.features.end());
        m_report.textFeatures.assign(job.textFeatures.begin(), job.textFeatures.end());
        m_report.wordsPreSwapped = job.wordsPreSwapped;
        SetUpParts();
        SetUpHost(std::move(image));
        m_report.imageBlocks = ImageBlocks();
        // Every input is read now: an image or preload inside the folder is
        // kept.
        m_output.emplace(job.output, job.overwrite, Inputs());
        m_report.outputFolder = m_output->Path().string();
        m_report.eventLogFile = (m_output->Path() / OutputFolder::kEventLog).string();
    }

    Report Run()
    {
        const PROCESS module = sim::LoadModuleStart();
        m_algorithm = m_host.HandOver(module, kSignalTimeout);
        if (!m_algorithm) {
            sim::LoadModuleStop();
            m_output->Write(OutputFolder::kDebug, sim::DebugOutput::Text());
            throw JobError("the load module did not answer the host's hand-over (signal 3): it has no algorithm; "
                           "its debug output is in " +
                           (m_output->Path() / OutputFolder::kDebug).string());
        }
        RunOperations();
        if (!m_host.Destroy(kSignalTimeout))
            m_report.notes.push_back("the load module did not answer signal 4");
        sim::LoadModuleStop();
        Collect();
        WriteOutputs();
        return m_report;
    }

private:
    using Outcome = sim::OperationOutcome;

    uint32_t BlockBytes() const { return m_geometry.pagesPerBlock * m_geometry.PageBytes(); }
    // The user's image: the file, in whole blocks. Its blocks are the image
    // blocks of the report and the only ones that hold image data.
    const std::vector<uint8_t>& Image() const { return m_host.Image(); }
    uint32_t ImageBlocks() const { return static_cast<uint32_t>(Image().size() / BlockBytes()); }
    // The host's image range: the record's image blocks, the file followed
    // by erased bytes. Program, verify and read walk all of it.
    uint32_t RangeBlocks() const { return static_cast<uint32_t>(m_host.ImageRangeBytes() / BlockBytes()); }

    void SetUpParts()
    {
        for (const auto& [socket, setup] : m_job.sockets) {
            sim::NandPart& part = m_programmer.Part(DutOf(socket));
            if (!setup.preload.empty()) {
                InputFile in(setup.preload, PreloadName(socket, setup.preload));
                PreloadCheck(in, m_geometry);
                Preload(part, in);
            }
            for (uint32_t block : FactoryBadBlocks(setup, m_geometry))
                part.MarkFactoryBad(block);
            part.Faults() = setup.faults;
            if (setup.empty)
                m_programmer.SocketPresentSet(DutOf(socket), false);
        }
    }

    std::vector<std::filesystem::path> Inputs() const
    {
        std::vector<std::filesystem::path> inputs = {m_job.image};
        for (const auto& entry : m_job.sockets)
            inputs.push_back(entry.second.preload);
        return inputs;
    }

    void SetUpHost(std::vector<uint8_t> image)
    {
        HostJobSet(m_host, m_job);
        m_host.ImageSet(std::move(image), uint64_t{m_device.imageBlocks} * BlockBytes());
    }

    bool AnySocketLeft() const { return m_failed.size() < m_job.sockets.size(); }

    FlashAlg* Flash() const
    {
        const uint32_t kind = m_algorithm->AlgoTypeGet() & ~TWAlgorithm::kInPoolBit;
        return kind == AlgorithmTypes::ALGO_TYPE_FLASH || kind == AlgorithmTypes::ALGO_TYPE_FLASH64
                   ? static_cast<FlashAlg*>(m_algorithm)
                   : nullptr;
    }
    AlgImagePaging* ImagePaging() const
    {
        const uint32_t kind = m_algorithm->AlgoTypeGet() & ~TWAlgorithm::kInPoolBit;
        return kind == AlgorithmTypes::ALGO_TYPE_FLASH64 ? static_cast<FlashAlg64*>(Flash()) : nullptr;
    }
    // The NAND algorithm with its scheme, whose translation tells where each
    // image block went; null when the algorithm is none or has no scheme.
    StdNand* Nand() const
    {
        StdNand* nand = dynamic_cast<StdNand*>(m_algorithm);
        return nand && nand->m_bb_mgr_p ? nand : nullptr;
    }

    void RunOperations()
    {
        if (StepOnce("initialize", kCodeIdentify, [this] { m_algorithm->Initialize(); }).error) {
            // The module refused the job: nothing else runs, not even a
            // power-up, so no power-down either.
            m_report.refused = m_report.operations.back().error;
            Skipped("power up");
            for (Operation op : m_job.operations)
                Skipped(NameOf(op));
            Skipped("power down");
            return;
        }
        StepOnce("power up", kCodeIdentify, [this] { m_algorithm->PowerUp(); });
        bool readDone = false;
        for (Operation op : m_job.operations) {
            if (!AnySocketLeft()) {
                Skipped(NameOf(op));
                continue;
            }
            JobOperation(op, readDone);
            readDone = readDone || op == Operation::Read;
        }
        // Before the power-down, while the scheme's maps describe the parts.
        ModuleBadBlocksTake();
        PlaceImage();
        StepOnce("power down", kCodeIdentify, [this] { m_algorithm->PowerDown(); });
    }

    void JobOperation(Operation op, bool readDone)
    {
        const std::string name = NameOf(op);
        FlashAlg* flash = Flash();
        AlgImagePaging* paging = ImagePaging();
        const bool needsPaging = op == Operation::Program || op == Operation::Verify || op == Operation::Read;
        if (!flash || (needsPaging && !paging)) {
            m_report.notes.push_back("the algorithm offers no " + name + " operation");
            Skipped(name);
            return;
        }
        const bool programs = std::count(m_job.operations.begin(), m_job.operations.end(), Operation::Program) != 0;
        switch (op) {
        case Operation::IdCheck:
            // The ID check answers true when every part answered its ID; the
            // report shows that as 0 and a failed check as 2 (command failure).
            StepOnce(name, kCodeIdentify, [&] { return flash->IDCheck() ? 0 : 2; });
            break;
        case Operation::BlankCheck: StepOnce(name, kCodeBlankCheck, [&] { return flash->BlankCheck(); }); break;
        case Operation::Erase: StepOnce(name, kCodeErase, [&] { return flash->Erase(); }); break;
        case Operation::Protect: StepOnce(name, kCodeProtect, [&] { return flash->Protect(); }); break;
        case Operation::Program:
            StepWindows(name, kCodeProgram, Image(), nullptr, [&](ImagePageInfo& w) { return paging->Program(w); });
            break;
        case Operation::Verify: {
            if (readDone && m_readback.empty()) {
                m_report.notes.push_back("verify not run: the read before it did not run");
                Skipped(name);
                return;
            }
            const uint32_t code = readDone ? kCodeVerifyAfterRead : programs ? kCodeVerifyAfterProgram : kCodeVerify;
            const std::vector<uint8_t>& expected = readDone ? m_readback : Image();
            StepWindows(name, code, expected, nullptr, [&](ImagePageInfo& w) { return paging->Verify(w); });
            break;
        }
        case Operation::Read: Read(*paging); break;
        }
    }

    void Read(AlgImagePaging& paging)
    {
        const uint32_t socket = m_job.ReadSocketGet();
        if (m_failed.count(socket)) {
            m_report.notes.push_back("read not run: the read socket " + std::to_string(socket) + " has failed");
            Skipped("read");
            return;
        }
        SelectReadSocket(socket);
        m_readback.assign(m_host.ImageRangeBytes(), 0xFF);
        StepWindows("read", kCodeRead, m_readback, &m_readback, [&](ImagePageInfo& w) { return paging.Read(w); });
        m_report.readbackFile = OutputFolder::kReadback;
    }

    // Points the single-socket data port at the socket a read takes its data
    // from, as the host does before a read.
    void SelectReadSocket(uint32_t socket)
    {
        const uint32_t status = sim::Programmer::kFpgaBase + sim::Programmer::kSocketStatus;
        const uint16_t value = m_programmer.Read16(status);
        m_programmer.Write16(status, static_cast<uint16_t>((value & ~0x300u) | ((DutOf(socket) - 1) << 8)));
    }

    // One call of an operation of the algorithm.
    template <class Call>
    Outcome StepOnce(const std::string& name, uint32_t code, Call&& call)
    {
        return Step(name, code, [&] {
            m_progress.Begin(name, 0);
            const Outcome outcome = m_host.RunOperation(name, std::forward<Call>(call));
            m_progress.End();
            return outcome;
        });
    }

    void StepWindows(const std::string& name, uint32_t code, const std::vector<uint8_t>& source,
                     std::vector<uint8_t>* readBack, const std::function<uint32_t(ImagePageInfo&)>& call)
    {
        Step(name, code, [&] { return Windows(name, source, readBack, call); });
    }

    // Pages the image range in windows, with the bytes of `source` (the
    // image, or what a read brought back) and erased bytes past its end, and
    // calls the operation once per window until one fails. A read's windows
    // are copied back into `readBack`.
    Outcome Windows(const std::string& name, const std::vector<uint8_t>& source, std::vector<uint8_t>* readBack,
                    const std::function<uint32_t(ImagePageInfo&)>& call)
    {
        const uint32_t blocks = RangeBlocks();
        Outcome outcome{name, 0, std::nullopt};
        m_progress.Begin(name, blocks);
        std::vector<uint8_t> window;
        for (uint32_t first = 0; first < blocks; first += kWindowBlocks) {
            const uint32_t count = std::min(kWindowBlocks, blocks - first);
            const size_t offset = size_t{first} * BlockBytes();
            window.assign(size_t{count} * BlockBytes(), 0xFF);
            if (offset < source.size())
                std::copy(source.begin() + static_cast<long>(offset),
                          source.begin() + static_cast<long>(std::min(source.size(), offset + window.size())),
                          window.begin());
            ImagePageInfo info{window.data(), window.data() + window.size() - 1, static_cast<uint32_t>(offset),
                               first, count, {0, 0}};
            outcome = m_host.RunOperation(name, [&] { return call(info); });
            if (readBack)
                std::copy(window.begin(), window.end(), readBack->begin() + offset);
            m_progress.Step(first + count);
            if (outcome.error || (outcome.result && *outcome.result != 0))
                break;
        }
        m_progress.End();
        return outcome;
    }

    void Skipped(const std::string& name)
    {
        OperationReport op;
        op.name = name;
        op.run = false;
        for (const auto& entry : m_job.sockets)
            op.sockets.push_back({entry.first, SocketState::NotServed, ""});
        m_report.operations.push_back(op);
    }

    // Runs one host operation and judges every socket by what the module
    // reported during it.
    Outcome Step(const std::string& name, uint32_t code, const std::function<Outcome()>& run)
    {
        const std::map<uint32_t, Failure> failedBefore = m_failed;
        const size_t miscompares = m_host.Miscompares().size();
        const size_t errors = m_host.Errors().size();
        const size_t entries = m_host.EventLog().size();
        const uint64_t start = m_programmer.Clock().Now();
        m_host.OperationSet(code);

        OperationReport op;
        op.name = name;
        Outcome outcome{name, std::nullopt, std::nullopt};
        try {
            outcome = run();
        } catch (const std::exception& e) {
            // A fault of the simulated platform or of the module's use of it.
            outcome.error = sim::ErrorRecord{0, 0, "host", e.what()};
            m_report.errors.push_back({name, 0, "host", 0, e.what()});
        }
        op.simulatedNs = m_programmer.Clock().Now() - start;
        op.result = outcome.result;
        if (outcome.error)
            op.error = ErrorText(*outcome.error);

        for (size_t i = errors; i < m_host.Errors().size(); ++i) {
            const sim::ErrorRecord& e = m_host.Errors()[i];
            m_report.errors.push_back({name, e.code, e.file, e.line, Trimmed(e.text)});
        }
        JudgeMiscompares(name, miscompares);
        const bool stopped = std::any_of(m_host.Miscompares().begin() + static_cast<long>(miscompares),
                                         m_host.Miscompares().end(),
                                         [](const sim::MiscompareRecord& m) { return m.answer == 0; });
        if (stopped)
            FailRemaining(name, name + " stopped by the host's answer to a miscompare");
        else if (outcome.error)
            FailRemaining(name, ErrorReason(*outcome.error, entries));
        else if (outcome.result && *outcome.result != 0 && m_failed.size() == failedBefore.size())
            FailRemaining(name, name + " answered " + std::to_string(*outcome.result) + " (" +
                                    ResultMeaning(*outcome.result) + ")");

        for (const auto& entry : m_job.sockets) {
            const uint32_t socket = entry.first;
            if (failedBefore.count(socket))
                op.sockets.push_back({socket, SocketState::NotServed, ""});
            else if (m_failed.count(socket))
                op.sockets.push_back({socket, SocketState::Fail, m_failed[socket].reason});
            else
                op.sockets.push_back({socket, SocketState::Pass, ""});
        }
        m_report.operations.push_back(op);
        return outcome;
    }

    void JudgeMiscompares(const std::string& name, size_t from)
    {
        for (size_t i = from; i < m_host.Miscompares().size(); ++i) {
            const sim::MiscompareRecord& m = m_host.Miscompares()[i];
            MiscompareReport entry{name, DeviceOperationName(m.op), {}, m.address >> 12, m.address & 0xFFF,
                                   m.value, m.answer};
            for (uint32_t socket = 4; socket >= 1; --socket)
                if (m.dutMask & (1u << (DutOf(socket) - 1)))
                    entry.sockets.push_back(socket);
            std::reverse(entry.sockets.begin(), entry.sockets.end());
            for (uint32_t socket : entry.sockets)
                if (m_job.sockets.count(socket) && !m_failed.count(socket))
                    m_failed[socket] = {name, MiscompareReason(i, entry, socket)};
            entry.where = MiscomparePlace(entry);
            m_report.miscompares.push_back(entry);
        }
    }

    // The miscompare in the module's words, after the cause it shows of the
    // part where it shows one. A socket failed with a line of the module's
    // own, and the power-down's re-scan (whose miscompare reports changed
    // marks after reading them), show none.
    std::string MiscompareReason(size_t index, const MiscompareReport& entry, uint32_t socket) const
    {
        const StdNand* nand = dynamic_cast<const StdNand*>(m_algorithm);
        const bool explained = entry.operation == "power down" || LineBefore(index, socket);
        const std::string cause =
            explained ? "" : PartCause(m_host.Miscompares()[index], m_host.MiscompareContexts()[index], DutOf(socket),
                                       nand ? nand->m_ReadyBitMask : 0x40);
        return (cause.empty() ? "" : cause + ": ") + entry.deviceOperation + " miscompare" +
               MiscompareWhere(entry, socket);
    }

    // Whether the module posted a line that may name the socket between
    // the miscompare before this one and this one.
    bool LineBefore(size_t index, uint32_t socket) const
    {
        const size_t entries = m_host.MiscompareContexts()[index].eventLogEntries;
        const size_t before = index ? m_host.MiscompareContexts()[index - 1].eventLogEntries : 0;
        if (entries == before)
            return false;
        const SocketNames names = SocketNamesOf(m_host.EventLog()[entries - 1]);
        return names.sockets.count(socket) || names.duts.count(socket) || names.duts.count(5 - socket);
    }

    // Where a miscompare lies on all its sockets: the place they share, or
    // each socket's.
    std::string MiscomparePlace(const MiscompareReport& m) const
    {
        std::vector<std::string> places;
        for (uint32_t socket : m.sockets) {
            const std::string where = MiscompareWhere(m, socket);
            places.push_back(where.rfind(" at ", 0) == 0 ? where.substr(4) : where);
        }
        if (std::adjacent_find(places.begin(), places.end(), std::not_equal_to<>()) == places.end())
            return places.empty() ? "" : places[0];
        std::string each;
        for (size_t i = 0; i < places.size(); ++i)
            each += (i ? "; on socket " : "on socket ") + std::to_string(m.sockets[i]) + " " + places[i];
        return each;
    }

    // Why the error that ended an operation fails the sockets: the module's
    // error, and where the module's check of the data to program found a
    // bad-block mark, the job's reason that the image, not the parts, is at
    // fault. `entries`: the event-log entries before the operation.
    std::string ErrorReason(const sim::ErrorRecord& error, size_t entries)
    {
        const std::optional<ImageMark> mark = ImageMarkFound(m_host.EventLog(), entries);
        if (!mark)
            return ErrorText(error);
        const bool marked = ImagePageMarked(Image(), m_geometry, *mark, Nand());
        m_report.jobCauses.push_back(ImageMarkCause(*mark, marked, ErrorText(error)));
        return "the data to program carry a bad-block mark, the part is not at fault: " + ErrorText(error);
    }

    // Where a miscompare lies, in the module's own numbers: program, verify,
    // read, blank check and an erase through the scheme name logical (image)
    // blocks, which the scheme's translation places on each socket's device
    // block; a whole-device erase and the scans at power-up and power-down
    // name device blocks. The ID check and the scheme's socket checks name
    // no place.
    std::string MiscompareWhere(const MiscompareReport& m, uint32_t socket) const
    {
        const std::string page = ", page " + std::to_string(m.page);
        const std::string operation = m.operation;
        const bool imageOperation = operation == NameOf(Operation::Program) ||
                                    operation == NameOf(Operation::Verify) || operation == NameOf(Operation::Read);
        const bool erasesThroughScheme =
            (m_algorithm->GetDevParms()->NandFlagsC() & NandFlagsC::NAND_ERASE_USING_BBM) != 0;
        if (imageOperation)
            return " at image block " + std::to_string(m.block) + DeviceBlockOf(m.block, socket) + page;
        if (operation == NameOf(Operation::BlankCheck) ||
            (operation == NameOf(Operation::Erase) && erasesThroughScheme))
            return " at logical block " + std::to_string(m.block) + DeviceBlockOf(m.block, socket) + page;
        if (operation == NameOf(Operation::IdCheck) || (m.block == 0 && m.page == 0))
            return "";
        return " at device block " + std::to_string(m.block) + page;
    }

    // ", device block D": where the scheme places logical block `block` on
    // the socket's part; empty when it places it nowhere.
    std::string DeviceBlockOf(uint32_t block, uint32_t socket) const
    {
        const std::optional<uint32_t> device = Translate(block, socket);
        return device ? ", device block " + std::to_string(*device) : "";
    }

    // The device block that the algorithm's own translation gives logical
    // block `block` on the socket's part, as the program, verify and read
    // loops ask it; none for a block beyond what the scheme programs or
    // reads, or placed beyond the part.
    std::optional<uint32_t> Translate(uint32_t block, uint32_t socket) const
    {
        StdNand* nand = Nand();
        if (!nand || (block >= nand->m_bb_mgr_p->NumBlocksProgGet() && block >= nand->m_bb_mgr_p->NumBlocksReadGet()))
            return std::nullopt;
        uint32_t phys[4], dieBlocks[4], dieIndex[4];
        try {
            nand->BlockNumTranslate(block, phys, dieBlocks, dieIndex);
        } catch (const sim::HostError& e) {
            // The scheme's own error: it places the block beyond the part.
            m_translationErrors.insert(ErrorText(e.record));
            return std::nullopt;
        }
        const uint32_t device = phys[DutOf(socket) - 1];
        return device < m_geometry.blocks ? std::optional<uint32_t>(device) : std::nullopt;
    }

    void FailRemaining(const std::string& name, const std::string& reason)
    {
        for (const auto& entry : m_job.sockets)
            if (!m_failed.count(entry.first))
                m_failed[entry.first] = {name, reason};
    }

    // The sockets that a program operation served.
    std::set<uint32_t> ProgrammedSockets() const
    {
        std::set<uint32_t> programmed;
        for (const OperationReport& op : m_report.operations)
            if (op.run && op.name == NameOf(Operation::Program))
                for (const SocketState& state : op.sockets)
                    if (state.kind != SocketState::NotServed)
                        programmed.insert(state.socket);
        return programmed;
    }

    static bool Erased(const uint8_t* bytes, size_t count)
    {
        return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0xFF; });
    }

    bool ImageBlockBlank(uint32_t block) const
    {
        return Erased(Image().data() + size_t{block} * BlockBytes(), BlockBytes());
    }

    bool DeviceBlockHolds(const sim::NandPart& part, uint32_t device, uint32_t block) const
    {
        const uint8_t* expected = Image().data() + size_t{block} * BlockBytes();
        for (uint32_t page = 0; page < m_geometry.pagesPerBlock; ++page) {
            const std::vector<uint8_t> raw = part.PageRead(device, page);
            if (!std::equal(raw.begin(), raw.end(), expected + size_t{page} * m_geometry.PageBytes()))
                return false;
        }
        return true;
    }

    // Why the program pass left image block `block` out on every socket, or
    // nothing when it programmed it.
    std::string NotProgrammedReason(StdNand& nand, uint32_t block)
    {
        const uint32_t limit = nand.m_bb_mgr_p->NumBlocksProgGet();
        if (block >= limit)
            return "the scheme programs " + std::to_string(limit) + " blocks";
        if (!m_host.BlockSelectedGet(1, static_cast<uint32_t>(block + nand.m_BlockSelectOffset)))
            return kNotSelected;
        return "";
    }

    // A block that the scheme takes out of the blocks to program (a gap
    // between partitions, a block its layout leaves alone) is left out by
    // design: it is listed, and fails no socket.
    static constexpr const char* kNotSelected = "the scheme left it out of the blocks to program";

    // Where every image block is on every programmed socket, from the
    // scheme's translation, and whether the part holds it there byte for
    // byte. A socket fails when an image block that holds data was not
    // programmed on it (unless the scheme took that block out of the blocks
    // to program), lies on a device block that is still erased, or was
    // programmed into a factory-bad block.
    void PlaceImage()
    {
        const std::set<uint32_t> programmed = ProgrammedSockets();
        StdNand* nand = Nand();
        if (programmed.empty() || !nand)
            return;
        std::map<uint32_t, BlockFaults> faults;
        for (uint32_t block = 0; block < ImageBlocks(); ++block) {
            const std::string reason = NotProgrammedReason(*nand, block);
            const bool data = !ImageBlockBlank(block);
            for (uint32_t socket : programmed) {
                const std::optional<uint32_t> device = reason.empty() ? Translate(block, socket) : std::nullopt;
                const BlockPlace place = PlaceOf(socket, block, device, reason);
                m_places[socket].push_back(place);
                if (data)
                    faults[socket].Judge(block, place, device, Part(socket));
            }
        }
        for (uint32_t socket : programmed) {
            FailSocketAtProgram(socket, faults[socket].Text());
            m_beyondImage[socket] = BlocksBeyondImage(socket);
        }
    }

    const sim::NandPart& Part(uint32_t socket) { return m_programmer.Part(DutOf(socket)); }

    BlockPlace PlaceOf(uint32_t socket, uint32_t block, std::optional<uint32_t> device, const std::string& reason)
    {
        if (!device)
            return {BlockPlace::kNone, BlockPlace::NotProgrammed,
                    reason.empty() ? "the scheme places it on no block of this part" : reason};
        if (DeviceBlockHolds(Part(socket), *device, block))
            return {*device, BlockPlace::Same, ""};
        if (!Part(socket).BlockBlank(*device) || DataMovedOut(socket, *device, block))
            return {*device, BlockPlace::Differs, ""};
        const auto failed = m_failed.find(socket);
        return {BlockPlace::kNone, BlockPlace::NotProgrammed,
                failed != m_failed.end() ? "the socket failed at " + failed->second.operation
                                         : "the scheme gave it no data: its device block is erased"};
    }

    // Whether the scheme programmed the good device block with erased pages
    // only and the image block's pages lie elsewhere on the part: a layout
    // that moves pages across block bounds (one page down, say) leaves such
    // a block blank without losing the image's data.
    bool DataMovedOut(uint32_t socket, uint32_t device, uint32_t block)
    {
        const sim::NandPart& part = Part(socket);
        if (part.FactoryBad(device) || !AnyPageProgrammed(part, device))
            return false;
        const uint32_t pageBytes = m_geometry.PageBytes();
        for (uint32_t page = 0; page < m_geometry.pagesPerBlock; ++page) {
            const uint8_t* expected = Image().data() + (size_t{block} * m_geometry.pagesPerBlock + page) * pageBytes;
            if (!Erased(expected, pageBytes) && !PartHoldsPage(socket, expected))
                return false;
        }
        return true;
    }

    static bool AnyPageProgrammed(const sim::NandPart& part, uint32_t device)
    {
        for (uint32_t page = 0; page < part.Geometry().pagesPerBlock; ++page)
            if (part.ProgramCount(device, page) != 0)
                return true;
        return false;
    }

    static size_t PageHash(const uint8_t* raw, uint32_t bytes)
    {
        return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(raw), bytes));
    }

    // Whether a good block of the socket's part holds the raw page. The
    // part's pages are indexed once, when the first page is looked for.
    bool PartHoldsPage(uint32_t socket, const uint8_t* raw)
    {
        const sim::NandPart& part = Part(socket);
        const uint32_t pages = m_geometry.pagesPerBlock;
        const uint32_t bytes = m_geometry.PageBytes();
        auto [index, fresh] = m_pageIndex.try_emplace(socket);
        for (uint32_t device = 0; fresh && device < m_geometry.blocks; ++device) {
            if (part.FactoryBad(device))
                continue;
            for (uint32_t page = 0; page < pages; ++page)
                if (!part.PageErased(device, page))
                    index->second.emplace(PageHash(part.PageRead(device, page).data(), bytes), device * pages + page);
        }
        const auto [first, last] = index->second.equal_range(PageHash(raw, bytes));
        return std::any_of(first, last, [&](const auto& entry) {
            const std::vector<uint8_t> stored = part.PageRead(entry.second / pages, entry.second % pages);
            return std::equal(stored.begin(), stored.end(), raw);
        });
    }

    // The faults of one socket's placement, in runs of image blocks.
    class BlockFaults {
    public:
        void Judge(uint32_t block, const BlockPlace& place, std::optional<uint32_t> device, const sim::NandPart& part)
        {
            if (device && part.BlockBlank(*device) && place.match != BlockPlace::Differs)
                Add(Kind::Erased, block, *device, "");
            else if (device && part.FactoryBad(*device))
                Add(Kind::FactoryBad, block, *device, "");
            else if (place.match == BlockPlace::NotProgrammed && place.reason != kNotSelected)
                Add(Kind::NotProgrammed, block, BlockPlace::kNone, place.reason);
        }

        std::string Text() const
        {
            std::string text;
            for (const Run& run : m_runs)
                text += (text.empty() ? "" : "; ") + RunText(run);
            return text;
        }

    private:
        enum class Kind { NotProgrammed, Erased, FactoryBad };
        struct Run {
            Kind kind;
            uint32_t imageBlock, deviceBlock, count;
            std::string reason;
        };

        void Add(Kind kind, uint32_t block, uint32_t device, const std::string& reason)
        {
            for (Run& run : m_runs)
                if (run.kind == kind && run.reason == reason && run.imageBlock + run.count == block &&
                    (kind == Kind::NotProgrammed || run.deviceBlock + run.count == device)) {
                    ++run.count;
                    return;
                }
            m_runs.push_back({kind, block, device, 1, reason});
        }

        static std::string RunText(const Run& run)
        {
            const bool one = run.count == 1;
            const std::string image = BlockRange(run.imageBlock, run.count);
            const std::string device = (one ? "device block " : "device blocks ") +
                                       Range(run.deviceBlock, run.count);
            switch (run.kind) {
            case Kind::NotProgrammed:
                return image + (one ? " holds data but was" : " hold data but were") + " not programmed: " + run.reason;
            case Kind::Erased:
                return image + (one ? " holds data but " : " hold data but ") + device + (one ? " is" : " are") +
                       " erased: the scheme gave no data for " + (one ? "it" : "them");
            case Kind::FactoryBad:
                return image + (one ? " was programmed into factory-bad " : " were programmed into factory-bad ") +
                       device.substr(std::string("device ").size()) +
                       ": the scheme's mark check did not see " + (one ? "its mark" : "their marks");
            }
            return "";
        }

        std::vector<Run> m_runs;
    };

    void FailSocketAtProgram(uint32_t socket, const std::string& reason)
    {
        if (reason.empty() || m_failed.count(socket))
            return;
        m_failed[socket] = {NameOf(Operation::Program), reason};
        for (auto op = m_report.operations.rbegin(); op != m_report.operations.rend(); ++op) {
            if (op->run && op->name == NameOf(Operation::Program)) {
                for (SocketState& state : op->sockets)
                    if (state.socket == socket)
                        state = {socket, SocketState::Fail, reason};
                break;
            }
        }
    }

    // The device blocks that hold anything but erased bytes and factory
    // marks and are the place of no image block: what the scheme wrote
    // beyond the image (its tables, maps, headers).
    std::vector<uint32_t> BlocksBeyondImage(uint32_t socket)
    {
        std::set<uint32_t> placed;
        for (const BlockPlace& place : m_places[socket])
            if (place.deviceBlock != BlockPlace::kNone)
                placed.insert(place.deviceBlock);
        std::vector<uint32_t> beyond;
        for (uint32_t device = 0; device < m_geometry.blocks; ++device)
            if (!placed.count(device) && !Part(socket).BlockBlank(device))
                beyond.push_back(device);
        return beyond;
    }

    // The module's texts by the socket they are about, without their line
    // ends: event-log lines, a "DUTn" line tied to the socket of the
    // miscompare after it, and error texts that name a socket outright. The
    // lines that name a DUT that no socket's failure ties to go to the job.
    std::map<uint32_t, std::vector<std::string>> ModuleTexts()
    {
        std::vector<SocketFailure> failures;
        for (size_t i = 0; i < m_host.Miscompares().size(); ++i) {
            SocketFailure failure{m_host.MiscompareContexts()[i].eventLogEntries, {}};
            for (uint32_t socket = 1; socket <= 4; ++socket)
                if (m_host.Miscompares()[i].dutMask & (1u << (DutOf(socket) - 1)))
                    failure.sockets.push_back(socket);
            failures.push_back(failure);
        }
        AttributedTexts texts = AttributeEventLog(m_host.EventLog(), failures);
        for (const sim::ErrorRecord& e : m_host.Errors()) {
            const SocketNames names = SocketNamesOf(e.text);
            for (uint32_t socket : names.sockets)
                texts.bySocket[socket].push_back(ErrorText(e));
            if (!names.duts.empty())
                texts.unclaimed.push_back(ErrorText(e));
        }
        m_report.unclaimedTexts = texts.unclaimed;
        return texts.bySocket;
    }

    // The blocks the module's power-up scan found bad on each socket's part,
    // from the module's own table of them: per device block, the DUTs on
    // which it is bad. A socket that failed by the end of the power-up with
    // no block listed may never have been scanned: it gets no list.
    void ModuleBadBlocksTake()
    {
        const StdNand* nand = dynamic_cast<const StdNand*>(m_algorithm);
        if (!nand || !nand->m_PrimaryBadBlockInfo_p)
            return;
        for (const auto& entry : m_job.sockets) {
            std::vector<uint32_t> found;
            for (uint32_t block = 0; block < std::min(nand->m_DevBlocks, m_geometry.blocks); ++block)
                if (nand->m_PrimaryBadBlockInfo_p[block] & (1u << (DutOf(entry.first) - 1)))
                    found.push_back(block);
            const auto failure = m_failed.find(entry.first);
            if (found.empty() && failure != m_failed.end() && failure->second.operation == "power up")
                continue;
            m_moduleBad[entry.first] = found;
        }
    }

    // The job's features that the module never asked for.
    void UnreadFeatures()
    {
        const std::string unreached = m_report.refused ? ", or not reached before the module's error" : "";
        const std::set<std::string>& numbers = m_host.FeaturesAsked();
        const std::set<std::string>& texts = m_host.TextFeaturesAsked();
        for (const auto& entry : m_job.features)
            if (!numbers.count(entry.first))
                m_report.unreadFeatures[entry.first] =
                    texts.count(entry.first) ? "never read as a number: the module reads it as a text"
                                             : "never read: possibly misspelt" + unreached;
        for (const auto& entry : m_job.textFeatures)
            if (!texts.count(entry.first))
                m_report.unreadFeatures[entry.first] =
                    numbers.count(entry.first) ? "never read as a text: the module reads it as a number"
                                               : "never read: possibly misspelt" + unreached;
    }

    void Collect()
    {
        std::map<uint32_t, std::vector<std::string>> texts = ModuleTexts();
        for (const auto& [socket, setup] : m_job.sockets) {
            SocketReport s;
            s.socket = socket;
            s.present = !setup.empty;
            s.passed = !m_failed.count(socket);
            if (!s.passed)
                s.failure = m_failed[socket];
            sim::NandPart& part = m_programmer.Part(DutOf(socket));
            s.factoryBadBlocks = part.FactoryBadBlocks();
            s.moduleTexts = texts[socket];
            if (m_moduleBad.count(socket))
                s.moduleBadBlocks = m_moduleBad[socket];
            if (s.present) {
                s.placement = PlacementRuns(m_places[socket]);
                s.blocksBeyondImage = m_beyondImage[socket];
                if (m_job.dumps != DumpExtent::None) {
                    s.dumpFile = OutputFolder::DumpName(socket);
                    s.dumpBlocks = m_job.dumps == DumpExtent::Full ? m_geometry.blocks : UsedBlocks(part);
                }
                s.badBlockFile = OutputFolder::BadBlockName(socket);
                for (const sim::NandViolation& v : part.Violations())
                    m_report.notes.push_back("socket " + std::to_string(socket) + ": " + v.What());
            }
            m_report.sockets.push_back(s);
        }
        UnreadFeatures();
        m_report.dumps = DumpsText();
        for (const std::string& error : m_translationErrors)
            m_report.notes.push_back("the scheme's translation, asked where a block lies, reported " + error);
        if (m_host.LiveBuffers())
            m_report.notes.push_back("the module left " + std::to_string(m_host.LiveBuffers()) +
                                     " host buffers allocated");
        if (m_host.BadFrees())
            m_report.notes.push_back("the module freed " + std::to_string(m_host.BadFrees()) +
                                     " host buffers it did not hold");
        std::map<std::string, unsigned> diagnostics;
        for (const std::string& d : m_programmer.Diagnostics())
            ++diagnostics[d];
        for (const auto& [text, count] : diagnostics)
            m_report.notes.push_back("programmer: " + text +
                                     (count > 1 ? " (" + std::to_string(count) + " times)" : ""));
        m_report.simulatedNs = m_programmer.Clock().Now();
    }

    std::string DumpsText() const
    {
        switch (m_job.dumps) {
        case DumpExtent::Used:
            return "each part up to its last block that holds anything but erased bytes and factory marks, in "
                   "socket<N>.dump (a prefix of the whole-part layout; dumps = \"full\" writes whole parts); "
                   "factory-bad blocks past a dump's end are listed in socket<N>.bad";
        case DumpExtent::Full: return "each whole part, in socket<N>.dump";
        case DumpExtent::None: return "none (dumps = \"none\")";
        }
        return "";
    }

    void WriteOutputs()
    {
        std::string log;
        for (const std::string& line : m_host.EventLog())
            log += line + (!line.empty() && line.back() == '\n' ? "" : "\n");
        m_output->Write(OutputFolder::kEventLog, log);
        m_output->Write(OutputFolder::kDebug, sim::DebugOutput::Text());
        for (const SocketReport& s : m_report.sockets) {
            if (!s.present)
                continue;
            sim::NandPart& part = m_programmer.Part(DutOf(s.socket));
            if (!s.dumpFile.empty())
                m_output->Write(s.dumpFile, [&](std::ostream& out) { DumpBlocks(part, s.dumpBlocks, out); });
            m_output->Write(s.badBlockFile, [&](std::ostream& out) { BadBlockList(s, out); });
        }
        if (!m_report.readbackFile.empty())
            m_output->Write(OutputFolder::kReadback, [&](std::ostream& out) {
                out.write(reinterpret_cast<const char*>(m_readback.data()),
                          static_cast<std::streamsize>(m_readback.size()));
            });
        m_output->Write(OutputFolder::kReportText, ReportText(m_report));
        // Texts of the module are bytes: any that are not UTF-8 are replaced.
        const std::string json = ReportJson(m_report).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        m_output->Write(OutputFolder::kReportJson, json + "\n");
    }

    const Job& m_job;
    const Device& m_device;
    const sim::NandGeometry& m_geometry;
    std::vector<uint8_t> m_readback;
    std::optional<OutputFolder> m_output;  // prepared once every input is read
    Progress& m_progress;
    sim::Programmer m_programmer;
    PlatformInstall m_platform;
    sim::Host m_host;
    TWAlgorithm* m_algorithm = nullptr;
    std::map<uint32_t, Failure> m_failed;               // by socket: the first failure
    std::map<uint32_t, std::vector<BlockPlace>> m_places;  // by socket: each image block's place
    std::map<uint32_t, std::unordered_multimap<size_t, uint32_t>> m_pageIndex;  // by socket: page hash -> row
    std::map<uint32_t, std::vector<uint32_t>> m_beyondImage;  // by socket: blocks the scheme wrote besides
    std::map<uint32_t, std::vector<uint32_t>> m_moduleBad;  // by socket: the blocks the module found bad
    // What the scheme's translation reported when the runner asked it.
    mutable std::set<std::string> m_translationErrors;
    Report m_report;
};

} // namespace

Report JobRun(const Job& job, const std::string& jobName, Progress& progress)
{
    if (job.sockets.empty())
        throw JobError("the job has no sockets");
    if (job.output.empty())
        throw JobError("output: no output folder: set output in the job file or give --output");
    const Device* device = DeviceFind(job.device);
    if (!device)
        throw JobError("device: unknown device \"" + job.device + "\"");
    // Every input is checked before the output folder is touched.
    std::vector<uint8_t> image = ImageLoad(job, device->geometry);
    for (const auto& [socket, setup] : job.sockets)
        if (!setup.preload.empty())
            PreloadCheck(InputFile(setup.preload, PreloadName(socket, setup.preload)), device->geometry);
    JobExecution execution(job, jobName, progress, std::move(image));
    return execution.Run();
}

void HostJobSet(sim::Host& host, const Job& job)
{
    for (const auto& [name, value] : job.features)
        host.FeatureSet(name, value);
    for (const auto& [name, text] : job.textFeatures)
        host.FeatureTextSet(name, text);
    host.HostFlagSet(kHostFlagWordsPreSwapped, job.wordsPreSwapped ? 1 : 0);
    std::set<uint32_t> sockets;
    for (const auto& entry : job.sockets)
        sockets.insert(entry.first);
    host.SocketsPopulatedSet(sockets);
    host.MiscomparePolicySet(job.miscompare == MiscompareAnswer::Stop ? sim::Host::MiscomparePolicy::AlwaysStop
                                                                      : sim::Host::MiscomparePolicy::GoOnWhileSocketLeft);
}

std::string SchemeListing()
{
    RegisterBBSchemes();
    sim::DebugOutput::Clear();
    BadBlockMgr::GetAllBBSchemes();
    const std::string listing = sim::DebugOutput::Text();
    sim::DebugOutput::Clear();
    return listing;
}

} // namespace runner
