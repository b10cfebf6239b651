// A scripted host for tests of the scheme framework and of schemes: special
// features from a table, an event-log record, miscompare reports with a
// scripted answer, error reports that unwind as the real host's do, and a
// register-file programmer whose active DUTs the test sets.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bbm/BadBlockMgr.h"
#include "tests/support/MockFlashProgAPI.h"

struct Miscompare {
    AlgorithmTypes::DEV_OP_E op;
    uint8_t dut_mask;
    uint32_t address;
    uint16_t value;
    bool operator==(const Miscompare&) const = default;
};

// The error that action reports; a test failure when it reports none.
template <class Action>
ReportedError ErrorFrom(Action action)
{
    try {
        action();
    } catch (const ReportedError& error) {
        return error;
    }
    ADD_FAILURE() << "no error was reported";
    return {};
}

class SchemeTestHost {
public:
    SchemeTestHost();
    ~SchemeTestHost();

    // A small part: 64 blocks of 4 pages of 16 + 4 bytes, an image of 32
    // blocks, at most 2 bad blocks per socket, 8-bit bus.
    BadBlockMgr::BB_SCHEME_PARAMS Params();

    // The DUTs that the platform services report as active (all at first).
    void SetActiveDuts(uint16_t mask);

    testing::NiceMock<MockFlashProgAPI> api;
    std::map<std::string, uint32_t> features;
    std::vector<std::string> event_log;
    std::vector<Miscompare> miscompares;
    // The host's answer to a miscompare report: nonzero goes on.
    int miscompare_answer = 1;
};
