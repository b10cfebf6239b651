// A gmock host for tests of module code: every operation of the host
// interface is mockable. ThrowOnErrorReport() makes ErrorReport end the
// operation as the real host does, by throwing a ReportedError.
#pragma once

#include <gmock/gmock.h>

#include <cstdint>
#include <string>

#include "include/ProgAPI.h"

// Owns copies of what ErrorReport was given, so a test can still read file and text after the
// reporting code's stack is unwound. A null file or text is stored as an empty string.
struct ReportedError {
    uint32_t code;
    uint16_t line;
    std::string file;
    std::string text; // empty when the report had none
};

// Each override must match FlashProgAPI exactly, or the build fails. Until a test sets an action,
// gmock answers with its built-in defaults: 0 for numbers, null for pointers, nothing for void
// methods.
class MockFlashProgAPI : public FlashProgAPI {
public:
    MOCK_METHOD(void, Supply1Set, (uint16_t level, uint32_t mode), (override));
    MOCK_METHOD(void, Supply2Set, (uint16_t level, uint32_t mode), (override));
    MOCK_METHOD(void, Supply3Set, (uint16_t level, uint32_t mode), (override));
    MOCK_METHOD(void, PinDrive, (uint32_t pin, uint32_t level, uint32_t arg3, uint32_t arg4), (override));
    MOCK_METHOD(int, AbortPoll, (), (override));
    MOCK_METHOD(void, PinConfigure, (uint32_t pin, uint32_t kind, uint32_t arg3), (override));
    MOCK_METHOD(void, OtpTimeSet, (uint32_t time), (override));
    MOCK_METHOD(void, OtpModeSet, (uint32_t mode), (override));
    MOCK_METHOD(uint32_t, BaseAddrGet, (), (override));
    MOCK_METHOD(uint32_t, GangSktBaseAddrGet, (), (override));
    MOCK_METHOD(uint32_t, BaseAddr2Get, (), (override));
    MOCK_METHOD(uint32_t, BaseAddr3Get, (), (override));
    MOCK_METHOD(const char*, HostStringGet, (uint32_t index), (override));
    MOCK_METHOD(int, HostFlagGet, (uint32_t flag), (override));
    MOCK_METHOD(uint32_t, SingleSktBaseAddrGet, (), (override));
    MOCK_METHOD(void, NandPinsAssign, (uint32_t width, uint32_t we, uint32_t oe, uint32_t ale, uint32_t cle),
                (override));
    MOCK_METHOD(int, MiscompareReport,
                (AlgorithmTypes::DEV_OP_E op, uint8_t dutMask, uint32_t address, uint16_t value), (override));
    MOCK_METHOD(int, BlockSelectedGet, (uint32_t selection, uint32_t block), (override));
    MOCK_METHOD(void, BlockFlagSet, (uint32_t selection, uint32_t block, uint32_t in), (override));
    MOCK_METHOD(void, HwModeSet, (uint32_t mode), (override));
    // Returns null unless a test gives it an action, so code that writes to the memory needs an
    // ON_CALL or EXPECT_CALL first.
    MOCK_METHOD(void*, BufAlloc, (uint32_t bytes), (override));
    MOCK_METHOD(void, BufFree, (void* memory), (override));
    // The default returns 0 and leaves *value unwritten; a test that wants a feature found must
    // set both the result and the value through the pointer.
    MOCK_METHOD(int, SpecialFeatureGet, (const char* name, uint32_t* value), (override));
    MOCK_METHOD(int, SpecialFeatureIndexGet, (const char* name, char** text), (override));
    MOCK_METHOD(void, EventLogPost, (const char* text), (override));
    MOCK_METHOD(int, PinAvailableGet, (uint32_t pin), (override));
    MOCK_METHOD(void, ErrorReport, (uint32_t code, uint16_t line, const char* file, const char* text), (override));
    MOCK_METHOD(void, SocketStateSet, (uint32_t state, uint32_t socket), (override));
    MOCK_METHOD(uint32_t*, OperationGet, (), (override));
    MOCK_METHOD(int, SocketActiveGet, (uint32_t socket), (override));
    MOCK_METHOD(int, ImageWorkspaceGet, (void** workspace), (override));
    // As with the feature queries, the default leaves *dest as the caller had it and returns 0.
    MOCK_METHOD(uint32_t, ImageBufGet, (uint32_t offset, unsigned char** dest, uint32_t length), (override));
    MOCK_METHOD(uint32_t, HwRegAddrGet, (uint32_t id), (override));
    MOCK_METHOD(void, BBMemModeSet, (uint32_t mode), (override));
    MOCK_METHOD(void, DevicePoweredSet, (uint32_t powered), (override));
    MOCK_METHOD(void, BlockFlagsApply, (), (override));

    // ErrorReport throws ReportedError from now on.
    void ThrowOnErrorReport()
    {
        // ON_CALL sets only the default action and expects nothing. An EXPECT_CALL with its own
        // WillOnce or WillRepeatedly replaces the throw; one without an action still throws.
        ON_CALL(*this, ErrorReport)
            .WillByDefault([](uint32_t code, uint16_t line, const char* file, const char* text) {
                // The null checks are needed because building a std::string from a null pointer is
                // undefined.
                throw ReportedError{code, line, file ? file : "", text ? text : ""};
            });
    }
};
