// The ZEM schemes without a map: a boot storage area of N blocks at the
// start of the part, whose size a table gives by page geometry, ends in a
// reserve pool of R blocks. Each bad block of the user area (below N - R) is
// replaced by a good pool block counted down from block N - 1, by a rule
// that the target applies again: no table is written, and image pages go
// to every socket unchanged. The schemes differ only in the socket check.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/table/ReservePool.h"

class ZemNoMapCore : public BadBlockMgr {
public:
    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;

protected:
    ZemNoMapCore(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset);

    // Whether the part's page geometry has a row of the table; each scheme's
    // constructor refuses a part without one.
    bool RowFound() const { return m_dwNumBootBlocks != 0; }

    // The bad blocks of DUT d that its socket check counts, and how many it
    // allows; a socket with more fails with the scheme's message.
    virtual uint32_t CountedBadBlocks(uint32_t dut) const = 0;
    virtual uint32_t AllowedBadBlocks() const = 0;
    virtual bool FailTooMany(uint32_t dut, uint32_t count) = 0;

    uint32_t m_dwNumBootBlocks = 0;
    uint32_t m_dwNumReserveBlocks = 0;

private:
    ReservePool m_pool{*this, ReservePool::Direction::Downward};
};
