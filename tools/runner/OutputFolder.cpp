/*
 * Readies a job's output folder before the job runs, then writes its files one at a time. The
 * constructor creates the folder, looks at what an earlier run left, clears it or refuses, and
 * ends with a trial write, so that later Write calls start from a folder that took a file.
 * Clearing goes by RunFileNames, so an output name missing there would outlive its run.
 */
#include "tools/runner/OutputFolder.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "tools/runner/InputFile.h"
#include "tools/runner/Job.h"

namespace runner {
namespace fs = std::filesystem;
namespace {

// A report larger than this is no report of a refused run.
constexpr uint64_t kRefusedReportBytes = 1u << 20;

// Whether the folder's report is that of a run the module refused.
bool EarlierRunRefused(const fs::path& folder)
{
    try {
        InputFile in(folder / OutputFolder::kReportJson, OutputFolder::kReportJson);
        if (in.Size() > kRefusedReportBytes)
            return false;
        std::string text(in.Size(), '\0');
        in.ReadAll(reinterpret_cast<uint8_t*>(text.data()));
        // With exceptions off, broken JSON parses to a discarded value that is no object, so it
        // counts as not refused. An absent key reads as null, which is neither 2 nor a string.
        const nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
        return report.is_object() && report.value("exit_status", nlohmann::json()) == 2 &&
               report.value("refused", nlohmann::json()).is_string();
    } catch (const JobError&) {
        return false;
    }
}

// Compares the files themselves, not their spelling, so a relative path or a link to an input
// still matches.
bool IsInput(const fs::path& file, const std::vector<fs::path>& inputs)
{
    std::error_code error;
    return std::any_of(inputs.begin(), inputs.end(),
                       [&](const fs::path& input) { return fs::equivalent(file, input, error); });
}

} // namespace

std::string OutputFolder::DumpName(uint32_t socket)
{
    return "socket" + std::to_string(socket) + ".dump";
}

std::string OutputFolder::BadBlockName(uint32_t socket)
{
    return "socket" + std::to_string(socket) + ".bad";
}

std::vector<std::string> OutputFolder::RunFileNames()
{
    std::vector<std::string> names = {kReportText, kReportJson, kEventLog, kDebug, kReadback};
    for (uint32_t socket = 1; socket <= 4; ++socket) {
        names.push_back(DumpName(socket));
        names.push_back(BadBlockName(socket));
    }
    return names;
}

OutputFolder::OutputFolder(fs::path folder, bool overwrite, const std::vector<fs::path>& inputs)
    : m_folder(folder.lexically_normal())
{
    const std::string where = "output folder " + m_folder.string();
    std::error_code error;
    fs::create_directories(m_folder, error);
    if (error || !fs::is_directory(m_folder))
        throw JobError(where + ": cannot be created" + (error ? ": " + error.message() : ""));
    // Settled once before the loop, which may remove the very report.json that the answer comes
    // from.
    const bool replace = overwrite || EarlierRunRefused(m_folder);
    for (const std::string& name : RunFileNames()) {
        const fs::path file = m_folder / name;
        // Without leave to replace, even an input under a run's file name stops the job, and it
        // does so before anything is removed.
        if (!fs::exists(file, error) || (replace && IsInput(file, inputs)))
            continue;
        if (!replace)
            throw JobError(where + " holds " + name +
                           " of an earlier run: choose another folder or set overwrite = true");
        if (!fs::remove(file, error))
            throw JobError(where + ": cannot remove " + name + " of an earlier run: " + error.message());
    }
    const fs::path probe = m_folder / ".write-test";
    const bool writable = static_cast<bool>(std::ofstream(probe));
    fs::remove(probe, error);
    if (!writable)
        throw JobError(where + ": cannot be written");
}

void OutputFolder::Write(const std::string& name, const std::function<void(std::ostream&)>& writer) const
{
    const fs::path file = m_folder / name;
    std::ofstream out(file, std::ios::binary);
    if (out)
        writer(out);
    // Closing flushes the last buffered bytes, so a full disk may show only here; the state is
    // therefore checked afterwards.
    out.close();
    if (!out)
        throw JobError("cannot write " + file.string());
}

void OutputFolder::Write(const std::string& name, const std::string& text) const
{
    Write(name, [&](std::ostream& out) { out << text; });
}

} // namespace runner
