// Skip_MX31: the DPS skip placement for i.MX31 boot code on 8-bit parts of
// 2048 + 64 byte pages. Pages 0 to 7 of each of the last four image blocks
// are the socket's patched copy of the DPS block, whose twelve 528-byte
// sectors carry the controller's Hamming codes again.
#pragma once

#include "bbm/format/DpsSkip.h"

class BBMgr_Skip_MX31 : public DpsSkip {
public:
    // "Bad Block Marker Offset" 1 on 2048-word pages moves the mark to spare byte 48.
    BBMgr_Skip_MX31(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    ~BBMgr_Skip_MX31() override;

protected:
    void FinishCopy(unsigned dut) override;
};
