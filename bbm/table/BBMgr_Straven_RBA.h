// Straven RBA style: a reserved block area (RBA) of R blocks below block E
// (the device end unless set), and per socket a replacement table in block
// 0. Page 0 carries the header and the table, a later page a copy of the
// table (page 30 byte 0 of 512-byte pages, page 63 byte 1024 of 2048-byte
// pages); the rest of block 0 and every other block keep the image's bytes.
// Header fields are 32-bit values in the byte order that "Svk: Data Swap
// Mode" chooses (2 little-endian, 1 halves exchanged, else big-endian):
//
//   68   manufacturer ID, device ID, 0 (8, 8 and 16 bits)
//   72   block size in main-area words; 76 device size in main-area words
//   104  the most bad blocks allowed; 108 the table copy's byte offset in
//        block 0; 132 main-area bytes per page
//   176  per listed bad block, ascending: replacement + bad x 65536, the
//        replacement FFFF for a bad block of the RBA; then FF FF FF FF,
//        where the table has room, to end it
//
// The protected sector of each written page (main bytes 0-511, 1024-1535 on
// page 63) gets in its 16 spare bytes 00, the low byte of its CRC-16/MCRF4XX
// three times and its 32-bit ECC word three times, little-endian, both over
// the sector with the bytes of every 32-bit word reversed.
//
// At power-up the scheme reads page 0 of block 0 of every socket: a page
// whose header and protection are this scheme's gives the socket's bad
// blocks from its table; a socket without one makes the scan fall back to
// the factory marks.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/SocketPages.h"
#include "bbm/table/ReservePool.h"

class BBMgrStravenRBA : public BadBlockMgr {
public:
    BBMgrStravenRBA(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    // The same; the third argument is not used.
    virtual void BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t unused);
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    BB_MARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint16_t** buffers) override;
    int BB_TableGetNumPages() override;
    bool BB_GetBadBlockInfo(unsigned char* bad_block_info) override;
    ~BBMgrStravenRBA() override;

    // The 16 spare bytes of a 512-byte sector: 00, the CRC's low byte three
    // times, the ECC word three times.
    static void GenerateECCandCRC_512(const unsigned char* sector, unsigned char* spare);

private:
    // A 32-bit field in the chosen byte order.
    void FieldStore(unsigned char* at, uint32_t value) const;
    uint32_t FieldLoad(const unsigned char* at) const;
    void HeaderBuild(uint32_t dut);
    // Whether page 0 as read holds this scheme's header and protection.
    bool HeaderValid(const unsigned char* page) const;
    // The table copy's page, its byte in that page and the spare bytes of
    // its protected sector.
    uint32_t CopyPage() const { return m_dwTableOffset / m_mainarea_sz_bytes; }
    uint32_t CopyAt() const { return m_dwTableOffset % m_mainarea_sz_bytes; }
    // The most entries both copies hold, and the bytes of DUT d's table.
    uint32_t TableRoom() const;
    uint32_t TableBytes(uint32_t dut) const;

    uint32_t m_dwReservedBlocks;
    uint32_t m_dwNextReservedBlock;
    uint32_t m_dwDataSwapMode = 2;
    uint32_t m_dwManufactoryID = 0xFF;
    uint32_t m_dwDeviceID = 0xFF;
    uint32_t m_dwTableOffset = 0;
    int32_t m_lTableFound[4] = {-1, -1, -1, -1};
    uint8_t* m_BadBlockInfo_p = nullptr;
    SocketPages m_pHeaderBuf{*this};
    SocketPages m_pPageBuf{*this};
    ReservePool m_pool{*this, ReservePool::Direction::Downward};
};
