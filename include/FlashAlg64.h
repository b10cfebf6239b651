// The image-paged and 64-bit faces of the algorithm: AlgImagePaging (the
// operations on a window of the image that the host paged in), Alg64 (the
// 64-bit records) and FlashAlg64, which joins them with FlashAlg.
#pragma once

#include <cstdint>

#include "include/FlashAlg.h"

// The host's window of the image for one operation.
struct ImagePageInfo {
    uint8_t* bufferStart;
    uint8_t* lastValid;   // last valid buffer address, inclusive
    uint32_t imageOffset; // image byte offset of bufferStart
    uint32_t firstBlock;
    uint32_t blockCount;
    uint32_t trailer[2];  // all ones in windows the algorithm builds itself
};

class AlgImagePaging {
public:
    virtual ~AlgImagePaging() = default;
    virtual uint32_t Program(ImagePageInfo& info) = 0;
    virtual uint32_t Verify(ImagePageInfo& info) = 0;
    virtual uint32_t VerifySecProt() = 0;
    virtual uint32_t Read(ImagePageInfo& info) = 0;
    // Sets *out to null; true for image paging only.
    virtual bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out);
};

class Alg64 {
public:
    Alg64(DEVSECTORGROUPS* groups, DEVPARMS_64* parms64) : m_devSectorGroups(groups), m_devParms64(parms64) {}
    virtual DEVSECTORGROUPS* GetDevSectorGroups() { return m_devSectorGroups; }
    virtual DEVPARMS_64* GetDevParms64() { return m_devParms64; }
    virtual ~Alg64() = default;

protected:
    DEVSECTORGROUPS* m_devSectorGroups;
    DEVPARMS_64* m_devParms64;
};

class FlashAlg64 : public AlgImagePaging, public FlashAlg, public Alg64 {
public:
    using FlashAlg::Program;
    using FlashAlg::Verify;
    using FlashAlg::Read;

    uint32_t Program(ImagePageInfo& info) override;
    uint32_t Verify(ImagePageInfo& info) override;
    uint32_t VerifySecProt() override;
    uint32_t Read(ImagePageInfo& info) override;
    virtual uint32_t ReadSecProt();

    void PowerUp() override;
    void PowerDown() override;
    uint32_t IDCheck() override;
    uint32_t BlankCheck() override;
    uint32_t Erase() override;
    uint32_t Protect() override;
    uint32_t Function1(void* data, int value) override;
    uint32_t Function2(void* data, int value) override;
    uint32_t Function3(void* data, int value) override;
    uint32_t Op1(void* data, int value) override;
    uint32_t Op2(void* data, int value) override;
    uint32_t Op3(void* data, int value) override;
    uint32_t EraseBlock(int block) override;
    uint32_t ProgramBlock(int block) override;
    uint32_t ProtectBlock(int block) override;

protected:
    // The derived algorithm builds the parts: FlashAlg with its kind and the
    // flash host interface, Alg64 with its records or null.
    FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, DEVSECTORGROUPS* groups, DEVPARMS_64* parms64,
               ALGO_TYPE_E kind = ALGO_TYPE_FLASH64)
        : FlashAlg(parms, pins, sectors, kind, PROG_API_FLASH), Alg64(groups, parms64)
    {
    }
};
