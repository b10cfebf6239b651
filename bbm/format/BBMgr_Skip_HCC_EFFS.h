// Skip HCC EFFS: the skip placement, and in the last page of image block 0
// each socket's bad-block list page for the HCC EFFS file system: two
// signatures, the socket's bad blocks, a CRC over the list and a check word
// over the main area in the spare area. 2048-byte pages.
#pragma once

#include <cstdint>

#include "bbm/SocketPages.h"
#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_Skip_HCC_EFFS : public BBMgr_Skip {
public:
    BBMgr_Skip_HCC_EFFS(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_Skip_HCC_EFFS() override;

    // The CRC of the list: the EFFS CRC (0x00011021 reflected, from 1).
    static uint32_t CalculateECC_Page63_CRC32(const unsigned char* data, uint32_t length);
    // The XOR over every set bit g (8 x byte + bit) of (g + 1) x 0xFFFF.
    static uint32_t CalculateECC_SpareArea(const unsigned char* data, uint32_t length);

private:
    void BuildListPage(uint32_t dut);

    uint32_t m_dwPageBytes;
    SocketPages m_pListPage{*this};
};
