// Driver of the programmer's FPGA NAND front end: finds the FPGA kind, maps
// the NAND control signals onto programmer lines, writes command, address
// and data cycles to all DUTs at once or per DUT, compares read data with
// per-DUT results and bit-error counts, and runs the accelerated FPGA's page
// sequencer from its block RAM. Every access goes through the bus, so the
// same driver runs on the programmer and on the simulated one.
#pragma once

#include <cstdint>

#include "include/DevRecords.h"
#include "include/PinNames.h"

class FlashProgAPI;

enum PIN_LEVEL_E : uint32_t {
    PIN_LOW = 0,
    PIN_HIGH = 1,
    PIN_STROBE = 4,
};

// Control-register bit of programmer line An (A0 to A31), else 0.
constexpr uint32_t GetAdxRegValue(uint32_t pin)
{
    return pin >= PIN_A0 && pin <= PIN_A31 ? uint32_t{1} << (pin - PIN_A0) : 0;
}

class NANDHardwareAPI {
public:
    // Fixed offsets from the FPGA base (the 64 KB page of host register 4).
    static constexpr uint32_t kPinControlOffset = 0xA0;
    static constexpr uint32_t kExtPinOffset = 0xA8;
    // Compare control register (16-bit): while bit 3 is set, a gang read
    // compares each DUT with its own per-DUT data register instead of the
    // compare value register. Used by the per-socket (set-mode) verify.
    static constexpr uint32_t kCompareControlOffset = 0x3C;
    static constexpr uint16_t kCompareWithDutData = 0x0008;

    static constexpr uint32_t kSmCtrlOffset = 0x80;
    static constexpr uint32_t kSmCountOffset = 0x84;
    static constexpr uint32_t kSmStartAddrOffset = 0x88;
    static constexpr uint32_t kSmCompQOffset = 0x8C;
    static constexpr uint32_t kSmSwitchMask1Offset = 0x90;
    static constexpr uint32_t kSmSwitchMask2Offset = 0x94;
    static constexpr uint32_t kSmSwitchMask3Offset = 0x98;
    static constexpr uint32_t kSmBitErrOffset = 0xA4;
    static constexpr uint32_t kSmBusyWaitOffset = 0xAC;
    static constexpr uint32_t kRam1Offset = 0x10000;
    static constexpr uint32_t kRam2Offset = 0x12000;
    static constexpr uint32_t kRam3Offset = 0x14000;
    // Timer 1 counter of the controller (16-bit, free running).
    static constexpr uint32_t kTimer1Address = 0xFA20099C;

    static NANDHardwareAPI* CreateObj();
    static void DeleteObj(NANDHardwareAPI* obj);

    NANDHardwareAPI();
    virtual ~NANDHardwareAPI();
    NANDHardwareAPI(const NANDHardwareAPI&) = delete;
    NANDHardwareAPI& operator=(const NANDHardwareAPI&) = delete;

    int Initialize(FlashProgAPI* api, bool legacyMode);
    bool SpeedUpInstalled() const { return m_bSpeedUp != 0; }
    bool IsDUTSpecificCESupported() const { return m_bSpeedUp != 0 && m_fpgaRevision >= 5; }

    // Pins and cycles.
    void InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
    void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level);
    void SetDataPins(uint16_t value, bool write);
    void ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint8_t duts);
    void ExtPinEnable(bool on);
    void AddrWriteSet(const uint16_t* values);
    // One data cycle with a value per DUT (the per-DUT data registers).
    void DataWriteSet(const uint16_t* values);
    void SetCLE(bool on);
    void SetALE(bool on);

    void DataWriteBuff8(const uint8_t* buf, uint32_t bytes);
    void DataWriteBuff16(const uint16_t* buf, uint32_t words);
    // OR of the per-DUT mismatch flags over the buffer.
    uint16_t DataCompareBuff8(const uint8_t* buf, uint32_t bytes);
    uint16_t DataCompareBuff16(const uint16_t* buf, uint32_t words);
    // Mask of the DUTs whose bit errors exceed `limit`; out[d] (when given)
    // receives k | (count << 24) at the element k where DUT d+1 first did.
    uint16_t DataCompareBuff8(const uint8_t* buf, uint32_t bytes, int limit, uint32_t* out);
    uint16_t DataCompareBuff16(const uint16_t* buf, uint32_t words, int limit, uint32_t* out);
    // One gang read that compares each DUT with its own per-DUT data
    // register (the compare control register's bit 3 set for the read and
    // restored after it); answers the per-DUT mismatch flags.
    uint16_t CompareWithDutDataRead();
    // The same read with each DUT's expected value loaded first; the
    // per-DUT data registers are cleared after it.
    uint16_t DataCompareSet(const uint16_t* expected);

    void RestoreHWDefaults();
    void ExceptionThrow(unsigned code, unsigned short line, const char* file, const char* text);

    // Sequencer of the accelerated FPGA.
    void SM_InitNandParameters(const NAND_API_PARMS* parms);
    void SM_SetNandAddr(const uint32_t* five, bool second);
    void SM_SetInterleavedVerify(bool on);
    void SM_SetSwitchMask();
    void SM_ResetSwitchMask();
    void CopyData2BRAM(const uint8_t* data, bool second, uint32_t bytes);
    void SM_DataWriteBuff8(uint32_t bytes, bool second);
    int SM_DataCompareBuff8(uint32_t bytes, bool second, bool mode);
    uint8_t SM_ProgData_GetResult();
    uint8_t SM_VerData_GetResult();
    // Bit errors of the last compare run, four bits per DUT (DUT1 in 0-3).
    uint32_t SM_BitErrorsGet();
    void SM_Clear();
    void SetFPGADefaults();
    void FPGARegisterTest();
    void FPGATest_BRAM();

private:
    uint32_t FpgaBase() const { return m_controlReg & 0xFFFF0000u; }
    uint32_t SecondBuffer() const;
    uint32_t StartValue(uint32_t bytes, bool second) const;
    uint32_t WaitSequencerIdle(uint32_t reads);
    uint8_t SequencerFailure(uint32_t ctrl, const char* prefix);
    void SequencerResetPulse();
    void ModifyControl(uint32_t set, uint32_t clear);
    void PerDutCycle(const uint16_t* values, bool address);
    bool ExtPinsSupported();

    uint32_t m_singleSktBaseAddr = 0;
    uint32_t m_gangSktBaseAddr = 0;
    uint32_t m_cmpValueReg = 0;
    uint32_t m_controlReg = 0;
    uint32_t m_perDutDataReg[4] = {};
    uint32_t m_dutDataReg[4] = {};
    uint32_t m_perDutEnableReg = 0;
    uint32_t m_modeReg = 0;
    uint32_t m_strobeRoutingReg = 0;
    uint32_t m_lineEnableReg = 0;
    uint32_t m_reg9 = 0;
    uint32_t m_socketCtrlReg = 0;
    uint32_t m_extPinReg = 0;
    uint32_t m_ram[3] = {};
    uint32_t m_smCtrlReg = 0;
    uint32_t m_smCountReg = 0;
    uint32_t m_smStartAddrReg = 0;
    uint32_t m_smCompQReg = 0;
    uint32_t m_smSwitchMaskReg[3] = {};
    uint32_t m_pinControlReg = 0;
    uint32_t m_smBitErrReg = 0;
    uint32_t m_smBusyWaitReg = 0;
    uint32_t m_dataBusMask = 0;
    uint32_t m_switchMask = 0;
    uint32_t m_strobeMask = 0;
    uint32_t m_aleBit = 0;
    uint32_t m_cleBit = 0;
    uint32_t m_secondBufStart = 0;
    FlashProgAPI* m_api = nullptr;
    uint8_t m_bLegacyMode = 0;
    uint8_t m_bSpeedUp = 0;
    uint16_t m_fpgaVersion = 12;
    uint8_t m_fpgaRevision = 0;
    PIN_NAME_E m_pinCE{};
    PIN_NAME_E m_pinWE{};
    PIN_NAME_E m_pinOE{};
    PIN_NAME_E m_pinALE{};
    PIN_NAME_E m_pinCLE{};
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(NANDHardwareAPI) == 188, "the driver object's pool size");
#endif
