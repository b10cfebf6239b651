// A test algorithm that records its hand-over and its destruction; a test
// program that stands in for the device binding answers it from its own
// AlgoCreate.
#pragma once

#include <atomic>
#include <chrono>

#include "include/FlashAlg64.h"

namespace testsupport {

class TestAlgorithm : public FlashAlg64 {
public:
    TestAlgorithm() : FlashAlg64(nullptr, nullptr, nullptr, nullptr, nullptr) {}
    ~TestAlgorithm() override;

    void ProgApiPtrSet(ProgAPI* api) override;

    // What AlgoCreate answers from now on.
    static void CreateSet(bool create) { s_create = create; }
    // ProgApiPtrSet takes this long before it returns.
    static void HandOverDurationSet(std::chrono::milliseconds d) { s_handOverDuration = d; }
    // The destructor reports this error to the host (0: none).
    static void DestructorErrorSet(uint32_t code) { s_destructorError = code; }

    static std::atomic<ProgAPI*> s_api;
    static std::atomic<bool> s_handOverReturned;
    static std::atomic<int> s_destroyed;
    static std::atomic<bool> s_create;
    static std::chrono::milliseconds s_handOverDuration;
    static std::atomic<uint32_t> s_destructorError;

    // The algorithm AlgoCreate made and nothing has destroyed yet.
    static std::atomic<TestAlgorithm*> s_live;

    // Deletes an algorithm the module left alive (its process was ended
    // without signal 4), then back to a creating, instant, error-free
    // algorithm with nothing recorded.
    static void Reset();
};

} // namespace testsupport
