// Datalight FlashFX Pro 3.3: the image covers the part, whose last maxbad
// blocks are a reserved area. Every bad block below it is replaced by a good
// block counted down from the top, past the two highest good blocks, which
// hold the "dBBM5.00" header (in place of the image's block image - 2) and
// its next position. The header lists each reserved block's use and ends its
// fixed part with a CRC-32.
#pragma once

#include <cstdint>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "bbm/SocketPages.h"
#include "bbm/table/ReservePool.h"

class BBMgrDatalight_v33 : public BadBlockMgr {
public:
    BBMgrDatalight_v33(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;
    ~BBMgrDatalight_v33() override;

    // Writes the header of every socket that can be served; true when the
    // host asked to stop.
    virtual bool BMPBufferGenerate();

protected:
    // The pages of the header block that hold header bytes.
    bool IsHeaderPage(uint32_t block, uint32_t page) const;

    uint32_t m_header_bytes = 0;
    std::vector<unsigned char> m_header_buf[4];
    SocketPages m_page_buf{*this};
    uint32_t m_ReservedAreaBlocks = 0;
    uint32_t m_serial_number = 0;
    uint32_t m_HeaderPhyBlock[4];
    uint32_t m_HeaderPhyBlockNext[4];

private:
    bool PlaceSocket(uint32_t dut);
    void WriteHeader(uint32_t dut);

    // Replacements below the header block, down to the reserved area's start.
    ReservePool m_pool{*this, ReservePool::Direction::Downward};
};
