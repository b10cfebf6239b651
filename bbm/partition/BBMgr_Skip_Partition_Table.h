// Skip in Partitions with Table: image blocks placed pair by pair (an even
// block and the odd one after it, usable only when both are good) in
// partition 0 (blocks 0 to the table start, not programmed) and the table
// partition (from "SPWT:Table Partition Start Block" up to the blocks kept
// free at the device end), the spare pairs after it counted. The first
// eight blocks of the table partition carry table pages: each socket's copy
// of the image page gets the physical pairs of the data area, the good and
// lost block counts and the spare pairs written in, and a fresh 13-byte BCH
// code in the spare area of every sector it touches.
#pragma once

#include "bbm/BadBlockMgr.h"
#include "bbm/SocketPages.h"
#include "bbm/partition/BlockMaps.h"

class BBMgr_Skip_Partition_Table : public BadBlockMgr {
public:
    // Bytes of the BCH message (a 512-byte sector and 3 spare bytes) and of its code.
    static constexpr uint32_t kBchMessageBytes = 515;
    static constexpr uint32_t kBchCodeBytes = 13;

    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    // phys[d] = entry `logical` of DUT d's map.
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    // The image, up to the device less the free blocks.
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    // A table page: one patched copy per socket; any other page as the base.
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_Skip_Partition_Table() override;

    // The binary BCH code over GF(2^13) (0x201B) correcting 8 bit errors, of
    // 515 message bytes taken in the order 1, 0, 3, 2, ..., 511, 510, 514,
    // 513, 512, each from bit 0 up, the first bit the highest power of the
    // message: bit k of ecc byte i is the coefficient of x^(8i + k) of the
    // remainder. The message is left as it is.
    static void Ecc_13B_BCH(const unsigned char* data, unsigned char* ecc);

private:
    void ReadSettings();
    void CheckSettings();
    void CheckGeometry();
    bool MapBlocks();
    // Places the pairs of logical blocks from `logical` below `end` from
    // device block `place` on; both move on to where the walk stops.
    void MapPairs(uint32_t dut, uint32_t& logical, uint32_t end, uint32_t& place);
    void CountLost(uint32_t dut);
    // Whether page `page` of logical block `block` is a table page, and its index k.
    bool TablePage(uint32_t block, uint32_t page, uint32_t& k) const;
    // The highest table-page index on this part's geometry.
    uint32_t LastTableIndex() const;
    void Patch(uint32_t dut, uint8_t* page, uint32_t block, uint32_t pageIndex, uint32_t k) const;
    void UpdateInfo(uint8_t* field, uint32_t value) const;

    BlockMaps m_dwBlockMap{m_prog_api_p};
    SocketPages m_pPageBuf{*this};
    uint32_t m_dwDevPartitionSt[2] = {};
    uint32_t m_dwDevPartitionLen[2] = {};
    uint32_t m_dwDataPartStart = 0;
    uint32_t m_dwFreeBlockNum = 0;
    uint32_t m_dwGoodBlockCnt[4] = {};
    uint32_t m_dwLostBlockCnt[4] = {};
    uint32_t m_dwExtPairCnt[4] = {};
};
