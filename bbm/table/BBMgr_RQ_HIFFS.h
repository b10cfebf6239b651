// MTK_MTD_MP (ID 214): a pool of M + 2 blocks at the end of the part (M the
// allowed bad blocks, at most 118) holds, from its bottom, two map blocks
// and, from its top down, the replacements of the bad blocks below it.
// Page 0 of each map block carries a 512-byte map sector:
//
//   0-3      signature 0E C7 B3 5D
//   4        1 in map block 2 (the pool's first good block), 0 in map block 1
//   5-11     00
//   12 + 4u  pool block P0 + u (u < 120): FF FF FF FF, byte 3 00 for
//            u <= M + 1; bytes 0-2 the bad block it replaces (24-bit
//            little-endian), or byte 0 FC for a map block, F9 for a bad one
//   492-507  00
//   508-511  the 32-bit sum of the 127 little-endian words before it
//
// and FF beyond; each socket's sectors follow its own bad blocks.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/SocketPages.h"
#include "bbm/table/ReservePool.h"

class BBMgr_RQ_HIFFS : public BadBlockMgr {
public:
    BBMgr_RQ_HIFFS(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_RQ_HIFFS() override;

private:
    void SectorsBuild(uint32_t dut);

    uint32_t m_dwMapLogBlk1 = 0;
    uint32_t m_dwMapLogBlk2 = 0;
    uint32_t m_dwPoolStart = 0;
    uint32_t m_Map_PhyBlk_1[4] = {};
    uint32_t m_Map_PhyBlk_2[4] = {};
    ReservePool m_pool{*this, ReservePool::Direction::Downward};
    SocketPages m_pMapSector1{*this};
    SocketPages m_pMapSector2{*this};
};
