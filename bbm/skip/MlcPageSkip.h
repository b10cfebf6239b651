// Base of the MLC skip schemes that leave a fixed set of pages of image
// block 0 unprogrammed: those pages are served with no data on any socket, so
// program and verify pass them by.
#pragma once

#include "bbm/skip/SkipPlacement.h"

class MlcPageSkip : public SkipPlacement {
public:
    using SkipPlacement::SkipPlacement;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                     ImagePageInfo& info) override;

protected:
    virtual bool Block0PageLeftOut(uint32_t page) const = 0;
};

// Pages 4 to 9, 126 and 127 of image block 0 left out.
class MlcPageSkip4To9 : public MlcPageSkip {
public:
    using MlcPageSkip::MlcPageSkip;

protected:
    bool Block0PageLeftOut(uint32_t page) const override;
};
