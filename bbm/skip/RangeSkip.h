// Base of the skip schemes that allow no bad block in one block range: such a
// block fails its socket as soon as it is reported and is not listed. Their
// mark program is built for the part but not offered to the scan.
#pragma once

#include <initializer_list>

#include "bbm/skip/MarkProgramSkip.h"

class RangeSkip : public MarkProgramSkip {
public:
    using MarkProgramSkip::MarkProgramSkip;
    // A block in the range fails each DUT of the mask (address
    // block << 12 | 0x800, value 0, with a debug line naming the class);
    // others are listed as the base lists them. Nonzero when the host asks
    // to stop.
    int ReportBadBlock(uint16_t dut_mask, uint32_t block) override;
    bool HasSpecialBBmark() override;

protected:
    virtual const char* ClassName() const = 0;
    // One code per spare word: on an 8-bit bus `byte_code` at each of
    // `byte_positions`, on a 16-bit bus SPMARK_AND_WORD at word 0; then
    // SPMARK_END in the last code.
    void BuildSpareProgram(std::initializer_list<uint32_t> byte_positions, uint16_t byte_code);

    uint32_t m_dwForbidStart = 0;
    uint32_t m_dwForbidCount = 0;
};
