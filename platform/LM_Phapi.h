// Platform services: the registered host interface, board type and FPGA
// access wait states, the socket (DUT) masks and modes, FPGA mode bits, the
// aligned-buffer pool, and the error and event-log paths.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/AlgorithmTypes.h"

class FlashProgAPI;

class LM_Phapi {
public:
    // The pool: 14,336 bytes handed out in at most 13 live pieces, each piece
    // ending on the pool alignment, given back last in, first out. A 64-bit
    // build holds the same objects in larger form, so it gets more room and a
    // wider alignment.
    static constexpr uint32_t kPoolPieces = 13;
#if UINTPTR_MAX == 0xFFFFFFFFu
    static constexpr uint32_t kPoolBytes = 14336;
    static constexpr uint32_t kPoolAlign = 4;
#else
    static constexpr uint32_t kPoolBytes = 2 * 14336;
    static constexpr uint32_t kPoolAlign = alignof(std::max_align_t);
#endif

    // The file's static initialiser, run first at the module's start-up:
    // empties the allocation list and presets the services.
    static void Preset();
    static void LMRegisterAPI(FlashProgAPI* api);
    static void Initialize();

    static uint16_t ActiveDUTMaskGet();
    static uint16_t ActiveSocketMaskGet();
    static bool ActiveReadDUTGet(uint16_t* dut);
    static bool ActiveReadSocketGet(uint16_t* socket);
    static void SetGangSktMode(uint16_t mask);
    static void SetSingleSktMode(uint16_t dut);
    static void SetGNGWSBit(bool on);
    static void SetNandLegacyMode(bool on);
    static void EnableHWByteSwap(bool on);
    static void EnableAddressShift(bool on);
    static void Set32BitAddressShift(int mode);
    static void OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E code);
    static void ScopePinSet(bool on);
    static uint16_t FPGAVerGet();
    static void SetFPGAAccessWS(int ws);
    static uint32_t SingleSktBaseAddrGet();
    static uint32_t GangSktBaseAddrGet();

    // A block of the pool, or error 31 and null when none is left.
    static void* AlignedBufGet(unsigned size);
    // Gives back the last live block; any other pointer is refused with
    // error 31 and leaves the pool as it was.
    static void AlignedBufFree(void* p);

    static uint32_t ClockMS();

    // Reports through the registered host (which ends the operation), or
    // to the debug output before the hand-over, and then returns. It never
    // initialises the services, so it can report their own failures.
    static void ExceptionThrow(unsigned code, unsigned short line, const char* file, const char* text);

    static bool m_initialized;
    static FlashProgAPI* m_flashapi_p;
};

// Free wrappers used across the module.
uint16_t ActiveDUTMaskGet();
uint16_t ActiveSocketMaskGet();
void ScopePinSet(bool on);
uint32_t SingleSktBaseAddrGet();
uint32_t GangSktBaseAddrGet();
// Posts text to the event log, split at line ends and every 85 characters.
void Post2EvtLog(const char* text);
// Reports an error through the host; does not return to the failed operation.
void ExcErrorMsg(unsigned code, unsigned short line, const char* file, const char* text);
int SysEvtChk();
int fc_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void AddMallocInfo(void* address, unsigned line, const char* file);
void RemoveMallocInfo(void* address);
void DumpMallocInfo();
