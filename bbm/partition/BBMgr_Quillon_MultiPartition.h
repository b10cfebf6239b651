// Quillon MultiPartition: a boot-code partition from block 0, a tokens
// partition and an OS-image partition at fixed device blocks, each placed
// by skipping the socket's bad blocks from its start. The boot-code and
// tokens partitions end in a reserve of blocks ("... MaxBB") that is not
// programmed and takes their shifted data; the OS-image partition's reserve
// is the blocks above the programmed range at the device end. A socket with
// more bad blocks in a partition than its reserve is failed.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_QuillonMP : public BadBlockMgr {
public:
    BBMgr_QuillonMP(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    // A reserve block goes to the highest block that no socket lists, when
    // that lies above the programmed range, else nowhere; any other block
    // skips from its partition's start, and nowhere on a socket where that
    // passes the device end.
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    // The image, up to the device less the OS-image partition's reserve.
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_QuillonMP() override;

private:
    uint32_t Feature(const char* name, const char* missing);
    bool InReserve(uint32_t logical) const;

    uint32_t m_dwBootCodeMaxBB = 0;
    uint32_t m_dwTokensMaxBB = 0;
    uint32_t m_dwTokensPhyStartBlock = 0;
    uint32_t m_dwOSImagePhyStartBlock = 0;
};
