// Pentacor NAND: the image as large as the part keeps its block numbers;
// a bad block below the pool, blocks D - M - 5 to D - 1, is replaced by a
// good pool block counted up from the pool's bottom, and the five table
// blocks, logical T - 5 to T - 1 (T = image blocks - M), take the five
// highest good blocks, NFI the highest. NFI, BBT0 and BBT1 carry the
// bad-block table (two bits per block, 11 good, 00 bad, block b at byte
// (b / 4) mod A of page b / 4A, A the main-area bytes), BBM0 and BBM1 the
// bad-block map (a 16-bit entry per block at byte 2b mod A of page
// b / (A / 2): FFFF, or its replacement less the pool's bottom); everything
// else FF, on a 16-bit part each little-endian pair in one bus word. Each
// table page has a 3-byte code of each 512-byte sector at spare byte
// 40 + 3s, and page 0 of each table block spare byte 1 = 00 and a marker in
// its last four bytes: "fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb". The scan
// takes the scheme's special-mark program.
#pragma once

#include <cstdint>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "bbm/MarkProgram.h"
#include "bbm/SocketPages.h"
#include "bbm/table/ReservePool.h"

class BBMgr_Pentacor_NAND : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;
    ~BBMgr_Pentacor_NAND() override;

    // Builds both tables of every socket and keeps the replacements.
    void MapTableGenerate();
    // The (j + 1)-th good pool block of DUT d counted from the pool's bottom,
    // the replacement of its j-th listed block.
    uint32_t FindReplacement(uint32_t block, uint16_t j, int dut);
    void UPDATE_BBT(uint32_t block, unsigned char* table);
    void UPDATE_BBM(uint32_t block, unsigned char* table, uint32_t replacement);
    // Spare byte 1 = 00 and the marker of table block `block` in `page`.
    void InsertTableMarker(uint32_t block, unsigned char* page);

    // The 3-byte code of 512 bytes read as 256 words, low byte first (type
    // 1) or high byte first (type 2): column parities of the words' bit
    // positions and line parities of their indices, clear ones then set
    // ones, not inverted.
    static void ECC_Hamming_3BYTE(const unsigned char* sector, unsigned char* ecc, uint32_t type);

private:
    static constexpr uint32_t kTableBlocks = 5;

    uint32_t TableStart() const { return m_image_blocks - m_blk_bad_max - kTableBlocks; }
    uint32_t PoolStart() const { return m_dev_blocks - m_blk_bad_max - kTableBlocks; }
    // The table page `page` of a table buffer into DUT d's work page, with
    // its codes, in bus order.
    unsigned char* TablePage(uint32_t dut, const std::vector<uint8_t>& table, uint32_t pages, uint32_t page);

    uint32_t m_dwBBTPages = 0;
    uint32_t m_dwBBMPages = 0;
    uint16_t m_wMarkerLen = 4;
    std::vector<uint8_t> m_pbyBlankPage;
    std::vector<uint8_t> m_pbyBBT[4];
    std::vector<uint8_t> m_pbyBBM[4];
    SocketPages m_pbyWorkPage{*this};
    MarkProgram m_pwSpecialMark{m_prog_api_p};
    ReservePool m_pool{*this, ReservePool::Direction::Upward};
};
