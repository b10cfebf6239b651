// The OSE kernel calls the module makes. The kernel implements them; the
// module only declares what it uses.
#pragma once

#include <cstddef>
#include <cstdint>

// Debug output of the programmer's console.
extern "C" int dbgprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
extern "C" void dbgwrite(const char* text, size_t length);

typedef uint32_t SIGSELECT;  // signal number
typedef uint32_t OSBUFSIZE;  // signal buffer size in bytes
typedef uint32_t PROCESS;    // process id
typedef uint32_t OSTIME;     // milliseconds
typedef uint8_t OSPRIORITY;

// A signal buffer. Its body is bytes: the first four hold the signal number,
// big-endian; the rest is the sender's. Read and write it as bytes.
union SIGNAL;

// Signal calls in their debugging form: each names the calling source file
// and line. A receive selection is {count, numbers...}; count 0 admits every
// signal.
extern "C" union SIGNAL* alloc_dbg(OSBUFSIZE size, SIGSELECT signo, const char* file, int line);
extern "C" void send_dbg(union SIGNAL** sig, PROCESS to, const char* file, int line);
extern "C" union SIGNAL* receive_dbg(const SIGSELECT* selection, const char* file, int line);
extern "C" PROCESS sender_dbg(union SIGNAL** sig, const char* file, int line);
extern "C" void free_buf_dbg(union SIGNAL** sig, const char* file, int line);

extern "C" PROCESS current_process(void);
// Stops the process for good; stopping the calling process does not return.
extern "C" void stop(PROCESS pid);
// Suspends the calling process for `ms` milliseconds.
extern "C" void delay(OSTIME ms);

// A static process of the load module, created and started by its start-up.
struct OSE_STATIC_PROCESS {
    enum Type : uint8_t { PRIORITIZED = 0 };
    Type type;
    const char* name;
    void (*entry)(void);
    OSBUFSIZE stackSize;
    OSPRIORITY priority;
    OSTIME timeSlice;
    PROCESS block;             // 0: the module's default block
    const void* redirection;   // null: none
    PROCESS* pid;              // receives the created process's id
};
