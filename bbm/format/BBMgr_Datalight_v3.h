// Datalight FlashFX Pro 3.0: the FlashFX block map with R = D x 24 / 1024
// reserved blocks. Reserved bad blocks are recorded first; the copies go to
// the highest two adjacent free reserved blocks, and the main area's bad
// blocks, in ascending order, take the free reserved blocks from the top
// down.
#pragma once

#include <cstdint>

#include "bbm/format/FlashFxBmp.h"

class BBMgrDatalight_v3 : public FlashFxBmp {
public:
    using FlashFxBmp::FlashFxBmp;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer);
    ~BBMgrDatalight_v3() override;

    // Fills the map of DUT dut and its replacements, the candidates counted
    // down from the last block (`from_top`) or from two below the copies;
    // answers the higher block of the copies, kNoBlock when the reserved area
    // has no two adjacent free blocks or too few for the replacements.
    virtual uint32_t BlockMapGenerate(int dut, uint32_t* map, bool from_top);

    // The SmartMedia Hamming code of `length` bytes: the inverted line
    // parities of the byte indices in pairs (set parity in the odd bit), and
    // the inverted column parities in bits 0 to 5, as
    // (lines << 6 | columns). Stored as bits 14-21, bits 6-13, and bits 0-5
    // shifted up by two with the two low bits set.
    static uint32_t DclEccGenerate(const unsigned char* data, unsigned int length);

protected:
    uint32_t MapSocket(uint32_t dut, uint32_t* map) override;
};
