// Base of the Brondel Mode4 and Mode5 schemes: the first "device blocks
// offset" + 1 good blocks of each socket stay free of image data, and with
// offset 0 the first good block carries a table page of the socket's bad
// blocks, served as one extra logical block after the image.
#pragma once

#include "bbm/SocketPages.h"
#include "bbm/skip/BBMgr_Skip.h"

class BrondelTable : public BBMgr_Skip {
public:
    static constexpr const char* m_spec_func_offset = "device blocks offset";

    using BBMgr_Skip::BBMgr_Skip;
    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    // With the table, one logical block more than the image: the last one.
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    bool BadBlocksReadNotify() override;

protected:
    struct Layout {
        const char* tag;       // 13 ASCII bytes at the start of the page
        uint32_t countBytes;   // the entry count, little-endian, at byte 16
        uint32_t entriesAt;    // first 16-bit little-endian entry
    };
    virtual const Layout& TableLayout() const = 0;

private:
    static constexpr uint32_t kTagBytes = 13;
    static constexpr uint32_t kCountAt = 16;

    bool HasTable() const { return m_dwOffset == 0; }
    // Image blocks that a socket with the most allowed bad blocks holds after
    // the reserved good blocks.
    uint32_t Room() const;
    void BuildTablePage(unsigned dut);

    SocketPages m_pTablePage{*this};
    uint32_t m_dwOffset = 0;
};
