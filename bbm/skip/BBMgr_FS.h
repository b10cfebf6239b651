// File System style: every image block keeps its block number; each bad
// block is replaced by a block of the replacement area at the device end, and
// page 0 of block 0 carries each socket's map of (bad, replacement) pairs
// after the image's own first eight bytes.
#pragma once

#include "bbm/BadBlockMgr.h"
#include "bbm/SocketPages.h"

class BBMgrFS : public BadBlockMgr {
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
    ~BBMgrFS() override;

    // Assigns the replacement blocks and builds the four map pages; true when
    // the host asked to stop.
    bool BMPBufferGenerate();

private:
    uint32_t m_usRBAStartNo = 0;
    uint32_t m_usRBABlkAmount = 0;
    SocketPages m_pMapPage{*this};
    SocketPages m_pWorkPage{*this};
};
