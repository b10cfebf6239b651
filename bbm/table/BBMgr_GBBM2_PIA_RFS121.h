// Samsung GBBM2.2 For PIA File: the six GBBM v2.2 control blocks after the
// image's user blocks, with the partition page of an open partition list,
// one-sector map tables, an empty map sector in place of the second header
// copy, no EPIA page, a "LOCKPCHD" header that names its own block, and the
// PIA code in the spare of large pages.
#pragma once

#include <cstdint>
#include <vector>

#include "bbm/table/PcbScheme.h"
#include "bbm/table/XsrPartitionList.h"

class BBMgr_GBBM2_PIA_RFS121 : public PcbScheme {
public:
    BBMgr_GBBM2_PIA_RFS121(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void Initialize() override;
    // Read jobs read the PCB blocks back to their own image places.
    uint32_t NumBlocksReadGet() override;
    ~BBMgr_GBBM2_PIA_RFS121() override;

protected:
    void PreparePages() override;
    void BuildPages(unsigned dut) override;
    void PcbPageGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& info) override;

private:
    void InitializePartInfo();

    uint32_t m_partition_num = 0;
    XsrPartitionList m_partitions;
    std::vector<PcbPages::PartitionEntry> m_entries;
};
