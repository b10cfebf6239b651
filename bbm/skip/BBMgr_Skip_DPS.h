// Skip with DPS: the skip placement, except that the last four image blocks
// go to the last four good blocks of each socket, and page 0 of each of them,
// which holds a DPS, is patched per socket: its block numbers follow that
// socket's bad blocks, its bad-block count is filled in and the ECC of each
// 528-byte sector is recomputed. 8-bit parts with 2048 + 64 byte pages.
#pragma once

#include "bbm/SocketPages.h"
#include "bbm/skip/MarkProgramSkip.h"

class BBMgr_Skip_DPS : public MarkProgramSkip {
public:
    using MarkProgramSkip::MarkProgramSkip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    // A read job stops before the four DPS blocks.
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    ~BBMgr_Skip_DPS() override;
    using MarkProgramSkip::BlockNumTranslate;
    void BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t start) override;

    // The sector ECC of 256 16-bit words, each two data bytes with the first
    // in the low half: bits 0 to 7 for spare byte 6 of the sector, 8 to 15
    // for spare byte 7, 16 to 23 for spare byte 8.
    static uint32_t make_ecc_256word(const uint16_t* words);

private:
    void PatchDps(unsigned dut, uint8_t* page) const;
    uint32_t Forward(unsigned dut, uint32_t block) const;
    uint32_t Backward(unsigned dut, uint32_t block) const;

    SocketPages m_pDPSPage{*this};
};
