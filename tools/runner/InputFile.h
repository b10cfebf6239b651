// A file the runner reads: the job file, the image, a part's preloaded
// contents. Only a regular file is read, its size is known before a byte is
// read, and it is read with one sized read, so that no input (a folder, a
// device, a pipe, a file that never ends) can block the runner or take its
// memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace runner {

class InputFile {
public:
    // Opens `file`; `what` names it in every message ("image x.bin"). A
    // missing or unreadable file, or one that is not a regular file, is a
    // JobError.
    InputFile(const std::filesystem::path& file, std::string what);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    uint64_t Size() const { return m_size; }
    const std::string& What() const { return m_what; }

    // Reads the next `bytes` bytes into `dest`. A read error, or a file that
    // ends before them, is a JobError.
    void Read(uint8_t* dest, uint64_t bytes);
    // Reads the rest of the file, up to Size() bytes, into `dest`; a file
    // that is longer than it was when opened is a JobError as well.
    void ReadAll(uint8_t* dest);

    // A JobError naming the file.
    [[noreturn]] void Fail(const std::string& why) const;

private:
    // Reads at most `bytes` bytes; answers how many (0 at the end).
    uint64_t ReadSome(uint8_t* dest, uint64_t bytes);

    int m_fd = -1;
    uint64_t m_size = 0;
    uint64_t m_read = 0;  // bytes read so far
    std::string m_what;
};

} // namespace runner
