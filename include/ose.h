// The OSE kernel calls the module makes. The kernel implements them; the
// module only declares what it uses.
#pragma once

#include <cstddef>
#include <cstdint>

// Debug output of the programmer's console.
extern "C" int dbgprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
extern "C" void dbgwrite(const char* text, size_t length);
