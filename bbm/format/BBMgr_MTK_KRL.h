// MTK KRL/QV2/JX5 Style: up to 16 partitions ("MTK Partition i Start",
// "Size", "Attribute", "Max Blks", i from 0) with attribute bits, an image
// offset (the image's blocks below partition 0 are not programmed), and
// three layouts chosen by "Feature set" bits 0-1:
// - 3: every partition a code partition, placed by the skip; the list page
//   in the last page of partition 1's first block; block tables from index 2;
// - 2: budgets from index 2; list header, space and list pages in pages 0 to
//   2 of partition 1's first block; block tables from index 3;
// - 1: code partitions up to the first with attribute bit 2, the file
//   system's partitions after them; 5 blocks reserved in front of partition
//   3 and budgets from index 4 (FMD version 4), or the block list of FMD
//   version 5; the ex-header in two blocks; the firmware-update pages in
//   partition 2's first block; block tables from index 4.
// Format 0, which places nothing, is refused. The file system goes by FS
// regions with pattern blocks (FMD version 4) or by region headers (FMD
// version 5, "FMD Version" 0x500). Patched pages are built in plain byte
// order: on a 16-bit part the image's bytes are exchanged in pairs first and
// again at the end, unless the host has swapped them already.
#pragma once

#include <cstdint>
#include <vector>

#include "bbm/format/KrlFmd5.h"

class BBMgr_MTK_KRL : public KrlFmd5 {
public:
    BBMgr_MTK_KRL(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    ~BBMgr_MTK_KRL() override;

    // Reverses the bytes of every 32-bit word of a buffer.
    void SwapEndianBuff(unsigned char* buffer, uint32_t bytes);
    // DUT dut (0 to 3) lists `block`.
    bool ISCurrentBadBlock(uint32_t block, uint32_t dut) const { return IsListed(dut, block); }

protected:
    void UnmappedTrace(uint32_t logical, uint32_t dut) override;

private:
    static constexpr uint32_t kExHeaderBytes = 128;

    uint32_t Format() const { return m_Feature & 3; }
    bool Fmd5() const { return m_FMDVersion == 0x500; }
    // The last code partition is a U-image (attribute bit 4).
    bool LastIsUImage() const;

    void ReadSettings();
    void ReadPartitions();
    void CheckLayout();
    void SelectBlocks();
    bool FMD4MapBlocks();
    CodeWalk Walk() const;
    void MakeExHeaderPage();
    // The ex-header's 128 bytes in the image, in plain byte order.
    std::vector<uint8_t> GetExtBlkData() const;

    // What the pages carry for logical block b: its device block, or with
    // FMD version 5 its map-table index.
    uint32_t Value(uint32_t dut, uint32_t logical) const;
    MtkLayout::BlockOf ValuesOf(uint32_t dut) const;
    void MakeListPage(uint8_t* page, int dut) const;
    void MakeSpacePage(uint8_t* page, int dut) const;
    void BootHeaderPatch(uint8_t* page, uint32_t dut) const;
    void ExHeaderPatch(uint8_t* page, uint32_t dut, uint32_t pageNumber) const;
    // The firmware-update block (format 2: partition 1's, format 1:
    // partition 2's first block); kNoBlock in format 3.
    uint32_t FotaBlock() const;
    bool IsExHeaderPage(uint32_t block, uint32_t page) const;
    const Partition* TablePartition(uint32_t block) const;
    // The pages of blocks below F, and of the file system.
    void CodePage(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data);
    void FsPage(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data);

    uint32_t m_ECCVersion = 0;
    uint32_t m_FMDVersion = 0;
    uint32_t m_Feature = 0;
    uint32_t m_first_blk = 0;
    uint32_t m_FS_phys_blocks = 0;
    uint16_t m_ex_header0 = 0;
    uint16_t m_ex_header1 = 0;
    uint32_t m_ex_addr = 0;
    std::vector<uint8_t> m_pattern_data;
    std::vector<uint8_t> m_exHeader[4];
};
