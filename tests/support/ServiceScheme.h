// A scheme that opens the base's shared services to tests: it places logical
// block n on device block n and adds nothing else.
#pragma once

#include "bbm/BadBlockMgr.h"

class ServiceScheme : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<ServiceScheme>(params, 0); }

    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override
    {
        for (unsigned d = 0; d < 4; ++d)
            phys[d] = logical;
    }
    uint32_t NumBlocksProgGet() override { return m_image_blocks; }
    uint32_t NumBlocksReadGet() override { return m_image_blocks; }

    using BadBlockMgr::BusWidthError;
    using BadBlockMgr::CheckReservedArea;
    using BadBlockMgr::ExchangeForBus;
    using BadBlockMgr::FailSocket;
    using BadBlockMgr::FirstGoodFrom;
    using BadBlockMgr::FirstGoodRun;
    using BadBlockMgr::HighestGoodOnAll;
    using BadBlockMgr::ImageBytesGet;
    using BadBlockMgr::ImagePageGet;
    using BadBlockMgr::NthGoodBelow;
    using BadBlockMgr::ReplacementOf;
    using BadBlockMgr::RequireLargePage;
    using BadBlockMgr::RequireLargePageBytes;
    using BadBlockMgr::m_bad_blk_list;
    using BadBlockMgr::m_bad_blk_listed;
};
