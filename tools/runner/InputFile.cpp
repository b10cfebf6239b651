/*
 * Reads a regular file whose size is fixed when it is opened. Read and ReadAll both go through
 * ReadSome and share a running count, so ReadAll continues where earlier reads stopped. Errors
 * leave through Fail, which puts the file's description before the reason.
 */
#include "tools/runner/InputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/runner/Job.h"

namespace runner {

InputFile::InputFile(const std::filesystem::path& file, std::string what) : m_what(std::move(what))
{
    // Without O_NONBLOCK, opening a pipe would wait for a writer.
    m_fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0)
        Fail(std::string("cannot be read: ") + std::strerror(errno));
    struct stat status {};
    if (::fstat(m_fd, &status) != 0)
        Fail(std::string("cannot be read: ") + std::strerror(errno));
    if (S_ISDIR(status.st_mode))
        Fail("is a folder, not a file");
    if (!S_ISREG(status.st_mode))
        Fail("is not a regular file (a device, a pipe or a socket)");
    m_size = static_cast<uint64_t>(status.st_size);
}

InputFile::~InputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void InputFile::Fail(const std::string& why) const
{
    throw JobError(m_what + ": " + why);
}

uint64_t InputFile::ReadSome(uint8_t* dest, uint64_t bytes)
{
    while (true) {
        // One system call asks for at most 1 GiB, so larger requests take several rounds in Read.
        const ssize_t got = ::read(m_fd, dest, static_cast<size_t>(std::min<uint64_t>(bytes, 1u << 30)));
        if (got >= 0)
            return static_cast<uint64_t>(got);
        // A signal can interrupt the call before any byte arrives; the read is then simply
        // repeated.
        if (errno != EINTR)
            Fail(std::string("read error: ") + std::strerror(errno));
    }
}

void InputFile::Read(uint8_t* dest, uint64_t bytes)
{
    // A read may return fewer bytes than asked for, so the loop goes on from `done` until the
    // request is filled.
    for (uint64_t done = 0; done < bytes;) {
        const uint64_t got = ReadSome(dest + done, bytes - done);
        if (got == 0)
            Fail("changed while it was read: it ended after " + std::to_string(m_read + done) + " of " +
                 std::to_string(m_size) + " bytes");
        done += got;
    }
    // Advanced only after the full request, which is why the message above adds `done` to it.
    m_read += bytes;
}

void InputFile::ReadAll(uint8_t* dest)
{
    Read(dest, m_size - m_read);
    // One byte beyond the size shows a file that grew since it was opened.
    uint8_t beyond;
    if (ReadSome(&beyond, 1) != 0)
        Fail("changed while it was read: it is longer than " + std::to_string(m_size) + " bytes");
}

} // namespace runner
