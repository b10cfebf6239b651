// Skip_MX51: the DPS skip placement for i.MX51 boot code on 8-bit parts of
// 4096 + 224 byte pages (sectors of 512 data and 26 spare bytes). Pages 0 to
// 3 of each of the last four image blocks are the socket's patched copy of
// the DPS block, with the i.MX51 fields and the BCH code of its first two
// sectors; page 0 of the image block that the DPS entries name last, the
// boot loader's "BADT" table, receives the socket's bad-block list. The scan
// takes the scheme's mark program.
#pragma once

#include "bbm/MarkProgram.h"
#include "bbm/SocketPages.h"
#include "bbm/format/DpsSkip.h"

class BBMgr_Skip_MX51 : public DpsSkip {
public:
    // "Bad Block Marker Offset" 0, 2 or 3 on 4096-word pages sets the mark
    // offset 0, 96 or 183.
    BBMgr_Skip_MX51(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    bool HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;
    ~BBMgr_Skip_MX51() override;

protected:
    void FinishCopy(unsigned dut) override;

private:
    void FindTableBlock();
    void BuildMarkProgram();
    // The socket's list into its copy of the BADT page; true when the host
    // said stop at a signature failure.
    bool FillTablePage(unsigned dut, uint8_t* page);

    uint32_t m_dwMainBytes;
    uint32_t m_dwSpareBytes;
    MarkProgram m_pSpecialMark{m_prog_api_p};
    // The image block of the BADT page; kNoBlock when the DPS entries name none.
    uint32_t m_BBTBlock = kNoBlock;
    SocketPages m_pPageBuf{*this};
};
