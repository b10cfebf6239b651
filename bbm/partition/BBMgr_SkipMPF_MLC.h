// Multiple Parition Skip for MLC: the QMP partition list with a mark
// program of 64 codes; during program, a page whose image data are all
// 0xFF is left unprogrammed.
#pragma once

#include "bbm/partition/QmpPartitionList.h"
#include "bbm/skip/BlankPageSkip.h"

class BBMgr_SkipMPF_MLC : public QmpPartitionList {
public:
    BBMgr_SkipMPF_MLC(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;
    ~BBMgr_SkipMPF_MLC() override;

protected:
    uint32_t MarkCodes() const override;

private:
    BlankPageSkip m_blankPages;
};
