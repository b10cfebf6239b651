// TI X-Loader and FFX3.0: two boot images, each skipping its bad blocks
// inside its own area with padding behind its code, then a FlashFX 3.0 file
// system to the end of the part, whose bad blocks are replaced from the
// reserved area and whose block map (from the top scan) describes the
// file-system partition alone.
#pragma once

#include <cstdint>

#include "bbm/format/FlashFxBmp.h"

class BBMgr_TI_XL_FFX3 : public FlashFxBmp {
public:
    static constexpr const char* kImg1StartFeature = "TI Parition: 1st Image Start Block";
    static constexpr const char* kImg2StartFeature = "TI Partition: 2nd Image Start Block";
    static constexpr const char* kFsStartFeature = "TI Partition: FS Image Start Block";
    static constexpr const char* kImg1BlocksFeature = "TI Partition: 1st Image Code Size (blocks)";
    static constexpr const char* kImg2BlocksFeature = "TI Partition: 2nd Image Code Size (blocks)";

    using FlashFxBmp::FlashFxBmp;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    // The areas from the features, and a reserved area of
    // 3 x (D - file-system start) / 128 blocks, the FlashFX 3.0 rule applied
    // to the file system, which is also the most bad blocks a socket may
    // have.
    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    ~BBMgr_TI_XL_FFX3() override;

protected:
    uint32_t MapSocket(uint32_t dut, uint32_t* map) override;
    BmpFields Fields() override;
    // The block's number within the file system, with odd parity in bit 31.
    uint32_t ReplacementEntry(uint32_t bad) override;
    // A bad block before the first image, or more bad blocks in an image's
    // area than its padding, fails the socket.
    bool CheckSockets() override;

private:
    void Refuse(const char* feature, uint32_t value, uint32_t most);
    uint32_t RegionPlace(uint32_t dut, uint32_t logical) const;

    uint32_t m_img1_pad = 0;
    uint32_t m_img2_pad = 0;
    uint32_t m_img1_start = 0;
    uint32_t m_img2_start = 53;
    uint32_t m_fs_start = 165;
    uint32_t m_img1_blocks = 52;
    uint32_t m_img2_blocks = 56;
};
