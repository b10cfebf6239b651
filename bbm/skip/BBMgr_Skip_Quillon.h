// Skip Quillon: the skip placement, and in page 15 of image block 0 a table
// of the socket's bad blocks between two markers, little-endian, with a CRC
// of the main area in the spare area. A socket with more than two bad blocks
// among blocks 0 to 3 fails.
#pragma once

#include "bbm/SocketPages.h"
#include "bbm/skip/SkipPlacement.h"

class BBMgr_Skip_Quillon : public SkipPlacement {
public:
    static constexpr uint32_t kTableStartMark = 0xBAADFACE;
    static constexpr uint32_t kTableEndMark = 0xCAFEDEAF;
    static constexpr uint32_t kTablePage = 15;

    using SkipPlacement::SkipPlacement;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_Skip_Quillon() override;

    // CRC of the polynomial 0x04C11DB7, most significant bit first, over
    // `len` (4 or more) bytes: the first four bytes inverted into the
    // register, each further byte shifted in at the bottom, the result
    // inverted.
    static uint32_t calc_crc(const unsigned char* buf, int len);

private:
    bool MapBlocks();
    void BuildTablePage(unsigned dut);

    SocketPages m_pTablePage{*this};
    uint32_t m_dwTableCount[4] = {};
};
