// The relocation-table schemes of Monahans targets. The image keeps its
// block numbers; each socket's bad blocks are relocated to good blocks
// counted down from block N - 1, the top of a reserved area of R blocks, and
// the socket's relocations are written as the "NR" relocation table into
// the last page of block 0:
//
//   0-1       "NR"
//   2-3       n, the socket's listed bad blocks, 16-bit little-endian
//   4 + 4j    entry j: bad block, then its relocation (FFFF for a bad block
//             at or above N - R), 16-bit little-endian each
//   to 3 + 4R FF
//   the rest  the image's own bytes of that page; with "Spare area" set, a
//             6-byte code of each 512-byte sector at spare byte 40 + 6s.
//
// On a 16-bit part each bus word carries the little-endian pair, the host's
// swap flag notwithstanding. The schemes differ only in the sector code.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/SocketPages.h"
#include "bbm/table/ReservePool.h"

class MonahansTable : public BadBlockMgr {
public:
    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    // The same; the third argument is not used.
    virtual void BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t unused);
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;

protected:
    // `name` is the scheme's class name, which its trace lines carry.
    MonahansTable(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset, const char* name);

    // Reads the scheme's own settings of the sector code, after "Spare area".
    virtual void CodeSettingsRead() {}
    // Stores the code of the 512-byte sector at `sector` into the six spare
    // bytes at `code`, in the page buffer's bus order.
    virtual void SectorCodeStore(const unsigned char* sector, unsigned char* code) = 0;

    uint32_t m_dwReservedBlocks = 16;
    uint32_t m_dwNextReservedBlock;
    uint8_t m_bUpdateEcc = 0;
    uint8_t m_bForceFillFF = 0;

private:
    // Bytes 0 to 3 + 4R of the page: header and entries.
    uint32_t TableBytes() const { return 4 * m_dwReservedBlocks + 4; }
    void TableBuild(uint32_t dut);

    const char* m_name;
    ReservePool m_pool{*this, ReservePool::Direction::Downward};
    SocketPages m_pbyTablePage{*this};
};
