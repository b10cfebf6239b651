// The job file: a TOML text that describes one Job. Every key is checked:
// an unknown key, a value of the wrong type or out of range is a JobError
// whose message names the file, the line and the key.
#pragma once

#include <filesystem>
#include <string>

#include "tools/runner/Job.h"

namespace runner {

// Parses a job file's text. Relative paths in it are taken from `folder`.
Job JobFileParse(const std::string& text, const std::string& fileName, const std::filesystem::path& folder);
Job JobFileLoad(const std::filesystem::path& file);

// Writes a job as a job file that parses back to the same job (paths as
// they stand in the job).
std::string JobFileWrite(const Job& job);

// What --help shows of the job file.
extern const char* const kJobFileHelp;

} // namespace runner
