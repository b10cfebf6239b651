// XSR with ADI solution: the six control blocks of the GBBM v2.2 layout for
// a part whose first eight blocks are a boot-loader area. Image blocks keep
// their numbers: the first "BootCode SizeBlock" good blocks of the boot area
// take image blocks 0 on by skipping, blocks 8 to R-1 are user blocks
// replaced from the reserved area, and the PCB blocks are logical blocks R
// to R+5. One-sector map tables, an empty map sector in place of the second
// header copy, no EPIA page, and the XSR code in the spare of large pages.
#pragma once

#include <cstdint>
#include <vector>

#include "bbm/table/PcbScheme.h"
#include "bbm/table/XsrPartitionList.h"

class BBMgr_ADI_XSR : public PcbScheme {
public:
    BBMgr_ADI_XSR(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    // Read jobs read the PCB blocks too.
    uint32_t NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_ADI_XSR() override;

protected:
    void PreparePages() override;
    void BuildPages(unsigned dut) override;
    void PcbPageGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& info) override;
    bool Trace511() const override { return true; }

private:
    void InitializePartInfo();

    uint32_t m_dwBootLoaderBlks = 0;
    uint32_t m_partition_num = 0;
    XsrPartitionList m_partitions;
    std::vector<PcbPages::PartitionEntry> m_entries;
};
