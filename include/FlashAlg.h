// The host-facing algorithm framework: TWAlgorithm, the root the host holds,
// and FlashAlg, the flash-device interface with a default for every
// operation that reports it unsupported.
#pragma once

#include <cstdint>

#include "include/AlgorithmTypes.h"
#include "include/DevRecords.h"
#include "include/ProgAPI.h"

class TWAlgorithm : public AlgorithmTypes {
public:
    // Bit 31 of the kind word: the object lives in the aligned-buffer pool.
    static constexpr uint32_t kInPoolBit = 0x80000000u;

    TWAlgorithm(DEVPARMS* parms, DEVPINS* pins);
    TWAlgorithm(DEVPARMS* parms, DEVPINS* pins, ALGO_TYPE_E kind, PROG_API_TYPE_E apiType);

    virtual void ProgApiPtrSet(ProgAPI* api);
    virtual void Initialize();
    virtual DEVPARMS* GetDevParms();
    virtual DEVPINS* GetDevPins();
    virtual uint32_t AlgoTypeGet();
    virtual PROG_API_TYPE_E APITypeGet();
    virtual void PowerUp();
    virtual void PowerDown();

    // Tears down the object the host was given, by its kind.
    static void AlgorithmDestruct(TWAlgorithm* p);

protected:
    ~TWAlgorithm() = default;
    FlashProgAPI* Host() const { return static_cast<FlashProgAPI*>(m_progApi); }

    ProgAPI* m_progApi = nullptr;
    DEVPARMS* m_devParms;
    DEVPINS* m_devPins;
    uint32_t m_algoType;
    PROG_API_TYPE_E m_apiType;
    uint32_t m_baseAddr = 0;
    uint32_t m_gangSktBaseAddr = 0;
    uint32_t m_baseAddrCopy1 = 0;
    uint32_t m_gangSktBaseAddrCopy1 = 0;
    uint32_t m_baseAddrCopy2 = 0;
    uint32_t m_gangSktBaseAddrCopy2 = 0;
    uint32_t m_baseAddr2 = 0;
    uint32_t m_baseAddr3 = 0;
};

class FlashAlg : public TWAlgorithm {
public:
    FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors);

    void ProgApiPtrSet(ProgAPI* api) override;
    void PowerUp() override;
    void PowerDown() override;

    virtual uint32_t IDCheck();
    virtual uint32_t BlankCheck();
    virtual uint32_t Erase();
    virtual uint32_t Program();
    virtual uint32_t Protect();
    virtual uint32_t Verify();
    virtual DEVSECTORS* GetDevSectors();
    virtual uint32_t GetNumSectors();
    virtual uint32_t Read();
    virtual uint32_t Function1(void* data, int value);
    virtual uint32_t Function2(void* data, int value);
    virtual uint32_t Function3(void* data, int value);
    virtual uint32_t Op1(void* data, int value);
    virtual uint32_t Op2(void* data, int value);
    virtual uint32_t Op3(void* data, int value);
    virtual uint32_t EraseBlock(int block);
    virtual uint32_t ProgramBlock(int block);
    virtual uint32_t ProtectBlock(int block);
    // Kinds 3 and 4 are deleted through this slot.
    virtual ~FlashAlg() = default;

protected:
    // For derived kinds: the kind word and host interface they declare.
    FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, ALGO_TYPE_E kind, PROG_API_TYPE_E apiType);
    // Reports error 33 (operation not supported) for `file` and `line`.
    void ReportUnsupported(uint16_t line, const char* file);

    FlashProgAPI* m_flashApi = nullptr;
    DEVSECTORS* m_devSectors;
};
