// VNT NAND Training: the image covers the part. Its user blocks keep their
// numbers; a bad one is replaced by the next good block of a reserved block
// area (RBA) of "Bad Block Table Size" + 2 blocks at the end of the part.
// The last two image blocks are table blocks on each socket's two highest
// good blocks, the image's pages with:
//
//   page 0   main bytes 12-13: the next free replacement block, 16-bit LE
//   page 3   main bytes from 0: the bit mask, FF with bit B mod 8 of byte
//            B / 8 cleared for each bad block B below the RBA
//   page 4+  main bytes from 0: the bad blocks below the RBA, ascending,
//            16-bit LE, FF beyond; half a main area per page
//
// and, on pages of more than 512 main words, an 11-bit parity pair of each
// 256-byte chunk of the first 2048 main bytes in the spare area. A 16-bit
// part carries the same bytes, each bus word holding a little-endian pair.
#pragma once

#include <cstdint>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "bbm/SocketPages.h"
#include "bbm/table/ReservePool.h"

class BBMgr_MTK_VNT : public BadBlockMgr {
public:
    BBMgr_MTK_VNT(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_MTK_VNT() override;

    // Places the table blocks and the replacements of every socket and
    // builds its tables; true when the host asked to stop.
    bool CalculateReplacementBlks();
    // The parities of a 256-byte chunk over its bit positions p = 8 x byte
    // + bit: bit k of the first of the bits whose p has bit k set, of the
    // second of those whose p has it clear (k = 0 to 10).
    static uint16_t calculate_ecc1(const unsigned char* chunk);
    static uint16_t calculate_ecc2(const unsigned char* chunk);

private:
    // Stores the parities of the 8 chunks of the first 2048 main bytes of a
    // page in memory order into its spare area.
    void UpdateECCLargeBlk(unsigned char* page) const;
    // Writes table page `page` over the image page in DUT d's page buffer.
    void TablePageWrite(uint32_t dut, uint32_t page);
    uint32_t TablePages() const;

    uint32_t m_usBBTSize = 0;
    uint32_t m_usBitMaskSize = 0;
    uint32_t m_dwRBASize = 0;
    uint32_t m_dwRBAStart = 0;
    uint32_t m_dwUBAStart = 0;
    uint32_t m_dwUserBlocks = 0;
    uint32_t m_dwNextRepBlk[4] = {};
    uint32_t m_dwTableBlk[4][2] = {};
    std::vector<uint8_t> m_pBBTable[4];
    std::vector<uint8_t> m_pBitMask[4];
    SocketPages m_pPageBuf{*this};
    ReservePool m_pool{*this, ReservePool::Direction::Upward};
};
