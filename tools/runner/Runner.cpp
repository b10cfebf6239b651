#include "tools/runner/Runner.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>

#include "include/FlashAlg64.h"
#include "sim/host/Host.h"
#include "sim/ose/DebugOutput.h"
#include "sim/ose/Kernel.h"
#include "sim/ose/LoadModule.h"
#include "sim/programmer/Programmer.h"
#include "tools/runner/Image.h"
#include "tools/runner/OutputFolder.h"

namespace runner {
namespace {

using namespace std::chrono_literals;

constexpr auto kSignalTimeout = 5s;
// Blocks of the image the host pages in for one call of an image operation.
constexpr uint32_t kWindowBlocks = 8;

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
    return "error " + std::to_string(e.code) + " at " + e.file + " line " + std::to_string(e.line) +
           (e.text.empty() ? "" : ": " + e.text);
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
    JobExecution(const Job& job, const std::string& jobName, Progress& progress)
        : m_job(job),
          m_geometry(DeviceFind(job.device)->geometry),
          m_image(ImageLoad(job, m_geometry)),
          m_output(job.output, job.overwrite),
          m_progress(progress),
          m_programmer(ProgrammerConfigOf(job, m_geometry)),
          m_platform(m_programmer),
          m_host(m_programmer)
    {
        m_report.job = jobName;
        m_report.device = job.device;
        m_report.fpga = NameOf(job.fpga);
        m_report.imageBytes = static_cast<uint32_t>(m_image.size());
        m_report.imageBlocks = ImageBlocks();
        m_report.features.assign(job.features.begin(), job.features.end());
        m_report.outputFolder = m_output.Path().string();
        SetUpParts();
        SetUpHost();
    }

    Report Run()
    {
        const PROCESS module = sim::LoadModuleStart();
        m_algorithm = m_host.HandOver(module, kSignalTimeout);
        if (!m_algorithm) {
            sim::LoadModuleStop();
            m_output.Write(OutputFolder::kDebug, sim::DebugOutput::Text());
            throw JobError("the load module did not answer the host's hand-over (signal 3): it has no algorithm; "
                           "its debug output is in " +
                           (m_output.Path() / OutputFolder::kDebug).string());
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
    uint32_t BlockBytes() const { return m_geometry.pagesPerBlock * m_geometry.PageBytes(); }
    uint32_t ImageBlocks() const { return static_cast<uint32_t>(m_image.size() / BlockBytes()); }

    void SetUpParts()
    {
        for (const auto& [socket, setup] : m_job.sockets) {
            sim::NandPart& part = m_programmer.Part(DutOf(socket));
            for (uint32_t block : FactoryBadBlocks(setup, m_geometry))
                part.MarkFactoryBad(block);
            part.Faults() = setup.faults;
            if (setup.empty)
                m_programmer.SocketPresentSet(DutOf(socket), false);
        }
    }

    void SetUpHost()
    {
        for (const auto& [name, value] : m_job.features)
            m_host.FeatureSet(name, value);
        m_host.ImageSet(m_image);
        std::set<uint32_t> sockets;
        for (const auto& entry : m_job.sockets)
            sockets.insert(entry.first);
        m_host.SocketsPopulatedSet(sockets);
        m_host.MiscomparePolicySet(m_job.miscompare == MiscompareAnswer::Stop
                                       ? sim::Host::MiscomparePolicy::AlwaysStop
                                       : sim::Host::MiscomparePolicy::GoOnWhileSocketLeft);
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

    void RunOperations()
    {
        StepOnce("initialize", kCodeIdentify, [this] { m_algorithm->Initialize(); });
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
            StepWindows(name, kCodeProgram, m_image, [&](ImagePageInfo& w) { return paging->Program(w); });
            break;
        case Operation::Verify: {
            if (readDone && m_readback.empty()) {
                m_report.notes.push_back("verify not run: the read before it did not run");
                Skipped(name);
                return;
            }
            const uint32_t code = readDone ? kCodeVerifyAfterRead : programs ? kCodeVerifyAfterProgram : kCodeVerify;
            std::vector<uint8_t>& expected = readDone ? m_readback : m_image;
            StepWindows(name, code, expected, [&](ImagePageInfo& w) { return paging->Verify(w); });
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
        m_readback.assign(m_image.size(), 0xFF);
        StepWindows("read", kCodeRead, m_readback, [&](ImagePageInfo& w) { return paging.Read(w); });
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

    using Outcome = sim::OperationOutcome;

    // One call of an operation of the algorithm.
    template <class Call>
    void StepOnce(const std::string& name, uint32_t code, Call&& call)
    {
        Step(name, code, [&] {
            m_progress.Begin(name, 0);
            const Outcome outcome = m_host.RunOperation(name, std::forward<Call>(call));
            m_progress.End();
            return outcome;
        });
    }

    void StepWindows(const std::string& name, uint32_t code, std::vector<uint8_t>& data,
                     const std::function<uint32_t(ImagePageInfo&)>& call)
    {
        Step(name, code, [&] { return Windows(name, data, call); });
    }

    // Pages the image (or the read-back buffer) in windows and calls the
    // operation once per window until one fails. A read's windows are copied
    // back into `data`.
    Outcome Windows(const std::string& name, std::vector<uint8_t>& data,
                    const std::function<uint32_t(ImagePageInfo&)>& call)
    {
        const uint32_t blocks = ImageBlocks();
        Outcome outcome{name, 0, std::nullopt};
        m_progress.Begin(name, blocks);
        std::vector<uint8_t> window;
        for (uint32_t first = 0; first < blocks; first += kWindowBlocks) {
            const uint32_t count = std::min(kWindowBlocks, blocks - first);
            const size_t offset = size_t{first} * BlockBytes();
            window.assign(data.begin() + offset, data.begin() + offset + size_t{count} * BlockBytes());
            ImagePageInfo info{window.data(), window.data() + window.size() - 1, static_cast<uint32_t>(offset),
                               first, count, {0, 0}};
            outcome = m_host.RunOperation(name, [&] { return call(info); });
            std::copy(window.begin(), window.end(), data.begin() + offset);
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
    void Step(const std::string& name, uint32_t code, const std::function<Outcome()>& run)
    {
        const std::map<uint32_t, Failure> failedBefore = m_failed;
        const size_t miscompares = m_host.Miscompares().size();
        const size_t errors = m_host.Errors().size();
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
            m_report.errors.push_back({name, e.code, e.file, e.line, e.text});
        }
        JudgeMiscompares(name, miscompares);
        const bool stopped = std::any_of(m_host.Miscompares().begin() + static_cast<long>(miscompares),
                                         m_host.Miscompares().end(),
                                         [](const sim::MiscompareRecord& m) { return m.answer == 0; });
        if (stopped)
            FailRemaining(name, name + " stopped by the host's answer to a miscompare");
        else if (outcome.error)
            FailRemaining(name, ErrorText(*outcome.error));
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
                    m_failed[socket] = {name, std::string(entry.deviceOperation) + " miscompare at block " +
                                                  std::to_string(entry.block) + ", page " +
                                                  std::to_string(entry.page)};
            m_report.miscompares.push_back(entry);
        }
    }

    void FailRemaining(const std::string& name, const std::string& reason)
    {
        for (const auto& entry : m_job.sockets)
            if (!m_failed.count(entry.first))
                m_failed[entry.first] = {name, reason};
    }

    // The device block that holds image block `block` verbatim, searched
    // upwards from `from`.
    uint32_t DeviceBlockOf(sim::NandPart& part, uint32_t block, uint32_t from) const
    {
        const uint8_t* expected = m_image.data() + size_t{block} * BlockBytes();
        for (uint32_t device = from; device < m_geometry.blocks; ++device) {
            bool same = true;
            for (uint32_t page = 0; same && page < m_geometry.pagesPerBlock; ++page) {
                const std::vector<uint8_t> raw = part.PageRead(device, page);
                same = std::equal(raw.begin(), raw.end(), expected + size_t{page} * m_geometry.PageBytes());
            }
            if (same)
                return device;
        }
        return Placement::kNotFound;
    }

    std::vector<Placement> PlacementOf(sim::NandPart& part) const
    {
        std::vector<uint32_t> devices;
        uint32_t from = 0;
        for (uint32_t block = 0; block < ImageBlocks(); ++block) {
            const uint32_t device = DeviceBlockOf(part, block, from);
            devices.push_back(device);
            if (device != Placement::kNotFound)
                from = device + 1;
        }
        return PlacementRuns(devices);
    }

    void Collect()
    {
        // Sockets that a program operation served.
        std::set<uint32_t> programmed;
        for (const OperationReport& op : m_report.operations)
            if (op.run && op.name == NameOf(Operation::Program))
                for (const SocketState& state : op.sockets)
                    if (state.kind != SocketState::NotServed)
                        programmed.insert(state.socket);
        for (const auto& [socket, setup] : m_job.sockets) {
            SocketReport s;
            s.socket = socket;
            s.present = !setup.empty;
            s.passed = !m_failed.count(socket);
            if (!s.passed)
                s.failure = m_failed[socket];
            sim::NandPart& part = m_programmer.Part(DutOf(socket));
            s.factoryBadBlocks = part.FactoryBadBlocks();
            if (s.present) {
                if (programmed.count(socket))
                    s.placement = PlacementOf(part);
                s.dumpFile = OutputFolder::DumpName(socket);
                s.badBlockFile = OutputFolder::BadBlockName(socket);
                for (const sim::NandViolation& v : part.Violations())
                    m_report.notes.push_back("socket " + std::to_string(socket) + ": " + v.What());
            }
            m_report.sockets.push_back(s);
        }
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

    void WriteOutputs()
    {
        std::string log;
        for (const std::string& line : m_host.EventLog())
            log += line + (!line.empty() && line.back() == '\n' ? "" : "\n");
        m_output.Write(OutputFolder::kEventLog, log);
        m_output.Write(OutputFolder::kDebug, sim::DebugOutput::Text());
        for (const SocketReport& s : m_report.sockets) {
            if (!s.present)
                continue;
            sim::NandPart& part = m_programmer.Part(DutOf(s.socket));
            m_output.Write(s.dumpFile, [&](std::ostream& out) { part.Dump(out); });
            m_output.Write(s.badBlockFile, [&](std::ostream& out) { part.DumpBadBlocks(out); });
        }
        if (!m_report.readbackFile.empty())
            m_output.Write(OutputFolder::kReadback, [&](std::ostream& out) {
                out.write(reinterpret_cast<const char*>(m_readback.data()),
                          static_cast<std::streamsize>(m_readback.size()));
            });
        m_output.Write(OutputFolder::kReportText, ReportText(m_report));
        // Texts of the module are bytes: any that are not UTF-8 are replaced.
        const std::string json = ReportJson(m_report).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        m_output.Write(OutputFolder::kReportJson, json + "\n");
    }

    const Job& m_job;
    const sim::NandGeometry& m_geometry;
    std::vector<uint8_t> m_image;
    std::vector<uint8_t> m_readback;
    OutputFolder m_output;
    Progress& m_progress;
    sim::Programmer m_programmer;
    PlatformInstall m_platform;
    sim::Host m_host;
    TWAlgorithm* m_algorithm = nullptr;
    std::map<uint32_t, Failure> m_failed;  // by socket: the first failure
    Report m_report;
};

} // namespace

Report JobRun(const Job& job, const std::string& jobName, Progress& progress)
{
    if (job.sockets.empty())
        throw JobError("the job has no sockets");
    if (job.output.empty())
        throw JobError("output: no output folder: set output in the job file or give --output");
    if (!DeviceFind(job.device))
        throw JobError("device: unknown device \"" + job.device + "\"");
    JobExecution execution(job, jobName, progress);
    return execution.Run();
}

} // namespace runner
