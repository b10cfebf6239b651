// Base of the schemes that place image block L on the L-th good block of each
// socket, counted from block 0: the skip translation and its block counts.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

class SkipPlacement : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    // The translation from block 0.
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    // The smaller of the image and what a socket with the most allowed bad
    // blocks holds.
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    // The skip translation from `start`: on every DUT, `logical` moved past
    // each listed bad block from `start` on that it meets. Error 40 when a
    // place reaches the device end on any DUT, active or not.
    virtual void BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t start);
};
