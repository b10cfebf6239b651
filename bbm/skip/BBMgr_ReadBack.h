// The read-back scheme, for jobs that read a part into an image (and may
// verify the part against it afterwards): a range of chip blocks is read
// one to one, at the same block numbers or moved down to image block 0.
// Blocks that the power-up scan found bad on any socket are neither read
// nor verified unless asked for; no socket is failed for its bad blocks.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

class BBMgr_ReadBack : public BadBlockMgr {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);

    BBMgr_ReadBack(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);

    void Initialize() override;
    void BlockNumTranslate(uint32_t n, uint32_t* phys) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t n, uint32_t page, DATA_MODE_E& mode, unsigned char** data, ImagePageInfo& info) override;
    void PageDataGetRead(uint32_t n, uint32_t page, unsigned char*& data, ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;
    ~BBMgr_ReadBack() override;

private:
    void RangeRead();
    void MarkProgramBuild(uint32_t style);
    void SummaryPost();
    // The chip block that image block n is read from.
    uint32_t ChipBlock(uint32_t n) const { return m_bMoveReadBlocks ? n + m_ReadStartBlock : n; }
    // The first DUT (0-3) whose bad-block list holds chip block b, or -1.
    int BadOnDut(uint32_t b, int from = 0) const;

    bool m_bReadBadBlocks = false;
    bool m_bMoveReadBlocks = false;
    uint32_t m_ReadStartBlock = 0;
    uint32_t m_ReadBlockCount = 0;
    bool m_bDefaultMarkStyle = true;
    uint16_t* m_pSpecialBBmark = nullptr;
};
