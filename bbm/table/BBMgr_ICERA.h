// BBM ICERA: blocks 0 to H - 1 are header copies, placed one to one; the
// boot code area H to F - 1 holds its copies with spare blocks after them,
// and up to five file-system partitions follow from block F, each with its
// spare blocks up to the next; every area skips its bad blocks from its own
// start. Page 0 of header copy a is its header, page 1 the socket's
// bad-block bitmap, both defined on the little-endian byte view of the page
// (a 16-bit part carries each pair in one bus word):
//
//   header  0: checksum of bytes 4-59; 16: device blocks; 20: a;
//           24 + 4j: first block of boot code copy j (j < 4), 32-bit LE;
//           the image's bytes elsewhere
//   bitmap  main area 00 with bit x mod 8 of byte x / 8 set for each bad
//           block x; spare FF
//
// and a 16-bit code of each 528-byte fragment k at main bytes + 8 + 16k.
// At power-up the scheme reads page 1 of every copy: the union of the
// bitmaps of all copies, each with a good code, is the sockets' bad blocks.
#pragma once

#include <cstdint>
#include <optional>

#include "bbm/BadBlockMgr.h"
#include "bbm/SocketPages.h"

class BBMgr_ICERA : public BadBlockMgr {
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
    int BBMDisturbBlankCheck() override;
    BB_MARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint16_t** buffers) override;
    int BB_TableGetNumPages() override;
    bool BB_GetBadBlockInfo(unsigned char* bad_block_info) override;
    ~BBMgr_ICERA() override;

    // The 14-bit code of n bytes: four parity bits of the bytes' XOR and,
    // from bit 4, the XOR of the indices of the bytes with odd parity.
    static uint16_t mphalnand_ECCCalculate(const unsigned char* data, uint32_t n);
    // The complemented sum of d0 x 256 + d1 x 65536 + d2 over the groups of
    // four bytes, folded to 16 bits by OR.
    static uint32_t CalculateChecksumI4(const unsigned char* data, uint32_t n);

private:
    static constexpr unsigned kPartitions = 5;
    static constexpr uint32_t kBootCopyFields = 4;
    // The first block of each boot code copy on each DUT.
    using BootCopies = uint32_t[kBootCopyFields][4];

    // The blocks to program, and whether partition i is among them.
    uint32_t Programmed() const;
    bool PartitionPresent(unsigned i) const;
    // The code fields of a page in its byte view, filled in fragment order.
    void CodesStore(unsigned char* page) const;
    // Header page `copy` of DUT d from the image page, in the DUT's work page.
    void HeaderBuild(uint32_t dut, uint32_t copy, const unsigned char* image, const BootCopies& boot);
    // The bitmap page of DUT d in its byte view, without the codes.
    void BitmapBuild(uint32_t dut);
    // The work page from its byte view into bus order.
    void ToBus(unsigned char* page);
    // DUT d's first failing area check as an event-log line.
    std::optional<Text> AreaFailure(uint32_t dut) const;

    int32_t m_lLastTablePage = -1;
    uint8_t* m_BadBlockInfo_p = nullptr;
    uint32_t m_dwNumHeaderCpy = 4;
    uint32_t m_dwMaxBBallowedWithinHeaderArea = 0;
    uint32_t m_dwBootCodeBlocks = 1;
    uint32_t m_dwBootCodeCopies = 4;
    uint32_t m_dwImageFSStartBlock = 16;
    uint32_t m_dwFSPartStart[kPartitions] = {};
    uint32_t m_dwFSPartBlocks[kPartitions] = {};
    int64_t m_dwFSPartMaxBB[kPartitions] = {};
    uint32_t m_dwBootSpareBlocks = 0;
    SocketPages m_pbyBitmapPage{*this};
    SocketPages m_pbyWorkPage{*this};
};
