// Generic MPF NFC_IMX35_ECC & BBT: the i.MX generic multiple-partition
// scheme with a main table "Bbt0" in logical block D - 1 and a mirror
// "1tbB" in D - 2. The table page, seen as 528-byte sectors of the i.MX
// controller: sector 0's data (0xFF in the image) and spare bytes with the
// signature, version and their fixed parity; the fields of blocks 0 to 2047
// in sector 1's data and of blocks 2048 to 4095 in sector 2's, each sector
// with its Reed-Solomon parity; the rest from the image.
#pragma once

#include "bbm/format/GmpfImxBbt.h"

class BBMgr_GMPF_NFC_IMX35_BBT : public GmpfImxBbt {
public:
    using GmpfImxBbt::GmpfImxBbt;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    ~BBMgr_GMPF_NFC_IMX35_BBT() override;

protected:
    void CheckGeometry() override;
    uint32_t TableBlocks() const override;
    void ServeTables(uint32_t block, DATA_MODE_E& mode, unsigned char** data) override;
    bool HoldsTable(const uint8_t* page) const override;
    uint32_t TableByteAt(uint32_t i) const override;
    void PostSearch(int index) override;
    bool PostsTableFound(uint32_t level) const override;

private:
    void BuildTable(unsigned dut, uint32_t block, uint8_t* page, uint32_t level);
    void PostParity(const char* what, const uint8_t* parity);
};
