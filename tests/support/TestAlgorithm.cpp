#include "tests/support/TestAlgorithm.h"

#include <thread>

#include "include/ProgAPI.h"

namespace testsupport {

std::atomic<ProgAPI*> TestAlgorithm::s_api{nullptr};
std::atomic<bool> TestAlgorithm::s_handOverReturned{false};
std::atomic<int> TestAlgorithm::s_destroyed{0};
std::atomic<bool> TestAlgorithm::s_create{true};
std::chrono::milliseconds TestAlgorithm::s_handOverDuration{0};
std::atomic<uint32_t> TestAlgorithm::s_destructorError{0};
std::atomic<TestAlgorithm*> TestAlgorithm::s_live{nullptr};

TestAlgorithm::~TestAlgorithm()
{
    s_live = nullptr;
    ++s_destroyed;
    if (s_destructorError && s_api)
        static_cast<FlashProgAPI*>(s_api.load())->ErrorReport(s_destructorError, __LINE__, __FILE__, "teardown");
}

void TestAlgorithm::ProgApiPtrSet(ProgAPI* api)
{
    s_api = api;
    std::this_thread::sleep_for(s_handOverDuration);
    FlashAlg64::ProgApiPtrSet(api);
    s_handOverReturned = true;
}

void TestAlgorithm::Reset()
{
    s_destructorError = 0;  // before the delete: its destructor reports none
    delete s_live.load();
    s_api = nullptr;
    s_handOverReturned = false;
    s_destroyed = 0;
    s_create = true;
    s_handOverDuration = std::chrono::milliseconds(0);
}

} // namespace testsupport
