// Samsung GBBM2_UPCB: the GBBM2 control blocks for images that hold the PCB
// blocks' data. On large parts page 0 of each PCB block is the image's own
// page with the header in its first two sectors, both UPCBs carry the
// unlocked header and map, and the locked PCB's image page comes from the
// place that "LPCB location in image file" names: the block after UPCB#2 or
// the image's last block. Read jobs read the PCB blocks back, the locked PCB
// to that place.
#pragma once

#include "bbm/table/Gbbm2Scheme.h"

class BBMgr_GBBM2_UPCB : public Gbbm2Scheme {
public:
    static constexpr const char* m_spec_func_LPCB_location = "LPCB location in image file";

    BBMgr_GBBM2_UPCB(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGetRead(uint32_t block, uint32_t page, unsigned char*& data, ImagePageInfo& info) override;
    // Image page `page` of image block `block` for every socket: from the
    // window when it holds the page, else read into the scheme's own page.
    void PageDataGetExtra(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                          ImagePageInfo& info);
    ~BBMgr_GBBM2_UPCB() override;

protected:
    void ReadSchemeFeatures() override;
    void PcbPageGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& info) override;

private:
    // Whether the locked PCB's image data lie in the image's last block.
    bool LpcbInLastBlock() const { return m_LPCB_Location == 1; }

    uint32_t m_LPCB_Location = 0;
};
