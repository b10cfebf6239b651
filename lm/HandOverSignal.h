// The two signals of the hand-over between the host and the module. A body
// is the 32-bit signal number, big-endian, then (signal 3) a pointer written
// as a big-endian integer of the pointer's size: 8 bytes in all on the
// 32-bit target, more where pointers are wider.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/ByteOrder.h"
#include "include/ose.h"

namespace HandOverSignal {

// Signal 3: the host's interface to the module, the algorithm's back.
constexpr SIGSELECT kPointer = 3;
constexpr OSBUFSIZE kPointerSize = sizeof(uint32_t) + sizeof(uintptr_t);
// Signal 4: destroy the algorithm; answered with the same number.
constexpr SIGSELECT kDestroy = 4;
constexpr OSBUFSIZE kDestroySize = sizeof(uint32_t);

constexpr size_t kPointerOffset = sizeof(uint32_t);

inline SIGSELECT NumberGet(const uint8_t* body)
{
    return ByteOrder::LoadBe32(body);
}

inline void PointerStore(uint8_t* body, const void* pointer)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(pointer);
    for (size_t i = sizeof(uintptr_t); i-- > 0; value >>= 8)
        body[kPointerOffset + i] = static_cast<uint8_t>(value);
}

inline void* PointerLoad(const uint8_t* body)
{
    uintptr_t value = 0;
    for (size_t i = 0; i < sizeof(uintptr_t); ++i)
        value = (value << 8) | body[kPointerOffset + i];
    return reinterpret_cast<void*>(value);
}

} // namespace HandOverSignal
