// The folder a job writes its outputs to. It is made ready before the job
// runs, so that a folder that cannot be written stops the job at once, and
// nothing of an earlier run is replaced unless the job allows it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace runner {

class OutputFolder {
public:
    // The names of every file a run may write.
    static std::vector<std::string> RunFileNames();
    static std::string DumpName(uint32_t socket);
    static std::string BadBlockName(uint32_t socket);
    static constexpr const char* kReportText = "report.txt";
    static constexpr const char* kReportJson = "report.json";
    static constexpr const char* kEventLog = "event-log.txt";
    static constexpr const char* kDebug = "debug.txt";
    static constexpr const char* kReadback = "readback.bin";

    // Creates the folder and checks that it can be written. When an earlier
    // run's output is there: a JobError, or with `overwrite`, or when that
    // run was refused (its report says so, and every run's files are those
    // of the last run), that output is removed. Files among `inputs` (the
    // job's image and preloads, read before) are kept.
    OutputFolder(std::filesystem::path folder, bool overwrite, const std::vector<std::filesystem::path>& inputs = {});

    const std::filesystem::path& Path() const { return m_folder; }
    // Writes one file; a failure is a JobError naming it.
    void Write(const std::string& name, const std::string& text) const;
    void Write(const std::string& name, const std::function<void(std::ostream&)>& writer) const;

private:
    std::filesystem::path m_folder;
};

} // namespace runner
