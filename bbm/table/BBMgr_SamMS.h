// Samsung Windows CE style: the top "BB: max allowed" blocks M of the part
// are a reserve; the highest good block of the top M + 1 is each socket's
// table block T, which the last logical block D - M - 1 maps to, and every
// bad block of the part is replaced by a good block counted down from T - 1.
// The image is shifted by one page: device page p (counted over the blocks
// below T) receives image page p + 1, and page 0 of T the image's first
// page. Pages 1 on of T hold the bad-block fix-up table (BBFI): 16-bit
// slots, low byte first whatever the bus width, filling the main area of
// each page (half a page's bytes are its slots, its spare area follows):
// slot 0 the bad blocks counted, then one slot per device block, FFFF or
// its replacement. A page whose main slots are all filled gets the image's
// first spare area with the 512-byte code of its first 512 bytes in spare
// bytes 8 to 10; a last page partly filled keeps FF.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/table/ReservePool.h"

class BBMgr_SamMS : public BadBlockMgr {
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
    ~BBMgr_SamMS() override;

private:
    // The logical block that the table block takes.
    uint32_t TableLogical() const { return m_dev_blocks - m_blk_bad_max - 1; }
    // Slots per page and main slots per page.
    uint32_t PageSlots() const { return m_page_sz_bytes / 2; }
    uint32_t MainSlots() const { return m_mainarea_sz_bytes / 2; }
    // Builds DUT d's table; answers the bad blocks counted.
    uint32_t TableBuild(uint32_t dut);
    // The byte of the table where slot `main_slot` of the main slots lies.
    uint32_t SlotAt(uint32_t main_slot) const;
    bool TooMany(uint32_t dut);

    struct Socket {
        uint32_t m_dwTableBlock;
        uint32_t m_dwBadCount;
        uint32_t m_dwFirstReplacement;
        uint8_t* m_pbyBBFI;
    };
    Socket m_socket[4] = {};
    uint8_t* m_pbyFirstPage = nullptr;
    uint8_t* m_pbyLastPage = nullptr;
    uint8_t* m_pbySpareTemplate = nullptr;
    uint32_t m_dwBBFISize = 0;
    uint32_t m_dwSpareBytes = 0;
    ReservePool m_pool{*this, ReservePool::Direction::Downward};
};
