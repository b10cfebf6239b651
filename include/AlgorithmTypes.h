// The framework's enumerations, shared by the host interface and the algorithm.
#pragma once

#include <cstdint>

class AlgorithmTypes {
public:
    enum ALGO_TYPE_E : uint32_t {
        ALGO_TYPE_GENERIC = 1,
        ALGO_TYPE_FLASH = 2,
        ALGO_TYPE_FLASH64 = 5,
    };

    enum PROG_API_TYPE_E : uint32_t {
        PROG_API_BASIC = 1,
        PROG_API_FLASH = 2,
    };

    enum ALG_SUPPORT_QUERY_E : uint32_t {
        ALG_SUPPORT_IMAGE_PAGING = 0,
    };

    // The device operation named in miscompare reports and busy waits.
    enum DEV_OP_E : uint32_t {
        ID_CHECK = 0,
        BLANK_CHECK = 1,
        ERASE = 2,
        PROGRAM = 3,
        VERIFY = 5,
        READ = 6,
        BB_MARK = 7,
    };

    // 8-bit oscillator frequency code.
    enum OSC_FREQ_E : uint8_t {};
};
