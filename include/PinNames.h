// Programmer lines and NAND signals as the host names them: the device
// records, the construction records and the FPGA driver share these.
#pragma once

#include <cstdint>

enum PIN_NAME_E : uint32_t {
    PIN_EXT_4 = 4,
    PIN_RD_STROBE_1 = 5,
    PIN_WR_STROBE_1 = 6,
    PIN_DUT_CE = 8, // chip enable per DUT through the FPGA
    PIN_RD_STROBE_2 = 9,
    PIN_WR_STROBE_2 = 10,
    PIN_WP = 12,
    PIN_EXT_26 = 26,
    PIN_A0 = 160, PIN_A1, PIN_A2, PIN_A3, PIN_A4, PIN_A5, PIN_A6, PIN_A7,
    PIN_A8, PIN_A9, PIN_A10, PIN_A11, PIN_A12, PIN_A13, PIN_A14, PIN_A15,
    PIN_A16, PIN_A17, PIN_A18, PIN_A19, PIN_A20, PIN_A21, PIN_A22, PIN_A23,
    PIN_A24, PIN_A25, PIN_A26, PIN_A27, PIN_A28, PIN_A29, PIN_A30, PIN_A31,
    PIN_EXT_225 = 225,
    PIN_EXT_226 = 226,
    PIN_EXT_227 = 227,
    PIN_EXT_228 = 228,
};
static_assert(PIN_A9 == 169 && PIN_A19 == 179 && PIN_A31 == 191);
