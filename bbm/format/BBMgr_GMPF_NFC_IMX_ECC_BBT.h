// Generic MPF NFC_IMX_ECC & BBT: the i.MX generic multiple-partition scheme
// with one table "Bbt0" in logical block D - 1, built for all four sockets.
// With L a quarter of the main-area words, the table page holds the fields
// from byte 0 (the image's bytes 0 to L - 1 set to 0xFF first), "Bbt0",
// version 1 and 0xFF at byte L, and after them the i.MX Hamming codes of
// bytes 0 to 511 and of bytes L to L + 2; the rest is the image's.
#pragma once

#include "bbm/format/GmpfImxBbt.h"

class BBMgr_GMPF_NFC_IMX_ECC_BBT : public GmpfImxBbt {
public:
    using GmpfImxBbt::GmpfImxBbt;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    ~BBMgr_GMPF_NFC_IMX_ECC_BBT() override;

protected:
    void CheckGeometry() override;
    uint32_t TableBlocks() const override;
    void ServeTables(uint32_t block, DATA_MODE_E& mode, unsigned char** data) override;
    bool HoldsTable(const uint8_t* page) const override;
    uint32_t TableByteAt(uint32_t i) const override;
    void PostSearch(int index) override;
    bool PostsTableFound(uint32_t level) const override;

private:
    uint32_t SignatureAt() const { return m_page_size / 4; }
    void BuildTable(unsigned dut, uint8_t* page);
};
