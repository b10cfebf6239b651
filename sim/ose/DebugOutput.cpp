/*
 * Collects everything the module prints in one string guarded by a mutex: dbgprintf formats its
 * text first and, like dbgwrite, hands the bytes to Append, which can echo them to standard error.
 */
#include "sim/ose/DebugOutput.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "include/ose.h"

namespace {

std::mutex g_mutex;
std::string g_text;
bool g_echo = false;

void Append(const char* text, size_t length)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_text.append(text, length);
    if (g_echo)
        std::fwrite(text, 1, length, stderr);
}

} // namespace

namespace sim {

std::string DebugOutput::Text()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_text;
}

void DebugOutput::Clear()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_text.clear();
}

void DebugOutput::EchoToStderr(bool on)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_echo = on;
}

} // namespace sim

extern "C" int dbgprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The first vsnprintf only measures, and it uses up the list it is given, so it gets a copy.
    // The extra buffer byte is for the terminating null, which is not passed on.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length > 0) {
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        Append(buffer.data(), static_cast<size_t>(length));
    }
    va_end(args);
    return length;
}

extern "C" void dbgwrite(const char* text, size_t length)
{
    Append(text, length);
}
