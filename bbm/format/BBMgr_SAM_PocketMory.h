// Samsung PocketMory Filesystem: seven partitions given by features (plain
// area, TOC, paired blocks, data area, VFL context area, reserve pool, data
// area), repeated in one, two or four banks. The bad blocks of the two data
// areas are replaced from the reserve pool; each bank gets per socket a VFL
// context page listing its bad blocks and a system page with the context
// blocks' status, both with a BCH code per 512-byte sector in their spare
// area. Erased image pages are not programmed.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/SocketPages.h"
#include "bbm/partition/BlockMaps.h"

class BBMgr_SAMSUNG_Pocketmory : public BadBlockMgr {
public:
    static constexpr uint32_t kPartitions = 7;
    static constexpr uint32_t kContextBytes = 2012;
    static constexpr uint32_t kSystemPage = 126;

    BBMgr_SAMSUNG_Pocketmory(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_SAMSUNG_Pocketmory() override;

    // The 7 parity bytes of `count` bytes: the remainder of the data times
    // x^53 divided by (x + 1) m1 m3 m5 m7 over GF(2^13), data bits taken
    // most significant first, the coefficient of x^52 first in bit 7 of
    // parity[0], the low three bits of parity[6] zero.
    static void enc_reg(uint32_t count, const unsigned char* data, unsigned char* parity);

private:
    SchemeServices Services();
    void ReadPartitions();
    void CheckLayout();
    void SetHostMask();
    void Refuse(const char* field, uint32_t n, uint32_t value, const char* bound, uint64_t limit);
    // 0 when the block is listed bad on DUT dut, else 1.
    uint32_t CheckInitialBad(uint32_t block, uint32_t dut) const;
    bool Bad(uint32_t dut, uint32_t block) const { return CheckInitialBad(block, dut) == 0; }
    void MakeVFLCxtLs();
    void MakeContext(uint32_t dut, uint32_t bank);
    bool MapBlocks();
    bool MapSocket(uint32_t dut);
    bool MapBank(uint32_t dut, uint32_t bank);
    bool MapReplaced(uint32_t dut, uint32_t bank, uint32_t n);
    // Fails the socket with a message naming its number; true on stop.
    bool FailNamingSocket(uint32_t dut, const char* format);
    // The last block of partition n inside a bank.
    uint32_t LastOf(uint32_t n) const;
    void MakeSpareData(const unsigned char* main, unsigned char* spare, uint32_t kind) const;

    uint32_t m_dwPad[kPartitions] = {};
    BlockMaps m_pdwBlockMap{m_prog_api_p};
    SocketPages m_pPageBuf{*this};
    uint32_t m_dwPartStart[kPartitions] = {};
    uint32_t m_dwPartEnd[kPartitions] = {};
    uint32_t m_dwPartLength[kPartitions] = {};
    uint32_t m_dwPartOption[kPartitions] = {};
    unsigned char* m_pVFLCxt[4][4] = {};
    uint32_t m_dwBankPhysStart[4] = {};
    uint32_t m_dwBankLogStart[4] = {};
    uint32_t m_dwTotBankNum = 1;
    // The block step of the context area and the data area numbers: 1 or 2.
    uint32_t m_dwStep = 1;
    // Per DUT and bank, the bad blocks in the context's replacement list.
    uint32_t m_dwReplaced[4][4] = {};
    bool m_failed[4] = {};
};
