// Base of the Samsung control-block schemes (GBBM2, GBBM v2.2, XSR): on top
// of the replacement from both ends of the reserved area, each socket's PCB
// pages (bbm/table/PcbPages) built at every power-up in page buffers of one
// page each, one per kind and DUT, and served for the PCB blocks; user
// blocks come from the image. A socket whose map tables cannot hold its bad
// blocks is failed and gets no PCB pages.
#pragma once

#include <cstdint>
#include <memory>

#include "bbm/table/PcbPages.h"
#include "bbm/table/RbaReplacement.h"

class PcbScheme : public RbaReplacement {
public:
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;

    // Builds every socket's pages; true when the host asked to stop.
    virtual bool PCBBufferGenerate();

protected:
    // The spare bytes of 512-word pages on a 16-bit bus.
    enum class WideSmallSpare {
        Markers,  // FE at bytes 5 and 21
        Blank,    // all 0xFF
        AsNarrow, // as on an 8-bit bus, over the buffer's first 512 bytes
    };
    // The code in bytes 8 and up of a large page's spare, taken over the
    // page's first 512 bytes before the 16-bit exchange.
    enum class LargeCode { None, Xsr, Pia };
    struct Style {
        ControlBlocks blocks;
        uint32_t map_room;    // most listed blocks a socket's map tables take
        uint32_t map_sectors; // sectors of a map table page; 0: all the main area holds
        WideSmallSpare wide_small_spare;
        LargeCode large_code;
    };

    // A page that is no buffer: all 0xFF.
    static constexpr unsigned kBlank = PcbPages::kKinds;

    PcbScheme(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset, const Style& style);

    // Steps of Initialize shared by the schemes with a user area from U:
    // reads R and U and posts them with M; makes the layout checks and
    // counts the user blocks; selects the PCB logical blocks in both host
    // masks and applies the masks.
    void ReadRbaAndUbaStarts();
    void CheckLayout();
    void SelectPcbBlocks();

    // Makes the page buffers, all 0xFF: the kind pages in `kind_pages` (28
    // pages, slot of kind k for DUT d at PageSlot(k) + d) or on the heap, and
    // the compose pages, the blank page and a work page on the heap.
    void AllocatePages(uint8_t* kind_pages = nullptr);
    virtual uint32_t PageSlot(unsigned kind) const { return 4 * kind; }
    uint8_t* KindPage(unsigned kind, unsigned dut) const { return m_kind_page[kind][dut]; }
    uint8_t* WorkPage() const { return m_work; }

    // Before the replacements of a power-up: what the pages take from the
    // features.
    virtual void PreparePages() {}
    // Writes the main areas of DUT dut's pages into their 0xFF buffers and
    // finishes each with FinishPage.
    virtual void BuildPages(unsigned dut) = 0;
    // Serves page `page` of PCB block k (0 to PcbCount() - 1).
    virtual void PcbPageGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                            ImagePageInfo& info) = 0;
    // Whether a request for logical block 511 is traced.
    virtual bool Trace511() const { return false; }

    // The pieces of BuildPages: a header naming `partner`, a map table of
    // kind 3 or 4, an empty map page (kind 5), each with FinishPage.
    void BuildHeader(unsigned kind, unsigned dut, uint32_t partner);
    void BuildMap(unsigned kind, unsigned dut);
    void BuildEmptyMap(unsigned dut);
    // The spare bytes of a page whose main area is written, then the bus
    // order of the whole page.
    void FinishPage(unsigned kind, unsigned dut);

    bool SmallPages() const { return m_page_size == 512; }
    // Error 552 for page sizes the PCB pages do not have.
    void CheckPageGeometry() const;

    // Serving: the blank page to every DUT, a kind's page to each socket
    // with pages, or a page that `compose(page, dut)` assembles in the
    // DUT's compose page.
    void ServeBlank(unsigned char** data) const;
    void ServeKind(unsigned kind, unsigned char** data) const;
    template <class Compose>
    void ServeComposed(unsigned char** data, Compose compose) const
    {
        for (unsigned dut = 0; dut < 4; ++dut) {
            data[dut] = nullptr;
            if (!m_built[dut])
                continue;
            compose(m_compose[dut], dut);
            data[dut] = m_compose[dut];
        }
    }
    // PCB blocks N + k of the six-block layout.
    static constexpr uint32_t kFirstUpcb = 2;
    static constexpr uint32_t kSecondUpcb = 3;
    static constexpr uint32_t kFirstLpcb = 4;
    static constexpr uint32_t kSecondLpcb = 5;
    // The six-block layout on 512-word parts: the unlocked header on pages
    // 0-1 and the unlocked map from page 4 of the first UPCB, the locked
    // header on pages 0-1, the partition page on 2-3 and the locked map from
    // page 4 of the first LPCB; on a 16-bit bus page 0, page 1 and pages 2-3
    // of each, each with its first 512 bytes twice.
    void ServeSmallPage(uint32_t k, uint32_t page, unsigned char** data) const;
    // The XSR pages of DUT dut: the unlocked header naming the second UPCB,
    // the partition page, the locked header naming `locked_partner`, both
    // maps and the empty map page.
    void BuildXsrPages(unsigned dut, uint32_t version, const PcbPages::PartitionEntry* entries, uint32_t count,
                       uint32_t locked_partner);
    // The XSR page map: on 512-word parts that of ServeSmallPage; on large
    // parts page 0 of the first UPCB the unlocked header and a blank pair,
    // page 0 of the first LPCB the locked header and the partition page,
    // page 1 of each its map with the empty map sector; every group the
    // spare of its buffer.
    void ServeXsrPage(uint32_t k, uint32_t page, unsigned char** data) const;
    // A map page of a large part: the map's sector and the empty map page.
    void ComposeMapPage(uint8_t* page, unsigned map_kind, unsigned dut) const;

private:
    uint32_t MapSectors() const;
    // Most entries of one area's map that reach the part.
    uint32_t AreaRoom() const;
    bool MapsFit(unsigned dut) const;

    Style m_style;
    std::unique_ptr<uint8_t[]> m_store;
    uint8_t* m_kind_page[PcbPages::kKinds][4] = {};
    uint8_t* m_compose[4] = {};
    uint8_t* m_blank = nullptr;
    uint8_t* m_work = nullptr;
    bool m_built[4] = {};
};
